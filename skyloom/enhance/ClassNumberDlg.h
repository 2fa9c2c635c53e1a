#pragma once
// The modal "Class Number" dialog: one integer, the number a new class signature's
// pixels are written with.
#include <QDialog>

class QLineEdit;

class CClassNumberDlg : public QDialog {
public:
    enum { IDD = 212 };
    enum ControlId { IDC_CLASS_NUMBER = 2000, IDC_OK = 1, IDC_CANCEL = 2 };
    // A class image holds 8-bit class numbers.
    static constexpr int kLowest = 0, kHighest = 255;

    explicit CClassNumberDlg(QWidget* parent = nullptr);
    ~CClassNumberDlg() override;

    // Modal: platform::IDOK or platform::IDCANCEL.
    int DoModal();
    int GetClassNumber() const { return m_nClassNumber; }
    // Data exchange with edit 2000: false (after the framework's message) when saving
    // a text that is no integer of the class range.
    bool DoDataExchange(bool save);
    void OnOK();

    int m_nClassNumber = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void accept() override { OnOK(); }

private:
    QLineEdit* m_edit = nullptr;
};
