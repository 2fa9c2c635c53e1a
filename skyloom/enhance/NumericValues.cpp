/*
 * Implements a modeless window with three 5 x 3 text grids, a position line and a raw/enhanced
 * radio pair. Create builds the widgets once. Fill creates them if needed, shows the window and
 * writes a view's Content into the grids. A radio click passes through SetChoice, which stores the
 * choice in m_bRaw and m_bEnhanced and asks the document's views to refill the window with
 * HINT_NUMERIC_VALUES. m_bUpdating is raised around code that sets the buttons itself, and
 * SetChoice sends no hint while it is raised. Quit and reject only hide the window, so later Fill
 * calls reuse the same widgets.
 */
#include "NumericValues.h"

#include "platform/gui/Desktop.h"
#include "platform/gui/GridControl.h"
#include "skyloom/app/Hints.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Centre cell colours of the red, green and blue grids.
constexpr platform::COLORREF kCentreColours[3] = {platform::RGB(255, 0, 0), platform::RGB(0, 255, 0),
                                                  platform::RGB(120, 120, 255)};
constexpr int kCentred = 4;

}  // namespace

CNumericValues::CNumericValues(CSkyloomDoc* doc) : QDialog(nullptr), m_pDoc(doc) {
    setObjectName(QString::number(IDD));
    setWindowTitle(" Numeric Values");
    setModal(false);
}

CNumericValues::~CNumericValues() = default;

bool CNumericValues::Create() {
    // A second call builds nothing, so Fill can call Create without duplicating widgets.
    if (m_created) return true;
    auto* layout = new QVBoxLayout(this);
    const int labelIds[3] = {IDC_RED_LABEL, IDC_GREEN_LABEL, IDC_BLUE_LABEL};
    const int gridIds[3] = {IDC_GRID_RED, IDC_GRID_GREEN, IDC_GRID_BLUE};
    for (int c = 0; c < 3; ++c) {
        m_labels[c] = new QLabel("Channel :", this);
        m_labels[c]->setObjectName(QString::number(labelIds[c]));
        m_grids[c] = new platform::GridControl(this);
        m_grids[c]->setObjectName(QString::number(gridIds[c]));
        m_grids[c]->setFixedRows(0);
        m_grids[c]->setFixedCols(0);
        m_grids[c]->setRows(numvals::kGridRows);
        m_grids[c]->setCols(numvals::kGridCols);
        // With integer division this minimum is 211 x 93.
        m_grids[c]->setMinimumSize(3 * 1016 / 15 + 8, 5 * 255 / 15 + 8);
        // A value wider than its column widens it: long values are shown whole.
        for (int q = 0; q < numvals::kGridCols; ++q) m_grids[c]->setColFitsText(q, true);
        layout->addWidget(m_labels[c]);
        layout->addWidget(m_grids[c]);
    }
    m_stPosition = new QLabel(this);
    m_stPosition->setObjectName(QString::number(IDC_POSITION));
    layout->addWidget(m_stPosition);
    auto* radios = new QHBoxLayout;
    m_btnEnhanced = new QRadioButton("Enhanced Values", this);
    m_btnEnhanced->setObjectName(QString::number(IDC_ENHANCED));
    m_btnRaw = new QRadioButton("Raw Values", this);
    m_btnRaw->setObjectName(QString::number(IDC_RAW));
    radios->addWidget(m_btnEnhanced);
    radios->addWidget(m_btnRaw);
    layout->addLayout(radios);
    auto* quit = new QPushButton("Quit", this);
    quit->setObjectName(QString::number(IDC_QUIT));
    quit->setAutoDefault(false);
    layout->addWidget(quit);
    connect(m_btnRaw, &QRadioButton::clicked, this, [this] { OnRawValues(); });
    connect(m_btnEnhanced, &QRadioButton::clicked, this, [this] { OnEnhancedValues(); });
    connect(quit, &QPushButton::clicked, this, [this] { OnQuit(); });
    m_created = true;
    // The Raw button starts checked under m_bUpdating, which matches the initial m_bRaw = 1 and
    // sends no hint.
    OnInitDialog();
    return true;
}

