#pragma once
// One task of Thermascan on a NOAA radiometer scene: the header report of a disc, the
// import of a disc or level 1-B file into a band image and a sea-surface-temperature
// image, or the panoramic correction of an image. A dialog fills the settings, runs
// one task and discards the object.
//
// Messages go through platform::AfxMessageBox and progress through
// platform::makeProgress(). A task that cannot run says why and returns false; the
// program stays for another try.
#include "Panoramic.h"
#include "SeaSurface.h"
#include "WeatherFiles.h"
#include "WeatherRecords.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace thermascan {

// The algorithm dialog's sets: A1..A6 of each button, and the initial thresholds.
struct AlgorithmSet {
    const char* button;
    std::array<float, 6> a;
    int coefficients;  // how many of A1..A6 the set gives
    const char* formula;
};
extern const std::array<AlgorithmSet, 5> kAlgorithmSets;
constexpr std::array<float, 4> kInitialThresholds = {280.0f, 10.0f, 2.5f, 0.6f};

class CWeatherScene {
public:
    CWeatherScene();

    // Run settings.
    std::string m_inputPath;
    std::string m_outputFolder;
    std::array<bool, kChannels> m_channels{};
    int m_algorithm = 0;
    std::array<float, 6> m_a{};
    std::array<float, 4> m_c = kInitialThresholds;

    // Parameters of the panoramic correction.
    PanoramicParameters m_panoramic;

    // Set by CheckDisc.
    bool m_level1b = false;
    // The header report's texts for the dialog's list.
    std::vector<std::string> m_reportTexts;

    // The folder of the input file holds imagery (or else a level 1-B file). When it
    // holds neither, or a superstructure disc lacks its leader, the message is shown,
    // the program ends with code 1 and the answer is false.
    bool CheckDisc();
    // Writes the header report into the output folder; its path, or nothing.
    std::optional<std::string> WriteHeaderReport();
    static std::string MakeReportName(const std::string& sceneId);
    // Month and day of a day of the year; nothing when the day lies outside the year.
    static std::optional<MonthDay> DayToMonth(int year, int dayOfYear);
    static void InterpolateZenith(const Anchors& anchors, float* zenith);

    // The import; true when both images were written.
    bool ImportDisc();
    bool ImportLevel1b();

    GroundXyz GroundPoint(double a, double b, double h) const;
    // Fills m_columns and returns the output width, or 0 when the parameters are
    // refused (m_refusal says why).
    int BuildPanoramicTable();
    std::vector<int> m_columns;
    std::string m_refusal;
    // Corrects the image at inputPath (its file name given apart) into
    // outputFolder/PC_<name>; true when written.
    bool ApplyPanoramicCorrection(const std::string& inputPath, const std::string& inputName,
                                  const std::string& outputFolder);

private:
    std::string Folder() const;
    int ChosenChannels() const;
    bool CheckDisc(const DiscFiles& files);
    SstSettings Settings() const;
    // Replaces A1..A4 and C1..C4 from sst_parameters.dat in the output folder when it
    // is there; false (message shown) when it cannot be read.
    bool ApplySstParameterFile(SstSettings& settings) const;
    std::string SstParameterPath() const;
    // The band image `bandName` or its temperature image would replace one of the files
    // the import reads: said, and true.
    bool RefusesOutputsOverInputs(const std::string& bandName, const DiscFiles& files,
                                  const std::optional<std::string>& lut) const;
    // Asks once before the task's outputs replace those of an earlier run that are
    // there; after No, `declined` is told with their paths and the answer is false (the
    // program stays for another choice).
    bool MayWrite(const std::vector<std::string>& outputs, const char* declined) const;
    // The band image `bandName` and its temperature image in the output folder.
    std::vector<std::string> ImportOutputs(const std::string& bandName) const;
    bool RunImport(ScanLines& lines, const ChannelTables& tables, SceneKind kind, const std::string& bandImageName);
};

}  // namespace thermascan
