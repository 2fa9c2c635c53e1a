/*
 * An editor of a colour table for a one-band display. m_table holds red, green and blue levels for
 * each of the colour::kEntries entries. FillGrid copies it into the table grid and the colour
 * strip, then applies it. Every edit path ends in FillGrid: picking a colour for selected rows,
 * loading a set, a .cmt file or the image's map, and Reset. So the document's pseudo-colour LUT
 * follows at once whenever all three displayed bands are the same. Create builds the menu, the
 * grids and the progress object that the handlers use.
 */
#include "PsudoColorDlg.h"

#include "platform/core/Document.h"
#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "platform/gui/GridControl.h"
#include "raster/core/RegularFile.h"
#include "raster/core/TiffHandles.h"
#include "skyloom/app/Hints.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/enhance/ColourDialogs.h"
#include "skyloom/enhance/LutFile.h"
#include "skyloom/enhance/PaletteTiff.h"

#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

namespace {

const char* const kMsgCmtFile = "Error in creating \"Psudo Color Table\". Aborting..";
const char* const kAskOneBand =
    "Psuedocolors can be applied for 1 band imagery ( PALETTE)\n Do you want to save anyway ? ";
constexpr int kCentred = 4;
constexpr int kColumnTwips = 620;

bool OneBandShown(const CSkyloomDoc& doc) {
    // True when red, green and blue show the same band, as a one-band display does.
    return doc.m_redBand == doc.m_greenBand && doc.m_greenBand == doc.m_blueBand;
}

}  // namespace

CPsudoColorDlg::CPsudoColorDlg(QWidget* parent) : QDialog(parent) {
    colour::InitColourDialog(this, IDD, "Psudo Color Table");
}

CPsudoColorDlg::~CPsudoColorDlg() = default;

bool CPsudoColorDlg::Create() {
    if (m_created) return true;
    using colour::MenuCommand;
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(colour::BuildCommandMenu(
        this,
        {{"Tools",
          0,
          {{"Load Colormap", 0, {{"From File", ID_FROM_FILE}, {"From Image", ID_FROM_IMAGE}}},
           {"Save Colormap", 0, {{"To File", ID_TO_FILE}, {"To Image", ID_TO_IMAGE}}},
           {"Save As", ID_SAVE_AS},
           {"Reset", ID_RESET},
           {"Set Colors",
            0,
            {{"Load Standard Colors 1", ID_STANDARD_COLORS},
             {"Load Random Colors", ID_RANDOM_COLORS},
             {"Load Chlorpath Colors 1", ID_CHLOROPHYLL_COLORS}}}}}},
        [this](int id) { OnCommand(id); }));
    // Five columns of 620 twips, at 15 twips to a pixel, plus 24 pixels for the grid's width.
    std::tie(m_gridTable, m_gridStrip) =
        colour::AddColourGrids(this, layout, IDC_TABLE, IDC_STRIP, 5 * kColumnTwips / 15 + 24, false);
    // One strip row per grey level, 256 rows in all.
    m_gridStrip->setRows(256);
    m_gridStrip->setCols(1);
    m_gridStrip->setFixedRows(0);
    m_gridStrip->setFixedCols(0);
    m_gridStrip->setColWidth(0, 300);
    QPushButton* apply = colour::AddApplyQuit(this, layout, IDC_APPLY);
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(m_gridTable, &platform::GridControl::selChange, this, [this] { OnSelChangeTable(); });
    m_created = true;
    OnInitDialog();
    return true;
}

void CPsudoColorDlg::OnInitDialog() {
    // Made once, on the first Create; the image writers report through it.
    m_pProgress = platform::makeProgress();
    InitGrid();
}

void CPsudoColorDlg::OnCommand(int id) {
    switch (id) {
    case ID_FROM_FILE: LoadColorTable(); break;
    case ID_FROM_IMAGE: OnFromImage(); break;
    case ID_TO_FILE: SaveColorTable(); break;
    case ID_TO_IMAGE: OnToImage(); break;
    case ID_SAVE_AS: OnSaveAs(); break;
    case ID_RESET: OnReset(); break;
    case ID_STANDARD_COLORS: OnLoadStandardColors(); break;
    case ID_RANDOM_COLORS: OnLoadRandomColors(); break;
    case ID_CHLOROPHYLL_COLORS: OnLoadChlorophyllColors(); break;
    default: break;
    }
}

void CPsudoColorDlg::InitGrid() {
    // Resets the table to the grey ramp, which FillGrid also applies to the document.
    colour::HeadTableGrid(*m_gridTable, {{"Val", kColumnTwips},
                                         {"Color", kColumnTwips},
                                         {"R", kColumnTwips},
                                         {"G", kColumnTwips},
                                         {"B", kColumnTwips}});
    m_table = colour::ColourTable::Grey();
    FillGrid();
}

void CPsudoColorDlg::FillGrid() {
    m_gridStrip->setCol(0);
    for (int i = 0; i < colour::kEntries; ++i) {
        const auto e = std::size_t(i);
        const platform::COLORREF cell = colour::CellColour(m_table, i);
        // Row 0 holds the headings, so entry i sits on row i+1. Column 1 shows the colour only as
        // its background.
        bool ok = m_gridTable->setTextMatrix(i + 1, 0, std::to_string(i)) &&
                  m_gridTable->setCellAlignment(i + 1, 0, kCentred) && m_gridTable->setCellBackColor(i + 1, 1, cell);
        for (int c = 0; c < 3 && ok; ++c)
            ok = m_gridTable->setTextMatrix(i + 1, c + 2, std::to_string(colour::ShownLevel(m_table.level[std::size_t(c)][e])));
        // The first failing cell shows one message and stops the fill; the table is still applied
        // below.
        if (!ok || !colour::SetStripRow(*m_gridStrip, i, cell)) {
            platform::AfxMessageBox(colour::kMsgGridFailed);
            break;
        }
    }
    OnApply();
}

