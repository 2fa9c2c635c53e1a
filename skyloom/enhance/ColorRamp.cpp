#include "ColorRamp.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "platform/gui/GridControl.h"
#include "skyloom/app/Hints.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/enhance/ColourDialogs.h"
#include "skyloom/enhance/LutFile.h"
#include "skyloom/enhance/PaletteTiff.h"

#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <fstream>
#include <sstream>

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
    std::snprintf(text, sizeof text, "%lf", v);
    return text;
}

}  // namespace

CColorRamp::CColorRamp(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(IDD));
    setWindowTitle("COLOR RAMP");
    setModal(false);
}

CColorRamp::~CColorRamp() = default;

void CColorRamp::OnDestroy() {
    if (m_created && m_pDoc) m_pDoc->m_bColorRampLut = 0;
    m_pDoc = nullptr;
}

bool CColorRamp::Create() {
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
    auto* grids = new QHBoxLayout;
    m_gridTable = new platform::GridControl(this);
    m_gridTable->setObjectName(QString::number(IDC_TABLE));
    m_gridTable->setMinimumSize((1150 + 1150 + 800) / 15 + 24, 360);
    m_gridStrip = new platform::GridControl(this);
    m_gridStrip->setObjectName(QString::number(IDC_STRIP));
    // Its rows are a pixel or two high: grid lines would hide their colours.
    m_gridStrip->table()->setShowGrid(false);
    m_gridStrip->setFixedWidth(300 / 15 + 24);
    grids->addWidget(m_gridStrip);
    grids->addWidget(m_gridTable, 1);
    layout->addLayout(grids, 1);
    // Apply has no operation of its own: every change is shown at once.
    colour::AddApplyQuit(this, layout, IDC_APPLY);
    connect(m_gridTable, &platform::GridControl::selChange, this, [this] { OnSelChangeTable(); });
    m_created = true;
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
    platform::GridControl& g = *m_gridTable;
    g.setRows(257);
    g.setCols(3);
    g.setFixedRows(1);
    g.setFixedCols(0);
    const std::pair<const char*, int> headings[] = {{"Min Val", 1150}, {"Max Val", 1150}, {"Color", 800}};
    for (int c = 0; c < 3; ++c) {
        g.setTextMatrix(0, c, headings[c].first);
        g.setColWidth(c, headings[c].second);
        if (c != 1) g.setCellAlignment(0, c, kCentred);
    }
    platform::GridControl& s = *m_gridStrip;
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
    const bool known = band >= 0 && band < DOC_MAX_BANDS;
    const double min = known ? m_pDoc->m_display.minValue[band] : 0.0;
    const double max = known ? m_pDoc->m_display.maxValue[band] : 0.0;
    for (int i = 0; i < colour::kEntries; ++i) {
        const auto [lower, upper] = colour::ClassBounds(min, max, i);
        const platform::COLORREF cell = colour::CellColour(table, i);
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
    m_pDoc->UpdateAllViews(nullptr, HINT_COLOR_TABLE);
}

void CColorRamp::OnSelChangeTable() {
    const auto rows = colour::SelectedColourRows(*m_gridTable, 2);
    if (!rows || !m_pDoc) return;
    const auto chosen = platform::ChooseColor(0);
    if (!chosen) return;
    colour::ColourTable table = RampTable();
    for (int r = std::max(rows->first, 1); r <= rows->second; ++r) {
        const auto e = std::size_t(r - 1);
        table.level[0][e] = int(platform::GetRValue(*chosen));
        table.level[1][e] = int(platform::GetGValue(*chosen));
        table.level[2][e] = int(platform::GetBValue(*chosen));
    }
    SetRampTable(table);
    FillGrids();
}

void CColorRamp::OnFromFile() {
    const auto path = platform::GetOpenFileName(LutRequest(platform::FileDialogKind::Open));
    if (!path || !m_pDoc) return;
    std::ifstream file(*path, std::ios::binary);
    if (!file) {
        platform::MessageBox(kMsgLutFile + *path, "");
        return;
    }
    std::ostringstream text;
    text << file.rdbuf();
    colour::ColourTable table = RampTable();
    if (colour::ParseRampLut(text.str(), table))
        SetRampTable(table);
    else
        platform::AfxMessageBox(kMsgShortLut);
    m_pDoc->UpdateAllViews(nullptr, HINT_COLOR_TABLE);
}

void CColorRamp::OnToFile() {
    const auto path = platform::GetSaveFileName(LutRequest(platform::FileDialogKind::Save));
    if (!path || !m_pDoc) return;
    if (!stretch::WriteLutText(*path, colour::FormatRampLut(RampTable()))) platform::MessageBox(kMsgLutFile + *path, "");
}

void CColorRamp::OnSaveAs() {
    if (!m_pDoc) return;
    const auto path = colour::AskPaletteFile();
    if (!path) return;
    const int band = m_pDoc->m_redBand;
    std::optional<colour::ValueClasses> classes;
    if (band >= 0 && band < DOC_MAX_BANDS)
        classes = colour::ValueClasses{m_pDoc->m_display.minValue[band], m_pDoc->m_display.maxValue[band]};
    colour::WritePaletteBand(m_pDoc->m_strImagePath, *path, band, RampTable(), classes, m_pProgress.get());
}

void CColorRamp::OnReset() {
    SetRampTable(colour::ColourTable::Grey());
    InitGrids();
}

void CColorRamp::OnLoadStandardColors() {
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
    OnShowWindow();
}
