// One program run converting product after product, good ones and damaged ones: what
// a conversion takes is given back, so the memory of the next one does not grow.
#include "importers/oceancolour/tests/OceanRunFixture.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <random>

// Present only under the memory checker: the bytes the program holds, without the
// freed memory the checker keeps back for a while.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

// The HDF4 library loses a little of its own memory on some damaged files it opens:
// not ours to free. What the test measures is that it does not pile up.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdfalt.so\nleak:libmfhdfalt.so\n"; }

namespace {

using namespace oceancolour;
using fixture::OceanScene;

double HeldKb() {
    if (__sanitizer_get_current_allocated_bytes) return double(__sanitizer_get_current_allocated_bytes()) / 1024.0;
    return double(mallinfo2().uordblks) / 1024.0;
}

TEST(ManyProducts, FiftyConversionsInOneRunKeepMemoryFlat) {
    OceanScene s;
    // A product cut short, and small ones with a few bytes changed (a new change every
    // time): the HDF library refuses most of them, and keeps what it read of some
    // after refusing.
    const std::string cut = s.dir.file("cut.hdf");
    std::filesystem::copy_file(s.product, cut);
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 3);
    const std::string small = s.dir.file("small.hdf");
    ASSERT_TRUE(fixture::WriteOceanProduct(small, fixture::DefaultOceanRecipe(16, 24)));
    const std::string smallBytes = sky::testing::readFile(small);
    std::mt19937 random(1);
    const std::string damaged = s.dir.file("damaged.hdf");
    const auto convert = [&] {
        std::string bytes = smallBytes;
        for (int k = 0; k < 4; ++k) bytes[random() % bytes.size()] = char(random());
        sky::testing::writeFile(damaged, bytes);
        ImportProduct({damaged, s.out, {}, {}});
        const RunOutcome imported = ImportProduct({s.product, s.out, {true, true, true, true, true, true, true, true}, {}});
        ASSERT_TRUE(imported.ok) << imported.message;
        const RunOutcome retrieved = ComputeFromProduct({s.product, s.wind, s.out, {true}, {}});
        ASSERT_TRUE(retrieved.ok) << retrieved.message;
        const RunOutcome refused = ImportProduct({cut, s.out, {true}, {}});
        ASSERT_FALSE(refused.ok);
        const std::string cutBytes = std::to_string(std::filesystem::file_size(cut));
        EXPECT_EQ(refused.message.rfind(cut + "\nis a damaged HDF product: its element ", 0), 0u) << refused.message;
        EXPECT_TRUE(refused.message.ends_with("runs past the end of the file (" + cutBytes + " bytes)"))
            << refused.message;
    };
    // The first conversions set up what every later one shares (the library's tables).
    for (int k = 0; k < 5; ++k) convert();
    const double before = HeldKb();
    for (int k = 0; k < 45; ++k) convert();
    const double after = HeldKb();
    std::printf("held %.0f -> %.0f KB over 45 conversions\n", before, after);
    EXPECT_LT(after - before, 128.0) << "the memory held grew from " << before << " KB to " << after << " KB";
}

}  // namespace
