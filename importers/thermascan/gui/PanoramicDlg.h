#pragma once
// "NOAA THERMASCAN - Panoramic Correction": picks an image and an output folder and
// runs the correction.
#include <QDialog>

#include <string>

class QLineEdit;

class CPanoramicDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 132 };

    explicit CPanoramicDlg(QWidget* parent = nullptr);

    void OnBrowseInput();
    void OnBrowseFolder();
    void OnOK();

    std::string m_inputPath;
    std::string m_inputName;
    std::string m_outputFolder;

protected:
    void accept() override { OnOK(); }

private:
    void Refresh();
    QLineEdit* m_inputEdit = nullptr;
    QLineEdit* m_folderEdit = nullptr;
};
