/*
 * Declares the header report dialog: a file edit, a folder edit and the list the report fills,
 * read through List(). Enter and the default button both reach OnOK through the overridden
 * accept().
 */
#pragma once
// "NOAA THERMASCAN Header Parameters": writes a disc's header report and lists it.
#include <QDialog>

#include <string>

class QLineEdit;
class QListWidget;

class CHeaderReportDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 131 };

    explicit CHeaderReportDlg(QWidget* parent = nullptr);

    void OnBrowseFile();
    void OnBrowseFolder();
    void OnOK();

    std::string m_path;
    std::string m_outputFolder;
    QListWidget* List() const { return m_list; }

protected:
    void accept() override { OnOK(); }

private:
    void Refresh();
    QLineEdit* m_fileEdit = nullptr;
    QLineEdit* m_folderEdit = nullptr;
    QListWidget* m_list = nullptr;
};
