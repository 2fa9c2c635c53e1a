#pragma once
// "Razaradurova": every pair of classes rated by divergence, transformed divergence
// or the Jeffries-Matusita distance, the table in a grid with its summary, and the
// table written to a report. The statistics dialog fills the inputs before each
// opening; summary and letter stay from earlier openings until a measure runs.
#include "Separability.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QLabel;
namespace platform {
class GridControl;
}

class CRazaradurovaDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 130 };

    explicit CRazaradurovaDlg(QWidget* parent = nullptr);

    int DoModal();
    void OnInitDialog();
    void OnDivergence();
    void OnTransformedDivergence();
    void OnBhattacharya();
    void OnSaveResult();

    platform::GridControl* Grid() const { return m_grid; }
    std::string SummaryShown(int i) const;  // 0..3: minimum, maximum, average, pair

    Separ m_separ;
    razaradurova::SeparInputs m_inputs;
    std::uint8_t m_classCount = 0;
    std::uint8_t m_bandCount = 0;
    razaradurova::Summary m_summary;
    char m_letter = 'N';
    // The sample file the statistics come from: never written over.
    std::string m_samplePath;

private:
    void ShowMeasure(double** table, char letter);

    platform::GridControl* m_grid = nullptr;
    QLabel* m_summaryLabels[4] = {};
};
