#pragma once
// Seacolor's one dialog ("Read QRV W6 TQM Data"): the ocean-colour product, the output
// folder and the bands to stack; OK imports the product (its side files and, when
// bands are ticked, a float32 band stack) and ends the program. Controls carry their
// ids as object names.
#include <QDialog>
#include <QIcon>

#include <string>

class QCheckBox;
class QLineEdit;
class QProgressBar;

class CSeacolorDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 102 };

    explicit CSeacolorDlg(QWidget* parent = nullptr);

    void OnInitDialog();
    void OnInputFile();
    void OnOutputPath();
    void OnOK();
    void OnAbout();

    std::string m_inputPath;
    std::string m_outputFolder;
    QProgressBar* m_progress = nullptr;
    QIcon m_icon;

private:
    void CreateControls();
    void LayOut();
    void Connect();
    // Shows the paths in the read-only edits.
    void Refresh();

    QLineEdit* m_inputEdit = nullptr;
    QLineEdit* m_outputEdit = nullptr;
    QCheckBox* m_bands[8] = {};
    QCheckBox* m_allBands = nullptr;
};
