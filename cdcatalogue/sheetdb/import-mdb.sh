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
# What mdb-export writes for a null (and for an empty text, which it cannot tell apart).
null_mark='@@GRIDLOCUS-NULL@@'
tables=(states soi250 soi50)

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

# Absolute folder, so that sqlite3 never takes the name for a "file:" URI.
out_dir="$(cd "$(dirname -- "$out")" && pwd)" || die "no folder for $out"
out="$out_dir/$(basename -- "$out")"
work="$(mktemp -d)"
# Built beside the output and renamed over it at the end, so a failed import leaves
# the old database untouched.
new_db="$(mktemp "$out_dir/.Gridlocus.XXXXXX")"
trap 'rm -rf -- "$work"; rm -f -- "$new_db"' EXIT

sqlite3 -bail "$new_db" < "$here/schema.sql" || die "cannot create $new_db"

for t in "${tables[@]}"; do
    csv="$work/$t.csv"
    mdb-export -0 "$null_mark" -- "$mdb" "$t" > "$csv" || die "cannot export table $t of $mdb"
    [ -s "$csv" ] || die "table $t of $mdb came out empty, without its header row"
    # The header row names the columns of a staging table; only the five are kept.
    # The staging table lives in the output file only until the import ends.
    count="$(sqlite3 -bail "$new_db" <<SQL
.import --csv "$csv" staging
SELECT NAME, TRLAT, TRLON, BLLAT, BLLON FROM staging LIMIT 0;
SELECT count(*) FROM staging WHERE NAME IS NULL OR NAME = '$null_mark';
SQL
)" || die "table $t of $mdb lacks one of the columns NAME, TRLAT, TRLON, BLLAT, BLLON"
    [ "$count" = 0 ] || die "table $t of $mdb has $count row(s) without NAME; nothing imported"
    sqlite3 -bail "$new_db" <<SQL || die "table $t of $mdb holds a corner that is not a number; nothing imported"
INSERT INTO $t (NAME, TRLAT, TRLON, BLLAT, BLLON)
SELECT NAME, NULLIF(TRLAT, '$null_mark'), NULLIF(TRLON, '$null_mark'),
       NULLIF(BLLAT, '$null_mark'), NULLIF(BLLON, '$null_mark')
FROM staging ORDER BY rowid;
DROP TABLE staging;
SQL
done

sqlite3 -bail "$new_db" "VACUUM;" || die "cannot finish $new_db"
chmod 644 "$new_db"
mv -f -- "$new_db" "$out"
trap 'rm -rf -- "$work"' EXIT
for t in "${tables[@]}"; do
    echo "$t: $(sqlite3 -readonly "$out" "SELECT count(*) FROM $t") rows"
done
echo "Wrote $out"
