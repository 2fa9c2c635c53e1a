/*
 * Runs the stretch engine behind the stretch sheet: it keeps a lookup table per channel, the
 * unstretched and display rows, and histograms of both, and rewrites the display rows from the
 * tables. OpenStretchSheet builds a sheet through an optional factory, falling back to a
 * windowless one, fills the pages' histograms and limits, and writes the working LUT file.
 * ApplyStretch resets to the identity table and dispatches on the sheet's mode. Every mode but the
 * log stretch ends in ApplyTable, which copies tables to the document, applies them to the rows,
 * recounts output histograms, notifies the owner and rewrites the LUT file. LoadLut and SaveLut
 * move tables between the working file and user-chosen files.
 */
#include "HistoWorking.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "raster/core/RegularFile.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// The two wordings are used apart: with the first, the file and reason go in the detail; the
// second is followed by the path.
constexpr const char* kLutFileError = "Error in creating \"lut file\". Aborting..";
constexpr const char* kLutPathError = "Error in creating \"lutfile\". Aborting..";

}  // namespace

CHistoWorking::CHistoWorking() {
    // Every channel starts with the identity table, so the display matches the unstretched rows
    // until a stretch runs.
    m_lut.fill(stretch::IdentityTable());
    for (int c = 0; c < 3; ++c) {
        m_displayHisto[c].fill(0);
        m_sourceHisto[c].fill(0);
    }
}

// The sheet goes without telling the owner, which is going too.
CHistoWorking::~CHistoWorking() = default;

bool CHistoWorking::HasRows() const {
    // Every row operation needs both row arrays and a non-empty image; otherwise it does nothing.
    return m_ppUnstretched && m_ppDisplay && m_nRows > 0 && m_nCols > 0;
}

stretch::Histogram CHistoWorking::CountShown(const std::uint8_t* const* rows, int channel) const {
    if (!HasRows()) return {};
    // The raw rows and the m_shown mask go to the counter with the rows; with no rows the
    // histogram is empty-initialised.
    return stretch::CountChannel(rows, m_nRows, m_nCols, channel, m_ppRaw, m_shown);
}

// Expects a sheet; each caller checks m_pSheet first.
stretch::Limits CHistoWorking::PageLimits(int channel) { return m_pSheet->Page(channel).Limits(); }

// ---------------------------------------------------------------- the sheet

void CHistoWorking::OpenStretchSheet() {
    const std::string caption = "Stretch Dialog : " + (m_pDoc ? m_pDoc->GetTitle() : std::string());
    // A sheet still open is replaced rather than left behind it.
    m_pSheet.reset();
    // The factory may return null; the windowless sheet below then keeps the engine working.
    if (m_sheetFactory) m_pSheet = m_sheetFactory(caption, m_pOwner, *this);
    if (!m_pSheet) m_pSheet = std::make_unique<CPlainHistoSheet>();
    // Histograms and limits go into the pages before Create, so the first show paints them.
    FillSheetHistograms();
    SetLimitsFromSource();
    m_pSheet->Create();
    // Writes the working LUT file at once, so a later save has a file to copy.
    WriteLutOrSay();
}

// Counts the shown rows into the pages' input histograms and the document's output
// histograms, to which the pages point.
void CHistoWorking::FillSheetHistograms() {
    for (int c = 0; c < 3; ++c) {
        // The input histogram is counted from the display rows, so it shows the channel as
        // displayed when the sheet opens.
        m_displayHisto[c] = CountShown(m_ppDisplay, c);
        m_displayHistoMax[c] = stretch::HistogramMax(m_displayHisto[c]);
        CChannelPageState& page = m_pSheet->Page(c);
        std::copy(m_displayHisto[c].begin(), m_displayHisto[c].end(), page.m_inputHisto);
        page.m_nInputMax = m_displayHistoMax[c];
        // Without a document a page gets no output histogram pointer.
        if (!m_pDoc) continue;
        std::copy(m_displayHisto[c].begin(), m_displayHisto[c].end(), m_pDoc->m_pageHisto[c].histo);
        m_pDoc->m_pageHisto[c].value = m_displayHistoMax[c];
        // The page points into the document's storage, so later recounts appear in the page
        // without copying.
        page.m_pOutputHisto = m_pDoc->m_pageHisto[c].histo;
        page.m_nOutputMax = m_displayHistoMax[c];
    }
}

bool CHistoWorking::DestroyWindow() {
    // False when there is no sheet or its window is already gone, so callers can tell whether a
    // closing notice went out.
    if (!m_pSheet || !m_pSheet->HasWindow()) return false;
    m_pSheet->DestroyWindow();
    return true;
}

void CHistoWorking::ShowWindow(bool show) {
    if (m_pSheet && m_pSheet->HasWindow()) m_pSheet->ShowWindow(show);
}

