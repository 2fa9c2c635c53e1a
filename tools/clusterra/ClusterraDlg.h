#pragma once
// Clusterra's only window: input, seed, report and output files, the number of
// clusters, iterations, movement threshold and sample size; Apply clusters and the
// program ends.
#include "KMeans.h"

#include "tools/common/OutputChecks.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;

class CClusterraDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 102 };

    explicit CClusterraDlg(QWidget* parent = nullptr);

    void OnInitDialog();
    void OnInputFile();
    void OnSeedFile();
    void OnReportFile();
    void OnOutputFile();
    void OnUseEntireImage();
    void OnOK();
    void OnAbout();

    std::string m_inputPath;
    std::string m_seedPath;
    std::string m_reportPath;
    std::string m_outputPath;
    int m_k = 16;
    int m_iterations = 20;
    float m_threshold = 0.01f;
    std::int32_t m_nsam = 262144;
    // The input's layout, read when it is chosen.
    std::uint32_t m_rows = 0;
    std::uint32_t m_cols = 0;
    std::uint16_t m_bands = 0;
    std::uint16_t m_bitsPerSample = 0;
    std::uint16_t m_planarConfig = 0;
    // Initial means of the seed file, while one is chosen.
    std::optional<clusterra::ClusterMeans> m_seeds;
    // Outputs picked with the save dialogs, asked about there.
    tools::COutputConsent m_consent;

private:
    void CreateControls();
    QLineEdit* Edit(const char* id) const;
    // The edits into the members, in order; the first value that fails its check is
    // reported, the members from it on keep their values, and false stops the run.
    bool ReadValues();
    // The files a run reads: the input and the seed file.
    std::vector<std::string> Inputs() const;
    void ShowValues();
    void ShowSeeds();
    void ClearSeeds();
    // An input or a seed file chosen or typed: false after the message when refused.
    bool TakeInput(const std::string& path);
    bool TakeSeeds(const std::string& path);
    // The seed file's pixels in the input, or nothing after the message saying why.
    std::optional<clusterra::ClusterMeans> ReadSeeds() const;
    // Paths typed into the four fields since they were last taken: false after the
    // message when a typed input or seed file is refused.
    bool TakeTypedPaths();
    QProgressBar* m_progress = nullptr;
    QLabel* m_iterationLabel = nullptr;
    QLabel* m_iterationNumber = nullptr;
    QCheckBox* m_entireImage = nullptr;
};
