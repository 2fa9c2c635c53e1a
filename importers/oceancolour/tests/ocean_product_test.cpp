// Reading the ocean-colour product: the header attributes, the angle-grid corners,
// band rows, and the refusal (naming what is wrong) of a product that lacks an
// attribute or dataset or holds one of another kind.
#include "importers/oceancolour/OceanProduct.h"
#include "importers/oceancolour/tests/OceanFixture.h"

#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace oceancolour;
using fixture::OceanAttribute;
using fixture::OceanDataset;
using sky::testing::TempDir;

// The recipe is written with 4 rows of 6 columns, and both come back through the header: lines
// counts the rows and pixels counts the columns, as SelectBands(4, 6) and its "0 lines of 6
// pixels" message elsewhere in this file confirm.
TEST(OceanProduct, ReadsTheHeaderAttributes) {
    TempDir dir;
    ASSERT_TRUE(fixture::WriteOceanProduct(dir.file("p.hdf"), fixture::DefaultOceanRecipe(4, 6)));
    COceanProduct product;
    ASSERT_TRUE(product.Open(dir.file("p.hdf")));
    const auto h = product.ReadHeader();
    ASSERT_TRUE(h) << product.Error();
    EXPECT_EQ(h->id.productName, "OCM05JAN2005P010R012 GEO LEVEL-1B PROD");  // 38 of 46 characters
    EXPECT_EQ(h->id.path, 10);
    EXPECT_EQ(h->id.row, 12);
    EXPECT_EQ(h->id.pixels, 6);
    EXPECT_EQ(h->id.lines, 4);
    EXPECT_FLOAT_EQ(h->upperRight.lat, 17.25f);
    EXPECT_FLOAT_EQ(h->lowerLeft.lon, 71.0f);
    EXPECT_EQ(h->orbit, 4321);
    EXPECT_EQ(h->productLevel, "L1B");
    // The saturation array is indexed from 0, so index 7 is the eighth and last band's value.
    EXPECT_FLOAT_EQ(h->saturation[7], 24.0f);
    EXPECT_EQ(h->startDay, 5);
}

// Only senz is reshaped to 2 rows of 9 columns while solz keeps the recipe's size, so corners
// looked up at the band size of 4 x 6 for every grid would land on other cells of senz.
TEST(OceanProduct, AngleCornersComeFromEachGridsOwnSize) {
    TempDir dir;
    fixture::OceanRecipe recipe = fixture::DefaultOceanRecipe(4, 6);
    recipe.Dataset("senz")->rows = 2;
    recipe.Dataset("senz")->columns = 9;
    ASSERT_TRUE(fixture::WriteOceanProduct(dir.file("p.hdf"), recipe));
    COceanProduct product;
    ASSERT_TRUE(product.Open(dir.file("p.hdf")));
    const auto a = product.ReadAngleCorners();
    ASSERT_TRUE(a) << product.Error();
    // The array types fix the counts: solz gives four corner values, senz gives two.
    EXPECT_EQ(a->solz, (std::array<float, 4>{30.0f, 31.5f, 34.0f, 35.5f}));
    EXPECT_EQ(a->senz, (std::array<float, 2>{41.5f, 41.5f - 72.0f}));
}

TEST(OceanProduct, ReadsBandRows) {
    TempDir dir;
    ASSERT_TRUE(fixture::WriteOceanProduct(dir.file("p.hdf"), fixture::DefaultOceanRecipe(4, 6)));
    COceanProduct product;
    ASSERT_TRUE(product.Open(dir.file("p.hdf")));
    // SelectBands is called with the recipe's true size of 4 lines of 6 pixels before any row is
    // read, and each row then fills the 6 floats of the buffer.
    ASSERT_TRUE(product.SelectBands(4, 6)) << product.Error();
    std::vector<float> row(6);
    for (int band : {0, 7})
        for (std::uint32_t r : {0u, 3u}) {
            ASSERT_TRUE(product.ReadBandRow(band, r, row.data()));
            for (int c = 0; c < 6; ++c) EXPECT_EQ(row[std::size_t(c)], fixture::OceanRadiance(band, int(r), c));
        }
    // Row 4 is one past the last of the 4 selected lines, so the read is refused.
    EXPECT_FALSE(product.ReadBandRow(0, 4, row.data()));
}

// Both texts are shorter than the default recipe's, so a reader that kept a fixed length would
// return padding or leftovers of the longer text.
TEST(OceanProduct, ShortNameIsReadAtItsOwnLength) {
    TempDir dir;
    fixture::OceanRecipe recipe = fixture::DefaultOceanRecipe();
    recipe.Attribute("Product Name")->text = "OCM05JA";
    recipe.Attribute("Product Level")->text = "L";
    ASSERT_TRUE(fixture::WriteOceanProduct(dir.file("p.hdf"), recipe));
    COceanProduct product;
    ASSERT_TRUE(product.Open(dir.file("p.hdf")));
    const auto h = product.ReadHeader();
    ASSERT_TRUE(h) << product.Error();
    EXPECT_EQ(h->id.productName, "OCM05JA");
    EXPECT_EQ(h->productLevel, "L");
}