// ---------------------------------------------------------------- common steps

void CHistoWorking::ComputeHistograms() {
    // Source histograms come from the unstretched rows, the basis of every table-building mode.
    for (int c = 0; c < 3; ++c) m_sourceHisto[c] = CountShown(m_ppUnstretched, c);
}

void CHistoWorking::SetLimitsFromSource() {
    if (!m_pSheet) return;
    for (int c = 0; c < 3; ++c)
        m_pSheet->Page(c).SetLimits(stretch::LimitsFromSource(CountShown(m_ppUnstretched, c), m_bIncludeZeros));
}

void CHistoWorking::SetLimitsFromLut() {
    if (!m_pSheet) return;
    // Recovers limits matching the table in effect, so the sliders show it.
    for (int c = 0; c < 3; ++c) m_pSheet->Page(c).SetLimits(stretch::LimitsFromLut(m_lut[c]));
}

void CHistoWorking::ResetLut() {
    if (HasRows()) {
        // Three bytes per pixel, one per channel.
        const std::size_t bytes = static_cast<std::size_t>(m_nCols) * 3;
        // Copies the unstretched rows back over the display, undoing any earlier stretch.
        for (int i = 0; i < m_nRows; ++i) std::copy(m_ppUnstretched[i], m_ppUnstretched[i] + bytes, m_ppDisplay[i]);
    }
    if (m_pSheet)
        for (int c = 0; c < 3; ++c) m_pSheet->Page(c).SetLimits({0, 255});
    m_lut.fill(stretch::IdentityTable());
    WriteLutOrSay();
}

void CHistoWorking::ApplyTableToRows() {
    if (!HasRows()) return;
    for (int i = 0; i < m_nRows; ++i) {
        const std::uint8_t* in = m_ppUnstretched[i];
        std::uint8_t* out = m_ppDisplay[i];
        for (int j = 0; j < 3 * m_nCols; j += 3)
            for (int c = 0; c < 3; ++c) out[j + c] = Shown(i, j + c) ? stretch::ShownLevel(m_lut[c][in[j + c]]) : 0;
    }
}

void CHistoWorking::RecountOutputHistograms() {
    if (!m_pDoc) return;
    for (int c = 0; c < 3; ++c) {
        const stretch::Histogram h = CountShown(m_ppDisplay, c);
        std::copy(h.begin(), h.end(), m_pDoc->m_pageHisto[c].histo);
        m_pDoc->m_pageHisto[c].value = stretch::HistogramMax(h);
        if (!m_pSheet) continue;
        // The pointers are set again each time, so a newly opened sheet also sees the recount.
        m_pSheet->Page(c).m_pOutputHisto = m_pDoc->m_pageHisto[c].histo;
        m_pSheet->Page(c).m_nOutputMax = m_pDoc->m_pageHisto[c].value;
    }
}

void CHistoWorking::NotifyOwner() {
    if (!m_pOwner) return;
    // Sent synchronously, then the owner's window is invalidated to repaint the stretched image.
    m_pOwner->SendMessage(m_nNotifyMessage, 0, 0);
    m_pOwner->Invalidate();
}

bool CHistoWorking::WriteLut(std::string* why) { return stretch::WriteLutFile(m_strLutFile, m_lut, why); }

// The message names neither the file nor the reason: both go beside it.
void CHistoWorking::WriteLutOrSay() {
    std::string why;
    if (!WriteLut(&why)) platform::AfxMessageBox(kLutFileError, platform::MB_OK, m_strLutFile + ": " + why);
}

// The savers burn the document's table in: it follows every table the engine shows.
void CHistoWorking::CopyLutToDocument() {
    if (!m_pDoc) return;
    // All three tables are copied, so the document's table matches the one in effect.
    for (int c = 0; c < 3; ++c) std::copy(m_lut[c].begin(), m_lut[c].end(), m_pDoc->m_displayLut[c]);
}

// The table to the document and the rows, the histograms recounted, the owner told,
// the working file rewritten.
void CHistoWorking::ApplyTable() {
    // Order matters: the document's table first, then the rows, then histograms counted from the
    // new rows, and only then is the owner told.
    CopyLutToDocument();
    ApplyTableToRows();
    RecountOutputHistograms();
    NotifyOwner();
    // The text names the file; why goes beside it.
    if (std::string why; !WriteLut(&why)) platform::AfxMessageBox(kLutPathError + m_strLutFile, platform::MB_OK, why);
}

void CHistoWorking::ApplyLut() { ApplyTable(); }

// ---------------------------------------------------------------- the modes

