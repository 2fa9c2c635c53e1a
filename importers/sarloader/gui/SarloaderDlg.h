#pragma once
// "RadarsatSat-2 (Tiff)  Import": the GeoTIFFs of a folder in a list, the output file,
// and Import, which stacks the selected ones. The paths come from the browse buttons
// only; the dialog stays open between imports.
#include <QDialog>

#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

class CSarloaderDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 102 };

    explicit CSarloaderDlg(QWidget* parent = nullptr);

    void OnBrowseData();
    void OnBrowseOutput();
    void OnImport();
    void OnRemove();
    void OnAbout();

    std::string m_dataPath;
    std::string m_folder;
    std::string m_outputPath;
    // The user said Yes to replacing the output file, and no import has written it since.
    bool m_replaceAgreed = false;

    QListWidget* List() const { return m_list; }
    QProgressBar* Progress() const { return m_progress; }

protected:
    void accept() override { OnImport(); }
    // In place of the window's system menu: "&About Sarloader..." on a right click.
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh();
    bool MayStackTwice(const std::vector<std::string>& inputs);
    static bool ExistsOnDisk(const std::string& path);
    QLineEdit* m_dataEdit = nullptr;
    QLineEdit* m_outputEdit = nullptr;
    QListWidget* m_list = nullptr;
    QProgressBar* m_progress = nullptr;
};

class CSarloaderAboutDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 100 };
    explicit CSarloaderAboutDlg(QWidget* parent = nullptr);
};
