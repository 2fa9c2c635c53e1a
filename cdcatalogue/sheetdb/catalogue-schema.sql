-- The catalogue database SATSCENE-FIN.db of the cataloguing program orbdisc, in its
-- archive folder.
--
-- soi250 and soi50: the 1:250,000 and 1:50,000 sheets of the national series with
-- their bottom-left and top-right corners as packed degree texts: two degree digits,
-- then minutes and seconds at places fixed by the text's length ("213045",
-- "21 30 45", "21 30 45.50"). soi50 also names the sheet's state and districts, which
-- may be null.
--
-- catalogue: the names the operator gives with "Create Table", compared without
-- regard to ASCII letter case. scene: one row per catalogued scene under one of those
-- names, with the scene identifier and the decimal corner texts.
--
-- Build it with import-mdb.sh --catalogue from an owner's SATSCENE-FIN.mdb, or load
-- this file (and sheets of your own) into a new file with sqlite3.

CREATE TABLE soi250 (
    SHEET     TEXT,
    BTLEFTLAT TEXT,
    BTLTLON   TEXT,
    TPRTLAT   TEXT,
    TPRTLON   TEXT
);

CREATE TABLE soi50 (
    SHEET_NAME TEXT,
    BTLEFTLAT  TEXT,
    BTLEFTLON  TEXT,
    TRLAT      TEXT,
    TRLONG     TEXT,
    STATE      TEXT,
    DISTRICTS  TEXT
);

CREATE TABLE catalogue (
    name TEXT NOT NULL PRIMARY KEY COLLATE NOCASE
);

CREATE TABLE scene (
    catalogue TEXT NOT NULL COLLATE NOCASE REFERENCES catalogue (name),
    Scene_Id  TEXT,
    LULAT     TEXT,
    LULONG    TEXT,
    RULAT     TEXT,
    RULONG    TEXT,
    LLLAT     TEXT,
    LLLONG    TEXT,
    RLLAT     TEXT,
    RLLONG    TEXT
);

CREATE INDEX scene_by_catalogue ON scene (catalogue);
