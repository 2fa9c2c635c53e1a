/*
 * Implements CWeatherScene's setup and its header-report task. The constructor seeds the
 * coefficients from the algorithm sets. CheckDisc sorts the input folder into a superstructure
 * disc or a level 1-B pass and records which one in m_level1b. WriteHeaderReport then reads the
 * leader and an imagery descriptor and writes the report through a CSafeOutput, keeping its texts
 * for the dialog only once the file is written. The static helpers and GroundPoint forward to the
 * record and panoramic functions, and BuildPanoramicTable keeps the table's columns and refusal
 * text for the caller.
 */
#include "WeatherScene.h"

#include "WeatherMessages.h"

#include "platform/core/Messages.h"
#include "platform/core/System.h"
#include "raster/core/SafeReplace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace thermascan {

namespace {

// Used by the three sets that give four coefficients: A1 weighs T4, A2 the T4 − T5 difference, A3
// that difference times (seczen − 1), and A4 is an offset.
constexpr const char* kSplitFormula =
    "(A1 * T4) + ( A2 * (T4 - T5) ) +  ( A3 * (T4 - T5) * (seczen - 1) ) + A4";

// Empty when written, else the system's reason.
std::string WriteTextFile(const std::string& path, const std::string& text) {
    // The text goes to out.WritePath(), and only Commit is asked to put it at path; every failure
    // before that returns without calling Commit.
    raster::CSafeOutput out(path);
    if (!out.IsOpen()) return out.Error();
    // Cleared so that a zero afterwards means no system reason was left, and the generic text is
    // returned instead.
    errno = 0;
    products::FilePtr fp(std::fopen(out.WritePath().c_str(), "wb"));
    bool written = fp && std::fwrite(text.data(), 1, text.size(), fp.get()) == text.size();
    // fclose is tried even after a short fwrite, and release() hands the FILE over so the FilePtr
    // does not close it a second time; a failing close also counts as not written.
    written = fp && std::fclose(fp.release()) == 0 && written;
    if (!written) return errno ? std::strerror(errno) : "the file could not be written";
    return out.Commit() ? std::string() : out.Error();
}

}  // namespace

// Entries past `coefficients` are zero: the three split sets give A1..A4, the triple set all six,
// and MCSST only A1..A3.
const std::array<AlgorithmSet, 5> kAlgorithmSets = {{
    {"Default Algorithm", {0.992818f, 2.49916f, 0.915103f, -271.206f, 0, 0}, 4, kSplitFormula},
    {"Day NLSST Split 1", {0.911279f, 0.0808835f, 0.717441f, -247.389f, 0, 0}, 4, kSplitFormula},
    {"Day NLSST Split 2", {0.994471f, 0.0776118f, 0.669532f, -248.116f, 0, 0}, 4, kSplitFormula},
    {"Orlim MCSST Triple",
     {0.257489f, 1.25364f, -0.502818f, 0.110607f, 1.12932f, -274.875f},
     6,
     "(A1 * T4) + ( A2 * T3) + (A3 * T5) + (A4 * (T3 - T5) * (seczen - 1) ) + (A5 * (seczen - 1) ) + A6"},
    {"MCSST", {1.017342f, 2.1395888f, -278.43f, 0, 0, 0}, 3, "(A1 * T5) + ( A2 * (T4 - T5) ) +  A3"},
}};

CWeatherScene::CWeatherScene() {
    // All five channels start chosen.
    m_channels.fill(true);
    // The coefficients match m_algorithm 0, the Default Algorithm set.
    m_a = kAlgorithmSets[0].a;
    // A5 and A6 only serve the triple-window set; they start at its values.
    m_a[4] = kAlgorithmSets[3].a[4];
    m_a[5] = kAlgorithmSets[3].a[5];
}

std::string CWeatherScene::Folder() const { return products::ProductFolder(m_inputPath); }

// Counts the chosen channels, from 0 to 5.
int CWeatherScene::ChosenChannels() const {
    int n = 0;
    for (bool chosen : m_channels) n += chosen ? 1 : 0;
    return n;
}

SstSettings CWeatherScene::Settings() const { return {m_algorithm, m_a, m_c}; }

bool CWeatherScene::CheckDisc() { return CheckDisc(FindDiscFiles(Folder())); }