void CHistoWorking::ApplyStretch() {
    if (!m_pSheet) return;
    // The trails and root in view are the ones a stretch uses, or it does not run.
    const int mode = m_pSheet->m_nMode;
    // Only the linear and root modes use the trails or root; a refused edit stops the stretch
    // before anything is reset.
    if ((mode == stretch::STRETCH_LINEAR || mode == stretch::STRETCH_ROOT) && !m_pSheet->TakeOptions()) return;
    platform::WaitCursor wait;
    // Each stretch starts from the identity and the unstretched rows, so modes never stack.
    ResetLut();
    // Include Zeros is taken from the sheet before the mode runs.
    m_bIncludeZeros = m_pSheet->m_bIncludeZeros;
    switch (m_pSheet->m_nMode) {
    case stretch::STRETCH_RAW: StretchMinMax(); break;
    case stretch::STRETCH_LINEAR: StretchLinearTrails(); break;
    case stretch::STRETCH_ROOT: StretchRoot(); break;
    case stretch::STRETCH_HISTEQ: StretchHistEq(); break;
    case stretch::STRETCH_LOG: StretchLog(); break;
    case stretch::STRETCH_LUT: ApplyCurrentLut(); break;
    default: break;
    }
    // For the log stretch this copies the identity left by ResetLut; for the others it repeats
    // ApplyTable's copy.
    CopyLutToDocument();
    if (m_pSheet->HasWindow()) m_pSheet->RepaintChangedPages();
}

void CHistoWorking::StretchMinMax() {
    if (!m_pSheet) return;
    platform::WaitCursor wait;
    stretch::Limits limits[3] = {PageLimits(0), PageLimits(1), PageLimits(2)};
    // A one-band image takes the first page's limits for all three channels, so they match.
    if (m_pDoc && m_pDoc->m_display.bands == 1) limits[1] = limits[2] = limits[0];
    for (int c = 0; c < 3; ++c) m_lut[c] = stretch::MinMaxTable(limits[c]);
    ApplyTable();
}

void CHistoWorking::StretchLinearTrails() {
    if (!m_pSheet) return;
    ComputeHistograms();
    // Limits restart from the source counts before the trails trim them.
    SetLimitsFromSource();
    stretch::TrailTrace trace;
    for (int c = 0; c < 3; ++c) {
        // The cuts are shares of the pixels the channel counts, no-data left out.
        const double pixels = static_cast<double>(stretch::HistogramTotal(m_sourceHisto[c]));
        // With 1% upper trails over 10000 counted pixels, darkCut is 1 × 10000 × 0.01 = 100
        // pixels.
        const double darkCut = m_pSheet->m_nUpperTrails * pixels * 0.01;
        const double brightCut = m_pSheet->m_nLowerTrails * pixels * 0.01;
        CChannelPageState& page = m_pSheet->Page(c);
        // Only channel 0 writes into the trace.
        page.SetLimits(stretch::TrailLimits(m_sourceHisto[c], page.Limits(), darkCut, brightCut, m_bIncludeZeros,
                                            c == 0 ? &trace : nullptr));
    }
    // The trace is for diagnosis only: a file that cannot be written stops nothing.
    std::ofstream(TracePath(), std::ios::binary | std::ios::trunc) << trace.text;
    // The trimmed limits now held by the pages build the min-max tables.
    StretchMinMax();
}

std::string CHistoWorking::TracePath() const {
    // The trace file sits beside the working LUT file; for a bare file name the parent path is
    // empty and the name stands alone.
    return (std::filesystem::path(m_strLutFile).parent_path() / "luttest.txt").string();
}

void CHistoWorking::StretchHistEq() {
    ComputeHistograms();
    const std::int64_t pixels = static_cast<std::int64_t>(m_nRows) * m_nCols;
    // Images under 256 pixels return before any table is built or applied, and the owner is not
    // notified.
    if (pixels < 256) return;
    // Each channel is equalised over the pixels it counts, no-data left out.
    for (int c = 0; c < 3; ++c)
        stretch::HistEqTable(m_sourceHisto[c], stretch::HistogramTotal(m_sourceHisto[c]), m_bIncludeZeros, m_lut[c]);
    ApplyLut();
}

void CHistoWorking::StretchRoot() {
    // The root is 1 when there is no sheet.
    const int n = m_pSheet ? m_pSheet->m_nRoot : 1;
    ComputeHistograms();
    for (int c = 0; c < 3; ++c) stretch::RootTable(m_sourceHisto[c], n, m_bIncludeZeros, m_lut[c]);
    ApplyLut();
}

