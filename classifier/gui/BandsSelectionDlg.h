#pragma once
// Setting up a classification (or the training preview): the bands in the order the
// user adds them, the rule, the null class, the output GeoTIFF and the report file.
// The caller fills the members, runs DoModal and reads them afterwards; one object
// keeps its choices from one use to the next.
//
// For a classification the output image and the report never name a file the run
// reads (refused, the entries kept), and an existing one is replaced only after a
// question, asked once per use: where it is picked with its button, else at OK.
#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class CBandsSelectionDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 150 };

    explicit CBandsSelectionDlg(QWidget* parent = nullptr);

    // Fills the controls from the members and runs the dialog.
    int DoModal();

    // Handlers, in the order of the controls.
    void OnInitDialog();
    void OnAdd();
    void OnRemove();
    void OnWithNull();
    void OnUseMask();
    void OnBrowseOutput();
    void OnBrowseReport();
    void OnOK();
    void OnCancel();
    // New bands for a classification: not already among the chosen ones.
    bool IsNewBand(std::uint16_t band) const;

    std::string m_inputPath;
    // Files the run reads besides File Input (the scene as opened, the sample file).
    std::vector<std::string> m_otherInputs;
    std::string m_outputPath;
    std::string m_reportPath;
    std::string m_maskPath;
    std::int32_t m_useMask = 0;
    bool m_withNull = false;
    bool m_classifyMode = true;
    std::uint8_t m_algorithm = 1;
    bool m_accepted = false;
    std::vector<std::uint16_t> m_bands;  // zero-based, in the order added; m_bandCount used
    std::int16_t m_bandCount = 0;
    std::int16_t m_sourceBands = 0;

protected:
    void reject() override { OnCancel(); }

private:
    void CreateControls();
    void LayOut();
    // Copies the edit fields and the mask box into the members.
    void UpdateData();
    std::vector<std::string> Inputs() const;
    // The report the run writes: the one named, else the input's name with ".txt".
    std::string ReportToWrite() const;
    // An output path may be written: it names no input and, when it exists, the user
    // said to replace it (in this use of the dialog).
    bool MayWrite(const std::string& path);
    std::vector<std::string> m_replaceConfirmed;
    QListWidget* m_imageBands = nullptr;
    QListWidget* m_classBands = nullptr;
    QGroupBox* m_algorithms = nullptr;
    QRadioButton* m_algorithmButtons[3] = {};
    QCheckBox* m_withNullBox = nullptr;
    QCheckBox* m_useMaskBox = nullptr;
    QLineEdit* m_info = nullptr;
    QLineEdit* m_inputEdit = nullptr;
    QLineEdit* m_outputEdit = nullptr;
    QLineEdit* m_reportEdit = nullptr;
    QPushButton* m_outputBrowse = nullptr;
    QPushButton* m_reportBrowse = nullptr;
    QPushButton* m_ok = nullptr;
};
