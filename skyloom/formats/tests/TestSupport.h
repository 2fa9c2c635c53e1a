#pragma once
// Set-up the format tests share: a display window of a fixed width, a document bound
// to a format handler in a fresh temporary folder, and the samples of ".mrz" files.
#include "raster/core/ImageInfo.h"
#include "skyloom/formats/FileFormats.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/doc/tests/FixedWindow.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

namespace fixture {

using sky::testing::FixedWindow;

// A document bound to a format handler, with scripted message boxes and a recorded
// progress window; the recorder stands before the handler, which makes its window.
class FormatsTest : public ::testing::Test {
protected:
    FormatsTest() { ff->m_pDoc = doc.get(); }

    // The display's red, green and blue bytes at display column u, row v.
    const std::uint8_t* pixel(int u, int v) const { return doc->m_ppRgbRows[v] + 3 * u; }
    // How many files the temporary folder holds.
    std::size_t Entries() const {
        return std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator());
    }

    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    sky::testing::ProgressRecorder progress;
    std::unique_ptr<CSkyloomDoc> doc = std::make_unique<CSkyloomDoc>();
    std::unique_ptr<CFileFormats> ff = std::make_unique<CFileFormats>();
};

// One sample of an ".mrz" file, little-endian, of the given data type.
inline void AppendMrzSample(std::string& out, double v, int dataType) {
    if (dataType == MRZ_TYPE_UINT16) {
        const auto u = static_cast<std::uint16_t>(v);
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    } else if (dataType == MRZ_TYPE_FLOAT32) {
        const auto u = std::bit_cast<std::uint32_t>(static_cast<float>(v));
        for (int k = 0; k < 4; ++k) out += static_cast<char>((u >> (8 * k)) & 0xFF);
    } else {
        out += static_cast<char>(static_cast<std::uint8_t>(v));
    }
}

}  // namespace fixture
