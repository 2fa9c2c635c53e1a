#pragma once
// The small dialogs of the rectification program: "Environment Settings" (the main
// and the child window size, 100 to 1200 each) and the About box.
#include <QDialog>

class QLineEdit;

class CEnvironmentDlg : public QDialog {
    Q_OBJECT
public:
    enum ControlId { IDC_MAIN_SIZE = 1102, IDC_CHILD_SIZE = 1104 };

    explicit CEnvironmentDlg(QWidget* parent = nullptr);
    // platform::IDOK or platform::IDCANCEL.
    int DoModal();
    void accept() override;
    QLineEdit* Edit(int id) const;

    int m_mainSize = 0;
    int m_childSize = 0;

private:
    QLineEdit* m_main = nullptr;
    QLineEdit* m_child = nullptr;
};

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
