#pragma once
// "Coefficeints / Thresholds": the choice of the temperature formula and its
// coefficients and thresholds. The caller reads m_algorithm, m_a and m_c after the
// dialog closes, by Apply or by Close: a button's choice counts either way, values
// typed into the edits only after Apply.
#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CSstAlgorithmDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 134 };

    explicit CSstAlgorithmDlg(QWidget* parent = nullptr);

    void OnInitDialog();
    // The radio buttons, each with its own index.
    void OnChoose(int index);
    void UpdateChoice();
    void OnEditThresholds();
    void OnApply();

    int m_algorithm = 0;
    std::array<float, 6> m_a{};
    std::array<float, 4> m_c{};

    QRadioButton* Button(int index) const { return m_buttons[index]; }
    QLineEdit* CoefficientEdit(int i) const { return m_aEdits[i]; }
    QLineEdit* ThresholdEdit(int i) const { return m_cEdits[i]; }
    QString Formula() const;

protected:
    void accept() override { OnApply(); }

private:
    // Members to the edits, or the edits to the members (false when one is not a number).
    bool UpdateData(bool fromEdits);
    std::array<QRadioButton*, 5> m_buttons{};
    std::array<QLineEdit*, 6> m_aEdits{};
    std::array<QLabel*, 6> m_aLabels{};
    std::array<QLineEdit*, 4> m_cEdits{};
    QLabel* m_formula = nullptr;
};
