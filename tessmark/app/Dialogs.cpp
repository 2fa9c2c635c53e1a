/*
 * Two small modal dialogs. CEnvironmentDlg edits the main and child window sizes. DoModal writes
 * the members into the edits, and OK takes both back only when each lies in 100..1200; otherwise
 * the dialog stays open. CAboutDlg shows a fixed text with a single OK button.
 */
#include "tessmark/app/Dialogs.h"

#include "platform/core/Messages.h"
#include "platform/gui/DataExchange.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QDialogButtonBox* Buttons(QDialog* dialog, QDialogButtonBox::StandardButtons which) {
    auto* box = new QDialogButtonBox(which, dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

}  // namespace

CEnvironmentDlg::CEnvironmentDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("CEnvironmentDlg");
    setWindowTitle("Environment Settings");
    auto* layout = new QFormLayout(this);
    m_main = new QLineEdit(this);
    m_main->setObjectName(QString::number(IDC_MAIN_SIZE));
    m_child = new QLineEdit(this);
    m_child->setObjectName(QString::number(IDC_CHILD_SIZE));
    layout->addRow("Main Window Size", m_main);
    layout->addRow("Child Window Size", m_child);
    layout->addRow(Buttons(this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
}

// Any id other than the main size gives the child size edit.
QLineEdit* CEnvironmentDlg::Edit(int id) const { return id == IDC_MAIN_SIZE ? m_main : m_child; }

int CEnvironmentDlg::DoModal() {
    m_main->setText(QString::number(m_mainSize));
    m_child->setText(QString::number(m_childSize));
    return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

// The main size is checked first; if it is refused, the child size is not taken.
void CEnvironmentDlg::accept() {
    if (platform::TakeInteger(m_main, m_mainSize, 100, 1200) && platform::TakeInteger(m_child, m_childSize, 100, 1200))
        QDialog::accept();
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("CAboutDlg");
    setWindowTitle("About GCP Collection & Registration");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("GCP Collection & Registration\n\tVersion Beta 1  ", this));
    layout->addWidget(Buttons(this, QDialogButtonBox::Ok));
}
