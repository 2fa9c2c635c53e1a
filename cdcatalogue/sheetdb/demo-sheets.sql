-- Invented states and sheets to try the sheet index with: nothing here is real
-- geography. Load it after the schema into a new database beside the programs:
--   cat schema.sql demo-sheets.sql | sqlite3 <bin folder>/Gridlocus.db
-- Area: latitude 16 to 24 north, longitude 72 to 80 east.

BEGIN;

INSERT INTO states (NAME, TRLAT, TRLON, BLLAT, BLLON) VALUES
    ('Aranvale', 19.5, 76.25, 16.0, 72.0),
    ('Belmora',  24.0, 75.0,  19.5, 72.0),
    ('Corvane',  24.0, 80.0,  19.5, 75.0),
    ('Dunmere',  19.5, 80.0,  16.0, 76.25);

-- 1:250,000 sheets: one degree square each. Blocks of 4 x 4 degrees are numbered
-- 40 to 43; inside a block the sheets are lettered A to P down each column of
-- degrees from the north-west, so "41C" is the third degree down the first column
-- of block 41.
WITH RECURSIVE
    lat(v) AS (SELECT 16 UNION ALL SELECT v + 1 FROM lat WHERE v < 23),
    lon(v) AS (SELECT 72 UNION ALL SELECT v + 1 FROM lon WHERE v < 79)
INSERT INTO soi250 (NAME, TRLAT, TRLON, BLLAT, BLLON)
SELECT (40 + 2 * ((lon.v - 72) / 4) + (lat.v - 16) / 4)
       || char(65 + ((lon.v - 72) % 4) * 4 + (3 - (lat.v - 16) % 4)),
       lat.v + 1.0, lon.v + 1.0, lat.v * 1.0, lon.v * 1.0
FROM lon, lat
ORDER BY lon.v, lat.v DESC;

-- 1:50,000 sheets: a quarter degree square each, numbered 1 to 16 inside their
-- 1:250,000 sheet down each column from the north-west ("41C/6").
WITH RECURSIVE
    q(v) AS (SELECT 0 UNION ALL SELECT v + 1 FROM q WHERE v < 3)
INSERT INTO soi50 (NAME, TRLAT, TRLON, BLLAT, BLLON)
SELECT s.NAME || '/' || (qlon.v * 4 + (3 - qlat.v) + 1),
       s.BLLAT + (qlat.v + 1) * 0.25, s.BLLON + (qlon.v + 1) * 0.25,
       s.BLLAT + qlat.v * 0.25, s.BLLON + qlon.v * 0.25
FROM soi250 AS s, q AS qlon, q AS qlat
ORDER BY s.rowid, qlon.v, qlat.v DESC;

COMMIT;
