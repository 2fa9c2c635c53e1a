#pragma once
// A document with a display window of fixed width and a format handler bound to it,
// and the buffers of a small full-resolution window, for the targets that load files.
#include "raster/core/FullResReaders.h"
#include "raster/core/FullResWindow.h"
#include "skyloom/formats/FileFormats.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/doc/tests/FixedWindow.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace fuzz {

// One document serves every input of a program (a fresh one costs more than most
// inputs): each handler starts it again as a new open would.
struct Handler {
    sky::testing::FixedWindow window{200};
    CSkyloomDoc* doc;
    CFileFormats formats;

    Handler(const std::string& path, const std::string& extension, int slot = 0) {
        static std::unique_ptr<CSkyloomDoc> docs[2] = {std::make_unique<CSkyloomDoc>(),
                                                       std::make_unique<CSkyloomDoc>()};
        doc = docs[slot].get();
        doc->FreeDisplayRows();
        CDisplayImageInfo& d = doc->m_display;
        d.cols = d.rows = 0;
        d.bands = 0;
        d.stepX = d.stepY = 1;
        d.bits = 8;
        d.ResetBandRanges();
        for (auto& image : doc->m_image) image.SetMrzDefaults();
        doc->m_productInfo = CProductInfo();
        doc->m_displayWidth = doc->m_displayHeight = 600;
        doc->m_bAoiMode = 0;
        formats.m_pDoc = doc;
        doc->m_pDisplayWnd = &window;
        doc->m_strImagePath = path;
        doc->m_strExtension = extension;
    }
    // What a run leaves in the document is released with it, so that libFuzzer's leak
    // check (which runs whenever an input ends with more allocations than it began)
    // stays quiet and quick.
    ~Handler() {
        doc->FreeDisplayRows();
        for (auto& image : doc->m_image) std::vector<CClassItem>().swap(image.m_classTable.m_classItems);
        for (std::string* s : {&doc->m_strImagePath, &doc->m_strExtension, &doc->m_strHeaderText,
                               &doc->m_strOutputPath, &doc->m_strLoadNote, &doc->m_strImageTitle,
                               &doc->m_strImageDir})
            std::string().swap(*s);
        doc->SetTitle({});
        doc->SetPathName({});
    }
    // The first three bands, or band 0 in every channel when there are fewer.
    void ChooseBands(int bands) {
        doc->m_redBand = 0;
        doc->m_greenBand = bands > 1 ? 1 : 0;
        doc->m_blueBand = bands > 2 ? 2 : 0;
    }
};

// Whether the display the header asks for is one the program would load: its view
// refuses a display too large to hold before any loader runs, so a scene of millions
// of displayed rows (a tiny file declaring a tall, narrow image) never reaches one.
inline bool DisplayFits(const CDisplayImageInfo& d, int windowWidth = 200) {
    const std::uint64_t step = d.cols < std::uint32_t(windowWidth) ? 1 : d.cols / std::uint32_t(windowWidth) + 1;
    return d.rows / step <= (1u << 18);
}

// The rows a full-resolution window of at most 32 pixels reads into.
struct WindowRows {
    std::vector<std::vector<std::uint8_t>> rgb;
    std::vector<std::vector<float>> raw;
    std::vector<std::uint8_t*> rgbRows;
    std::vector<float*> rawRows;
    double minimum[fullres::kMaxBands];
    double maximum[fullres::kMaxBands];
    fullres::Target target;

    // The window around the image's centre, or false when the image is empty.
    bool Place(int cols, int rows) {
        if (cols <= 0 || rows <= 0) return false;
        const fullres::WindowGeometry g = fullres::ComputeWindow(32, 32, {cols / 2, rows / 2}, cols, rows);
        if (g.size <= 0) return false;
        rgb.assign(g.size, std::vector<std::uint8_t>(3 * g.size));
        raw.assign(g.size, std::vector<float>(3 * g.size));
        for (int i = 0; i < g.size; ++i) {
            rgbRows.push_back(rgb[i].data());
            rawRows.push_back(raw[i].data());
        }
        std::fill(std::begin(minimum), std::end(minimum), fullres::kNoMinimum);
        std::fill(std::begin(maximum), std::end(maximum), fullres::kNoMaximum);
        target.window = g.window;
        target.size = g.size;
        target.rgbRows = rgbRows.data();
        target.rawRows = rawRows.data();
        target.ranges = {minimum, maximum};
        return true;
    }
};

// What the document says about its image, for the full-resolution readers.
inline fullres::Source SourceOf(const CSkyloomDoc& doc) {
    fullres::Source s;
    s.path = doc.m_strImagePath;
    s.extension = doc.m_strExtension;
    s.cols = static_cast<int>(std::min<std::uint32_t>(doc.m_display.cols, 1 << 30));
    s.rows = static_cast<int>(std::min<std::uint32_t>(doc.m_display.rows, 1 << 30));
    s.bands = doc.m_display.bands;
    s.bits = doc.m_display.bits;
    s.redBand = doc.m_redBand;
    s.greenBand = doc.m_greenBand;
    s.blueBand = doc.m_blueBand;
    const CImageInfo& info = doc.m_image[0];
    s.bitsPerPixel = info.m_bitsPerPixel;
    s.sensor = info.m_sensor;
    s.statMax = info.m_stats[0];
    s.statMin = info.m_stats[1];
    s.classColour = info.m_classTable.m_classColour;
    s.classColourCount = info.m_classTable.m_classCount;
    return s;
}

}  // namespace fuzz
