// Shapefiles written by GDAL's ogr2ogr from WKT tables read here as ogrinfo reads
// them: record count, shape type, bounds, parts, vertices with their z and m, and
// attribute values.
#include "skyloom/vector/DbfHandle.h"
#include "skyloom/vector/ShpHandle.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <sstream>

namespace {

using sky::testing::TempDir;

// The program is looked up on PATH and run with a 60-second limit; a missing program, a timeout or
// a non-zero exit gives nullopt, and otherwise its standard output is returned.
std::optional<std::string> RunTool(const std::string& program, const QStringList& args) {
    const QString exe = QStandardPaths::findExecutable(QString::fromStdString(program));
    if (exe.isEmpty()) return std::nullopt;
    QProcess p;
    p.start(exe, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return std::nullopt;
    return p.readAllStandardOutput().toStdString();
}

// What ogrinfo -al says of a layer.
struct OgrFeature {
    // The feature's geometry as WKT text, with its field names and values as ogrinfo prints them.
    std::string wkt;
    std::vector<std::pair<std::string, std::string>> fields;  // name, value
};
struct OgrLayer {
    // -1 until a "Feature Count:" line is read, so output without that line fails the count
    // comparison; the extent is kept as xmin, ymin, xmax, ymax in printed order.
    int count = -1;
    double extent[4] = {0, 0, 0, 0};
    std::vector<OgrFeature> features;
};

OgrLayer ParseOgrInfo(const std::string& text) {
    OgrLayer layer;
    std::istringstream in(text);
    std::string line;
    // Extent line "(xmin, ymin) - (xmax, ymax)"; its number pattern has no exponent.
    const std::regex extent(R"(Extent: \(([-\d.]+), ([-\d.]+)\) - \(([-\d.]+), ([-\d.]+)\))");
    // Field lines are indented two spaces: "name (type) = value"; only the name and the value are
    // kept.
    const std::regex field(R"(^  (\w+) \((\w+)\) = (.*)$)");
    // Geometry lines are indented two spaces and start with an upper-case keyword, optionally
    // followed by Z, M or ZM.
    const std::regex geometry(R"(^  ([A-Z]+( [ZM]+)? \(.*)$)");
    std::smatch m;
    while (std::getline(in, line)) {
        if (line.rfind("Feature Count: ", 0) == 0) layer.count = std::stoi(line.substr(15));
        if (std::regex_search(line, m, extent))
            for (int i = 0; i < 4; ++i) layer.extent[i] = std::stod(m[i + 1]);
        // Each "OGRFeature(" line opens a new feature; lines before the first one are skipped, so
        // layer-level lines are never taken as fields.
        if (line.rfind("OGRFeature(", 0) == 0) layer.features.emplace_back();
        if (layer.features.empty()) continue;
        if (std::regex_match(line, m, field))
            layer.features.back().fields.push_back({m[1], m[3]});
        else if (std::regex_match(line, m, geometry))
            layer.features.back().wkt = m[1];
    }
    return layer;
}

// Every number in the WKT in order, so vertices read x y, then z and m where present; the exponent
// group lets "4e6" read as one number.
std::vector<double> Numbers(const std::string& wkt) {
    std::vector<double> out;
    const std::regex number(R"(-?\d+(\.\d+)?(e[-+]?\d+)?)");
    for (auto it = std::sregex_iterator(wkt.begin(), wkt.end(), number); it != std::sregex_iterator(); ++it)
        out.push_back(std::stod(it->str()));
    return out;
}

// Parts of a WKT geometry: each '(' that opens a list of coordinates.
int PartsOf(const std::string& wkt) {
    // Counts each '(' directly followed by a digit or minus sign: two for a polygon with a hole,
    // two for a two-polygon multipolygon, and three for "MULTIPOINT ((1 1),(2 3),(5 8))".
    const std::regex open(R"(\((?=[-\d]))");
    return static_cast<int>(std::distance(std::sregex_iterator(wkt.begin(), wkt.end(), open), std::sregex_iterator()));
}

std::string Trim(const std::string& s) {
    const auto a = s.find_first_not_of(' ');
    // Only spaces are trimmed, which strips the padding of fixed-width table values.
    return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// code is the shape type number expected in the file header, and z and m say which extra values
// each WKT vertex carries.
struct Case {
    const char* name;
    const char* csv;  // rows after the header "WKT,NAME,CODE,AREA"
    const char* shapeType;  // SHPT creation option
    int code;
    int z, m;  // values per vertex in the WKT beyond x and y
};

class OgrAgreement : public ::testing::TestWithParam<Case> {};

TEST_P(OgrAgreement, ReadsWhatOgrinfoReads) {
    if (QStandardPaths::findExecutable("ogr2ogr").isEmpty() || QStandardPaths::findExecutable("ogrinfo").isEmpty())
        GTEST_SKIP() << "ogr2ogr is not installed";
    const Case& c = GetParam();
    TempDir dir;
    sky::testing::ScriptedUi ui;
    const std::string csv = dir.file("in.csv"), shp = dir.file(std::string(c.name) + ".shp");
    sky::testing::writeFile(csv, std::string("WKT,NAME,CODE,AREA\n") + c.csv);
    // AUTODETECT_TYPE makes numeric columns numeric fields, KEEP_GEOM_COLUMNS=NO keeps the WKT
    // column out of the attributes, and SHPT sets the shape type.
    ASSERT_TRUE(RunTool("ogr2ogr", {"-f", "ESRI Shapefile", QString::fromStdString(shp), QString::fromStdString(csv),
                                "-oo", "AUTODETECT_TYPE=YES", "-oo", "KEEP_GEOM_COLUMNS=NO", "-lco",
                                QString("SHPT=") + c.shapeType}));
    const auto info = RunTool("ogrinfo", {"-al", QString::fromStdString(shp)});
    ASSERT_TRUE(info);
    const OgrLayer ogr = ParseOgrInfo(*info);

    // The shape file and its table are both opened from the .shp path.
    auto h = CShpHandle::Open(shp, "rb");
    auto table = CDbfHandle::Open(shp, "rb");
    ASSERT_TRUE(h && table);
    EXPECT_EQ(h->m_nShapeType, c.code);
    ASSERT_EQ(h->m_nRecords, ogr.count);
    ASSERT_EQ(table->RecordCount(), ogr.count);
    ASSERT_EQ(static_cast<int>(ogr.features.size()), ogr.count);
    EXPECT_NEAR(h->m_minBound[0], ogr.extent[0], 1e-6);
    EXPECT_NEAR(h->m_minBound[1], ogr.extent[1], 1e-6);
    EXPECT_NEAR(h->m_maxBound[0], ogr.extent[2], 1e-6);
    EXPECT_NEAR(h->m_maxBound[1], ogr.extent[3], 1e-6);
    for (int i = 0; i < ogr.count; ++i) {
        const OgrFeature& f = ogr.features[i];
        auto r = h->ReadObject(i);
        ASSERT_TRUE(r) << i;
        std::vector<double> ours;
        // x, y, z and m are interleaved per vertex in the order Numbers reads the WKT.
        for (int v = 0; v < r->vertexCount; ++v) {
            ours.push_back(r->x[v]);
            ours.push_back(r->y[v]);
            if (c.z) ours.push_back(r->z[v]);
            if (c.m) ours.push_back(r->m[v]);
        }
        EXPECT_EQ(ours, Numbers(f.wkt)) << f.wkt;
        // Point and multipoint records have no parts, so parts are compared only where the record
        // has some.
        if (r->partCount > 0) {
            EXPECT_EQ(r->partCount, PartsOf(f.wkt)) << f.wkt;
        }
        for (const auto& [name, value] : f.fields) {
            const int field = table->FindField(name);
            ASSERT_GE(field, 0) << name;
            const std::string ours = Trim(table->ReadString(i, field).value_or("?"));
            // Numeric fields are compared as doubles, because the table and ogrinfo may write the
            // same number with different digits.
            if (table->FieldTypeChar(field) == 'N')
                EXPECT_DOUBLE_EQ(std::stod(ours), std::stod(value)) << name;
            else
                EXPECT_EQ(ours, value) << name;
        }
    }
    // Reading the files must raise no message.
    EXPECT_TRUE(ui.messages.empty());
}

// Each row is a quoted WKT geometry followed by NAME, CODE and AREA; z and m flag the cases whose
// vertices carry those values.
const Case kCases[] = {
    {"points", "\"POINT (1 2)\",a,1,0.5\n\"POINT (-3.25 4e6)\",b,2,1.5\n\"POINT (5 6)\",c,3,2.25\n", "POINT", 1, 0, 0},
    {"lines",
     "\"LINESTRING (0 0,10 5,20 0)\",Road,1,10\n\"MULTILINESTRING ((0 10,5 15),(30 30,40 40,50 30))\",Path,2,20\n",
     "ARC", 3, 0, 0},
    {"holes",
     "\"POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,8 2,8 8,2 8,2 2))\",Lake,7,12.5\n"
     "\"MULTIPOLYGON (((20 20,20 30,30 30,30 20,20 20)),((40 40,40 45,45 45,40 40)))\",Isles,8,3.25\n",
     "POLYGON", 5, 0, 0},
    {"linesz", "\"LINESTRING Z (0 0 5,10 5 6,20 0 7)\",Pipe,1,0\n", "ARCZ", 13, 1, 0},
    {"polygonsz", "\"POLYGON Z ((0 0 1,0 10 2,10 10 3,10 0 4,0 0 1))\",Roof,1,0\n", "POLYGONZ", 15, 1, 0},
    {"pointsz", "\"POINT Z (1 2 3)\",P,1,0\n", "POINTZ", 11, 1, 0},
    {"linesm", "\"LINESTRING M (0 0 1,5 5 2,10 0 3)\",a,1,0\n\"MULTILINESTRING M ((0 0 1,1 1 2),(5 5 3,6 6 4))\",b,2,0\n",
     "ARCM", 23, 0, 1},
    {"polygonsm", "\"POLYGON M ((0 0 1,0 10 2,10 10 3,0 0 1))\",a,1,0\n", "POLYGONM", 25, 0, 1},
    {"multipoints", "\"MULTIPOINT ((1 1),(2 3),(5 8))\",m,1,0\n", "MULTIPOINT", 8, 0, 0},
};

// Each instance is named after its case, so a failure names the layer.
INSTANTIATE_TEST_SUITE_P(Layers, OgrAgreement, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
