// The product readers of the format handler: imagery descriptor, leader and volume
// files, and the NOAA leader and descriptor, into the document's records and INFO text.
#include "skyloom/formats/FileFormats.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/products/ProductFamily.h"
#include "skyloom/products/ProductFiles.h"
#include "skyloom/products/ProductHeader.h"

#include "platform/core/Messages.h"
#include "raster/core/TiffHandles.h"

#include <algorithm>
#include <cctype>
#include <cstring>

using namespace products;

namespace {

// Texts of the message boxes raised below; when a file is involved, the detail naming the file and
// the reason goes in the box's third argument, not in these texts.
const char* const kMsgNotOpen = "not open / shared by another program";
const char* const kMsgNoLeaderFile = "Unable to get Leader file. Header information will not be complete";
const char* const kMsgLeader = "Unable to read Leader file";
const char* const kMsgVolume = "Could not open Volumefile";
const char* const kMsgNoaaLeader = "Could not read leader file";
const char* const kMsgNoaaImagery = "Could not open file ";

// The bytes of a file of the product, its name found in any letter case.
std::optional<std::vector<char>> readProductFile(const std::string& path, std::uint64_t offset,
                                                 std::size_t count) {
    // The name is first matched on disk in any letter case; when nothing matches, no read is tried
    // and the result is empty, the same as a failed read.
    auto actual = FindPathNoCase(path);
    if (!actual) return std::nullopt;
    return ReadFileBytes(*actual, offset, count);
}

// The same, showing the message when the file cannot be read.
std::optional<std::vector<char>> readProductFileOrSay(const std::string& path, std::uint64_t offset,
                                                      std::size_t count, const char* message) {
    auto bytes = readProductFile(path, offset, count);
    if (!bytes) {
        // Beside the old text: the file (as found in any letter case) and why.
        const std::string file = FindPathNoCase(path).value_or(path);
        platform::AfxMessageBox(message, platform::MB_OK, raster::OpenFailureDetail(file));
    }
    return bytes;
}

// Copies at most size - 1 characters and always writes the terminator, so size must be at least 1;
// a longer text is cut, e.g. "BSQX" into a 4-byte field gives "BSQ".
void copyText(char* dst, std::size_t size, const std::string& text) {
    std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(dst, text.data(), n);
    dst[n] = '\0';
}

// The image record keeps date and sensor lower case and without blanks.
std::string imageText(std::string s) {
    // Each character goes through unsigned char before tolower, which keeps bytes above 127 in its
    // defined range; after that only the space character is removed, and tabs stay. Example: "Ab
    // C" becomes "abc".
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// The descriptor values that the header readers store alike.
void storeDescriptor(CSkyloomDoc& doc, const ImageryDescriptor& d, int prefix) {
    // The same counts go to three places: the product info, the first image record and the display
    // info, the last narrowed to 32- and 16-bit fields. The prefix is passed on its own because
    // the NOAA reader stores a widened prefix, not the parsed one.
    CProductInfo& p = doc.m_productInfo;
    CImageInfo& image = doc.m_image[0];
    copyText(p.interleave, sizeof p.interleave, d.interleave);
    p.m_lines = d.lines;
    image.m_rows = d.lines;
    doc.m_display.rows = static_cast<std::uint32_t>(d.lines);
    p.m_pixels = d.pixels;
    image.m_cols = d.pixels;
    doc.m_display.cols = static_cast<std::uint32_t>(d.pixels);
    p.m_bands = static_cast<std::uint16_t>(d.bands);
    image.m_bands = d.bands;
    doc.m_display.bands = static_cast<std::uint16_t>(d.bands);
    p.m_bitsPerPixel = d.bitsPerPixel;
    image.m_bitsPerPixel = d.bitsPerPixel;
    doc.m_display.bits = d.bitsPerPixel;
    p.recordLength = d.recordLength;
    image.m_units = 3;
    p.suffixBytes = static_cast<std::uint16_t>(d.suffix);
    p.prefixBytes = static_cast<std::uint16_t>(prefix);
    // The descriptor's top border becomes the lead record count that LoadProduct later puts into
    // the RecordLayout.
    p.leadRecords = d.topBorder;
}

// A copy of the product info for the text builders; hasVolume is not set here, and the 6120 reader
// sets it itself.
SceneTextValues textValues(const CSkyloomDoc& doc) {
    const CProductInfo& p = doc.m_productInfo;
    SceneTextValues v;
    v.path = p.m_path;
    v.row = p.m_row;
    v.lines = p.m_lines;
    v.pixels = p.m_pixels;
    v.bands = p.m_bands;
    v.bits = p.m_bitsPerPixel;
    v.interleave = p.interleave;
    v.dateOfPass = p.m_dateOfPass;
    v.timeOfPass = p.m_timeOfPass;
    v.sensor = p.m_sensor;
    v.topLeftLat = p.m_topLeftLat;
    v.topLeftLong = p.m_topLeftLong;
    v.bottomRightLat = p.m_bottomRightLat;
    v.bottomRightLong = p.m_bottomRightLong;
    v.centreLat = p.m_centreLat;
    v.centreLong = p.m_centreLong;
    v.pixelSizeX = p.m_pixelSizeX;
    v.pixelSizeY = p.m_pixelSizeY;
    v.sunElevation = p.m_sunElevation;
    v.sunAzimuth = p.m_sunAzimuth;
    v.nominalAltitude = p.m_nominalAltitude;
    return v;
}

// The scene values both leader layouts carry.
void storeSceneCommon(CProductInfo& p, const SceneRecord& s) {
    // Writes only the product info; each caller copies what its layout needs into the image record
    // and the display.
    p.m_path = s.path;
    p.m_row = s.row;
    p.m_centreLat = s.centreLat;
    p.m_centreLong = s.centreLong;
    p.m_topLeftLat = s.topLeftLat;
    p.m_topLeftLong = s.topLeftLong;
    p.m_bottomRightLat = s.bottomRightLat;
    p.m_bottomRightLong = s.bottomRightLong;
    p.m_pixelSizeX = s.pixelSizeX;
    p.m_pixelSizeY = s.pixelSizeY;
    p.m_nominalAltitude = s.nominalAltitude;
    p.m_sunAzimuth = s.sunAzimuth;
    p.m_sunElevation = s.sunElevation;
}

// The 6120 layout also gives the centre and bottom-right line and pixel, which are mirrored into
// the first image record; the display takes only the pixel sizes.
void storeScene6120(CSkyloomDoc& doc, const SceneRecord& s) {
    CProductInfo& p = doc.m_productInfo;
    storeSceneCommon(p, s);
    p.m_centreLine = s.centreLine;
    p.m_centrePixel = s.centrePixel;
    p.m_bottomRightLine = s.bottomRightLine;
    p.m_bottomRightPixel = s.bottomRightPixel;
    CImageInfo& image = doc.m_image[0];
    image.m_centrePixel = s.centrePixel;
    image.m_centreLine = s.centreLine;
    image.m_bottomRightPixel = s.bottomRightPixel;
    image.m_bottomRightLine = s.bottomRightLine;
    doc.m_display.pixelSizeX = s.pixelSizeX;
    doc.m_display.pixelSizeY = s.pixelSizeY;
}

// Reads the volume's text record; false when the volume cannot be read.
// The volume file's date, time and sensor; false, with why in `why`, when it cannot be read.
bool readVolume(CSkyloomDoc& doc, const std::string& folder, const std::string& ext, std::string& why) {
    // The joined name is used only for the message when no file matches in any letter case.
    // ReadFileTail takes the last kVolumeRecordLength bytes. On failure the document is untouched,
    // so date, time and sensor keep their earlier values.
    const std::string named = JoinPath(folder, "volume." + ext);
    auto actual = FindFileNoCase(folder, "volume." + ext);
    auto bytes = actual ? ReadFileTail(*actual, kVolumeRecordLength) : std::nullopt;
    if (!bytes) {
        const std::string file = actual.value_or(named);
        why = raster::OpenFailureDetail(file);
        return false;
    }
    VolumeText v = ParseVolumeRecord(*bytes);
    doc.m_productInfo.m_dateOfPass = v.dateOfPass;
    doc.m_productInfo.m_timeOfPass = v.timeOfPass;
    doc.m_productInfo.m_sensor = v.sensor;
    return true;
}

// Runs after the 6120 text is built; date and sensor are stored lower case and without blanks, and
// the time of pass is not copied to the image record.
void copySceneToImage(CSkyloomDoc& doc) {
    const CProductInfo& p = doc.m_productInfo;
    CImageInfo& image = doc.m_image[0];
    image.m_topLeftLat = p.m_topLeftLat;
    image.m_topLeftLong = p.m_topLeftLong;
    image.m_bottomRightLat = p.m_bottomRightLat;
    image.m_bottomRightLong = p.m_bottomRightLong;
    image.m_pixelSizeX = p.m_pixelSizeX;
    image.m_pixelSizeY = p.m_pixelSizeY;
    image.m_path = p.m_path;
    image.m_row = p.m_row;
    copyText(image.m_dateOfPass, sizeof image.m_dateOfPass, imageText(p.m_dateOfPass));
    copyText(image.m_sensor, sizeof image.m_sensor, imageText(p.m_sensor));
}

}  // namespace

// Returns -1 when there is no document, the descriptor cannot be read or its layout is refused,
// and 1 otherwise, even when the leader fails, because the scene reader's result is not checked.
// With no matching family the shift is 0 and one byte per sample is checked.
std::int32_t CFileFormats::ReadProductHeader(const std::string& path) {
    if (!m_pDoc) return -1;
    CSkyloomDoc& doc = *m_pDoc;
    const std::string ext = doc.m_strExtension;
    const ProductFamily* family = FindFamily(ext);
    auto bytes = readProductFileOrSay(path, 0, kDescriptorLength, kMsgNotOpen);
    if (!bytes) return -1;
    ImageryDescriptor d = ParseImageryDescriptor(*bytes, family ? family->descriptorShift : 0);
    // A family with a fixed band count overrides the descriptor; a value of zero or less keeps the
    // parsed count.
    if (family && family->forcedBands > 0) d.bands = family->forcedBands;
    // Zero counts become 1 before anything is stored, so every record agrees.
    ApplyZeroCountRule(d);
    // CheckRecordLayout gives an empty string for an accepted layout, or else the message to show;
    // in that case nothing is stored.
    std::string fault = CheckRecordLayout(d, family ? family->sampleBytes : 1);
    if (!fault.empty()) {
        platform::AfxMessageBox(fault);
        return -1;
    }
    storeDescriptor(doc, d, d.prefix);
    // For other extensions the descriptor values stay stored and the load goes on; only a message
    // says the header is incomplete.
    if (!m_utilities.IsProductExtension(ext)) {
        platform::AfxMessageBox(kMsgNoLeaderFile);
        return 1;
    }
    ReadProductSceneInfo(JoinPath(ProductFolder(path), "leader." + ext));
    return 1;
}

// Families with the 3960 leader go to ReadProductSceneInfo2. All others, including an extension
// with no family, are read as the 6120 layout, which also needs the volume file for date, time and
// sensor.
std::int32_t CFileFormats::ReadProductSceneInfo(const std::string& leaderPath) {
    if (!m_pDoc) return -1;
    CSkyloomDoc& doc = *m_pDoc;
    const std::string ext = doc.m_strExtension;
    const ProductFamily* family = FindFamily(ext);
    if (family && family->leader == LeaderLayout::Scene3960) return ReadProductSceneInfo2(leaderPath);
    auto bytes = readProductFileOrSay(leaderPath, kLeader6120Offset, kLeader6120Offset, kMsgLeader);
    if (!bytes) return -1;
    // The altitude is taken at the family's offset, or at 420 when no family matches.
    storeScene6120(doc, ParseLeader6120(*bytes, family ? family->altitudeOffset : 420));
    std::string whyNoVolume;
    // A missing volume is not fatal: its message is shown and the INFO text is built with
    // hasVolume false.
    bool volume = readVolume(doc, ProductFolder(leaderPath), ext, whyNoVolume);
    if (!volume) platform::AfxMessageBox(kMsgVolume, platform::MB_OK, whyNoVolume);
    SceneTextValues v = textValues(doc);
    v.hasVolume = volume;
    doc.m_strHeaderText = BuildSceneText6120(v);
    copySceneToImage(doc);
    return 1;
}

// The 3960 leader carries date, time and sensor itself, so no volume file is read. The first image
// record gets only the pixel sizes and the bottom-right corner here, and copySceneToImage is not
// run.
std::int32_t CFileFormats::ReadProductSceneInfo2(const std::string& leaderPath) {
    if (!m_pDoc) return -1;
    CSkyloomDoc& doc = *m_pDoc;
    auto bytes = readProductFileOrSay(leaderPath, kLeader3960Offset, kLeader3960Offset, kMsgLeader);
    if (!bytes) return -1;
    SceneRecord s = ParseLeader3960(*bytes);
    CProductInfo& p = doc.m_productInfo;
    storeSceneCommon(p, s);
    doc.m_image[0].m_pixelSizeX = doc.m_display.pixelSizeX = s.pixelSizeX;
    doc.m_image[0].m_pixelSizeY = doc.m_display.pixelSizeY = s.pixelSizeY;
    doc.m_image[0].m_bottomRightLat = s.bottomRightLat;
    doc.m_image[0].m_bottomRightLong = s.bottomRightLong;
    p.m_dateOfPass = s.dateOfPass;
    p.m_timeOfPass = s.timeOfPass;
    p.m_sensor = s.sensor;
    // A band count the document cannot hold is not taken.
    if (s.bands >= 1 && s.bands <= kMaxBands) {
        p.m_bands = static_cast<std::uint16_t>(s.bands);
        doc.m_display.bands = static_cast<std::uint16_t>(s.bands);
    }
    doc.m_strHeaderText = BuildSceneText3960(textValues(doc));
    return 1;
}

// Returns 0 on success, unlike the other readers' 1, and -1 when the leader or the imagery
// descriptor cannot be read. Only date and corners come from the leader; the time and sensor in
// the text are whatever the product info already held.
std::int32_t CFileFormats::ReadNoaaProductInfo(const std::string& path) {
    if (!m_pDoc) return -1;
    CSkyloomDoc& doc = *m_pDoc;
    const std::string folder = ProductFolder(path);
    // The read starts kNoaaLeaderRecordLength bytes in, past the first record, and takes that many
    // bytes.
    auto leader = readProductFileOrSay(JoinPath(folder, "leader.avh"), kNoaaLeaderRecordLength,
                                       kNoaaLeaderRecordLength, kMsgNoaaLeader);
    if (!leader) return -1;
    NoaaLeader n = ParseNoaaLeader(*leader);
    CProductInfo& p = doc.m_productInfo;
    p.m_dateOfPass = n.dateOfPass;
    p.m_topLeftLat = n.topLeftLat;
    p.m_topLeftLong = n.topLeftLong;
    p.m_bottomRightLat = n.bottomRightLat;
    p.m_bottomRightLong = n.bottomRightLong;

    // Five band files make a band-sequential product; else one interleaved file.
    std::optional<std::vector<char>> descriptor;
    std::string interleave = "BSQ";
    // The loop stops at the first band file that cannot be read, so descriptor is set only when
    // all five read, and then it holds the fifth one's bytes. Example: with imagery3.avh absent it
    // ends empty and imagery.avh is tried, with no message for the band files.
    for (int band = 1; band <= 5; ++band) {
        descriptor = readProductFile(JoinPath(folder, Format("imagery%d.avh", band)), 0,
                                     kNoaaDescriptorLength);
        if (!descriptor) break;
    }
    if (!descriptor) {
        interleave = "BIL";
        descriptor =
            readProductFileOrSay(JoinPath(folder, "imagery.avh"), 0, kNoaaDescriptorLength, kMsgNoaaImagery);
        if (!descriptor) return -1;
    }
    ImageryDescriptor d = ParseNoaaDescriptor(*descriptor);
    d.interleave = interleave;
    // The layout is checked on a copy with the widened prefix and two bytes per sample; d keeps
    // its parsed prefix, while storeDescriptor and the text get the widened one.
    const int prefix = d.prefix + 12;
    ImageryDescriptor checked = d;
    checked.prefix = prefix;
    std::string fault = CheckRecordLayout(checked, 2);
    if (!fault.empty()) {
        platform::AfxMessageBox(fault);
        return -1;
    }
    storeDescriptor(doc, d, prefix);

    NoaaTextValues v;
    v.recordLength = d.recordLength;
    v.prefix = prefix;
    v.suffix = d.suffix;
    v.orbit = n.orbit;
    v.ascendDescend = n.ascendDescend.empty() ? ' ' : n.ascendDescend[0];
    v.lines = d.lines;
    v.pixels = d.pixels;
    v.bands = d.bands;
    v.bits = d.bitsPerPixel;
    v.interleave = interleave;
    v.dateOfPass = p.m_dateOfPass;
    v.timeOfPass = p.m_timeOfPass;
    v.sensor = p.m_sensor;
    v.topLeftLat = p.m_topLeftLat;
    v.topLeftLong = p.m_topLeftLong;
    v.bottomRightLat = p.m_bottomRightLat;
    v.bottomRightLong = p.m_bottomRightLong;
    doc.m_strHeaderText = BuildNoaaText(v);
    // The text is also kept in the handler's own m_headerText, which the scene readers do not set.
    m_headerText = doc.m_strHeaderText;
    return 0;
}
