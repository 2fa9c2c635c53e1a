/*
 * Pins down the product family table that the readers consult. Each row must carry a recognised
 * product extension, appear once, and be returned by FindFamily as the table entry itself. The
 * tests fix each family's layout values: descriptor shift, forced bands, sample size, leader
 * layout, header lengths and window reader. They also fix the band file names that the loader, the
 * 16-bit loader and the full-resolution readers derive from each family's BandFiles. The helper
 * names expands a BandFiles into the file names for one band count, so these tests check both the
 * count and the spelling.
 */
#include "skyloom/products/ProductFamily.h"

#include "raster/core/Utilities.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace products;

// Asks BandFileCount how many files a product of this many bands has, then asks BandFileName for
// each index. For example, t-4 with one band yields the single name imagery3.t-4.
std::vector<std::string> names(const BandFiles& files, std::string_view ext, int bands) {
    std::vector<std::string> out;
    for (int b = 0; b < BandFileCount(files, bands); ++b) out.push_back(BandFileName(files, ext, b, bands));
    return out;
}

// FindFamily must return a pointer into the same array that Families exposes. The lookup is
// case-sensitive: t-3 and tm exist, but T-3 and TM are not found. An empty extension and near
// misses such as t-2 also return nullptr.
TEST(ProductFamilyTable, EveryProductExtensionHasOneRowAndNothingElseHasAny) {
    const CUtilities u;
    std::size_t count = 0;
    const ProductFamily* all = Families(&count);
    std::set<std::string> seen;
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_TRUE(u.IsProductExtension(all[i].ext)) << all[i].ext;
        EXPECT_TRUE(seen.insert(std::string(all[i].ext)).second) << "twice: " << all[i].ext;
        EXPECT_EQ(FindFamily(all[i].ext), &all[i]);
    }
    EXPECT_EQ(count, 15u);
    for (const char* other : {"z9", "atc", "tif", "mrz", "T-3", "TM", "", "t-2"}) EXPECT_EQ(FindFamily(other), nullptr) << other;
}

// One family's expected values, with fields in the same order as the row initialisers below.
struct Row {
    const char* ext;
    int shift, forced, sampleBytes;
    LeaderLayout leader;
    int interleavedHeader, bandFileHeader;
    WindowReader reader;
    int windowBil, windowBsq;
};

TEST(ProductFamilyTable, LayoutValuesOfEveryFamily) {
    using L = LeaderLayout;
    using W = WindowReader;
    // Three groups show in the rows. The 540-byte families use the Scene6120 leader. The 2520-byte
    // families use the Scene3960 leader and force 4 bands. The 16-bit families have 0 in both
    // 8-bit header columns because their header lives in wordLoaderHeader. tm has no window reader
    // and no band-file header.
    const Row rows[] = {
        {"t-3", 0, 0, 1, L::Scene6120, 540, 540, W::ProductBands, 540, 540},
        {"t-4", 0, 0, 1, L::Scene6120, 540, 540, W::ProductBands, 540, 540},
        {"zeq", 0, 0, 1, L::Scene6120, 540, 540, W::ProductBands, 540, 540},
        {"pan", 0, 0, 1, L::Scene6120, 540, 540, W::Pan, 540, 540},
        {"t-1", 1, 4, 1, L::Scene3960, 2520, 2520, W::ProductBands, 2520, 2520},
        {"t2a", 1, 4, 1, L::Scene3960, 2520, 2520, W::ProductBands, 2520, 2520},
        {"t2b", 1, 4, 1, L::Scene3960, 2520, 2520, W::ProductBands, 2520, 2520},
        {"ta1", 0, 4, 1, L::Scene3960, 2520, 2520, W::ProductBands, 2520, 2520},
        {"ta2", 1, 4, 1, L::Scene6120, 540, 2520, W::ProductBands, 540, 2520},
        {"tb1", 1, 4, 1, L::Scene6120, 540, 2520, W::ProductBands, 540, 2520},
        {"tb2", 1, 4, 1, L::Scene6120, 540, 2520, W::ProductBands, 540, 2520},
        {"tqm", 0, 0, 2, L::Scene6120, 0, 0, W::Tqm, 540, 540},
        {"yeq", 0, 0, 2, L::Scene6120, 0, 0, W::Tqm, 540, 540},
        {"avh", 0, 0, 2, L::Noaa, 0, 0, W::Avh, 6210, 6210},
        {"tm", 0, 0, 1, L::Scene6120, 540, 0, W::None, 0, 0},
    };
    for (const Row& r : rows) {
        const ProductFamily* f = FindFamily(r.ext);
        // ASSERT stops the loop at a missing family, so the dereferences below never touch
        // nullptr.
        ASSERT_NE(f, nullptr) << r.ext;
        EXPECT_EQ(f->descriptorShift, r.shift) << r.ext;
        EXPECT_EQ(f->forcedBands, r.forced) << r.ext;
        EXPECT_EQ(f->sampleBytes, r.sampleBytes) << r.ext;
        EXPECT_EQ(f->leader, r.leader) << r.ext;
        EXPECT_EQ(f->interleavedHeader, r.interleavedHeader) << r.ext;
        EXPECT_EQ(f->bandFileHeader, r.bandFileHeader) << r.ext;
        EXPECT_EQ(f->windowReader, r.reader) << r.ext;
        EXPECT_EQ(f->windowBilHeader, r.windowBil) << r.ext;
        EXPECT_EQ(f->windowBsqHeader, r.windowBsq) << r.ext;
    }
}

