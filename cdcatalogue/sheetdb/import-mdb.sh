#!/usr/bin/env bash
# Builds the sheet database Gridlocus.db from an owner's Access file Gridlocus.mdb,
# or with --catalogue the catalogue database SATSCENE-FIN.db of orbdisc from an
# owner's SATSCENE-FIN.mdb, with mdb-tables and mdb-export (Debian package mdbtools)
# and sqlite3.
#
#   cdcatalogue/sheetdb/import-mdb.sh Gridlocus.mdb build/release/bin/Gridlocus.db
#   cdcatalogue/sheetdb/import-mdb.sh --catalogue SATSCENE-FIN.mdb <archive folder>/SATSCENE-FIN.db
#
# Gridlocus.db: the tables states, soi250 and soi50 are copied with their columns
# NAME, TRLAT, TRLON, BLLAT and BLLON, rows in the order mdb-export gives them; other
# columns are left behind. A row without NAME, or with a corner that is not a number,
# stops the import.
#
# SATSCENE-FIN.db (catalogue-schema.sql): the sheet tables soi250 and soi50 with
# their columns as texts, and every other table that has the nine scene columns
# (Scene_Id, LULAT, LULONG, RULAT, RULONG, LLLAT, LLLONG, RLLAT, RLLONG) as a
# catalogue of that name, its rows as the catalogue's scenes; other tables are left
# behind, and named.
#
# Either way a failed import leaves any existing output file as it was.
set -euo pipefail
export LC_ALL=C

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# What mdb-export writes for a null (and for an empty text, which it does not tell
# apart from a null).
null_mark='@@GRIDLOCUS-NULL@@'
tables=(states soi250 soi50)
columns="'NAME', 'TRLAT', 'TRLON', 'BLLAT', 'BLLON'"

die() {
    echo "import-mdb.sh: $*" >&2
    exit 1
}

catalogue=0
if [ "${1:-}" = "--catalogue" ]; then
    catalogue=1
    shift
