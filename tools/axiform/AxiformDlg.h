#pragma once
// Axiform's only window: the input, report and output files, the number of
// components and the output type; Apply transforms and the program ends.
#include "tools/common/OutputChecks.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;

class CAxiformDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 102 };

    explicit CAxiformDlg(QWidget* parent = nullptr);

    void OnInitDialog();
    void OnInputFile();
    void OnReportFile();
    void OnOutputFile();
    void OnSelectComponents();
    void OnOK();
    void OnAbout();

    std::string m_inputPath;
    std::string m_reportPath;
    std::string m_outputPath;
    int m_bands = 0;
    int m_components = 0;
    // Outputs picked with the save dialogs, asked about there.
    tools::COutputConsent m_consent;

private:
    void CreateControls();
    void RefreshPaths();
    QLineEdit* m_inputEdit = nullptr;
    QLineEdit* m_reportEdit = nullptr;
    QLineEdit* m_outputEdit = nullptr;
    QComboBox* m_componentList = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_label = nullptr;
    QCheckBox* m_eightBit = nullptr;
};
