#pragma once
// Chromix's main dialog ("Band Arithmetic"): one or two input GeoTIFFs, an expression
// typed or keyed in with the calculator keys and band lists, the output type and
// file; Proceed evaluates it into the output. Controls carry their ids as object names.
#include "BandExpression.h"

#include "tools/common/OutputChecks.h"

#include <QDialog>

#include <cstdint>
#include <string>

class CProgressBarDlg;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CChromixDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 102 };

    explicit CChromixDlg(QWidget* parent = nullptr);
    ~CChromixDlg() override;

    void OnInitDialog();
    // Handlers, in the order of the controls.
    void OnBrowseInput();
    void OnBrowseInput2();
    void OnBrowseOutput();
    void OnSelchangeInput1();
    void OnSelchangeInput2();
    void OnKey(const std::string& text);
    void OnClear();
    void OnProceed();
    void OnExit();
    void OnAbout();

    // true: the edit boxes into the texts; false: the texts into the boxes.
    void UpdateData(bool saveAndValidate);

    std::string m_expression;
    std::string m_inputPath;
    std::string m_inputPath2;
    std::string m_outputPath;
    std::uint16_t m_insertAt = 0;
    CBandExpression m_evaluator;
    CProgressBarDlg* m_progress = nullptr;

private:
    void CreateControls();
    void LayOut();
    void Connect();
    // Inserts text into the expression box where the keys insert.
    void Insert(const std::string& text);
    // Asks for input k and reads it; a path that cannot be used is emptied.
    void ChooseInput(int k);
    // Opens input k from its path, shows its size and bands and closes it again;
    // false, the image having told why, when it cannot be used.
    bool ReadInput(int k);
    void CloseInputs();
    void PlaceProgress();

    QPlainTextEdit* m_expressionEdit = nullptr;
    QLineEdit* m_inputEdits[2] = {};
    QLineEdit* m_outputEdit = nullptr;
    QComboBox* m_bandLists[2] = {};
    QComboBox* m_outputType = nullptr;
    QLabel* m_sizeLabels[2][3] = {};
    // The inputs whose sizes and bands are shown.
    std::string m_shownPaths[2];
    // The output picked with the save dialog, asked about there.
    tools::COutputConsent m_consent;
};
