#pragma once
// The modal "Custom Filter" dialog: a 5 x 5 grid of integer weights, a divisor and the
// kernel size; at "3 x 3" only the top-left block can be edited.
#include <QDialog>

#include <cstdint>

class QLineEdit;
class QRadioButton;

class CUserFilter : public QDialog {
public:
    enum { IDD = 205 };
    enum ControlId { IDC_DIVISOR = 2049, IDC_SIZE3 = 1102, IDC_SIZE5 = 1103, IDC_OK = 1 };
    static constexpr int kCellIds[5][5] = {{2000, 2001, 2002, 2003, 2004},
                                           {2005, 2006, 2007, 2008, 2009},
                                           {2034, 2035, 2036, 2037, 2038},
                                           {2039, 2040, 2041, 2042, 2043},
                                           {2044, 2045, 2046, 2047, 2048}};

    explicit CUserFilter(QWidget* parent = nullptr);
    ~CUserFilter() override;

    // Modal: platform::IDOK or platform::IDCANCEL.
    int DoModal();
    void OnInitDialog();
    void OnSize3();
    void OnSize5();
    bool UpdateData(bool save);
    void OnOK();

    // The kernel's weight at a row and column of the chosen size.
    int Weight(int row, int column) const { return m_cells[row][column]; }

    std::int32_t m_nSize = 3;
    std::int32_t m_cells[5][5] = {};
    std::int32_t m_nDivisor = 1;
    QRadioButton* m_radio3 = nullptr;
    QRadioButton* m_radio5 = nullptr;
    QLineEdit* m_edits[5][5] = {};
    QLineEdit* m_editDivisor = nullptr;

protected:
    void accept() override { OnOK(); }

private:
    void SetOuterReadOnly(bool readOnly);
};
