#pragma once
// The scene window Form2 ("Details of The Data Product(contd)."): the scene's centre
// and corners read from a leader file, the sheets, state and districts at the centre,
// and the scene stored in the text library QRVLIB.txt and in a catalogue of the
// catalogue database. Choosing a leader goes on to the coverage window Form4.
#include "cdcatalogue/orbdisc/core/LeaderCorners.h"
#include "cdcatalogue/orbdisc/core/SceneRecord.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <string>

class QLineEdit;
class QPushButton;

namespace orbdisc {

class DriveList;
class FileList;
class FolderList;
class Form4;
class QrvDataForm;

class Form2 : public QWidget {
    Q_OBJECT
public:
    // A window of its own, owned by the main window whose details name the scene.
    explicit Form2(QrvDataForm* main);
    ~Form2() override;

    void File1_Click(const QString& name);
    void GetLocation();
    void Command2_Click();  // "Initialize File."
    void Command1_Click();  // "Add Record."
    void Command3_Click();  // "Create Table"
    void Command4_Click();  // "Add Record to Table"
    void Form_Click();      // a click on the window's background

    QLineEdit* text(int number) const { return m_text.at(number); }
    const std::string& TableName() const { return m_tableName; }
    int RecordBase() const { return m_recordBase; }
    QPushButton* createTableButton() const { return m_command3; }
    DriveList* drives() const { return m_drive1; }
    FolderList* folders() const { return m_dir1; }
    FileList* files() const { return m_file1; }
    Form4* form4() const;
    // The "Scene Centre Location." frame: the centre, its sheets, state and districts.
    QWidget* centreFrame() const { return m_centreFrame; }
    // The catalogue database in the archive folder.
    std::string databasePath() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildCentre();
    void buildCorners();
    QLineEdit* box(QWidget* parent, int number, QRect place);
    bool ReadLeaderCorners(const std::string& path, LeaderKind kind);
    CornerTexts cornerTexts() const;
    void addRecordToTable(bool tellSuccess);
    bool HaveSceneDetails();  // says why not when the identifier cannot be built
    void appendToLibrary(const std::string& line);
    void placeCoverageWindow();

    QrvDataForm* m_main;
    std::map<int, QLineEdit*> m_text;
    std::string m_leaderName, m_leaderFolder, m_tableName;
    LeaderDetails m_leaderDetails{std::nullopt, "no leader file has been read"};
    int m_recordBase = 0;
    DriveList* m_drive1 = nullptr;
    FolderList* m_dir1 = nullptr;
    FileList* m_file1 = nullptr;
    QPushButton* m_command3 = nullptr;
    QWidget* m_centreFrame = nullptr;
    QPointer<Form4> m_form4;
};

}  // namespace orbdisc
