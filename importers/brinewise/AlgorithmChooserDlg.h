#pragma once
// "Chlorophyll Algorithm Chooser": one of four algorithms, its formula texts and its
// five coefficients, which the user may edit; OK takes the edited values.
#include "ChlorophyllAlgorithms.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QRadioButton;

class CAlgorithmChooserDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 129 };

    explicit CAlgorithmChooserDlg(QWidget* parent = nullptr);

    void OnInitDialog();
    void OnHalvernAlgorithm();
    void OnSeaWiFSOC4();
    void OnModisOC3();
    void OnOC2Algorithm();
    void UpdateLabels();
    // true: the edits into the coefficients (false, with a message, when one holds no
    // number); false: the coefficients into the edits.
    bool UpdateData(bool saveAndValidate);
    // OK: the edited coefficients count.
    void accept() override;

    int m_algorithm = 0;
    std::array<float, 5> m_a = kChlorophyllAlgorithms[0].a;

private:
    void Select(int index);

    QRadioButton* m_radios[4] = {};
    QLabel* m_formulaLabel = nullptr;
    QLabel* m_formula = nullptr;
    QLabel* m_ratioLabel = nullptr;
    QLabel* m_ratio = nullptr;
    QLineEdit* m_edits[5] = {};
};