// A disc takes precedence over a level 1-B file. m_level1b is set to false before the leader
// check, so a disc lacking its leader still leaves it false.
bool CWeatherScene::CheckDisc(const DiscFiles& files) {
    if (files.IsDisc()) {
        m_level1b = false;
        if (files.leader) return true;
        platform::AfxMessageBox(std::string(msg::kNoLeader) + "\n" + Folder());
        return false;
    }
    if (files.level1b) {
        m_level1b = true;
        return true;
    }
    platform::AfxMessageBox(std::string(msg::kNotValidDisc) + "\n" + Folder());
    return false;
}

std::string CWeatherScene::MakeReportName(const std::string& sceneId) { return DiscReportName(SplitSceneId(sceneId)); }

std::optional<MonthDay> CWeatherScene::DayToMonth(int year, int dayOfYear) { return DayOfYearToMonth(year, dayOfYear); }

void CWeatherScene::InterpolateZenith(const Anchors& anchors, float* zenith) {
    thermascan::InterpolateZenith(anchors, zenith);
}

// Order: sort the folder, read the leader, read a descriptor, refuse an output path that is an
// input, ask before replacing, write, and only then keep the texts.
std::optional<std::string> CWeatherScene::WriteHeaderReport() {
    const DiscFiles files = FindDiscFiles(Folder());
    if (!CheckDisc(files)) return std::nullopt;
    if (!files.leader) {  // a level 1-B folder has no leader to report on
        platform::AfxMessageBox(std::string(msg::kNoLeader) + "\n" + Folder());
        return std::nullopt;
    }
    const LeaderContents leader = ReadLeaderFile(*files.leader);
    if (!leader.error.empty()) {
        platform::AfxMessageBox(leader.error);
        return std::nullopt;
    }
    // Band files are read in band order; the last descriptor read is the one reported.
    DescriptorContents descriptor;
    // With a single imagery file its descriptor is used and the loop below runs over an empty
    // list. Otherwise each present band file is read in turn, stopping at the first error. With
    // neither, the default descriptor is reported.
    if (files.imagery) descriptor = ReadDescriptor(*files.imagery);
    for (const auto& band : files.imagery ? decltype(files.bandFiles){} : files.bandFiles) {
        if (!band) continue;
        descriptor = ReadDescriptor(*band);
        if (!descriptor.error.empty()) break;
    }
    if (!descriptor.error.empty()) {
        platform::AfxMessageBox(descriptor.error);
        return std::nullopt;
    }
    ReportValues values{leader.scene, descriptor.descriptor, {}, {}};
    // The gain and bias of each calibration record read fill the report's arrays by index.
    for (std::size_t b = 0; b < leader.calibration.size(); ++b) {
        values.gains[b] = leader.calibration[b].gain;
        values.biases[b] = leader.calibration[b].bias;
    }
    const std::string path = products::JoinPath(m_outputFolder, MakeReportName(leader.scene.sceneId));
    // Every file the report is made from, so that the report path can never be one of them.
    std::vector<std::string> inputs{files.imagery.value_or(""), *files.leader};
    for (const auto& band : files.bandFiles) inputs.push_back(band.value_or(""));
    // The output-over-input refusal comes before the question about an earlier report.
    if (raster::RefuseOutputOverInput(path, inputs) || !MayWrite({path}, msg::kNothingReported)) return std::nullopt;
    if (const std::string reason = WriteTextFile(path, HeaderReportFile(values)); !reason.empty()) {
        platform::AfxMessageBox("Cannot write the header report " + path, platform::MB_OK, reason);
        return std::nullopt;
    }
    // Set only after the file is written, so a failed run leaves the earlier texts in place.
    m_reportTexts = HeaderReportTexts(values);
    return path;
}

GroundXyz CWeatherScene::GroundPoint(double a, double b, double h) const {
    return thermascan::GroundPoint(m_panoramic, a, b, h);
}

int CWeatherScene::BuildPanoramicTable() {
    // The refusal is copied on success as well. The columns are emptied when no table is built, so
    // the answer is 0.
    PanoramicBuild built = thermascan::BuildPanoramicTable(m_panoramic);
    m_refusal = built.refusal;
    m_columns = built.table ? built.table->columns : std::vector<int>{};
    return int(m_columns.size());
}

}  // namespace thermascan
