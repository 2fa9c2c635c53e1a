#pragma once
// An image Thermascan writes (band, temperature or corrected image): a plain TIFF
// without GeoTIFF keys, written to a temporary file beside its name and moved onto
// it only when every row, the directory and the close succeeded. An image that is
// not finished leaves nothing behind, and an older file of the name stays as it was.
#include "raster/core/SafeReplace.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffWriting.h"

#include <cstdint>
#include <memory>
#include <string>

namespace thermascan {

struct ImageShape {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t samples = 1;
    std::uint16_t bits = 16;
    std::uint16_t format = 0;  // SampleFormat; 0: not written
};

class WeatherImage {
public:
    explicit WeatherImage(std::string path) : m_path(std::move(path)) {}
    WeatherImage(const WeatherImage&) = delete;
    WeatherImage& operator=(const WeatherImage&) = delete;

    bool Create(const ImageShape& shape);
    bool WriteRow(const void* row, std::uint32_t y);
    // Writes the directory and closes the file.
    bool Close();
    // Moves the closed file onto its name.
    bool Commit();
    const std::string& Path() const { return m_path; }
    const std::string& Error() const { return m_error; }
    // The system's reason for the failure Error() names.
    const std::string& Reason() const { return m_reason; }

private:
    bool Fail(const std::string& what, std::string reason);  // by value: it may come from m_out
    // Fail with the reason of the call just made (errno cleared before it).
    bool FailWriting(const char* what);
    std::string m_path;
    std::unique_ptr<raster::CSafeOutput> m_out;
    raster::TiffPtr m_tif;
    std::unique_ptr<raster::CTiffRowWriter> m_writer;
    std::string m_error;
    std::string m_reason;
    std::unique_ptr<raster::CWriteBehind> m_behind;
    static constexpr std::size_t kFlushEvery = 8u << 20;
    std::size_t m_rowBytes = 0;
};

}  // namespace thermascan
