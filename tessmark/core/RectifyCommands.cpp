#include "tessmark/core/RectifyCommands.h"

#include "platform/core/Messages.h"
#include "tessmark/core/PolyFit.h"
#include "tessmark/core/RectifyFiles.h"

namespace tessmark {
namespace {

// Largest output side: the size fields of the raw headers hold five digits.
constexpr int kMaxOutputSide = 99999;

void OpenProgress(IImageFile& image, const char* caption) {
    if (!image.m_progress.Exists()) image.m_progress.Create();
    image.m_progress.SetCaption(caption);
}

bool AreaUsable(const CornerRecord& corners) {
    const int w = corners.Width(), h = corners.Height();
    if (w >= 1 && h >= 1 && w <= kMaxOutputSide && h <= kMaxOutputSide) return true;
    std::string text = msg::kAreaUnusable;
    text.replace(text.find("%1"), 2, std::to_string(w));
    text.replace(text.find("%2"), 2, std::to_string(h));
    const std::string why =
        w < 1 || h < 1 ? "the fit maps the image onto less than one pixel across: its corners fall together, or "
                         "left of or above the master's first column and line"
                       : "a side may have at most " + std::to_string(kMaxOutputSide) +
                             " pixels: the rows and columns of this program's images are kept in five digits";
    platform::MessageBox(text, kAppTitle, platform::MB_OK, why);
    return false;
}

}  // namespace

std::optional<CornerRecord> FitAndMapCorners(TessmarkState& state, const IImageFile& uncorrected) {
    if (!FitPolynomial(state, state.firstOrder ? 1 : 2, 2)) return std::nullopt;
    return MapCorners(Polynomial::Forward(state), uncorrected.GetRows(), uncorrected.GetCols());
}

void NotCollected(const TessmarkState& state) {
    platform::MessageBox(msg::kGcpsNotCollected, kAppTitle, platform::MB_OK, WhyNoFit(state));
}

bool RunRectify(TessmarkState& state, IImageFile& uncorrected, const IImageFile* master) {
    if (!state.fitReady) {
        NotCollected(state);
        return false;
    }
    // A source that cannot be read, or not turned as the fit turns it, is refused
    // before the progress window and the output are asked for.
    if (!uncorrected.SourceReadable()) return false;
    const auto corners = FitAndMapCorners(state, uncorrected);
    if (!corners) {
        NotCollected(state);
        return false;
    }
    if (!AreaUsable(*corners) ||
        !uncorrected.MappingFits(RectifyGrid(corners->Origin(), corners->Height(), corners->Width()), false))
        return false;
    OpenProgress(uncorrected, msg::kRectifyingCaption);
    uncorrected.m_outputCorner = corners->Origin();
    uncorrected.m_masterGrid = master ? master->Grid() : MapGrid{};
    return uncorrected.CreateBlank(corners->Height(), corners->Width(), corners->points);
}

bool RunRegister(TessmarkState& state, IImageFile& uncorrected, IImageFile* master) {
    if (!state.fitReady || !uncorrected.SourceReadable()) return false;
    const auto corners = FitAndMapCorners(state, uncorrected);
    if (!corners || !master) {
        // Nothing to write into: the window opens and must not stay, keeping the
        // program disabled.
        OpenProgress(uncorrected, msg::kRegisteringCaption);
        uncorrected.m_progress.DestroyWindow();
        return false;
    }
    if (!AreaUsable(*corners)) return false;
    const RegisterArea area(state, uncorrected.GetRows(), uncorrected.GetCols());
    const PositionGrid grid = RegisterGrid(area, corners->Height(), corners->Width(), corners->Origin().x,
                                           corners->Origin().y, master->GetRows(), master->GetCols());
    if (!uncorrected.MappingFits(grid, true)) return false;
    OpenProgress(uncorrected, msg::kRegisteringCaption);
    uncorrected.m_outputCorner = corners->Origin();
    if (!uncorrected.RegisterImage(corners->Height(), corners->Width(), corners->Origin().x, corners->Origin().y))
        return false;
    // The master file was replaced: read the new one.
    master->OpenImageFile(state.correctedPath);
    master->StoreImage();
    master->StoreView();
    master->EndStep();
    // The raw classes open their loading window to store; the master's display is
    // rebuilt by now.
    master->m_progress.DestroyWindow();
    return true;
}

}  // namespace tessmark
