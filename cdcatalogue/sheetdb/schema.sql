-- The topographic sheet database Gridlocus.db: the latitude/longitude rectangles of
-- the states and of the sheets of the national series at 1:250,000 and 1:50,000.
-- One row per state or sheet; BLLAT..TRLAT in latitude and BLLON..TRLON in longitude,
-- decimal degrees, north and east positive. NAME is what the user sees.
-- The programs open this file read-only; it is built with import-mdb.sh or from
-- demo-sheets.sql.

CREATE TABLE states (
    NAME  TEXT NOT NULL,
    TRLAT REAL CHECK (typeof(TRLAT) IN ('real', 'null')),
    TRLON REAL CHECK (typeof(TRLON) IN ('real', 'null')),
    BLLAT REAL CHECK (typeof(BLLAT) IN ('real', 'null')),
    BLLON REAL CHECK (typeof(BLLON) IN ('real', 'null'))
);

CREATE TABLE soi250 (
    NAME  TEXT NOT NULL,
    TRLAT REAL CHECK (typeof(TRLAT) IN ('real', 'null')),
    TRLON REAL CHECK (typeof(TRLON) IN ('real', 'null')),
    BLLAT REAL CHECK (typeof(BLLAT) IN ('real', 'null')),
    BLLON REAL CHECK (typeof(BLLON) IN ('real', 'null'))
);

CREATE TABLE soi50 (
    NAME  TEXT NOT NULL,
    TRLAT REAL CHECK (typeof(TRLAT) IN ('real', 'null')),
    TRLON REAL CHECK (typeof(TRLON) IN ('real', 'null')),
    BLLAT REAL CHECK (typeof(BLLAT) IN ('real', 'null')),
    BLLON REAL CHECK (typeof(BLLON) IN ('real', 'null'))
);