void CNumericValues::OnInitDialog() {
    m_bUpdating = true;
    m_btnRaw->setChecked(true);
    m_bUpdating = false;
}

void CNumericValues::SetRaw() {
    // The two int flags are kept opposite, so exactly one is set after either setter.
    m_bRaw = 1;
    m_bEnhanced = 0;
}

void CNumericValues::SetEnhanced() {
    m_bRaw = 0;
    m_bEnhanced = 1;
}

void CNumericValues::SetChoice(bool raw) {
    raw ? SetRaw() : SetEnhanced();
    CheckButtons();
    // Views are asked to refill only when a document is known and the change did not come from
    // this window's own button updates.
    if (!m_bUpdating && m_pDoc) m_pDoc->UpdateAllViews(nullptr, HINT_NUMERIC_VALUES);
}

void CNumericValues::OnRawValues() { SetChoice(true); }

void CNumericValues::OnEnhancedValues() { SetChoice(false); }

void CNumericValues::CheckButtons() {
    if (!m_created) return;
    m_btnRaw->setChecked(m_bRaw != 0);
    m_btnEnhanced->setChecked(m_bEnhanced != 0);
}

void CNumericValues::OnQuit() {
    // reject, which handles Escape and the close box, also ends here. The window is hidden rather
    // than destroyed, and m_bShown is cleared.
    m_bShown = 0;
    hide();
}

// Showing the window brings the buttons back in line with the stored choice without triggering a
// refill.
void CNumericValues::showEvent(QShowEvent* event) {
    m_bUpdating = true;
    QDialog::showEvent(event);
    CheckButtons();
    m_bUpdating = false;
}

void CNumericValues::Fill(CSkyloomDoc* doc, const Content& content) {
    if (!m_created) Create();
    // The document is replaced by the caller's document, so a later choice change refreshes the
    // views of the document that filled the window last.
    m_pDoc = doc;
    setWindowTitle(QString::fromStdString(content.caption));
    // Coming onto the screen it takes a place clear of the picture it reads.
    if (!isVisible()) platform::placeToolWindowClear(this);
    show();
    m_bShown = 1;
    for (int c = 0; c < 3; ++c) {
        platform::GridControl& grid = *m_grids[c];
        // The cells are cleared and the grid resized on every fill, so no text from an earlier
        // pixel or mode is left behind.
        grid.clearCells();
        grid.setRows(numvals::kGridRows);
        grid.setCols(numvals::kGridCols);
        m_labels[c]->setText(QString::fromStdString(content.bandLabels[c]));
        // Cell (2, 1) is the centre that ComputeCells puts between parentheses.
        grid.setCellBackColor(2, 1, kCentreColours[c]);
        // Column widths are reset to kColumnTwips on each fill. Columns set to fit text can still
        // widen for long values.
        for (int q = 0; q < numvals::kGridCols; ++q) grid.setColWidth(q, numvals::kColumnTwips);
        for (int r = 0; r < numvals::kGridRows; ++r)
            for (int q = 0; q < numvals::kGridCols; ++q) {
                grid.setTextMatrix(r, q, content.cells.cells[c][r][q]);
                grid.setCellAlignment(r, q, platform::CellAlignment(kCentred));
            }
    }
    // The grids show all their cells without scrolling; the window grows to hold them
    // now, and a window grown past the screen's edge moves back onto it, so the last
    // column is never cut.
    for (platform::GridControl* grid : m_grids)
        grid->setMinimumWidth(std::max(3 * 1016 / 15 + 8, grid->contentSize().width()));
    // The layout is activated so the new minimum widths take effect before keepOnScreen measures
    // the window.
    if (QLayout* l = layout()) l->activate();
    platform::keepOnScreen(this);
    m_bUpdating = true;
    CheckButtons();
    m_bUpdating = false;
    m_stPosition->setText(QString::fromStdString(content.position));
}
