// Both shipped files carry the four plain-named functions and behave alike.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using RankFn = void (*)(short**, short**, unsigned short, unsigned short, unsigned char, int, short);
using FilterFn = void (*)(short**, short**, unsigned short, unsigned short, unsigned char, short, int, short,
                          float**);
using PercentFn = unsigned char (*)();

// Deleter for the unique_ptr below, so each library handle is closed when its loop pass ends,
// including when an ASSERT returns early.
struct Closer {
    void operator()(void* handle) const { dlclose(handle); }
};

TEST(Exports, BothFilesCarryTheFunctions) {
    for (const char* file : {SIEVELOOK_FILE, PREVIEW_FILE}) {
        SCOPED_TRACE(file);
        // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here rather
        // than at the first call. RTLD_LOCAL keeps the two libraries' symbols from serving each
        // other.
        std::unique_ptr<void, Closer> lib(dlopen(file, RTLD_NOW | RTLD_LOCAL));
        ASSERT_TRUE(lib) << dlerror();
        auto median = reinterpret_cast<RankFn>(dlsym(lib.get(), "DoMedianFilter"));
        auto mode = reinterpret_cast<RankFn>(dlsym(lib.get(), "DoModeFilter"));
        auto filter = reinterpret_cast<FilterFn>(dlsym(lib.get(), "DoFilter"));
        auto percent = reinterpret_cast<PercentFn>(dlsym(lib.get(), "GetPercent"));
        // dlsym gives null for an absent name, so a file lacking any of the four plain (extern
        // "C") names stops here.
        ASSERT_TRUE(median && mode && filter && percent);

        // The centre window sorts to 1 2 2 3 3 3 4 5 6: the fifth value is 3, and 3 is also the
        // most frequent value, so median, mode and type 1 all give 3.
        std::vector<std::vector<short>> in = {{1, 2, 3}, {3, 3, 4}, {5, 6, 2}};
        std::vector<std::vector<short>> out(3, std::vector<short>(3, 99));
        std::vector<short*> inRows, outRows;
        for (auto& r : in) inRows.push_back(r.data());
        for (auto& r : out) outRows.push_back(r.data());
        median(inRows.data(), outRows.data(), 3, 3, 1, 0, 3);
        EXPECT_EQ(out[1][1], 3);
        mode(inRows.data(), outRows.data(), 3, 3, 1, 0, 3);
        EXPECT_EQ(out[1][1], 3);
        // Type 1 dispatches to the median, which takes no kernel, so null is passed.
        filter(inRows.data(), outRows.data(), 3, 3, 1, 1, 0, 3, nullptr);
        EXPECT_EQ(out[1][1], 3);
        EXPECT_EQ(percent(), 0);
    }
}

}  // namespace