// The shifted families and the families with a long header are different sets: ta1
// reads its fields in place but has a 2520-byte header; ta2, tb1 and tb2 read theirs
// one byte later but keep 540 bytes before an interleaved image.
TEST(ProductFamilyTable, ShiftAndLongHeaderAreIndependent) {
    EXPECT_EQ(FindFamily("ta1")->descriptorShift, 0);
    EXPECT_EQ(FindFamily("ta1")->interleavedHeader, 2520);
    for (const char* ext : {"ta2", "tb1", "tb2"}) {
        EXPECT_EQ(FindFamily(ext)->descriptorShift, 1) << ext;
        EXPECT_EQ(FindFamily(ext)->interleavedHeader, 540) << ext;
        EXPECT_EQ(FindFamily(ext)->bandFileHeader, 2520) << ext;
    }
}

TEST(ProductFamilyTable, BandFilesOfTheLoader) {
    using V = std::vector<std::string>;
    // Band numbering starts at 2 for t-3 and t-4 but at 1 for the Scene3960 families.
    EXPECT_EQ(names(FindFamily("t-3")->loaderBandFiles, "t-3", 4),
              (V{"imagery2.t-3", "imagery3.t-3", "imagery4.t-3", "imagery5.t-3"}));
    EXPECT_EQ(names(FindFamily("t-4")->loaderBandFiles, "t-4", 4),
              (V{"imagery2.t-4", "imagery3.t-4", "imagery4.t-4", "imagery5.t-4"}));
    // A one-band t-4 product names its file imagery3, not imagery2.
    EXPECT_EQ(names(FindFamily("t-4")->loaderBandFiles, "t-4", 1), (V{"imagery3.t-4"}));
    EXPECT_EQ(names(FindFamily("zeq")->loaderBandFiles, "zeq", 2), (V{"imagery3.zeq", "imagery4.zeq"}));
    // pan is a single-file family, so its one file carries no number.
    EXPECT_EQ(names(FindFamily("pan")->loaderBandFiles, "pan", 1), (V{"imagery.pan"}));
    for (const char* ext : {"t-1", "t2a", "t2b", "ta1", "ta2", "tb1", "tb2"}) {
        std::string e = ext;
        EXPECT_EQ(names(FindFamily(ext)->loaderBandFiles, ext, 4),
                  (V{"imagery1." + e, "imagery2." + e, "imagery3." + e, "imagery4." + e}));
    }
    // The 16-bit families and tm have no loader band files at all, whatever the band count.
    for (const char* ext : {"tqm", "yeq", "avh", "tm"}) EXPECT_EQ(BandFileCount(FindFamily(ext)->loaderBandFiles, 4), 0) << ext;
    // zeq has no file for the third of three bands. BandFileName answers with an empty string
    // rather than an invented number.
    EXPECT_EQ(BandFileName(FindFamily("zeq")->loaderBandFiles, "zeq", 2, 3), "");
}

