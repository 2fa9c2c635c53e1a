#pragma once
// "Dadovided Matrix": a sample file, the classifier kind and OK; OK asks for the
// bands and shows the confusion matrix, accuracies and kappa of the file's samples.
// The dialog stays open between runs; each run starts from nothing.
#include "Assessment.h"

#include "tools/common/BandSelectionDlg.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
namespace platform {
class GridControl;
}

class CDadovidedDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 102 };

    // path: the command-line tail.
    explicit CDadovidedDlg(const std::string& path, QWidget* parent = nullptr);

    void OnInitDialog();
    void OnOK();
    void OnBrowse();
    void OnWiderColumns();
    void OnNarrowerColumns();
    void OnAbout();
    void UpdateData(bool saveAndValidate);

    // Runs the assessment over the chosen bands and fills the grid and kappa.
    void Assess(dadovided::Kind kind, const std::vector<std::uint8_t>& bands);

    platform::GridControl* Grid() const { return m_grid; }
    std::string KappaShown() const;

    std::string m_path;
    bool m_withNull = false;
    int m_kind = 0;
    std::uint16_t m_bandCount = 0;
    CBandSelectionDlg m_bandDlg;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    void ShowResult(const dadovided::GridTexts& texts, const std::string& kappa);
    void FitToGrid();
    // An empty grid and no kappa.
    void ClearResult();

    platform::GridControl* m_grid = nullptr;
    QLineEdit* m_pathEdit = nullptr;
    QCheckBox* m_nullBox = nullptr;
    QRadioButton* m_kinds[3] = {};
    QLineEdit* m_kappaEdit = nullptr;
    QLabel* m_kappaLabel = nullptr;
    // The file whose results the grid and kappa show; empty when they show none.
    std::string m_shownPath;
};
