/*
 * Runs the modeless colour-ramp dialog, which edits the document's red, green and blue lookup
 * arrays through a 256-entry ColourTable. Each editing command reads the table with RampTable,
 * changes it, writes it back with SetRampTable and refills the grids. FillGrids lists each entry's
 * value class of the red band's display range and its colour, then asks all views to redraw.
 * Create builds the menu and grids once. Showing or hiding marks the document as drawing with the
 * ramp, and OnDestroy clears that mark. With m_pDoc null, the handlers change nothing in the
 * document.
 */
#include "ColorRamp.h"

#include "platform/core/Document.h"
#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "platform/gui/GridControl.h"
#include "raster/core/RegularFile.h"
#include "skyloom/app/Hints.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/enhance/ColourDialogs.h"
#include "skyloom/enhance/LutFile.h"
#include "skyloom/enhance/PaletteTiff.h"

#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <tuple>

namespace {

const char* const kMsgLutFile = "Error in creating \"lutfile\". Aborting..";
const char* const kMsgShortLut = "Error : In input Lut File ";
constexpr int kCentred = 4;

platform::FileDialogRequest LutRequest(platform::FileDialogKind kind) {
    platform::FileDialogRequest request;
    request.kind = kind;
    request.title = "Select LUT File";
    request.defaultExt = "lut";
    request.filter = "(*.lut)|*.lut||";
    // The ramp's table file is replaced without asking.
    request.callerConfirmsOverwrite = true;
    return request;
}

std::string Bound(double v) {
    char text[64];
    // %lf prints six decimals, so 4 appears as 4.000000.
    std::snprintf(text, sizeof text, "%lf", v);
    return text;
}

}  // namespace

CColorRamp::CColorRamp(QWidget* parent) : QDialog(parent) {
    colour::InitColourDialog(this, IDD, "COLOR RAMP");
}

CColorRamp::~CColorRamp() = default;

void CColorRamp::OnDestroy() {
    // Only a dialog whose window was built can have switched the ramp on, so only that one
    // switches it off.
    if (m_created && m_pDoc) m_pDoc->m_bColorRampLut = 0;
    m_pDoc = nullptr;
}

bool CColorRamp::Create() {
    // A second call returns at once, so the menu, grids and connection are made only once.
    if (m_created) return true;
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(colour::BuildCommandMenu(
        this,
        {{"Tools",
          0,
          {{"Load Colors",
            0,
            {{"Load Standard Colors 1", ID_STANDARD_COLORS},
             {"Load Random Colors", ID_RANDOM_COLORS},
             {"Load Chlorpath Colors 1", ID_CHLOROPHYLL_COLORS}}},
           {"Load Colormap", 0, {{"From File", ID_FROM_FILE}}},
           {"Save Colormap", 0, {{"To File", ID_TO_FILE}}},
           {"Save As", ID_SAVE_AS},
           {"Reset", ID_RESET}}}},
        [this](int id) { OnCommand(id); }));
    std::tie(m_gridTable, m_gridStrip) =
        colour::AddColourGrids(this, layout, IDC_TABLE, IDC_STRIP, (1150 + 1150 + 800) / 15 + 24, true);
    // Apply has no operation of its own: every change is shown at once.
    colour::AddApplyQuit(this, layout, IDC_APPLY);
    connect(m_gridTable, &platform::GridControl::selChange, this, [this] { OnSelChangeTable(); });
    m_created = true;
    // The progress object is made after the grids and is used by Save As.
    OnInitDialog();
    return true;
}

void CColorRamp::OnInitDialog() { m_pProgress = platform::makeProgress(); }

void CColorRamp::OnCommand(int id) {
    switch (id) {
    case ID_FROM_FILE: OnFromFile(); break;
    case ID_TO_FILE: OnToFile(); break;
    case ID_SAVE_AS: OnSaveAs(); break;
    case ID_RESET: OnReset(); break;
    case ID_STANDARD_COLORS: OnLoadStandardColors(); break;
    case ID_RANDOM_COLORS: OnLoadRandomColors(); break;
    case ID_CHLOROPHYLL_COLORS: OnLoadChlorophyllColors(); break;
    default: break;
    }
}

colour::ColourTable CColorRamp::RampTable() const {
    colour::ColourTable t;
    // With no document, a default-built table is returned.
    if (!m_pDoc) return t;
    for (std::size_t i = 0; i < colour::kEntries; ++i) {
        t.level[0][i] = m_pDoc->m_lutRed[i];
        t.level[1][i] = m_pDoc->m_lutGreen[i];
        t.level[2][i] = m_pDoc->m_lutBlue[i];
    }
    return t;
}

void CColorRamp::SetRampTable(const colour::ColourTable& t) {
    if (!m_pDoc) return;
    for (std::size_t i = 0; i < colour::kEntries; ++i) {
        m_pDoc->m_lutRed[i] = t.level[0][i];
        m_pDoc->m_lutGreen[i] = t.level[1][i];
        m_pDoc->m_lutBlue[i] = t.level[2][i];
    }
}

void CColorRamp::InitGrids() {
    colour::HeadTableGrid(*m_gridTable, {{"Min Val", 1150}, {"Max Val", 1150}, {"Color", 800}});
    platform::GridControl& s = *m_gridStrip;
    // The grid has 257 rows, one more than the 256 entries, and no fixed row or column.
    s.setRows(257);
    s.setCols(1);
    s.setFixedRows(0);
    s.setFixedCols(0);
    s.setColWidth(0, 300);
    s.setTextMatrix(0, 0, "Val1");
    s.setCellAlignment(0, 0, kCentred);
    FillGrids();
}

