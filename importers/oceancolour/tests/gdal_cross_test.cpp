// The product and Seacolor's stack against GDAL's HDF4 driver: gdalinfo sees the
// fixture's attributes and datasets, and the stack's bands equal the same datasets
// translated by GDAL.
#include "importers/oceancolour/OceanProduct.h"
#include "importers/oceancolour/tests/OceanRunFixture.h"

#include "platform/testing/Programs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>

namespace {

using fixture::OceanScene;

// All three tools must be found; otherwise every test in the suite is skipped.
bool HaveGdal() {
    return fixture::HaveProgram("gdalinfo") && fixture::HaveProgram("gdal_translate") &&
           fixture::HaveProgram("gdalbuildvrt");
}

// Yields an empty object when gdalinfo cannot be run, and also when its output does not parse as
// JSON.
QJsonObject GdalInfo(const std::string& path) {
    const auto out = fixture::RunProgram("gdalinfo", {"-json", path});
    return out ? QJsonDocument::fromJson(QByteArray::fromStdString(*out)).object() : QJsonObject();
}

// The subdataset names GDAL gives the product's datasets, by dataset name.
std::map<std::string, std::string> Subdatasets(const QJsonObject& info) {
    // Keys run SUBDATASET_1_, SUBDATASET_2_ and so on, and the loop stops at the first missing
    // number.
    std::map<std::string, std::string> names;
    const QJsonObject list = info["metadata"].toObject()["SUBDATASETS"].toObject();
    for (int k = 1; list.contains(QString("SUBDATASET_%1_NAME").arg(k)); ++k) {
        const std::string desc = list[QString("SUBDATASET_%1_DESC").arg(k)].toString().toStdString();
        // The dataset name sits between "] " and the next space. For "[4x6] L_412 (32-bit
        // floating-point)" the map key is "L_412".
        const std::size_t from = desc.find("] ") + 2;
        names[desc.substr(from, desc.find(' ', from) - from)] = list[QString("SUBDATASET_%1_NAME").arg(k)].toString().toStdString();
    }
    return names;
}

class GdalCross : public ::testing::Test {
protected:
    // The scene member has already been constructed by this point, so the product is written even
    // for a run that is skipped.
    void SetUp() override {
        if (!HaveGdal()) GTEST_SKIP() << "gdal-bin is not installed";
    }
    OceanScene scene;
};

TEST_F(GdalCross, GdalinfoListsTheAttributesAndDatasets) {
    const QJsonObject info = GdalInfo(scene.product);
    // GDAL reports the file's global attributes as strings under the metadata domain named "".
    const QJsonObject metadata = info["metadata"].toObject()[""].toObject();
    EXPECT_EQ(metadata["Product Name"].toString(), "OCM05JAN2005P010R012 GEO LEVEL-1B PRODUCT SCENE");
    EXPECT_EQ(metadata["Path"].toString(), "10");
    // 4 is the line count of DefaultOceanRecipe's default arguments.
    EXPECT_EQ(metadata["Number of Scan Lines"].toString(), "4");
    EXPECT_EQ(metadata["Start Day"].toString(), "5");
    EXPECT_EQ(metadata["Product Level"].toString(), "L1BGEO");
    EXPECT_DOUBLE_EQ(metadata["Upper Right Latitude"].toString().toDouble(), 17.25);
    // 20 + 8 * 0.5, as set by DefaultOceanRecipe.
    EXPECT_DOUBLE_EQ(metadata["Saturation Radiance Band 8"].toString().toDouble(), 24.0);
    const auto names = Subdatasets(info);
    std::set<std::string> datasets;
    for (const auto& [name, gdalName] : names) datasets.insert(name);
    EXPECT_EQ(datasets, (std::set<std::string>{"L_412", "L_443", "L_490", "L_510", "L_555", "L_620", "L_740", "L_865",
                                               "senz", "solz"}));
    const QJsonObject list = info["metadata"].toObject()["SUBDATASETS"].toObject();
    EXPECT_EQ(list["SUBDATASET_1_DESC"].toString(), "[4x6] L_412 (32-bit floating-point)");
}

class GdalCrossStack : public GdalCross, public ::testing::WithParamInterface<std::vector<int>> {};

TEST_P(GdalCrossStack, BandsEqualGdalTranslateOfTheSameDatasets) {
    // Parameters are band numbers from 1; {2, 7} sets chosen[1] and chosen[6].
    std::array<bool, 8> chosen{};
    for (int band : GetParam()) chosen[std::size_t(band - 1)] = true;
    const auto outcome = oceancolour::ImportProduct({scene.product, scene.out, chosen});
    ASSERT_TRUE(outcome.ok) << outcome.message;
    const auto names = Subdatasets(GdalInfo(scene.product));
    std::vector<std::string> args = {"-q", "-separate", scene.dir.file("bands.vrt")};
    // Subdatasets are added in the parameter's order, so GDAL's bands line up with the stack's
    // samples; names.at throws if GDAL lists no such dataset.
    for (int band : GetParam()) args.push_back(names.at(oceancolour::BandDatasetName(band - 1)));
    ASSERT_TRUE(fixture::RunProgram("gdalbuildvrt", args));
    // Pixel interleaving gives planar configuration 1, which ReadFloatImage requires before it
    // reads any samples.
    ASSERT_TRUE(fixture::RunProgram(
        "gdal_translate", {"-q", "-co", "INTERLEAVE=PIXEL", scene.dir.file("bands.vrt"), scene.dir.file("gdal.tif")}));
    const auto ours = fixture::ReadFloatImage(scene.Out(scene.base + ".tif"));
    const auto theirs = fixture::ReadFloatImage(scene.dir.file("gdal.tif"));
    EXPECT_EQ(ours.samples, GetParam().size());
    EXPECT_EQ(theirs.samples, GetParam().size());
    // Without this check, two failed reads would compare equal as empty vectors.
    ASSERT_FALSE(ours.values.empty());
    EXPECT_EQ(ours.values, theirs.values);
}

// Two band choices are tested: a pair that is not contiguous, and all eight bands.
INSTANTIATE_TEST_SUITE_P(Bands, GdalCrossStack,
                         ::testing::Values(std::vector<int>{2, 7}, std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));

}  // namespace
