/*
 * A modal dialog for a filter kernel: a 5 x 5 grid of integer weights, a divisor and a 3 x 3 or 5
 * x 5 size. The constructor builds the widgets and then calls OnInitDialog to seed the values.
 * UpdateData copies between the member arrays and the edits in either direction, and OnOK accepts
 * only when every value reads back within its range.
 */
#include "UserFilter.h"

#include "platform/core/Messages.h"
#include "platform/gui/DataExchange.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

namespace {

QString IdName(int id) { return QString::number(id); }

// Cells in row or column 3 or 4 lie outside the top-left 3 x 3 block.
bool Outer(int r, int c) { return r >= 3 || c >= 3; }

}  // namespace

CUserFilter::CUserFilter(QWidget* parent) : QDialog(parent) {
    // Each widget's object name is its numeric control id written as text.
    setObjectName(IdName(IDD));
    setWindowTitle("Custom Filter");
    auto* layout = new QGridLayout(this);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            auto* edit = new QLineEdit(this);
            edit->setObjectName(IdName(kCellIds[r][c]));
            edit->setMaximumWidth(40);
            m_edits[r][c] = edit;
            layout->addWidget(edit, r, c);
        }
    m_radio3 = new QRadioButton("3 x 3", this);
    m_radio3->setObjectName(IdName(IDC_SIZE3));
    m_radio5 = new QRadioButton("5 x 5", this);
    m_radio5->setObjectName(IdName(IDC_SIZE5));
    layout->addWidget(m_radio3, 0, 5);
    layout->addWidget(m_radio5, 1, 5);
    layout->addWidget(new QLabel("Division Factor", this), 5, 0, 1, 3);
    m_editDivisor = new QLineEdit(this);
    m_editDivisor->setObjectName(IdName(IDC_DIVISOR));
    m_editDivisor->setMaximumWidth(40);
    layout->addWidget(m_editDivisor, 5, 3);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName(IdName(IDC_OK));
    ok->setDefault(true);
    layout->addWidget(ok, 5, 5);
    connect(m_radio3, &QRadioButton::clicked, this, [this] { OnSize3(); });
    connect(m_radio5, &QRadioButton::clicked, this, [this] { OnSize5(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    // Called last, since it writes into the edits and radio buttons created above.
    OnInitDialog();
}

CUserFilter::~CUserFilter() = default;

int CUserFilter::DoModal() { return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL; }

void CUserFilter::OnInitDialog() {
    m_radio3->setChecked(true);
    m_nSize = 3;
    SetOuterReadOnly(true);
    m_nDivisor = 1;
    // The default kernel is a single 1 at the centre of the 3 x 3 block with divisor 1.
    m_cells[1][1] = 1;
    UpdateData(false);
}

void CUserFilter::SetOuterReadOnly(bool readOnly) {
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            if (Outer(r, c)) m_edits[r][c]->setReadOnly(readOnly);
}

void CUserFilter::OnSize3() {
    // Changing size only locks or unlocks the outer edits; their weights stay in m_cells and on
    // screen.
    m_nSize = 3;
    SetOuterReadOnly(true);
}

void CUserFilter::OnSize5() {
    m_nSize = 5;
    SetOuterReadOnly(false);
}

bool CUserFilter::UpdateData(bool save) {
    if (!save) {
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c) m_edits[r][c]->setText(QString::number(m_cells[r][c]));
        m_editDivisor->setText(QString::number(m_nDivisor));
        return true;
    }
    // Every cell is read, read-only ones too, each within -10..20; the first that fails stops the
    // exchange, with earlier cells already stored.
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            if (!platform::TakeInteger(m_edits[r][c], m_cells[r][c], -10, 20)) return false;
    // The divisor's range 1..30 keeps it from being 0.
    return platform::TakeInteger(m_editDivisor, m_nDivisor, 1, 30);
}

// The dialog stays open on a cell that does not exchange.
void CUserFilter::OnOK() {
    if (UpdateData(true)) done(QDialog::Accepted);
}