void CHistoWorking::StretchLog() {
    // Writes display bytes directly, with no table and no LUT file, then notifies the owner.
    if (!HasRows()) return;
    float lo[3], hi[3];
    double origin[3] = {0.0, 0.0, 0.0};
    // With raw values and a document, the bounds and origin come from the document's log settings,
    // two bounds per channel.
    if (m_ppRaw && m_pDoc) {
        for (int c = 0; c < 3; ++c) {
            lo[c] = m_pDoc->m_logStretch[2 * c];
            hi[c] = m_pDoc->m_logStretch[2 * c + 1];
            origin[c] = m_pDoc->m_logOrigin[c];
        }
    } else {
        // Without raw values the display bytes are the values: their smallest positive
        // byte and their largest byte bound the stretch.
        for (int c = 0; c < 3; ++c) {
            const stretch::Histogram h = stretch::CountChannel(m_ppUnstretched, m_nRows, m_nCols, c);
            // false leaves level 0 out, which is why the low bound is the smallest positive byte.
            const stretch::Limits l = stretch::LimitsFromSource(h, false);
            lo[c] = static_cast<float>(l.min);
            hi[c] = static_cast<float>(l.max);
        }
    }
    for (int i = 0; i < m_nRows; ++i) {
        std::uint8_t* out = m_ppDisplay[i];
        for (int j = 0; j < m_nCols; ++j)
            for (int c = 0; c < 3; ++c) {
                // Raw values when present, otherwise the unstretched byte, with origin left at 0.
                const float raw = m_ppRaw ? m_ppRaw[i][3 * j + c] : m_ppUnstretched[i][3 * j + c];
                out[3 * j + c] =
                    Shown(i, 3 * j + c) ? stretch::LogLevel(static_cast<float>(raw - origin[c]), lo[c], hi[c]) : 0;
            }
    }
    NotifyOwner();
}

void CHistoWorking::ApplyCurrentLut() {
    platform::WaitCursor wait;
    // Limits are taken from the loaded table before it is applied, so the sliders follow it.
    SetLimitsFromLut();
    ApplyTable();
}

// ---------------------------------------------------------------- LUT files

void CHistoWorking::LoadLut() {
    // Without an owner no dialog is shown.
    if (!m_pOwner) return;
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.title = "Select LUT File";
    request.defaultExt = "lut";
    request.filter = "(*.lut)|*.lut||";
    const std::optional<std::string> chosen = platform::GetOpenFileName(request);
    if (chosen) ReadLutFile(*chosen);
}

void CHistoWorking::ReadLutFile(const std::string& path) {
    // The identity is written first, so a failed copy still leaves a readable table in the working
    // file.
    ResetLut();
    // A file that cannot be copied leaves the identity just written to be read back.
    stretch::CopyRegularFile(path, m_strLutFile);
    // The document now names the working file as its LUT.
    if (m_pDoc) m_pDoc->m_strLutFile = m_strLutFile;
    // Cleared so that the reason reported below reflects only this open.
    errno = 0;
    std::ifstream in(m_strLutFile, std::ios::binary);
    if (!in) {
        platform::AfxMessageBox(kLutPathError + m_strLutFile, platform::MB_OK,
                                "reading failed: " + raster::OpenFailureReason(m_strLutFile, errno));
        return;
    }
    // Fills m_lut from the stream before the table is applied.
    stretch::ParseLut(in, m_lut);
    in.close();
    ApplyCurrentLut();
}

void CHistoWorking::SaveLut() {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.title = "Save LUT File";
    request.initialName = "*.lut";
    request.filter = "(*.lut)|*.lut";
    const std::optional<std::string> chosen = platform::GetSaveFileName(request);
    if (!chosen) return;
    // The chosen extension is replaced: dir/table.txt becomes dir/table.lut.
    const std::filesystem::path target = std::filesystem::path(*chosen).parent_path() /
                                         (std::filesystem::path(*chosen).stem().string() + ".lut");
    // A successful copy returns silently; the checks below only explain a failure.
    if (stretch::CopyRegularFile(m_strLutFile, target.string())) return;
    // Nothing written must not pass for a saved table.
    std::string why;
    std::error_code ec;
    // The source is checked first: with no working table there is nothing to copy.
    if (!std::filesystem::is_regular_file(m_strLutFile, ec)) {
        why = "the working table " + m_strLutFile + " is missing";
    } else {
        // A bare name saves into the current directory.
        const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
        // The folder's own answer: missing, not a folder, or not writable for this user.
        std::error_code folderState;
        // Each check gives the folder's own reason: missing (ENOENT when no error code is set),
        // not a directory, or the access check's errno; a writable folder gets a generic reason.
        if (!std::filesystem::exists(folder, folderState))
            why = std::strerror(folderState ? folderState.value() : ENOENT);
        else if (!std::filesystem::is_directory(folder, folderState))
            why = std::strerror(ENOTDIR);
        else
            why = ::access(folder.c_str(), W_OK) != 0 ? std::strerror(errno) : "it cannot be written";
    }
    // Shown with the target path and the reason beside it.
    platform::AfxMessageBox("The LUT file could not be saved.", platform::MB_ICONEXCLAMATION, target.string() + ": " + why);
}
