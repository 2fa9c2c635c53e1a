#!/usr/bin/env bash
# Builds the sheet database Gridlocus.db from an owner's Access file Gridlocus.mdb,
# with mdb-export (Debian package mdbtools) and sqlite3.
#
#   cdcatalogue/sheetdb/import-mdb.sh Gridlocus.mdb build/release/bin/Gridlocus.db
#
# The tables states, soi250 and soi50 are copied with their columns NAME, TRLAT,
# TRLON, BLLAT and BLLON, rows in the order mdb-export gives them; other columns are
# left behind. A row without NAME, or with a corner that is not a number, stops the
# import and leaves any existing output file as it was.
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

[ $# -eq 2 ] || die "usage: import-mdb.sh <Gridlocus.mdb> <Gridlocus.db>"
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
new_db="$(mktemp "$out_dir/.Gridlocus.XXXXXX")"
trap 'rm -rf -- "$work"; rm -f -- "$new_db"' EXIT
sql() {
    sqlite3 -bail -cmd "PRAGMA synchronous=OFF" "$new_db" "$@"
}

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

chmod 644 "$new_db"
sync -- "$new_db"
mv -f -- "$new_db" "$out"
grep ' rows$' <<< "$copied"
echo "Wrote $out"
