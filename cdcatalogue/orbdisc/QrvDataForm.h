#pragma once
// The cataloguing program's main window QRVDATA: a CD's details read from its CD
// information text, one record line a CD appended to the text archives, and a batch
// over a folder of CD copies. "Fill Details" goes on to the scene window Form2.
#include "cdcatalogue/orbdisc/core/CdDetails.h"
#include "cdcatalogue/orbdisc/core/SceneRecord.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orbdisc {

class DriveList;
class FolderList;
class Form2;

class QrvDataForm : public QWidget {
    Q_OBJECT
public:
    // The archive folder holds Zembra.txt, ZembraSCENES.txt, QRVLIB.txt and the
    // catalogue database; the drive list shows the given roots.
    QrvDataForm(const std::string& archiveFolder, const QStringList& drives, QWidget* parent = nullptr);
    ~QrvDataForm() override;

    void Dir1_Change(const QString& folder);
    void Command2_Click();  // "Fill Details"
    void Command4_Click();  // "Initalize File."
    void Command3_Click();  // "Add this Record"
    void Command5_Click();  // "Add All Records."

    const std::string& InfoFilePath() const { return m_infoFilePath; }
    const std::string& archiveFolder() const { return m_archiveFolder; }
    // Text2..Text5, from which Form2 builds the scene identifier.
    SceneDetails sceneDetails() const;

    QLineEdit* text(int number) const { return m_text.at(static_cast<std::size_t>(number - 1)); }
    QLabel* statusPanel(int number) const { return m_panels.at(static_cast<std::size_t>(number - 1)); }
    DriveList* drives() const { return m_drive1; }
    FolderList* folders() const { return m_dir1; }
    Form2* form2() const;
    // On screen, where the user works in the window: from its title bar down to its
    // buttons, as far right as its boxes and buttons go; not the status bar.
    QRect workRect() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls(const QStringList& drives);
    void buildDetails();
    void buildStatusBar();
    // Shows what the CD gives; the problem, naming the file, when that is not all.
    std::optional<std::string> fillDetails();
    void showForm2();
    void placeForm2();
    RecordFields shownFields() const;
    void showRecord(const RecordFields& fields);
    bool append(const char* archive, const std::string& text);
    void CountRecords();

    std::string m_archiveFolder;
    std::string m_infoFilePath;
    std::array<QLineEdit*, 8> m_text{};
    std::array<QLabel*, 3> m_panels{};
    DriveList* m_drive1 = nullptr;
    FolderList* m_dir1 = nullptr;
    QPointer<Form2> m_form2;
};

}  // namespace orbdisc
