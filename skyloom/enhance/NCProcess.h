#pragma once
// "Natural Color Processing": a four-band 8-bit GeoTIFF of green, red, near-infrared
// and short-wave infrared samples made a three-band natural-colour GeoTIFF.
#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

class QLabel;
namespace platform {
class IProgress;
}

class CNCProcess : public QDialog {
public:
    enum { IDD = 318 };
    enum ControlId {
        IDC_INPUT_PATH = 1225,
        IDC_INPUT_FILE = 1226,
        IDC_OUTPUT_FILE = 1227,
        IDC_OUTPUT_PATH = 1228,
        IDC_RUN = 1229,
        IDC_EXIT = 1,
    };

    explicit CNCProcess(QWidget* parent = nullptr);
    ~CNCProcess() override;

    void OnInitDialog();
    void OnInputFile();
    void OnOutputFile();
    void OnRun();
    // True when the output was written.
    bool Process(const std::string& input, const std::string& output);
    static void NaturalColorPixel(const std::uint8_t* input, std::uint8_t* output, int column, int samples);

    std::unique_ptr<platform::IProgress> m_pProgress;
    std::string m_strOutputFile;
    std::string m_strInputFile;

private:
    void UpdatePaths();
    QLabel* m_inputPath = nullptr;
    QLabel* m_outputPath = nullptr;
};
