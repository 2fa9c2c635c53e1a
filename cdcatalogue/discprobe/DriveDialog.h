#pragma once
// The drive choice "Select CD Drive  :": a list of the drives, OK and Cancel.
// TerminateFlag is -1 when there is no drive to use or the user gave up, else 0.
#include "DriveProvider.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;

namespace discprobe {

class Dialog : public QDialog {
    Q_OBJECT
public:
    explicit Dialog(const DriveProvider& provider, QWidget* parent = nullptr);

    // The form's load: TerminateFlag = 0, then the drive list.
    void load();
    // Fills Combo1 and selects its first entry; "NO CDDRIVE" and TerminateFlag = -1
    // when there is none.
    void listcddrives();
    int driveCount() const;

    // The root of the chosen entry, as GlobalMainPath takes it (ending in "/"). A
    // dialog closed by its close box is loaded again first, so its first entry counts.
    // The folder choice asks for the folder; giving up there sets TerminateFlag = -1
    // and gives nothing.
    std::optional<std::string> chosenRoot();

    void OKButton_Click();
    void CancelButton_Click();

    short TerminateFlag = 0;

    QComboBox* Combo1 = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Esc: the Cancel button

private:
    const DriveProvider& m_provider;
    std::vector<DriveEntry> m_entries;
    bool m_unloaded = false;
};

}  // namespace discprobe
