#pragma once
// The modal "Band Ratios" dialog: two bands of the image (numbered from 1, listed as
// text sorts them) and one of five operations chosen by clicking its field.
#include <QDialog>

#include <cstdint>
#include <string>

class QComboBox;
class QLabel;

class CBandRatio : public QDialog {
public:
    enum { IDD = 202 };
    enum ControlId {
        IDC_BAND1 = 1066,
        IDC_BAND2 = 1067,
        IDC_ADD = 1068,
        IDC_DIFF = 1090,
        IDC_MULT = 1091,
        IDC_DIVIDE = 1092,
        IDC_NDVI = 1093,
        IDC_OK = 1,
        IDC_CANCEL = 2,
    };

    explicit CBandRatio(QWidget* parent = nullptr);
    ~CBandRatio() override;

    // Modal: platform::IDOK or platform::IDCANCEL.
    int DoModal();
    void OnInitDialog();
    // A click on an operator field.
    void OnOperator(int id);
    // The chosen bands become indices from 0: the number each list shows, less 1.
    void OnOK();
    // Whether a field shows as chosen (without the raised frame the others wear).
    bool IsMarked(int id) const;

    std::string m_strOperation;
    std::int32_t m_nSecondBand = 1;
    std::int32_t m_nFirstBand = 1;
    std::int32_t m_nBandCount = 0;
    QLabel* m_stNdvi = nullptr;
    QLabel* m_stAdd = nullptr;
    QLabel* m_stMult = nullptr;
    QLabel* m_stDiff = nullptr;
    QLabel* m_stDivide = nullptr;
    QComboBox* m_comboBand2 = nullptr;
    QComboBox* m_comboBand1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void accept() override { OnOK(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* Field(int id) const;
    bool m_initialised = false;
};
