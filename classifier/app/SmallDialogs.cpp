/*
 * Builds and runs three small dialogs: one gathers a new class's name, value and colour and checks
 * the value before accepting, one reads a single line of text, and a modeless window holds three 7
 * x 7 grids of band values. Each modal dialog's DoModal calls OnInitDialog to reset its fields and
 * then runs the window through sortwell::RunModal, so callers read the results from public members
 * after it returns. The class dialog keeps its colour between showings but resets name, value and
 * the accepted flag each time, and asks the optional m_classHolding callback whether a value is
 * already taken.
 */
#include "SmallDialogs.h"

#include "SortwellServices.h"

#include "platform/core/Messages.h"
#include "platform/gui/GridControl.h"
#include "platform/gui/GuiServices.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The id string becomes the object name so the widget can be found by name; auto-default is turned
// off so that a button gaining focus does not become the default, leaving Enter to the one button
// given setDefault.
QPushButton* Button(const char* text, const char* id, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(id);
    b->setAutoDefault(false);
    return b;
}

QLineEdit* Edit(const char* id, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(id);
    return e;
}

}  // namespace

// Builds the detail text for a refused value, e.g. 12 and "Water" give "The value 12 is that of
// the class Water".
std::string ValueHeldBy(int value, const std::string& className) {
    return "The value " + std::to_string(value) + " is that of the class " + className;
}

// ------------------------------------------------------------------ Class Attributes

CClassAttributesDlg::CClassAttributesDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Class Attributes");
    m_nameEdit = Edit("1000", this);
    m_valueEdit = Edit("1001", this);
    // The swatch is a flat, auto-filled button, so the Button colour that ShowSwatch sets in its
    // palette shows as a plain block of colour.
    m_swatch = Button("", "1042", this);
    m_swatch->setFixedSize(40, 24);
    m_swatch->setFlat(true);
    m_swatch->setAutoFillBackground(true);
    auto* color = Button("Color", "1022", this);
    auto* ok = Button("OK", "1", this);
    ok->setDefault(true);
    auto* cancel = Button("Cancel", "2", this);

    // The name and value edits span columns 1 and 2, and the Color button and the swatch share row
    // 2 beneath them.
    auto* group = new QGroupBox("Class", this);
    auto* fields = new QGridLayout(group);
    fields->addWidget(new QLabel("Name", group), 0, 0);
    fields->addWidget(m_nameEdit, 0, 1, 1, 2);
    fields->addWidget(new QLabel("Value", group), 1, 0);
    fields->addWidget(m_valueEdit, 1, 1, 1, 2);
    fields->addWidget(color, 2, 1);
    fields->addWidget(m_swatch, 2, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(color, &QPushButton::clicked, this, &CClassAttributesDlg::OnColor);
    connect(ok, &QPushButton::clicked, this, &CClassAttributesDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &CClassAttributesDlg::OnCancel);
}

// OnInitDialog runs before the window shows, so every showing starts from an empty name and value
// -1, whatever the previous run left.
int CClassAttributesDlg::DoModal() {
    OnInitDialog();
    return sortwell::RunModal(*this);
}

void CClassAttributesDlg::OnInitDialog() {
    // m_color is not reset here, so the last colour chosen carries into the next showing.
    m_value = -1;
    m_name.clear();
    m_ok = false;
    m_nameEdit->setText("");
    m_valueEdit->setText("-1");
    ShowSwatch();
}

void CClassAttributesDlg::ShowSwatch() {
    // Only the Button role of a copy of the palette changes; update asks for an immediate repaint
    // with the new colour.
    QPalette palette = m_swatch->palette();
    palette.setColor(QPalette::Button, QColor(platform::GetRValue(m_color), platform::GetGValue(m_color),
                                              platform::GetBValue(m_color)));
    m_swatch->setPalette(palette);
    m_swatch->update();
}

void CClassAttributesDlg::OnColor() {
    const auto chosen = platform::ChooseColor(0);
    // Black, like a cancelled dialog, keeps the colour.
    if (!chosen || *chosen == 0) return;
    m_color = *chosen;
    ShowSwatch();
}

void CClassAttributesDlg::OnOK() {
    bool number = false;
    // The text is trimmed before parsing, so " 12 " reads as 12; a non-number, or a number outside
    // the 16-bit range, is refused here, so the cast below cannot wrap.
    const int value = m_valueEdit->text().trimmed().toInt(&number);
    if (!number || value < -32768 || value > 32767) {
        platform::AfxMessageBox("Please enter an integer.");
        return;
    }
    // The name is stored even when the value is then refused; in that case the dialog stays open
    // for another try.
    m_name = m_nameEdit->text().toStdString();
    m_value = static_cast<std::int16_t>(value);
    // Only 1 to 254 passes: 0, the reset value -1 and 300 are all refused here.
    if (m_value <= 0 || m_value > 254) {
        platform::AfxMessageBox("Class Value is Invalid");
        return;
    }
    // Two classes of one value would be one class in the file: deleting either
    // would take the other's areas with it.
    if (const auto holder = m_classHolding ? m_classHolding(m_value) : std::nullopt) {
        platform::AfxMessageBox("Class Value is Invalid", platform::MB_OK, ValueHeldBy(m_value, *holder));
        return;
    }
    // m_ok becomes true only on this path, after every check has passed.
    m_ok = true;
    done(QDialog::Accepted);
}

