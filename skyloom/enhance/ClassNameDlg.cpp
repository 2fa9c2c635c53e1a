/*
 * A modal dialog that edits m_strClassName. Every show copies the string into the edit box; OK
 * copies the text back and accepts, while Cancel rejects and leaves the string as it was. accept
 * and reject are overridden, so Enter and Escape take these same paths.
 */
#include "ClassNameDlg.h"

#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CClassNameDlg::CClassNameDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(IDD));
    setWindowTitle("Dialog");
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Class Name", this), 0, 0);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QString::number(IDC_CLASS_NAME));
    layout->addWidget(m_edit, 0, 1);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName(QString::number(IDC_OK));
    // As the default button, OK is what Enter presses, and it runs OnOK.
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName(QString::number(IDC_CANCEL));
    layout->addWidget(ok, 1, 0);
    layout->addWidget(cancel, 1, 1);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    // 127 x 62 dialog units.
    resize(190, 100);
}

CClassNameDlg::~CClassNameDlg() = default;

int CClassNameDlg::DoModal() { return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL; }

void CClassNameDlg::OnInitDialog() { m_edit->setText(platform::qs(m_strClassName)); }

void CClassNameDlg::showEvent(QShowEvent* event) {
    // Filled before showing, so each run starts from the current m_strClassName.
    OnInitDialog();
    QDialog::showEvent(event);
}

void CClassNameDlg::OnOK() {
    m_strClassName = m_edit->text().toStdString();
    // done is used because accept is overridden to call OnOK, which would recurse.
    done(QDialog::Accepted);
}

void CClassNameDlg::OnCancel() { done(QDialog::Rejected); }