void CColorRamp::FillGrids() {
    if (!m_pDoc) return;
    m_gridStrip->setCol(0);
    const colour::ColourTable table = RampTable();
    const int band = m_pDoc->m_redBand;
    // Without a valid red band, every bound reads 0 to 0.
    const bool known = band >= 0 && band < DOC_MAX_BANDS;
    const double min = known ? m_pDoc->m_display.minValue[band] : 0.0;
    const double max = known ? m_pDoc->m_display.maxValue[band] : 0.0;
    for (int i = 0; i < colour::kEntries; ++i) {
        // Entry i covers the i-th 256th of the range, so min 0 and max 1024 give entry 1 the
        // bounds 4 to 8.
        const auto [lower, upper] = colour::ClassBounds(min, max, i);
        const platform::COLORREF cell = colour::CellColour(table, i);
        // The && chain stops at the first call the grid refuses. The loop then reports once and
        // stops, leaving the later rows as they were.
        const bool ok = m_gridTable->setTextMatrix(i + 1, 0, Bound(lower)) &&
                        m_gridTable->setCellAlignment(i + 1, 0, kCentred) &&
                        m_gridTable->setTextMatrix(i + 1, 1, Bound(upper)) &&
                        m_gridTable->setCellAlignment(i + 1, 1, kCentred) &&
                        m_gridTable->setCellBackColor(i + 1, 2, cell) && colour::SetStripRow(*m_gridStrip, i, cell);
        if (!ok) {
            platform::AfxMessageBox(colour::kMsgGridFailed);
            break;
        }
    }
    // Views are told even after a refused cell, because the table itself is already set.
    m_pDoc->UpdateAllViews(nullptr, HINT_COLOR_TABLE);
}

void CColorRamp::OnSelChangeTable() {
    // Only a selection ending in the Color column (2) picks a colour, and selecting bounds does
    // nothing.
    const auto rows = colour::SelectedColourRows(*m_gridTable, 2);
    if (!rows || !m_pDoc) return;
    const auto chosen = platform::ChooseColor(0);
    // Cancelling the colour picker leaves the table as it was.
    if (!chosen) return;
    colour::ColourTable table = RampTable();
    colour::PaintRows(table, *rows, *chosen);
    SetRampTable(table);
    FillGrids();
}

void CColorRamp::OnFromFile() {
    const auto path = platform::GetOpenFileName(LutRequest(platform::FileDialogKind::Open));
    if (!path || !m_pDoc) return;
    const auto text = raster::ReadSmallFile(*path);
    if (!text) {
        // The text names the file; why goes beside it.
        platform::MessageBox(kMsgLutFile + *path, "", platform::MB_OK,
                             "reading failed: " + raster::SmallFileProblem(*path));
        return;
    }
    colour::ColourTable table = RampTable();
    // ParseRampLut sets the table only when all 768 numbers are read, so a short file leaves the
    // ramp unchanged. The views are redrawn either way.
    if (colour::ParseRampLut(*text, table))
        SetRampTable(table);
    else
        platform::AfxMessageBox(kMsgShortLut);
    m_pDoc->UpdateAllViews(nullptr, HINT_COLOR_TABLE);
}

void CColorRamp::OnToFile() {
    const auto path = platform::GetSaveFileName(LutRequest(platform::FileDialogKind::Save));
    if (!path || !m_pDoc) return;
    // why receives the reason the write failed, which is shown beside the file name.
    if (std::string why; !stretch::WriteLutText(*path, colour::FormatRampLut(RampTable()), &why))
        platform::MessageBox(kMsgLutFile + *path, "", platform::MB_OK, "writing failed: " + why);
}

void CColorRamp::OnSaveAs() {
    if (!m_pDoc) return;
    const auto path = colour::AskPaletteFile();
    if (!path) return;
    const int band = m_pDoc->m_redBand;
    std::optional<colour::ValueClasses> classes;
    // Value classes go with the palette only when the red band is a valid band index.
    if (band >= 0 && band < DOC_MAX_BANDS)
        classes = colour::ValueClasses{m_pDoc->m_display.minValue[band], m_pDoc->m_display.maxValue[band]};
    // Only a result of 1 counts as written.
    if (colour::WritePaletteBand(m_pDoc->m_strImagePath, *path, band, RampTable(), classes, m_pProgress.get()) == 1)
        platform::fileWritten(*path);
}

void CColorRamp::OnReset() {
    SetRampTable(colour::ColourTable::Grey());
    // InitGrids re-heads both grids before refilling them, and the refill also redraws the views.
    InitGrids();
}

void CColorRamp::OnLoadStandardColors() {
    // The returned colour array lives until the statement ends, which is long enough for
    // FromColours to copy its first 256 colours.
    SetRampTable(colour::ColourTable::FromColours(CSkyloomDoc::NewStandardColorTable().get()));
    InitGrids();
}

void CColorRamp::OnLoadRandomColors() {
    SetRampTable(colour::ColourTable::FromColours(CSkyloomDoc::NewRandomColorTable().get()));
    InitGrids();
}

void CColorRamp::OnLoadChlorophyllColors() {
    SetRampTable(colour::ColourTable::FromColours(CSkyloomDoc::NewChlorophyllColorTable().get()));
    InitGrids();
}

// Showing or hiding fills the grids (which rebuilds the views) and then switches the
// ramp on, so the views show it from their next rebuild.
void CColorRamp::OnShowWindow() {
    if (!m_created || !m_pDoc) return;
    InitGrids();
    m_pDoc->m_bColorRampLut = 1;
}

void CColorRamp::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    OnShowWindow();
}

void CColorRamp::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // Hiding runs the same refill and sets the same flag as showing.
    OnShowWindow();
}