// Reached from the Cancel button and, through the reject override, from Escape or closing the
// window, so m_ok is false on every exit except OK.
void CClassAttributesDlg::OnCancel() {
    m_ok = false;
    done(QDialog::Rejected);
}

// ------------------------------------------------------------------ Input

CInputDlg::CInputDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Input");
    m_edit = Edit("1000", this);
    m_edit->setMinimumWidth(220);
    auto* ok = Button("OK", "1", this);
    ok->setDefault(true);
    auto* cancel = Button("Cancel", "2", this);
    auto* layout = new QHBoxLayout(this);
    // Stretch factor 1 gives any extra width to the edit rather than to the buttons.
    layout->addWidget(m_edit, 1);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, &CInputDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &CInputDlg::OnCancel);
}

int CInputDlg::DoModal() {
    OnInitDialog();
    return sortwell::RunModal(*this);
}

void CInputDlg::OnInitDialog() {
    m_text.clear();
    m_edit->setText("");
    // Focus goes to the edit so typing can start at once.
    m_edit->setFocus();
}

void CInputDlg::OnOK() {
    // Accepting an empty edit leaves m_text empty, the same result a cancel gives.
    m_text = m_edit->text().toStdString();
    done(QDialog::Accepted);
}

void CInputDlg::OnCancel() {
    m_text.clear();
    done(QDialog::Rejected);
}

// ------------------------------------------------------------------ Numeric values

CNumericValueDisplayDlg::CNumericValueDisplayDlg() {
    setWindowTitle("Numeric Value Display");
    auto* layout = new QVBoxLayout(this);
    // Object names of the three labels and the three grids, one pair per band.
    const char* labelIds[3] = {"1067", "1068", "1069"};
    const char* gridIds[3] = {"1078", "1079", "1080"};
    for (int i = 0; i < 3; ++i) {
        m_labels[i] = new QLabel("Static", this);
        m_labels[i]->setObjectName(labelIds[i]);
        m_grids[i] = new platform::GridControl(this);
        m_grids[i]->setObjectName(gridIds[i]);
        // Each grid is kCells x kCells, 7 x 7, with no fixed header rows or columns, so every cell
        // holds a value.
        m_grids[i]->setRows(kCells);
        m_grids[i]->setCols(kCells);
        m_grids[i]->setFixedRows(0);
        m_grids[i]->setFixedCols(0);
        layout->addWidget(m_labels[i]);
        layout->addWidget(m_grids[i]);
    }
    auto* ok = Button("OK", "1", this);
    ok->setDefault(true);
    auto* cancel = Button("Cancel", "2", this);
    // Cancel is hidden but would still only hide the window; accept is overridden to hide as well,
    // so closing never ends this modeless window.
    cancel->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CNumericValueDisplayDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CNumericValueDisplayDlg::hide);
    // Grid sizing runs once here, since this window is not shown through a DoModal that would call
    // OnInitDialog.
    OnInitDialog();
}

void CNumericValueDisplayDlg::Create(QWidget* parent) {
    // Re-parenting with Qt::Dialog keeps a separate top-level window above the parent; it stays
    // hidden until shown.
    setParent(parent, Qt::Dialog);
    hide();
}

void CNumericValueDisplayDlg::OnInitDialog() {
    for (platform::GridControl* grid : m_grids) {
        // 520 twips, or wider where the grid's font needs more for the widest value a
        // cell shows (16-bit samples), so that values never run together.
        const int widest = grid->table()->fontMetrics().horizontalAdvance(kWidestValue) + kCellPadding;
        // e.g. if "65535" measures 40 px in the grid's font, 48 px is converted to twips and used
        // only where that exceeds 520.
        const int width = std::max(520, platform::pixelsToTwips(widest));
        for (int c = 0; c < kCells; ++c) {
            grid->setColWidth(c, width);
            grid->setColAlignment(c, platform::AlignCenterTop);
        }
        // Every row is a fixed 270 twips tall.
        for (int r = 0; r < kCells; ++r) grid->setRowHeight(r, 270);
        grid->setBackColor(platform::RGB(215, 215, 215));
        // Fixing each grid to its content size after all widths and heights are set stops it from
        // stretching or scrolling.
        grid->setFixedSize(grid->contentSize());
    }
    MarkCentres();
}

void CNumericValueDisplayDlg::MarkCentres() {
    const platform::COLORREF centres[3] = {platform::RGB(250, 150, 150), platform::RGB(100, 160, 0),
                                           platform::RGB(131, 170, 250)};
    for (int i = 0; i < 3; ++i)
        m_grids[i]->setCellBackColor(m_grids[i]->rows() / 2, m_grids[i]->cols() / 2, centres[i]);
}
