#pragma once
// The small "Class Name" dialog: the caller sets m_strClassName, the edit box shows
// it, OK takes the edited text back and Cancel keeps the old one.
#include <QDialog>

#include <string>

class QLineEdit;

class CClassNameDlg : public QDialog {
public:
    enum { IDD = 210 };
    enum ControlId { IDC_CLASS_NAME = 2000, IDC_OK = 1, IDC_CANCEL = 2 };

    explicit CClassNameDlg(QWidget* parent = nullptr);
    ~CClassNameDlg() override;

    // Modal: platform::IDOK or platform::IDCANCEL.
    int DoModal();
    void OnInitDialog();
    void OnOK();
    void OnCancel();

    std::string m_strClassName;

protected:
    void showEvent(QShowEvent* event) override;
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

private:
    QLineEdit* m_edit = nullptr;
};
