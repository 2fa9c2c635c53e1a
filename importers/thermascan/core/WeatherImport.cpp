// The import of a scene into its band image and its sea-surface-temperature image.
#include "WeatherImage.h"
#include "WeatherMessages.h"
#include "WeatherScene.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "platform/core/System.h"
#include "raster/core/SafeReplace.h"

#include <tiffio.h>

#include <algorithm>
#include <filesystem>

namespace thermascan {

namespace {

// Upper size for the LUT and SST parameter texts that ReadSmallTextFile reads: 4 MiB.
constexpr std::size_t kLargestTextFile = 4u << 20;

// Shows the text with the detail beside it and returns false, so a caller can end with return
// Refuse(...).
bool Refuse(const std::string& text, const std::string& detail = {}) {
    platform::AfxMessageBox(text, platform::MB_OK, detail);
    return false;
}

// A failed image: what failed, naming the file, and the system's reason beside it.
struct Failure {
    // An empty text means nothing has failed; the run loop and the close and commit steps all test
    // it.
    std::string text, reason;
    bool Empty() const { return text.empty(); }
    void From(const WeatherImage& image) { *this = {image.Error(), image.Reason()}; }
};

// Needs at least kChannels calibration records and takes the values of the first kChannels, one
// table per channel; any further records are ignored.
std::optional<ChannelTables> DiscTables(const LeaderContents& leader) {
    if (leader.calibration.size() < std::size_t(kChannels)) return std::nullopt;
    ChannelTables tables{};
    for (int c = 0; c < kChannels; ++c) tables[c] = leader.calibration[c].values;
    return tables;
}

// Shows and hides the run's progress window.
class RunProgress {
public:
    // The range runs from 0 to the line count. The destructor hides and destroys the window, so it
    // also goes away when the loop leaves early.
    explicit RunProgress(std::size_t lines) : m_progress(platform::makeProgress()) {
        m_progress->Create();
        m_progress->SetRange(0, int(lines));
        m_progress->Show();
    }
    ~RunProgress() {
        m_progress->Hide();
        m_progress->DestroyWindow();
    }
    void At(std::size_t y) { m_progress->SetPos(int(y)); }

private:
    std::unique_ptr<platform::IProgress> m_progress;
};

}  // namespace

// When MayReplaceFiles declines, the message names the declined text and those outputs that
// already exist.
bool CWeatherScene::MayWrite(const std::vector<std::string>& outputs, const char* declined) const {
    if (raster::MayReplaceFiles(outputs, msg::kOverwrite)) return true;
    // No leaves everything as it was; the program stays for another choice.
    return Refuse(raster::TextNamingFiles(declined, raster::ExistingFiles(outputs)));
}

// The band image and its temperature image, both in the output folder; SstImageName swaps the
// name's first letter for S.
std::vector<std::string> CWeatherScene::ImportOutputs(const std::string& bandName) const {
    return {products::JoinPath(m_outputFolder, bandName), products::JoinPath(m_outputFolder, SstImageName(bandName))};
}

std::string CWeatherScene::SstParameterPath() const { return products::JoinPath(m_outputFolder, "sst_parameters.dat"); }

// Missing inputs take part as empty paths. The SST parameter file counts as an input too, so
// neither output may land on it.
bool CWeatherScene::RefusesOutputsOverInputs(const std::string& bandName, const DiscFiles& files,
                                             const std::optional<std::string>& lut) const {
    std::vector<std::string> inputs{files.imagery.value_or(""), files.leader.value_or(""), files.level1b.value_or(""),
                                    lut.value_or(""), SstParameterPath()};
    for (const auto& band : files.bandFiles) inputs.push_back(band.value_or(""));
    for (const std::string& output : ImportOutputs(bandName))
        if (raster::RefuseOutputOverInput(output, inputs)) return true;
    return false;
}

bool CWeatherScene::ApplySstParameterFile(SstSettings& settings) const {
    const std::string path = SstParameterPath();
    std::error_code ec;
    // If there is no parameter file, or its existence cannot be checked, the dialog's settings are
    // kept.
    if (!std::filesystem::exists(path, ec)) return true;
    const auto text = ReadSmallTextFile(path, kLargestTextFile);
    const auto values = text ? ParseSstParameters(*text) : std::nullopt;
    if (!values)
        return Refuse(path + " cannot be used: it must hold eight numbers, A1 A2 A3 A4 C1 C2 C3 C4");
    // The first four numbers go to a, the last four to c.
    std::copy(values->begin(), values->begin() + 4, settings.a.begin());
    std::copy(values->begin() + 4, values->end(), settings.c.begin());
    return true;
}

bool CWeatherScene::ImportDisc() {
    if (ChosenChannels() == 0) return Refuse(msg::kNoBandChosen);
    const DiscFiles files = FindDiscFiles(Folder());
    if (!CheckDisc(files)) return false;
    // A level 1-B scene takes its own path before the one-file-per-band and leader checks.
    if (m_level1b) return ImportLevel1b();
    if (files.OneFilePerBand()) return Refuse(msg::kOneFilePerBand);
    const LeaderContents leader = ReadLeaderFile(*files.leader);
    if (!leader.error.empty()) return Refuse(leader.error);
    const auto tables = DiscTables(leader);
    if (!tables)
        return Refuse("The leader file " + *files.leader + " holds " + std::to_string(leader.calibration.size()) +
                      " calibration records; the import needs one for each of the five bands");
    const std::string bandName = DiscBandImageName(SplitSceneId(leader.scene.sceneId));
    // Both refusals come before the imagery is read, and the overwrite question is asked only once
    // the scene's name is known.
    if (RefusesOutputsOverInputs(bandName, files, std::nullopt)) return false;
    if (!MayWrite(ImportOutputs(bandName), msg::kNothingImported)) return false;
    const DescriptorContents descriptor = ReadDescriptor(*files.imagery);
    if (!descriptor.error.empty()) return Refuse(descriptor.error);
    BilImagery imagery;
    if (!imagery.Open(*files.imagery, descriptor.descriptor)) return Refuse(imagery.Error());
    return RunImport(imagery, *tables, SceneKind::Disc, bandName);
}

bool CWeatherScene::ImportLevel1b() {
    if (ChosenChannels() == 0) return Refuse(msg::kNoBandChosen);
    const DiscFiles files = FindDiscFiles(Folder());
    if (!files.level1b) return Refuse(std::string(msg::kNotValidDisc) + "\n" + Folder());
    // The LUT is looked up by name without regard to case.
    const auto lutPath = products::FindFileNoCase(Folder(), "LUT.DAT");
    if (!lutPath) return Refuse(std::string(msg::kNoLut) + "\n" + Folder());
    const auto lutText = ReadSmallTextFile(*lutPath, kLargestTextFile);
    const auto tables = lutText ? ParseCalibrationLut(*lutText) : std::nullopt;
    if (!tables)
        return Refuse(*lutPath + " cannot be used: it must hold 1024 lines of a count and the five channels' values");
    Level1bFile file;
    if (!file.Open(*files.level1b)) return Refuse(file.Error());
    const Level1bHeader& header = file.Header();
    const int year = Level1bYear(header.twoDigitYear);
    const auto date = DayToMonth(year, header.dayOfYear);
    // A day number outside the year stops the import before any name is built from it.
    if (!date)
        return Refuse("The level 1-B file " + *files.level1b + " gives day " + std::to_string(header.dayOfYear) +
                      " of " + std::to_string(year) + ", which is not a day of that year");
    const std::string bandName =
        Level1bBandImageName(file.HeaderRecord().satelliteNumber, *date, year, header.orbit, header.PassLetter());
    if (RefusesOutputsOverInputs(bandName, files, lutPath)) return false;
    if (!MayWrite(ImportOutputs(bandName), msg::kNothingImported)) return false;
    return RunImport(file, *tables, SceneKind::Level1b, bandName);
}

bool CWeatherScene::RunImport(ScanLines& lines, const ChannelTables& tables, SceneKind kind,
                              const std::string& bandName) {
    SstSettings settings = Settings();
    if (!ApplySstParameterFile(settings)) return false;
    const std::size_t pixels = lines.Pixels(), count = lines.Lines();
    const auto chosen = std::uint16_t(ChosenChannels());
    WeatherImage band(products::JoinPath(m_outputFolder, bandName));
    WeatherImage sst(products::JoinPath(m_outputFolder, SstImageName(bandName)));
    // The band image keeps the raw counts of the chosen channels as 16-bit samples; the
    // temperature image holds one 32-bit real per pixel.
    if (!band.Create({std::uint32_t(pixels), std::uint32_t(count), chosen, 16, 0}))
        return Refuse(band.Error(), band.Reason());
    if (!sst.Create({std::uint32_t(pixels), std::uint32_t(count), 1, 32, SAMPLEFORMAT_IEEEFP}))
        return Refuse(sst.Error(), sst.Reason());

    std::vector<std::uint16_t> bandRow(pixels * chosen);
    std::vector<float> sstRow(pixels), zenith(kScanPixels);
    CalibratedLine line;
    line.Resize(pixels);
    SstLines temperatures(kind, settings, pixels, count);
    const std::size_t stride = lines.Stride();
    // Indices of the chosen channels in ascending order, which fixes the sample order in the band
    // image.
    std::vector<int> channels;
    for (int c = 0; c < kChannels; ++c)
        if (m_channels[c]) channels.push_back(c);
    Failure failure;
    {
        RunProgress progress(count);
        Anchors anchors{}, previous{};
        // The loop ends at the first failed read or write, with failure set.
        for (std::size_t y = 0; y < count && failure.Empty(); ++y) {
            const std::uint16_t* counts = nullptr;
            if (!lines.Read(y, anchors, counts)) {
                failure.text = lines.Error();
                break;
            }
            // The lines of a pass mostly share their anchors: the angles are spread
            // over the line only when they change.
            if (y == 0 || anchors != previous) {
                InterpolateZenith(anchors, zenith.data());
                for (std::size_t p = 0; p < pixels; ++p)
                    line.zenith[p] = zenith[std::min<std::size_t>(p, kScanPixels - 1)];
                previous = anchors;
            }
            CalibrateLine(counts, stride, pixels, tables, line);
            std::uint16_t* out = bandRow.data();
            // When every channel is chosen and the counts are packed kChannels to a pixel, the row
            // is already in the band layout and is copied whole. Otherwise each pixel's chosen
            // channels are picked one by one: with channels 1 and 3 and stride 5, pixel p gives
            // counts[5p+1] and counts[5p+3].
            if (channels.size() == std::size_t(kChannels) && stride == std::size_t(kChannels))
                std::copy(counts, counts + pixels * stride, out);
            else
                for (std::size_t p = 0; p < pixels; ++p)
                    for (int c : channels) *out++ = counts[p * stride + std::size_t(c)];
            // The line's temperatures go into sstRow, which is written beside the band row.
            temperatures.AddLine(y, line, sstRow.data());
            // The temperature row is written only when the band row was.
            if (!band.WriteRow(bandRow.data(), std::uint32_t(y)))
                failure.From(band);
            else if (!sst.WriteRow(sstRow.data(), std::uint32_t(y)))
                failure.From(sst);
            progress.At(y);
        }
    }
    // Both images are closed before either is committed, so a failed close commits neither.
    if (failure.Empty() && !band.Close()) failure.From(band);
    if (failure.Empty() && !sst.Close()) failure.From(sst);
    // The band image is committed first, so removing it below is what undoes a half-finished pair.
    if (failure.Empty() && !band.Commit()) failure.From(band);
    if (failure.Empty() && !sst.Commit()) {
        failure.From(sst);
        std::error_code ec;
        std::filesystem::remove(band.Path(), ec);  // no band image without its temperatures
    }
    if (!failure.Empty()) return Refuse(failure.text, failure.reason);
    platform::AfxMessageBox(msg::kImportDone);
    return true;
}

}  // namespace thermascan
