#pragma once
// "NOAA Thermascan Data Processing": the main window, one button per task. Each task
// runs in its own modal dialog; the window stays until Close.
#include <QDialog>

class QPushButton;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 100 };
    explicit CAboutDlg(QWidget* parent = nullptr);
};

class CThermascanDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 102 };

    explicit CThermascanDlg(QWidget* parent = nullptr);

    void OnHeaderReport();
    void OnImport();
    void OnPanoramic();
    void OnAbout();

    QPushButton* Button(int id) const;

protected:
    // In place of the window's system menu: "&About Thermascan..." on a right click.
    void contextMenuEvent(QContextMenuEvent* event) override;
};
