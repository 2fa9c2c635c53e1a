#pragma once
// Brinewise's dialog ("Ocean Parameter Retrieval from QRV - W6 TQM Data"): the source
// (an eight-band image made by Seacolor, or the ocean-colour product itself), the
// wind-speed folder, the output folder, the parameters and the chlorophyll algorithm;
// OK runs the retrieval over the scene and ends the program. Controls carry their ids
// as object names.
#include <QDialog>
#include <QIcon>

#include <array>
#include <cstdint>
#include <string>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QRadioButton;

class CBrinewiseDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 102 };

    explicit CBrinewiseDlg(QWidget* parent = nullptr);

    void OnInitDialog();
    void OnFromImageFile();
    void OnFromCd();
    void OnInputFile();
    void OnWindDirectory();
    void OnOutputPath();
    void OnAlgorithm();
    void OnOK();
    void OnAbout();
    void ComputeFromImage();
    void ComputeFromProduct();
    // true: the edits and check boxes into the members; false: the members into the edits.
    void UpdateData(bool saveAndValidate);

    std::array<float, 5> m_A{};  // chlorophyll coefficients A0..A4
    int m_algorithm = 0;
    std::string m_inputFileName;
    // Chlorophyll, suspended matter, yellow substance, RFL 1..5, aerosol.
    std::array<bool, 9> m_outputs{};
    int m_source = 0;  // 0 image file, 1 product ("From CD")
    std::int32_t m_rows = 0, m_columns = 0, m_bands = 0;
    QProgressBar* m_progress = nullptr;
    std::string m_inputPath, m_windFolder, m_outputFolder;
    QIcon m_icon;

private:
    void CreateControls();
    void LayOut();
    void Connect();

    QRadioButton* m_sourceRadios[2] = {};
    QLineEdit* m_edits[3] = {};  // input, wind folder, output folder
    QCheckBox* m_outputBoxes[9] = {};
    QCheckBox* m_allParameters = nullptr;
};
