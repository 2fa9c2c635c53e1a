#pragma once
// "DATA PROFILE": charts the document's display along a sampled line or column
// (its values, the mean of every sampled column or line, or their spread), and in
// "SAR Alg" mode the range-corrected means, a preview of the gain correction on the
// display and the save of the gain-corrected image ("SARMeans.txt" beside it). The
// "D" button opens the profiler. The computations live in DataProfile and SarSave.
#include "skyloom/enhance/DataProfile.h"

#include <QDialog>
#include <QSize>

#include <array>
#include <string>

class CSkyloomDoc;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
namespace platform {
class ChartControl;
}

class CChartDlg : public QDialog {
public:
    enum { IDD = 311 };
    // The least size of the chart in which its title, legend, axis labels and lines
    // can be read.
    static constexpr QSize kChartLeast{440, 260};
    enum ControlId {
        IDC_CHART = 1197,
        IDC_STEP = 1198,
        IDC_LINE = 1200,
        IDC_BANDS = 1201,
        IDC_LINE_LABEL = 1202,
        IDC_MEAN = 1205,
        IDC_STD_DEV = 1206,
        IDC_NONE = 1207,
        IDC_SAR = 1209,
        IDC_PROCESS = 1210,
        IDC_FACTOR = 1213,
        IDC_INCLUDE_ZEROS = 1214,
        IDC_PERCENT = 1215,
        IDC_SAMPLED = 1216,
        IDC_SAVE = 1218,
        IDC_RAW = 2003,
        IDC_ENHANCED = 2004,
        IDC_HORIZONTAL = 1102,
        IDC_VERTICAL = 1103,
        IDC_PROFILER = 1236,
        IDC_PREVIEW = 1052,
        IDC_RESTORE = 1053,
        IDC_QUIT = 1,
    };

    CChartDlg();
    ~CChartDlg() override;

    // False when the chart cannot be made (the window is not created then).
    bool Create();
    bool HasWindow() const { return m_created; }
    void OnInitDialog();

    void OnRaw();
    void OnEnhanced();
    void OnHorizontal();
    void OnVertical();
    void OnNone();
    void OnSettingsChanged();  // SAR box, process and percent combos
    void OnIncludeZeros();
    void OnFactor();
    void OnPreview();
    void OnRestore();
    void OnSaveCorrected();
    void OnProfiler();

    void SetupAxis();
    void UpdateProfile();
    void PlotLineProfile();
    void PlotMeanProfile();
    void PlotStdDevProfile();
    void PlotSarProfile();
    void LabelChart();
    void ApplySarGain();
    void RestoreDisplay();
    // 1 written, -1 failed.
    int SaveSarCorrected(const std::string& input, const std::string& output);

    CSkyloomDoc* m_pDoc = nullptr;
    platform::ChartControl* m_chart = nullptr;
    QLabel* m_staticSampled = nullptr;
    QComboBox* m_comboPercent = nullptr;
    QCheckBox* m_checkIncludeZeros = nullptr;
    QComboBox* m_comboFactor = nullptr;
    QComboBox* m_comboProcess = nullptr;
    QCheckBox* m_checkSar = nullptr;
    QLabel* m_staticLineLabel = nullptr;
    QComboBox* m_comboLine = nullptr;
    QLabel* m_staticStep = nullptr;
    QLabel* m_staticBands = nullptr;
    QRadioButton* m_btnRaw = nullptr;
    QRadioButton* m_btnEnhanced = nullptr;
    QRadioButton* m_btnHorizontal = nullptr;
    QRadioButton* m_btnVertical = nullptr;
    QRadioButton* m_btnNone = nullptr;
    QRadioButton* m_btnMean = nullptr;
    QRadioButton* m_btnStdDev = nullptr;
    QPushButton* m_btnPreview = nullptr;
    QToolButton* m_btnSave = nullptr;
    QLabel* m_sarNote = nullptr;
    std::string m_strStep;
    std::string m_strBands;
    std::array<double, 3> m_refMean{};
    double m_refCount = 0.0;
    bool m_bIncludeZeros = true;
    bool m_bStdDev = false;
    bool m_bMean = false;
    int m_bHorizontal = 1;
    int m_nSeries = 3;
    int m_nSelected = 0;
    int m_bRaw = 1;
    int m_nSampledRows = 0;
    int m_nSampledCols = 0;
    int m_nFactor = 3;
    profile::Table m_means;  // the last SAR computation's sampled means

protected:
    void showEvent(QShowEvent* event) override;

private:
    profile::Display DisplayOf() const;
    int Step() const;  // colStep (horizontal) or rowStep (vertical)
    bool SarProcessing() const;
    bool SarAvailable() const;  // the correction reads and writes GeoTIFFs only
    void UpdateSarControls();
    void ReadControls();
    void UpdateControls();
    void Chart(const profile::Table& table);
    void BuildWindow();
    bool m_created = false;
};
