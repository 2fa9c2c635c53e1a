#include "ProductChain.h"

#include "cdcatalogue/core/CdInfo.h"
#include "cdcatalogue/core/DegreeText.h"

#include <algorithm>
#include <array>

namespace discprobe {

using cdcatalogue::ShownText;

namespace {

struct CdInfoBox {
    const char* control;
    int number;
};

// Value 6 is read but shown nowhere.
constexpr std::array<CdInfoBox, 7> kCdInfoBoxes = {{
    {"Prdnum", 0}, {"Satid", 1}, {"sensor", 2}, {"Path", 3}, {"Dop", 4}, {"Prdcod", 5}, {"Layout", 7},
}};

constexpr cdcatalogue::HeaderField kQuadrant[] = {{"Quad", cdcatalogue::kVolumeQuadrant}};

// Only these two sensor codes, exactly as written, carry a quadrant.
bool hasQuadrant(const std::string& sensor) {
    return sensor == "PAN" || sensor == "T-4";
}

// Appends what a reader showed; false when it stopped.
bool shown(ProductFill& fill, const cdcatalogue::FieldReading& reading) {
    fill.texts.insert(fill.texts.end(), reading.shown.begin(), reading.shown.end());
    return reading.complete;
}

std::string lastText(const std::vector<ShownText>& texts, const std::string& control) {
    const auto it = std::find_if(texts.rbegin(), texts.rend(), [&](const ShownText& t) { return t.control == control; });
    return it == texts.rend() ? std::string() : it->text;
}

bool readCdInfo(ProductFill& fill, const LocatedProduct& product) {
    const auto file = cdcatalogue::readCdInfoFile(product.cdInfoPath, cdcatalogue::kComponentReading);
    fill.cdInfoOpened = file.status != cdcatalogue::CdInfoStatus::NotOpened;
    // The values are shown only once the whole file has been read.
    if (file.status != cdcatalogue::CdInfoStatus::Ok || file.values.overflow) return false;
    for (const auto& box : kCdInfoBoxes) fill.texts.push_back({box.control, file.values.text(box.number)});
    if (!hasQuadrant(file.values.text(2))) return true;
    return shown(fill, cdcatalogue::readHeaderFile(product.volumePath, kQuadrant));
}

// The corners the window does not show, where the leader holds them as numbers
// (rounded as the shown ones are): a tilted scene reaches beyond its top-left and
// bottom-right corners.
std::vector<cdcatalogue::GeoPoint> otherCorners(const std::string& leaderPath) {
    const auto reading = cdcatalogue::readHeaderFile(leaderPath, cdcatalogue::leaderOtherCornerFields());
    std::vector<cdcatalogue::GeoPoint> corners;
    for (std::size_t i = 0; i + 1 < reading.shown.size(); i += 2) {
        const auto lat = cdcatalogue::numericValue(cdcatalogue::formatDegrees(reading.shown[i].text));
        const auto lon = cdcatalogue::numericValue(cdcatalogue::formatDegrees(reading.shown[i + 1].text));
        if (lat && lon) corners.push_back({*lat, *lon});
    }
    return corners;
}

bool findSheets(ProductFill& fill, const LocatedProduct& product, const std::string& databasePath) {
    fill.listsReached = true;
    const auto scene = cdcatalogue::componentScene({lastText(fill.texts, "Tllat"), lastText(fill.texts, "Tllon")},
                                                   {lastText(fill.texts, "Brlat"), lastText(fill.texts, "Brlon")},
                                                   otherCorners(product.leaderPath));
    fill.lists = cdcatalogue::FindTopoSheets(databasePath, scene);
    return fill.lists.complete;
}

}  // namespace

ProductFill fillProductInfo(const LocatedProduct& product, const std::string& databasePath) {
    ProductFill fill;
    fill.infoLoaded = readCdInfo(fill, product) &&
                      shown(fill, cdcatalogue::readHeaderFile(product.fileImage, cdcatalogue::imageryDescriptorFields())) &&
                      shown(fill, cdcatalogue::readHeaderFile(product.leaderPath, cdcatalogue::leaderSceneFields())) &&
                      shown(fill, cdcatalogue::readHeaderFile(product.volumePath, cdcatalogue::volumeFields())) &&
                      findSheets(fill, product, databasePath);
    return fill;
}

}  // namespace discprobe
