/*
 * Shows a fixed-size drive choice: a list of the provider's drive entries and OK and Cancel
 * buttons, all placed in twips. load fills the list, and chosenRoot turns the current entry into a
 * root path ending in "/", asking for a folder when the entry says so. TerminateFlag and
 * m_unloaded carry the state between calls. Cancel and Esc set the flag to -1 and mark the dialog
 * unloaded. The close box only marks it unloaded, so the next chosenRoot reloads the list and uses
 * its first entry.
 */
#include "DriveDialog.h"

#include "Texts.h"

#include "cdcatalogue/gridlocus/FormLayout.h"
#include "platform/core/Messages.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>

namespace discprobe {

using gridlocus::twips;
using gridlocus::twipsRect;

Dialog::Dialog(const DriveProvider& provider, QWidget* parent) : QDialog(parent), m_provider(provider) {
    setObjectName("Dialog");
    setWindowTitle("Select CD Drive  :");
    // Fixed border, no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(twips(3165), twips(1710));
    setFont(gridlocus::defaultFormFont());

    auto* frame = new QGroupBox(this);
    frame->setObjectName("Frame1");
    frame->setGeometry(twipsRect(90, 45, 2985, 1590));
    Combo1 = new QComboBox(frame);  // list only: not editable
    Combo1->setObjectName("Combo1");
    Combo1->setGeometry(twipsRect(240, 300, 2505, 315));
    OKButton = new QPushButton("OK", frame);
    OKButton->setObjectName("OKButton");
    OKButton->setGeometry(twipsRect(240, 960, 1095, 375));
    OKButton->setDefault(true);
    CancelButton = new QPushButton("Cancel", frame);
    CancelButton->setObjectName("CancelButton");
    CancelButton->setGeometry(twipsRect(1650, 960, 1095, 375));
    connect(OKButton, &QPushButton::clicked, this, &Dialog::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &Dialog::CancelButton_Click);
}

void Dialog::load() {
    m_unloaded = false;
    TerminateFlag = 0;
    listcddrives();
}

void Dialog::listcddrives() {
    Combo1->clear();
    // Kept in step with the combo's items, so that currentIndex indexes m_entries in chosenRoot.
    m_entries = m_provider.drives();
    for (const DriveEntry& entry : m_entries) Combo1->addItem(entry.text);
    // With no drive, a message is shown and TerminateFlag becomes -1, with nothing selected.
    if (Combo1->count() == 0) {
        platform::MessageBox(kNoCdDrive, kCaption, platform::MB_OK);
        TerminateFlag = -1;
        return;
    }
    Combo1->setCurrentIndex(0);
}

int Dialog::driveCount() const {
    return Combo1->count();
}

std::optional<std::string> Dialog::chosenRoot() {
    // Reloading resets TerminateFlag to 0 and selects the first entry again.
    if (m_unloaded) load();
    const int index = Combo1->currentIndex();
    // The index is -1 when the list is empty, so this gives nothing.
    if (index < 0 || index >= static_cast<int>(m_entries.size())) return std::nullopt;
    const DriveEntry& entry = m_entries[static_cast<std::size_t>(index)];
    // A drive entry's text is the root itself, converted to the local file-name encoding.
    if (!entry.choosesFolder) return QFile::encodeName(entry.text).toStdString();
    const auto folder = platform::BrowseForFolder(kChooseFolderTitle);
    // A cancelled or empty folder choice counts as giving up.
    if (!folder || folder->empty()) {
        TerminateFlag = -1;
        return std::nullopt;
    }
    // Adds a missing "/", so "/mnt/cd" becomes "/mnt/cd/", and a folder already ending in one is
    // kept as it is.
    return folder->back() == '/' ? *folder : *folder + "/";
}

void Dialog::OKButton_Click() {
    accept();  // hidden; the selection stays readable
}

void Dialog::CancelButton_Click() {
    TerminateFlag = -1;
    m_unloaded = true;
    done(QDialog::Rejected);
}

void Dialog::reject() {
    // Esc goes through Cancel, so it also sets TerminateFlag to -1.
    CancelButton_Click();
}

void Dialog::closeEvent(QCloseEvent* event) {
    // The close box unloads the dialog without touching TerminateFlag.
    m_unloaded = true;
    QDialog::done(QDialog::Rejected);
    event->accept();
}

}  // namespace discprobe
