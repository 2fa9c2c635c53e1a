#pragma once
// "THERMASCAN Band Selection Options": the scene, the output folder, the bands of the
// band image and the temperature formula; OK runs the import and closes.
#include <QDialog>

#include <array>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

class CWeatherBandDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 130 };

    explicit CWeatherBandDlg(QWidget* parent = nullptr);

    void OnBrowseFile();
    void OnBrowseFolder();
    void OnAlgorithm();
    void OnOK();

    std::string m_path;
    std::string m_outputFolder;
    std::array<bool, 5> m_bands{};
    int m_algorithm = 0;
    std::array<float, 6> m_a{};
    std::array<float, 4> m_c{};

    QPushButton* OkButton() const { return m_ok; }
    QCheckBox* BandBox(int band) const { return m_bandBoxes[band]; }  // 0..4; 5: All Bands

protected:
    void accept() override { OnOK(); }

private:
    void Refresh();
    QLineEdit* m_fileEdit = nullptr;
    QLineEdit* m_folderEdit = nullptr;
    std::array<QCheckBox*, 6> m_bandBoxes{};
    QPushButton* m_ok = nullptr;
};
