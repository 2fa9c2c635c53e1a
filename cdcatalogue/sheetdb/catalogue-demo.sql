-- Invented sheets for the catalogue database of orbdisc, the same grid as
-- demo-sheets.sql (latitude 16 to 24 north, longitude 72 to 80 east): nothing here is
-- real geography. Load it after the schema into a new database in orbdisc's archive
-- folder:
--   cat catalogue-schema.sql catalogue-demo.sql | sqlite3 <archive folder>/SATSCENE-FIN.db
-- Corners are packed degree texts: "DD 0 0" for the 1:250,000 sheets, "DD MM 0" for the
-- 1:50,000 sheets. The districts of Dunmere are left null.

BEGIN;

WITH RECURSIVE
    lat(v) AS (SELECT 16 UNION ALL SELECT v + 1 FROM lat WHERE v < 23),
    lon(v) AS (SELECT 72 UNION ALL SELECT v + 1 FROM lon WHERE v < 79)
INSERT INTO soi250 (SHEET, BTLEFTLAT, BTLTLON, TPRTLAT, TPRTLON)
SELECT (40 + 2 * ((lon.v - 72) / 4) + (lat.v - 16) / 4)
       || char(65 + ((lon.v - 72) % 4) * 4 + (3 - (lat.v - 16) % 4)),
       printf('%02d 0 0', lat.v), printf('%02d 0 0', lon.v), printf('%02d 0 0', lat.v + 1), printf('%02d 0 0', lon.v + 1)
FROM lon, lat
ORDER BY lon.v, lat.v DESC;

WITH RECURSIVE
    lat(v) AS (SELECT 16 UNION ALL SELECT v + 1 FROM lat WHERE v < 23),
    lon(v) AS (SELECT 72 UNION ALL SELECT v + 1 FROM lon WHERE v < 79),
    q(v) AS (SELECT 0 UNION ALL SELECT v + 1 FROM q WHERE v < 3),
    quarter AS (
        SELECT (40 + 2 * ((lon.v - 72) / 4) + (lat.v - 16) / 4)
               || char(65 + ((lon.v - 72) % 4) * 4 + (3 - (lat.v - 16) % 4))
               || '/' || (qlon.v * 4 + (3 - qlat.v) + 1) AS name,
               lat.v AS la, lon.v AS lo, qlat.v AS qa, qlon.v AS qo,
               CASE
                   WHEN lat.v + qlat.v * 0.25 < 19.5 AND lon.v + qlon.v * 0.25 < 76.25 THEN 'Aranvale'
                   WHEN lat.v + qlat.v * 0.25 < 19.5 THEN 'Dunmere'
                   WHEN lon.v + qlon.v * 0.25 < 75 THEN 'Belmora'
                   ELSE 'Corvane'
               END AS state
        FROM lon, lat, q AS qlon, q AS qlat)
INSERT INTO soi50 (SHEET_NAME, BTLEFTLAT, BTLEFTLON, TRLAT, TRLONG, STATE, DISTRICTS)
SELECT name,
       printf('%02d %02d 0', la, qa * 15), printf('%02d %02d 0', lo, qo * 15),
       printf('%02d %02d 0', la + (qa + 1) / 4, ((qa + 1) % 4) * 15),
       printf('%02d %02d 0', lo + (qo + 1) / 4, ((qo + 1) % 4) * 15),
       state,
       CASE state
           WHEN 'Aranvale' THEN 'Tamsin, Orrow'
           WHEN 'Belmora' THEN 'Keld'
           WHEN 'Corvane' THEN 'Marrow, Vey, Holt'
       END
FROM quarter
ORDER BY lo, la DESC, qo, qa DESC;

COMMIT;
