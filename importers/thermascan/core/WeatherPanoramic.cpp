// The panoramic correction of an image: every line resampled to equal ground
// spacing across the scan, ascending passes turned so that north is up.
#include "WeatherImage.h"
#include "WeatherMessages.h"
#include "WeatherScene.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "platform/core/System.h"
#include "raster/core/SafeReplace.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace thermascan {

namespace {

// Shows the text and the detail, and returns false for return Refuse(...).
bool Refuse(const std::string& text, const std::string& detail = {}) {
    platform::AfxMessageBox(text, platform::MB_OK, detail);
    return false;
}

// snprintf writes into a 200-byte buffer, so longer text is cut.
std::string Format(const char* pattern, int value) {
    char text[200];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

}  // namespace

bool CWeatherScene::ApplyPanoramicCorrection(const std::string& inputPath, const std::string& inputName,
                                             const std::string& outputFolder) {
    const std::string outputPath = products::JoinPath(outputFolder, PanoramicImageName(inputName));
    // The output may not be the input, and existing outputs need consent; both are settled before
    // anything is read.
    if (raster::RefuseOutputOverInput(outputPath, {inputPath})) return false;
    if (!MayWrite({outputPath}, msg::kNothingCorrected)) return false;
    const bool descending = IsDescendingPass(inputPath);
    // The table gives the output width and m_columns; 0 means it could not be built, with the
    // reason in m_refusal.
    const int width = BuildPanoramicTable();
    if (width == 0) return Refuse(m_refusal);

    // Taking the count before opening lets the detail report only errors from this open.
    const unsigned errors = raster::TiffErrorCount();
    raster::TiffPtr input = raster::OpenTiff(inputPath, "r");
    if (!input) return Refuse("Cannot open the input file " + inputPath, raster::TiffOpenFailureDetail(inputPath, errors));
    const raster::TiffLayout layout = raster::TiffLayout::Read(input.get());
    if (layout.bits != 16 && layout.bits != 32)
        return Refuse(msg::kPanoramicDepth,
                      inputPath + ": its samples are " + std::to_string(layout.bits) + (layout.bits == 1 ? " bit" : " bits"));
    if (!layout.UnitsFit(input.get()) || !layout.BackedBy(input.get()))
        return Refuse("The input file " + inputPath + " cannot be read",
                      inputPath + ": " + raster::WalkRefusal(input.get(), layout));
    if (layout.cols < std::uint32_t(m_panoramic.samples))
        return Refuse(Format(msg::kPanoramicWidth, m_panoramic.samples),
                      inputPath + ": it is " + std::to_string(layout.cols) + " pixels wide");
    // An ascending pass is read bottom to top.
    raster::CTiffRowReader reader(input.get(), layout, descending ? raster::ReadOrder::Forward : raster::ReadOrder::Any,
                                  inputPath);
    if (!reader.Usable())
        return Refuse("The input file " + inputPath + " cannot be read", inputPath + ": " + reader.Problem());

    WeatherImage output(outputPath);
    // The output's samples mean what the input's do (a temperature image: reals).
    const std::uint16_t format = layout.format == SAMPLEFORMAT_UINT ? 0 : layout.format;
    if (!output.Create({std::uint32_t(width), layout.rows, layout.bands, layout.bits, format}))
        return Refuse(output.Error(), output.Reason());

    // Bytes per pixel: 1 band of 32 bits gives 4.
    const std::size_t pixelBytes = std::size_t(layout.bands) * (layout.bits / 8);
    std::vector<std::uint8_t> in(layout.cols * pixelBytes), out(std::size_t(width) * pixelBytes);
    std::string failure, reason;
    {
        // The window is hidden and destroyed after the loop, also when the loop ends early.
        auto progress = platform::makeProgress();
        progress->Create();
        progress->SetRange(0, int(layout.rows));
        progress->Show();
        for (std::uint32_t r = 0; r < layout.rows && failure.empty(); ++r) {
            // Ascending passes read rows last to first: with 100 rows, r 0 reads row 99.
            const std::uint32_t source = descending ? r : layout.rows - 1 - r;
            if (!reader.Read(source, in.data())) {
                // Rows are counted from 1 in the message.
                failure = "Error reading row " + std::to_string(source + 1) + " of " + inputPath;
                break;
            }
            for (int j = 0; j < width; ++j) {
                // m_columns is 1-based and is clamped into the input: 1 gives column 0, and
                // anything past the width gives the last column.
                const int column = std::clamp(m_columns[j] - 1, 0, int(layout.cols) - 1);
                // Ascending rows are also mirrored: with width 2000, j 0 lands at 1999. Together
                // with the row order, this turns the image half round.
                const int target = descending ? j : width - 1 - j;
                std::memcpy(out.data() + std::size_t(target) * pixelBytes, in.data() + std::size_t(column) * pixelBytes,
                            pixelBytes);
            }
            // A failed write ends the loop through its failure test.
            if (!output.WriteRow(out.data(), r)) failure = output.Error(), reason = output.Reason();
            progress->SetPos(int(r));
        }
        progress->Hide();
        progress->DestroyWindow();
    }
    // Commit runs only after Close has succeeded, and only when every row was written.
    if (failure.empty() && (!output.Close() || !output.Commit())) failure = output.Error(), reason = output.Reason();
    if (!failure.empty()) return Refuse(failure, reason);
    platform::AfxMessageBox(msg::kPanoramicDone + outputPath);
    return true;
}

}  // namespace thermascan