// The 16-bit loader's own columns: where its pixels start, which bands it sets and
// which band files it opens.
TEST(ProductFamilyTable, ColumnsOfTheSixteenBitLoader) {
    using V = std::vector<std::string>;
    struct Case {
        const char* ext;
        int header, bands;
        V files;
    };
    const Case cases[] = {
        {"tqm", 540, 8,
         {"imagery1.tqm", "imagery2.tqm", "imagery3.tqm", "imagery4.tqm", "imagery5.tqm", "imagery6.tqm",
          "imagery7.tqm", "imagery8.tqm"}},
        {"yeq", 540, 4, {"imagery2.yeq", "imagery3.yeq", "imagery4.yeq", "imagery5.yeq"}},
        {"avh", 6210, 0, {"imagery1.avh", "imagery2.avh", "imagery3.avh", "imagery4.avh", "imagery5.avh"}},
    };
    // The 16-bit loaders' file lists ignore the requested band count: asking for 3 bands still
    // yields 8 tqm files, 4 yeq files or 5 avh files. An avh loader band count of 0 means the
    // loader sets no band count of its own.
    for (const Case& c : cases) {
        const ProductFamily* f = FindFamily(c.ext);
        EXPECT_EQ(f->wordLoaderHeader, c.header) << c.ext;
        EXPECT_EQ(f->wordLoaderBands, c.bands) << c.ext;
        EXPECT_EQ(names(f->wordLoaderBandFiles, c.ext, 3), c.files) << c.ext;
    }
    // One avh layout for every reader of the same file.
    const ProductFamily* avh = FindFamily("avh");
    EXPECT_EQ(avh->windowBilHeader, avh->wordLoaderHeader);
    EXPECT_EQ(avh->windowBsqHeader, avh->wordLoaderHeader);
    // A zero word-loader header marks an 8-bit family.
    for (const char* ext : {"t-3", "pan", "t-1", "tb1", "tm"}) EXPECT_EQ(FindFamily(ext)->wordLoaderHeader, 0) << ext;
}

// The full-resolution readers keep their own BandFiles. These tests check that tqm reaches
// imagery8, that avh stops at five files, and that the linear-imaging families name exactly the
// loader's files for four bands.
TEST(ProductFamilyTable, BandFilesOfTheFullResolutionReaders) {
    using V = std::vector<std::string>;
    EXPECT_EQ(names(FindFamily("tqm")->windowBandFiles, "tqm", 8).back(), "imagery8.tqm");
    EXPECT_EQ(names(FindFamily("yeq")->windowBandFiles, "yeq", 4), (V{"imagery2.yeq", "imagery3.yeq", "imagery4.yeq", "imagery5.yeq"}));
    // A NOAA product has five band files; the reader looks for no more.
    EXPECT_EQ(names(FindFamily("avh")->windowBandFiles, "avh", 5).size(), 5u);
    EXPECT_EQ(names(FindFamily("avh")->windowBandFiles, "avh", 5).back(), "imagery5.avh");
    // A one-band t-4 product is "imagery3.t-4" for the full-resolution reader as well.
    EXPECT_EQ(names(FindFamily("t-4")->windowBandFiles, "t-4", 1), (V{"imagery3.t-4"}));
    // The linear-imaging families read the same files as the loader.
    for (const char* ext : {"t-3", "t-4", "zeq", "t-1", "t2a", "t2b", "ta1", "ta2", "tb1", "tb2"})
        EXPECT_EQ(names(FindFamily(ext)->windowBandFiles, ext, 4), names(FindFamily(ext)->loaderBandFiles, ext, 4)) << ext;
}

}  // namespace
