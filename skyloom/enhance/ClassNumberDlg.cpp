/*
 * A modal dialog for one integer from kLowest to kHighest. Each show puts m_nClassNumber in the
 * box. OK checks the text with DoDataExchange(true): it warns and keeps the dialog open on a
 * non-integer or out-of-range text, and otherwise stores the value and closes accepted. Cancel
 * goes through the base reject, so the stored number is kept.
 */
#include "ClassNumberDlg.h"

#include "platform/core/Messages.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

CClassNumberDlg::CClassNumberDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(IDD));
    setWindowTitle("Dialog");
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Class Number", this), 0, 0);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QString::number(IDC_CLASS_NUMBER));
    layout->addWidget(m_edit, 0, 1);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName(QString::number(IDC_OK));
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName(QString::number(IDC_CANCEL));
    layout->addWidget(ok, 1, 0);
    layout->addWidget(cancel, 1, 1);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    // reject is not overridden here, so the dialog closes as rejected and m_nClassNumber is
    // unchanged.
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    resize(190, 100);
}

CClassNumberDlg::~CClassNumberDlg() = default;

int CClassNumberDlg::DoModal() { return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL; }

void CClassNumberDlg::showEvent(QShowEvent* event) {
    DoDataExchange(false);
    QDialog::showEvent(event);
}

bool CClassNumberDlg::DoDataExchange(bool save) {
    if (!save) {
        m_edit->setText(QString::number(m_nClassNumber));
        return true;
    }
    bool isInt = false;
    // Spaces around the number are allowed: " 12 " gives 12, while "12a" or an empty box fails.
    const int value = m_edit->text().trimmed().toInt(&isInt);
    if (!isInt) {
        platform::AfxMessageBox("Please enter an integer.", platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return false;
    }
    // Both ends count: 255 passes, 256 and -1 are refused.
    if (value < kLowest || value > kHighest) {
        char text[80];
        std::snprintf(text, sizeof text, "Please enter an integer between %d and %d.", kLowest, kHighest);
        platform::AfxMessageBox(text, platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return false;
    }
    // Stored only after both checks pass, so a refused text leaves the old number.
    m_nClassNumber = value;
    return true;
}

// The dialog stays open on a text that does not exchange.
void CClassNumberDlg::OnOK() {
    // done is used because accept is overridden to call OnOK, which would recurse.
    if (DoDataExchange(true)) done(QDialog::Accepted);
}
