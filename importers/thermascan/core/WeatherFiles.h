#pragma once
// Finding and reading the files of a weather-satellite disc or level 1-B folder. The
// readers check every size against the file before they allocate or read, and say
// what is wrong in a text for the user; they read nothing past the data.
#include "WeatherRecords.h"

#include "skyloom/products/ProductFiles.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace thermascan {

// The disc files present in a folder, found whatever their letter case.
struct DiscFiles {
    std::string folder;
    std::optional<std::string> imagery;                     // one file with all bands
    std::array<std::optional<std::string>, kChannels> bandFiles;  // one file per band
    std::optional<std::string> leader;
    std::optional<std::string> level1b;

    bool IsDisc() const { return imagery || bandFiles[0]; }
    bool OneFilePerBand() const { return !imagery && bandFiles[0]; }
};
DiscFiles FindDiscFiles(const std::string& folder);

struct LeaderContents {
    LeaderScene scene;
    std::vector<CalibrationRecord> calibration;  // as many as the leader declares, at most five
    std::string error;                           // empty when read
};
LeaderContents ReadLeaderFile(const std::string& path);

struct DescriptorContents {
    ImageryDescriptor descriptor;
    std::string error;
};
DescriptorContents ReadDescriptor(const std::string& path);

// The whole of a small text file (at most `limit` bytes); nothing when it cannot be
// read or is larger.
std::optional<std::string> ReadSmallTextFile(const std::string& path, std::size_t limit);

// A source of scan lines: each line's counts (channel c of pixel p at
// counts[p * Stride() + c]) and its 51 zenith anchors in degrees.
class ScanLines {
public:
    virtual ~ScanLines() = default;
    virtual std::size_t Pixels() const = 0;
    virtual std::size_t Lines() const = 0;
    virtual std::size_t Stride() const = 0;
    // Reads line y (0 .. Lines() - 1, in order); false with Error() on failure.
    virtual bool Read(std::size_t y, Anchors& anchors, const std::uint16_t*& counts) = 0;
    const std::string& Error() const { return m_error; }

protected:
    std::string m_error;
};

// The band-interleaved imagery file: after the descriptor, five band records a line.
class BilImagery : public ScanLines {
public:
    // Opens the file and checks that it holds the descriptor's lines; Error() says why not.
    bool Open(const std::string& path, const ImageryDescriptor& d);
    std::size_t Pixels() const override { return m_pixels; }
    std::size_t Lines() const override { return m_lines; }
    std::size_t Stride() const override { return kChannels; }
    bool Read(std::size_t y, Anchors& anchors, const std::uint16_t*& counts) override;

private:
    products::FilePtr m_file;
    std::string m_path;
    std::size_t m_pixels = 0;
    std::size_t m_lines = 0;
    std::size_t m_recordBytes = 0;
    std::vector<char> m_records;
    std::vector<std::uint16_t> m_band;
    std::vector<std::uint16_t> m_counts;
};

// The level 1-B file: text header, header record, one record a scan line.
class Level1bFile : public ScanLines {
public:
    // Opens the file, reads both headers and checks that it holds their lines.
    bool Open(const std::string& path);
    const Level1bHeader& Header() const { return m_header; }
    const Level1bHeaderRecord& HeaderRecord() const { return m_record; }
    std::size_t Pixels() const override { return kScanPixels; }
    std::size_t Lines() const override { return m_record.lines; }
    std::size_t Stride() const override { return kChannels; }
    bool Read(std::size_t y, Anchors& anchors, const std::uint16_t*& counts) override;

private:
    products::FilePtr m_file;
    std::string m_path;
    Level1bHeader m_header;
    Level1bHeaderRecord m_record;
    std::vector<char> m_line;
    std::vector<std::uint16_t> m_counts;
};

}  // namespace thermascan
