/*
 * Each table application runs the same steps: m_lut holds one 256-entry table per channel, Apply
 * maps each source byte through its channel's table into the destination rows, RecountOutput
 * recounts those rows for the pages and the document, the owner is called back to repaint, and the
 * LUT file is rewritten. ApplyStretch first puts every page back to limits 0 and 255 with identity
 * tables and runs StretchMinMax, then the chosen mode. Limits live on the sheet's pages;
 * StretchMinMax copies them into the document's six slots.
 */
#include "tessmark/core/TessmarkStretch.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "raster/core/TiffHandles.h"

#include <algorithm>
#include <filesystem>

namespace tessmark {
namespace {

constexpr const char* kLutFileError = "Error in creating \"lut file\". Aborting..";
constexpr const char* kLutPathError = "Error in creating \"lutfile\". Aborting..";

// The channels' places among the document's six limits.
constexpr int kLowerSlot[3] = {0, 5, 3};
// Red's limits go to slots 0 and 1, green's to 5 and 4, blue's to 3 and 2, lower first.
constexpr int kUpperSlot[3] = {1, 4, 2};

}  // namespace

// Each channel starts with the identity table until a stretch replaces it.
CHistoWorking::CHistoWorking() { m_lut.fill(stretch::IdentityTable()); }

CHistoWorking::~CHistoWorking() = default;

bool CHistoWorking::HasRows() const { return m_srcRows && m_dstRows && m_rows > 0 && m_cols > 0; }

void CHistoWorking::WriteLut(const char* failure) {
    // A failed write is only reported; the tables in memory stay as built.
    if (std::string why; !stretch::WriteLutFile(m_strLutFile, m_lut, &why))
        platform::AfxMessageBox(failure, platform::MB_OK, raster::WriteFailureDetail(m_strLutFile, why));
}

void CHistoWorking::OpenStretchSheet() {
    const std::string caption = "Stretch Dialog : " + m_docTitle;
    // The old sheet goes before the factory runs; with no factory, or a null result, a
    // CPlainHistoSheet stands in, so m_pSheet is never null afterwards.
    m_pSheet.reset();
    if (m_sheetFactory) m_pSheet = m_sheetFactory(caption, *this);
    if (!m_pSheet) m_pSheet = std::make_unique<CPlainHistoSheet>();
    for (int c = 0; c < 3; ++c) {
        // The destination still holds the source copy, so one count serves as both the page's
        // input and output histogram.
        m_workHist[c] = HasRows() ? stretch::CountChannel(m_dstRows, m_rows, m_cols, c) : stretch::Histogram{};
        const std::int32_t max = stretch::HistogramMax(m_workHist[c]);
        CChannelPageState& page = m_pSheet->Page(c);
        std::copy(m_workHist[c].begin(), m_workHist[c].end(), page.m_inputHisto);
        page.m_nInputMax = max;
        page.m_pOutputHisto = m_workHist[c].data();
        page.m_nOutputMax = max;
        if (!m_pDoc) continue;
        std::copy(m_workHist[c].begin(), m_workHist[c].end(), m_pDoc->outputHisto[std::size_t(c)].begin());
        m_pDoc->outputHisto[std::size_t(c)][256] = max;
    }
    // Limits are found before Create so the window opens with them.
    FindLimits();
    m_pSheet->Create();
    WriteLut(kLutFileError);
}

// With Include Zeros the lower limit skips level 0: Tessmark's rule, the reverse of
// the main program's.
void CHistoWorking::FindLimits() {
    // Limits come from the source rows, not the stretched ones; passing the inverse of
    // m_includeZeros gives the rule above.
    if (!m_pSheet) return;
    for (int c = 0; c < 3; ++c) {
        const stretch::Histogram h =
            HasRows() ? stretch::CountChannel(m_srcRows, m_rows, m_cols, c) : stretch::Histogram{};
        m_pSheet->Page(c).SetLimits(stretch::LimitsFromSource(h, !m_includeZeros));
    }
}

void CHistoWorking::ComputeSourceHistograms() {
    for (int c = 0; c < 3; ++c)
        m_srcHist[c] = HasRows() ? stretch::CountChannel(m_srcRows, m_rows, m_cols, c) : stretch::Histogram{};
}

void CHistoWorking::ResetLut() {
    if (m_pSheet)
        for (int c = 0; c < 3; ++c) m_pSheet->Page(c).SetLimits({0, 255});
    m_lut.fill(stretch::IdentityTable());
    WriteLut(kLutFileError);
}

void CHistoWorking::Apply() {
    if (!HasRows()) return;
    for (int r = 0; r < m_rows; ++r) {
        const std::uint8_t* in = m_srcRows[r];
        std::uint8_t* out = m_dstRows[r];
        // Pixel j holds red, green and blue at bytes j, j+1 and j+2; with 2 columns j takes 0 and
        // 3.
        for (int j = 0; j < 3 * m_cols; j += 3)
            for (int k = 0; k < 3; ++k) out[j + k] = stretch::ShownLevel(m_lut[std::size_t(k)][in[j + k]]);
    }
    if (m_pDoc) m_pDoc->stretched = true;
}

void CHistoWorking::RecountOutput() {
    for (int c = 0; c < 3; ++c) {
        const stretch::Histogram h =
            HasRows() ? stretch::CountChannel(m_dstRows, m_rows, m_cols, c) : stretch::Histogram{};
        const std::int32_t max = stretch::HistogramMax(h);
        // The pages get pointers into the document or into this engine, which outlive h.
        const std::int32_t* counts = nullptr;
        if (m_pDoc) {
            auto& out = m_pDoc->outputHisto[std::size_t(c)];
            std::copy(h.begin(), h.end(), out.begin());
            out[256] = max;
            counts = out.data();
        } else {
            m_workHist[c] = h;
            counts = m_workHist[c].data();
        }
        if (!m_pSheet) continue;
        m_pSheet->Page(c).m_pOutputHisto = counts;
        m_pSheet->Page(c).m_nOutputMax = max;
    }
}

void CHistoWorking::ApplyStretch() {
    if (!m_pSheet) return;
    // The trails and root in view are the ones a stretch uses, or it does not run.
    const int mode = m_pSheet->m_nMode;
    if ((mode == stretch::STRETCH_LINEAR || mode == stretch::STRETCH_ROOT) && !m_pSheet->TakeOptions()) return;
    platform::WaitCursor wait;
    // The reset and a pass with limits 0 and 255 rewrite the destination from the source, so each
    // mode starts there.
    ResetLut();
    StretchMinMax();
    // Include Zeros is taken from the sheet only here, before the mode that uses it.
    m_includeZeros = m_pSheet->m_bIncludeZeros;
    switch (m_pSheet->m_nMode) {
    // Raw runs the same pass again on the limits ResetLut left.
    case stretch::STRETCH_RAW: StretchMinMax(); break;
    case stretch::STRETCH_LINEAR: StretchLinearTrails(); break;
    case stretch::STRETCH_ROOT: StretchRoot(); break;
    case stretch::STRETCH_HISTEQ: StretchHistEq(); break;
    case stretch::STRETCH_LOG: StretchLog(); break;
    default: break;
    }
    if (m_pSheet->HasWindow()) m_pSheet->RepaintChangedPages();
}

void CHistoWorking::StretchMinMax() {
    if (!m_pSheet) return;
    platform::WaitCursor wait;
    for (int c = 0; c < 3; ++c) {
        const stretch::Limits l = m_pSheet->Page(c).Limits();
        if (m_pDoc) {
            m_pDoc->limits[std::size_t(kLowerSlot[c])] = l.min;
            m_pDoc->limits[std::size_t(kUpperSlot[c])] = l.max;
        }
        m_lut[std::size_t(c)] = stretch::MinMaxTable(l);
    }
    Apply();
    RecountOutput();
    if (m_onStretched) m_onStretched();
    WriteLut(kLutPathError);
}

void CHistoWorking::StretchLinearTrails() {
    if (!m_pSheet) return;
    ComputeSourceHistograms();
    // FindLimits puts the pages back to the source limits, which the trails then narrow.
    FindLimits();
    // Each trail percentage becomes a pixel count: 2 on a 1000 × 1000 image cuts 20 000 pixels.
    const double pixels = double(m_rows) * m_cols;
    const double lowCut = m_pSheet->m_nUpperTrails * pixels * 0.01;
    const double highCut = m_pSheet->m_nLowerTrails * pixels * 0.01;
    for (int c = 0; c < 3; ++c) {
        CChannelPageState& page = m_pSheet->Page(c);
        page.SetLimits(stretch::TrailLimits(m_srcHist[c], page.Limits(), lowCut, highCut, m_includeZeros, nullptr));
    }
    StretchMinMax();
}

// On the histogram of the rows shown last, which ApplyStretch's unchanged copy has
// just made the source's.
void CHistoWorking::StretchRoot() {
    const int n = m_pSheet ? m_pSheet->m_nRoot : 1;
    for (int c = 0; c < 3; ++c) {
        stretch::Histogram h{};
        // Only the 256 counts are taken; entry 256, the largest, is left out.
        if (m_pDoc) std::copy_n(m_pDoc->outputHisto[std::size_t(c)].begin(), 256, h.begin());
        else h = m_workHist[c];
        stretch::RootTable(h, n, m_includeZeros, m_lut[std::size_t(c)]);
    }
    ApplyLutToImage();
}

void CHistoWorking::StretchHistEq() {
    ComputeSourceHistograms();
    const std::int64_t pixels = std::int64_t(m_rows) * m_cols;
    // With fewer than 256 pixels, 10 × 20 say, no table is built and the rows stay as the reset
    // left them.
    if (pixels < 256) return;
    for (int c = 0; c < 3; ++c) stretch::HistEqTable(m_srcHist[c], pixels, m_includeZeros, m_lut[std::size_t(c)]);
    ApplyLutToImage();
}

void CHistoWorking::ApplyLutToImage() {
    // Uses the tables as they stand; here the owner repaints before the output is recounted.
    Apply();
    if (m_onStretched) m_onStretched();
    RecountOutput();
    WriteLut(kLutPathError);
}

void CHistoWorking::SaveLut() {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.title = "Save LUT File";
    request.initialName = "*.lut";
    request.filter = "(*.lut)|*.lut|";
    const std::optional<std::string> chosen = platform::GetSaveFileName(request);
    if (!chosen || chosen->empty()) return;
    const std::filesystem::path p(*chosen);
    // Whatever extension is typed becomes .lut: maps/a.txt is written as maps/a.lut.
    stretch::CopyRegularFile(m_strLutFile, (p.parent_path() / (p.stem().string() + ".lut")).string());
}

void CHistoWorking::DestroyWindow() {
    if (m_pSheet && m_pSheet->HasWindow()) m_pSheet->DestroyWindow();
}

void CHistoWorking::ShowWindow(bool show) {
    // The document remembers the choice even when the sheet has no window.
    if (m_pDoc) m_pDoc->sheetShown = show;
    if (m_pSheet && m_pSheet->HasWindow()) m_pSheet->ShowWindow(show);
}

}  // namespace tessmark