// what names the test instance, spoil changes the default recipe before it is written, and error
// is the exact text Error() must hold afterwards.
struct Refusal {
    const char* what;
    std::function<void(fixture::OceanRecipe&)> spoil;
    const char* error;
};

class OceanProductRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(OceanProductRefusal, NamesWhatIsWrong) {
    TempDir dir;
    fixture::OceanRecipe recipe = fixture::DefaultOceanRecipe(4, 6);
    GetParam().spoil(recipe);
    ASSERT_TRUE(fixture::WriteOceanProduct(dir.file("p.hdf"), recipe));
    COceanProduct product;
    ASSERT_TRUE(product.Open(dir.file("p.hdf")));
    // The && stops at the first read that fails, so Error() holds that step's message; each spoilt
    // recipe breaks one piece, and the steps go header, angle corners, then bands.
    const bool read = product.ReadHeader() && product.ReadAngleCorners() && product.SelectBands(4, 6);
    EXPECT_FALSE(read);
    EXPECT_EQ(product.Error(), GetParam().error);
}

// The size message compares the dataset with the size given to SelectBands: with columns set to 5,
// L_443 holds 4 x 5 values where 4 x 6 was asked for.
const Refusal kRefusals[] = {
    {"no name", [](auto& r) { r.Remove("Product Name"); }, "Attribute \"Product Name\" is missing"},
    {"no row", [](auto& r) { r.Remove("Row"); }, "Attribute \"Row\" is missing"},
    {"no start day", [](auto& r) { r.Remove("Start Day"); }, "Attribute \"Start Day\" is missing"},
    {"path as real", [](auto& r) { r.Attribute("Path")->kind = OceanAttribute::Float32; },
     "Attribute \"Path\" is not one 32-bit integer"},
    {"lines as short", [](auto& r) { r.Attribute("Number of Scan Lines")->kind = OceanAttribute::Int16; },
     "Attribute \"Number of Scan Lines\" is not one 32-bit integer"},
    {"tilt as double", [](auto& r) { r.Attribute("Tilt")->kind = OceanAttribute::Float64; },
     "Attribute \"Tilt\" is not one 32-bit real"},
    {"two saturations", [](auto& r) { r.Attribute("Saturation Radiance Band 3")->count = 2; },
     "Attribute \"Saturation Radiance Band 3\" is not one 32-bit real"},
    {"name as number", [](auto& r) { r.Attribute("Product Name")->kind = OceanAttribute::Int32; },
     "Attribute \"Product Name\" is not text"},
    {"no solz", [](auto& r) { r.Remove("solz"); }, "Dataset \"solz\" is missing"},
    {"senz as short", [](auto& r) { r.Dataset("senz")->kind = OceanDataset::Int16; },
     "Dataset \"senz\" is not 32-bit real"},
    {"no band 865", [](auto& r) { r.Remove("L_865"); }, "Dataset \"L_865\" is missing"},
    {"band 490 as double", [](auto& r) { r.Dataset("L_490")->kind = OceanDataset::Float64; },
     "Dataset \"L_490\" is not 32-bit real"},
    {"band 443 short", [](auto& r) { r.Dataset("L_443")->columns = 5; },
     "Dataset \"L_443\" holds 4 x 5 values, not 4 x 6"},
    {"band 412 in three dimensions", [](auto& r) { r.Dataset("L_412")->rank = 3; },
     "Dataset \"L_412\" is not two-dimensional"},
};

// Test parameter names may hold only letters, digits and underscores, so every other character
// becomes '_': "band 412 in three dimensions" turns into band_412_in_three_dimensions.
INSTANTIATE_TEST_SUITE_P(Spoilt, OceanProductRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) {
                             std::string name = info.param.what;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// A missing path and a folder both fail before any HDF reading, with the same message; the text
// file can be read but is not HDF, so it gets the second message.
TEST(OceanProduct, RefusesWhatIsNoProduct) {
    TempDir dir;
    sky::testing::writeFile(dir.file("text.hdf"), "no HDF file at all");
    struct Case {
        std::string path;
        const char* error;
    } cases[] = {
        {dir.file("missing.hdf"), "is no file that can be read"},
        {dir.path().string(), "is no file that can be read"},
        {dir.file("text.hdf"), "cannot be opened as an HDF product"},
    };
    for (const Case& c : cases) {
        COceanProduct product;
        EXPECT_FALSE(product.Open(c.path));
        EXPECT_EQ(product.Error(), c.error) << c.path;
        // After a failed Open, a later read also fails rather than using a product that never
        // opened.
        EXPECT_FALSE(product.ReadIdentity());
    }
}

// Zero lines with 6 pixels is refused as an empty size, and the message gives both numbers.
TEST(OceanProduct, RefusesAnEmptySize) {
    TempDir dir;
    ASSERT_TRUE(fixture::WriteOceanProduct(dir.file("p.hdf"), fixture::DefaultOceanRecipe(4, 6)));
    COceanProduct product;
    ASSERT_TRUE(product.Open(dir.file("p.hdf")));
    EXPECT_FALSE(product.SelectBands(0, 6));
    EXPECT_EQ(product.Error(), "Its size of 0 lines of 6 pixels is empty");
}

}  // namespace
