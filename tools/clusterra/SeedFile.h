#pragma once
// The pixel-grabber file (".pgb") as Clusterra's seeds: a first word (the grabber's
// image), then one line per grabbed pixel beginning with its serial number and its
// column X and row Y in the image the seeds are meant for.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace clusterra {

inline constexpr int kMaxSeeds = 100;
inline constexpr std::size_t kMaxSeedLineLength = 99;  // characters before the line end
inline constexpr std::size_t kMaxSeedFileBytes = 64 * 1024;

struct SeedPixel {
    std::uint32_t x = 0;  // zero-based column
    std::uint32_t y = 0;  // zero-based row
    bool operator==(const SeedPixel&) const = default;
};

// The seed pixels, or the message that refuses the file and, where the message
// does not say it, why the file could not be read.
struct SeedList {
    std::vector<SeedPixel> pixels;
    std::string error;
    std::string reason = {};
};

// Seeds from the text of a file, for an image of cols x rows pixels. Blank lines are
// skipped. Refused: more than 100 pixel lines, a line of 100 characters or more, a
// line that does not begin with three integers, a pixel outside the image, no
// pixel line at all.
SeedList ParseSeeds(std::string_view text, std::uint32_t cols, std::uint32_t rows);

// The same from a file, which must be a regular file of at most 64 KB.
SeedList ReadSeedFile(const std::string& path, std::uint32_t cols, std::uint32_t rows);

inline constexpr const char* kSeedUnreadable = "Unable to Read the Seed File";
inline constexpr const char* kSeedTooLarge = "The Seed File is too large";
inline constexpr const char* kSeedTooMany = "The Seed File holds more than 100 pixels";
inline constexpr const char* kSeedNone = "The Seed File holds no pixels";

}  // namespace clusterra