void CPsudoColorDlg::OnApply() {
    // With different bands shown, the table stays in the dialog only and the display is untouched.
    if (!m_pDoc || !OneBandShown(*m_pDoc)) return;
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < colour::kEntries; ++i)
            m_pDoc->m_pseudoColorLut[c][i] = static_cast<std::uint16_t>(colour::ShownLevel(m_table.level[c][i]));
    // The flag is set before the hint, so the views redraw with the LUT.
    m_pDoc->m_bPseudoColor = 1;
    m_pDoc->UpdateAllViews(nullptr, HINT_COLOR_TABLE);
}

void CPsudoColorDlg::OnSelChangeTable() {
    const auto rows = colour::SelectedColourRows(*m_gridTable, 1);
    if (!rows) return;
    // Nothing changes when no rows are selected or the colour chooser is cancelled.
    const auto chosen = platform::ChooseColor(0);
    if (!chosen) return;
    colour::PaintRows(m_table, *rows, *chosen);
    FillGrid();
}

void CPsudoColorDlg::LoadColorTable() {
    // The grid returns to grey and is applied before the file dialog opens. Cancelling, or a
    // failed read, therefore leaves the grey ramp in place.
    InitGrid();
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.defaultExt = "pct";
    request.filter = "(*.cmt)|*.cmt|";
    const auto path = platform::GetOpenFileName(request);
    if (!path) return;
    const auto text = raster::ReadSmallFile(*path);
    if (!text) {
        platform::AfxMessageBox(kMsgCmtFile, platform::MB_OK,
                                raster::ReadFailureDetail(*path, raster::SmallFileProblem(*path)));
        return;
    }
    colour::ParseCmt(*text, m_table);
    FillGrid();
}

void CPsudoColorDlg::SaveColorTable() {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.defaultExt = "cmt";
    request.initialName = "output.cmt";
    request.filter = "(*.cmt)|*.cmt|";
    const auto path = platform::GetSaveFileName(request);
    // Without a document there is no applied table to save.
    if (!path || !m_pDoc) return;
    // The table last applied to the document, which the display shows.
    colour::ColourTable applied;
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < colour::kEntries; ++i) applied.level[c][i] = m_pDoc->m_pseudoColorLut[c][i];
    if (std::string why; !stretch::WriteLutText(*path, colour::FormatCmt(applied), &why))
        platform::AfxMessageBox(kMsgCmtFile, platform::MB_OK, raster::WriteFailureDetail(*path, why));
}

void CPsudoColorDlg::OnFromImage() {
    if (!m_pDoc) return;
    // The grid is refilled only when the colour map was read.
    if (colour::ReadColourMap(m_pDoc->m_strImagePath, m_table)) FillGrid();
}

void CPsudoColorDlg::OnToImage() {
    if (!m_pDoc) return;
    // A multi-band image needs a yes before its palette is written.
    if (m_pDoc->m_display.bands > 1 && platform::AfxMessageBox(kAskOneBand, platform::MB_YESNO) != platform::IDYES)
        return;
    // Only a result of 1 announces the file as written.
    if (colour::WritePaletteImage(m_pDoc->m_strImagePath, m_table, m_pProgress.get()) == 1)
        platform::fileWritten(m_pDoc->m_strImagePath);
}

void CPsudoColorDlg::OnSaveAs() {
    if (!m_pDoc) return;
    const auto path = colour::AskPaletteFile();
    if (!path) return;
    // The band shown in red is written, which is the single band when all three match.
    if (colour::WritePaletteBand(m_pDoc->m_strImagePath, *path, m_pDoc->m_redBand, m_table, std::nullopt,
                                 m_pProgress.get(), true) == 1)
        platform::fileWritten(*path);
}

void CPsudoColorDlg::OnReset() {
    InitGrid();
    if (!m_pDoc) return;
    // The display drops the colours now; the grey ramp shows from the next rebuild.
    m_pDoc->m_bPseudoColor = 0;
    m_pDoc->UpdateAllViews(nullptr, HINT_COLOR_TABLE);
    m_pDoc->m_bPseudoColor = 1;
}

void CPsudoColorDlg::LoadColorSet(std::unique_ptr<platform::COLORREF[]> set) {
    // The dialog owns the colour set from here on; moving in a new set frees the old one.
    m_pColorSet = std::move(set);
    m_table = colour::ColourTable::FromColours(m_pColorSet.get());
    FillGrid();
}

void CPsudoColorDlg::OnLoadStandardColors() { LoadColorSet(CSkyloomDoc::NewStandardColorTable()); }
void CPsudoColorDlg::OnLoadRandomColors() { LoadColorSet(CSkyloomDoc::NewRandomColorTable()); }
void CPsudoColorDlg::OnLoadChlorophyllColors() { LoadColorSet(CSkyloomDoc::NewChlorophyllColorTable()); }

void CPsudoColorDlg::showEvent(QShowEvent* event) {
    // The title names the current image on every show.
    if (m_pDoc) setWindowTitle(QString::fromStdString("Psuedo : " + m_pDoc->m_strImagePath));
    QDialog::showEvent(event);
}
