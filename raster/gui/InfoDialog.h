#pragma once
// "INFO": a read-only text window with a File menu whose SAVE writes a text report to
// a ".txt" file. Modeless for the document's header dump (SAVE then writes the
// document's header text), modal for a report set in m_text (SAVE writes that).
#include <QDialog>

#include <string>

class QAction;
class QPlainTextEdit;
class QPushButton;

class CInfoDialog : public QDialog {
public:
    enum { IDD = 134, IDR_MENU = 204, ID_FILE_SAVE_REPORT = 32854 };
    enum ControlId { IDC_OK = 1, IDC_TEXT = 2000 };

    explicit CInfoDialog(QWidget* parent = nullptr);
    ~CInfoDialog() override;

    // Builds the modeless window, hidden until the caller shows it.
    bool Create();
    bool HasWindow() const { return m_created; }
    // Runs modally with m_text: platform::IDOK when closed.
    int DoModal();
    void OnInitDialog();
    void OnFileSave();

    // The text box's contents.
    void SetText(const std::string& text);
    std::string Text() const;
    QAction* saveAction() const { return m_save; }

    // Line breaks to line feeds, tabs to four blanks, in place.
    static void ConvertForFile(std::string& text);
    // The file SAVE writes for a chosen path: its folder, its name up to the last dot, ".txt".
    static std::string ReportPath(const std::string& chosen);

    std::string m_text;
    // The bound document's header text: SAVE writes (and converts) it when set.
    std::string* m_pDocText = nullptr;

private:
    QPushButton* m_ok = nullptr;
    QPlainTextEdit* m_edit = nullptr;
    QAction* m_save = nullptr;
    bool m_created = false;
};