fi
[ $# -eq 2 ] || die "usage: import-mdb.sh [--catalogue] <file.mdb> <file.db>"
mdb=$1
out=$2
[ -f "$mdb" ] || die "$mdb is not a file"
command -v mdb-export >/dev/null || die "mdb-export not found: install the Debian package mdbtools"
command -v sqlite3 >/dev/null || die "sqlite3 not found: install the Debian package sqlite3"
[ ! -e "$out" ] || [ -f "$out" ] || die "$out exists and is not a file"

# Absolute paths, so that sqlite3 never takes a name for a "file:" URI.
out_dir="$(cd "$(dirname -- "$out")" && pwd)" || die "no folder for $out"
out="$out_dir/$(basename -- "$out")"
work="$(mktemp -d)"
# Built beside the output and renamed over it once complete, so a failed import
# leaves the old database untouched; SQLite need not sync before that.
new_db="$(mktemp "$out_dir/.import-mdb.XXXXXX")"
trap 'rm -rf -- "$work"; rm -f -- "$new_db"' EXIT
sql() {
    sqlite3 -bail -cmd "PRAGMA synchronous=OFF" "$new_db" "$@"
}

# Replaces the output with the finished database.
finish() {
    chmod 644 "$new_db"
    sync -- "$new_db"
    mv -f -- "$new_db" "$out"
    echo "Wrote $out"
}

# A text as an SQL string literal.
literal() {
    printf "'%s'" "${1//\'/\'\'}"
}

# "'A', 'B'" of a list of column names, for a test against a staging table's columns.
column_list() {
    local list="" c
    for c in "$@"; do list+="${list:+, }'$c'"; done
    echo "$list"
}

# "A,B,C" of a list of column names.
names_of() {
    local IFS=,
    echo "$*"
}

# NULLIF(A, mark), NULLIF(B, mark), ... of a list of column names.
values_of() {
    local list="" c
    for c in "$@"; do list+="${list:+, }NULLIF($c, '$null_mark')"; done
    echo "$list"
}

import_catalogue() {
    command -v mdb-tables >/dev/null || die "mdb-tables not found: install the Debian package mdbtools"
    local soi250=(SHEET BTLEFTLAT BTLTLON TPRTLAT TPRTLON)
    local soi50=(SHEET_NAME BTLEFTLAT BTLEFTLON TRLAT TRLONG STATE DISTRICTS)
    local scene=(Scene_Id LULAT LULONG RULAT RULONG LLLAT LLLONG RLLAT RLLONG)
    local names=() name i
    mapfile -t names < <(mdb-tables -1 -- "$mdb") || die "cannot list the tables of $mdb"
    # Each table is exported and staged under a number; names reach SQL only as literals.
    {
        echo ".read '$here/catalogue-schema.sql'"
        for i in "${!names[@]}"; do
            name=${names[$i]}
            [ -n "$name" ] || continue
            mdb-export -0 "$null_mark" -- "$mdb" "$name" > "$work/$i.csv" || die "cannot export table $name of $mdb"
            [ -s "$work/$i.csv" ] || continue
            echo ".import --csv '$work/$i.csv' staging_$i"
            echo "SELECT $i,"
            echo "  (SELECT count(*) FROM pragma_table_info('staging_$i') WHERE upper(name) IN ($(column_list "${soi250[@]^^}"))),"
            echo "  (SELECT count(*) FROM pragma_table_info('staging_$i') WHERE upper(name) IN ($(column_list "${soi50[@]^^}"))),"
            echo "  (SELECT count(*) FROM pragma_table_info('staging_$i') WHERE upper(name) IN ($(column_list "${scene[@]^^}")));"
        done
    } > "$work/stage.sql"
    local found
    found="$(sql < "$work/stage.sql")" || die "cannot stage the exports of $mdb in $new_db"

    local have250=0 have50=0 n250 n50 nscene left=()
    {
        while IFS='|' read -r i n250 n50 nscene; do
            name=${names[$i]}
            if [ "${name,,}" = soi250 ]; then
                [ "$n250" -eq ${#soi250[@]} ] || die "table $name of $mdb lacks one of the columns ${soi250[*]}"
                echo "INSERT INTO soi250 ($(names_of "${soi250[@]}")) SELECT $(values_of "${soi250[@]}") FROM staging_$i ORDER BY rowid;"
                have250=1
            elif [ "${name,,}" = soi50 ]; then
                [ "$n50" -eq ${#soi50[@]} ] || die "table $name of $mdb lacks one of the columns ${soi50[*]}"
                echo "INSERT INTO soi50 ($(names_of "${soi50[@]}")) SELECT $(values_of "${soi50[@]}") FROM staging_$i ORDER BY rowid;"
                have50=1
            elif [ "$nscene" -eq ${#scene[@]} ]; then
                echo "INSERT INTO catalogue (name) VALUES ($(literal "$name"));"
                echo "INSERT INTO scene (catalogue, $(names_of "${scene[@]}"))"
                echo "  SELECT $(literal "$name"), $(values_of "${scene[@]}") FROM staging_$i ORDER BY rowid;"
            else
                left+=("left behind: table $name (not a scene table)")
            fi
            echo "DROP TABLE staging_$i;"
        done <<< "$found"
        echo "VACUUM;"
        echo "SELECT 'soi250: ' || count(*) || ' rows' FROM soi250;"
        echo "SELECT 'soi50: ' || count(*) || ' rows' FROM soi50;"
        echo "SELECT 'catalogue ' || catalogue || ': ' || count(*) || ' scenes' FROM scene GROUP BY catalogue ORDER BY catalogue;"
    } > "$work/copy.sql"
    [ "$have250" -eq 1 ] || die "$mdb has no table soi250"
    [ "$have50" -eq 1 ] || die "$mdb has no table soi50"
    local copied
    copied="$(sql < "$work/copy.sql" 2> "$work/errors")" || die "cannot copy the tables of $mdb: $(cat "$work/errors")"
    [ ${#left[@]} -eq 0 ] || printf '%s\n' "${left[@]}"
    echo "$copied"
    finish
}

if [ "$catalogue" -eq 1 ]; then
    import_catalogue
    exit 0
fi

for t in "${tables[@]}"; do
    mdb-export -0 "$null_mark" -- "$mdb" "$t" > "$work/$t.csv" || die "cannot export table $t of $mdb"
    [ -s "$work/$t.csv" ] || die "table $t of $mdb came out empty, without its header row"
done

# Each export's header row names the columns of a staging table; count which of the
# five each one has.
{
    echo ".read '$here/schema.sql'"
    for t in "${tables[@]}"; do
        echo ".import --csv '$work/$t.csv' staging_$t"
        echo "SELECT '$t', count(*) FROM pragma_table_info('staging_$t') WHERE upper(name) IN ($columns);"
    done
} > "$work/stage.sql"
found="$(sql < "$work/stage.sql")" || die "cannot stage the exports of $mdb in $new_db"
for t in "${tables[@]}"; do
    grep -qx "$t|5" <<< "$found" || die "table $t of $mdb lacks one of the columns NAME, TRLAT, TRLON, BLLAT, BLLON"
done

# Copy the five columns; each table's name is printed first, so a refused row can be
# told by the last name printed.
{
    for t in "${tables[@]}"; do
        echo "SELECT '$t';"
        echo "INSERT INTO $t (NAME, TRLAT, TRLON, BLLAT, BLLON)"
        echo "SELECT NULLIF(NAME, '$null_mark'), NULLIF(TRLAT, '$null_mark'), NULLIF(TRLON, '$null_mark'),"
        echo "       NULLIF(BLLAT, '$null_mark'), NULLIF(BLLON, '$null_mark')"
        echo "FROM staging_$t ORDER BY rowid;"
        echo "DROP TABLE staging_$t;"
    done
    echo "VACUUM;"
    for t in "${tables[@]}"; do
        echo "SELECT '$t: ' || count(*) || ' rows' FROM $t;"
    done
} > "$work/copy.sql"
if ! copied="$(sql < "$work/copy.sql" 2> "$work/errors")"; then
    t="$(tail -n 1 <<< "$copied")"
    if grep -q "NOT NULL" "$work/errors"; then
        die "table $t of $mdb has a row without NAME; nothing imported"
    elif grep -q "CHECK" "$work/errors"; then
        die "table $t of $mdb holds a corner that is not a number; nothing imported"
    fi
    die "cannot copy table $t of $mdb: $(cat "$work/errors")"
fi

grep ' rows$' <<< "$copied"
finish
