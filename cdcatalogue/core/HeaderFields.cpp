/*
 * Reads fixed-position fields of the product files into texts for named controls. Each file has a
 * table of fields. readHeaderFile reads only up to the largest last position in the table, then
 * hands the bytes to readHeaderFields. readHeaderFields cuts out each field with fieldBytes and
 * has showField turn it into zero, one or two shown texts. The first field the file does not hold
 * whole, or the first failed corner, ends the reading; texts shown before it are kept.
 */
#include "HeaderFields.h"

#include "CdFiles.h"
#include "DegreeText.h"

#include <algorithm>
#include <array>

namespace cdcatalogue {

namespace {

using K = FieldKind;

// Positions are 1-based and inclusive, so Imgrec at 181–186 is six bytes.
constexpr std::array<HeaderField, 10> kImagery = {{
    {"Imgrec", {181, 186}},
    {"REclen", {187, 192}},
    {"Nbits", {217, 220}},
    {"Text26", {221, 224}},
    {"Numbnd", {233, 236}},
    {"Pixpl", {249, 256}},
    {"Text19", {277, 280}},
    {"Text20", {281, 288}},
    {"Text21", {289, 292}},
    {"Text16", {441, 448}},
}};

// Each corner names a second control, which receives the DD2DMS text.
constexpr std::array<HeaderField, 8> kLeader = {{
    {"Path1", {6141, 6148}},
    {"Row1", {6149, 6156}},
    {"Clat", {6221, 6236}},
    {"Clon", {6237, 6252}},
    {"Tllat", {6269, 6284}, K::Corner, "Tllatd"},
    {"Tllon", {6285, 6300}, K::Corner, "Tllond"},
    {"Brlat", {6413, 6428}, K::Corner, "brlatdms"},
    {"Brlon", {6429, 6444}, K::Corner, "brlondms"},
}};

// The right-top and left-bottom corners, which the component does not show: they
// bound the scene it looks sheets up for (as texts, each pair latitude, longitude).
constexpr std::array<HeaderField, 4> kLeaderOtherCorners = {{
    {"Trlat", {6317, 6332}},
    {"Trlon", {6333, 6348}},
    {"Bllat", {6365, 6380}},
    {"Bllon", {6381, 6396}},
}};

// Quad1 uses kVolumeQuadrant, so the positions it shares with the first tab are declared once.
constexpr std::array<HeaderField, 6> kVolume = {{
    {"Satid1", {61, 62}},
    {"Mode", {64, 65}, K::Mode},
    {"bndil", {67, 69}},
    {"Sensor1", {71, 73}},
    {"Dop1", {1521, 1529}},
    {"Quad1", kVolumeQuadrant},
}};

std::optional<std::string> modeName(std::string_view code) {
    // The two-byte field is compared exactly, without trimming.
    if (code == "MS") return "Multi-Spectral Mode";
    if (code == "PA") return "Panchromatic";
    return std::nullopt;
}

std::size_t lastPosition(std::span<const HeaderField> table) {
    // The read size is the largest last position: 6444 bytes for the leader table, and 0 for an
    // empty table.
    int last = 0;
    for (const auto& f : table) last = std::max(last, f.at.last);
    return static_cast<std::size_t>(last);
}

// Shows one field; false when the reading must stop here.
bool showField(const HeaderField& field, std::string_view bytes, std::vector<ShownText>& shown) {
    switch (field.kind) {
    case FieldKind::Text: shown.push_back({field.control, trimmedText(bytes)}); return true;
    case FieldKind::Mode:
        if (auto name = modeName(bytes)) shown.push_back({field.control, *name});
        return true;
    case FieldKind::Corner: {
        // formatDegrees returns non-numeric text unchanged. That text is still shown, DD2DMS then
        // fails, and the reading stops.
        std::string decimal = formatDegrees(bytes);
        const auto dms = DD2DMS(decimal);
        shown.push_back({field.control, std::move(decimal)});
        if (!dms) return false;
        shown.push_back({field.dmsControl, *dms});
        return true;
    }
    }
    // A kind not handled above stops the reading.
    return false;
}

}  // namespace

std::optional<std::string_view> fieldBytes(std::string_view file, FixedField field) {
    // The default {1, 0} and other reversed or zero-based ranges give nothing.
    if (field.first < 1 || field.last < field.first) return std::nullopt;
    if (static_cast<std::size_t>(field.last) > file.size()) return std::nullopt;
    // {181, 186} becomes substr(180, 6).
    return file.substr(static_cast<std::size_t>(field.first - 1), static_cast<std::size_t>(field.last - field.first + 1));
}

std::string trimmedText(std::string_view bytes) {
    // With no NUL, find gives npos and the whole text is kept.
    bytes = bytes.substr(0, bytes.find('\0'));
    while (!bytes.empty() && bytes.front() == ' ') bytes.remove_prefix(1);
    while (!bytes.empty() && bytes.back() == ' ') bytes.remove_suffix(1);
    return std::string(bytes);
}

FieldReading readHeaderFields(std::string_view file, std::span<const HeaderField> table) {
    FieldReading reading;
    for (const auto& field : table) {
        const auto bytes = fieldBytes(file, field.at);
        // The reading stops with complete still false and the texts shown so far kept.
        if (!bytes || !showField(field, *bytes, reading.shown)) return reading;
    }
    reading.complete = true;
    return reading;
}

FieldReading readHeaderFile(const std::string& path, std::span<const HeaderField> table) {
    // A file shorter than the read size comes back shorter; fieldBytes then stops at the first
    // field that file lacks.
    const FileBytes file = readFileHead(path, lastPosition(table));
    // A file that cannot be read gives no texts, with complete false.
    if (!file.ok()) return {};
    return readHeaderFields(file.bytes, table);
}

std::span<const HeaderField> imageryDescriptorFields() {
    return kImagery;
}

std::span<const HeaderField> leaderSceneFields() {
    return kLeader;
}

std::span<const HeaderField> leaderOtherCornerFields() {
    return kLeaderOtherCorners;
}

std::span<const HeaderField> volumeFields() {
    return kVolume;
}

}  // namespace cdcatalogue
