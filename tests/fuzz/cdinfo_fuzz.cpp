// The product CD as the information component reads it: the CD information text in
// its three readings, the fixed fields of the imagery descriptor, leader and volume,
// and the whole reading over a CD copy. The input's first byte picks the file of the
// copy that the rest replaces (CDINFO, imagery, leader, volume).
// links: discprobe_app
#include "FuzzSupport.h"

#include "cdcatalogue/core/CdInfo.h"
#include "cdcatalogue/core/HeaderFields.h"
#include "cdcatalogue/core/SqliteDb.h"
#include "cdcatalogue/discprobe/ProductChain.h"
#include "skyloom/products/tests/ProductFixture.h"

#include <array>
#include <filesystem>

namespace {

namespace fx = products::fixture;

struct CdFile {
    const char* path;  // in the copy
    std::string bytes;
};

// The files of the fixture's CD, in the order the first byte picks them.
std::array<CdFile, 4>& cdFiles() {
    static std::array<CdFile, 4> files = [] {
        const fx::ProductCd cd;
        const auto descriptor = fx::Descriptor(cd.scene, cd.scene.bands);
        const auto leader = fx::Leader6120(cd.text);
        const auto volume = fx::ProductVolume(cd.text, cd.volume);
        return std::array<CdFile, 4>{{{"CDINFO", cd.cdInfo},
                                      {"PRODUCT1/IMAGERY.PAN", std::string(descriptor.begin(), descriptor.end())},
                                      {"PRODUCT1/LEADER.PAN", std::string(leader.begin(), leader.end())},
                                      {"PRODUCT1/VOLUME.PAN", std::string(volume.begin(), volume.end())}}};
    }();
    return files;
}

std::string cdRoot() {
    return fuzz::Folder() + "/cd/";
}

void makeSheetDatabase(const std::string& path) {
    cdcatalogue::Database db;
    if (!db.open(path, cdcatalogue::OpenMode::ReadWriteCreate)) return;
    db.execute(
        "CREATE TABLE states (NAME TEXT NOT NULL, TRLAT REAL, TRLON REAL, BLLAT REAL, BLLON REAL);"
        "CREATE TABLE soi250 (NAME TEXT NOT NULL, TRLAT REAL, TRLON REAL, BLLAT REAL, BLLON REAL);"
        "CREATE TABLE soi50 (NAME TEXT NOT NULL, TRLAT REAL, TRLON REAL, BLLAT REAL, BLLON REAL);"
        "INSERT INTO states VALUES ('Westmark', 24, 80, 14, 74);"
        "INSERT INTO soi250 VALUES ('S17-77', 18, 78, 17, 77), ('S16-78', 17, 79, 16, 78);"
        "INSERT INTO soi50 VALUES ('S17-77/1', 17.25, 77.25, 17, 77);");
}

void MakeSeeds(fuzz::Seeds& seeds) {
    const auto& files = cdFiles();
    for (std::size_t i = 0; i < files.size(); ++i) seeds.Add("cd" + std::to_string(i), char(i) + files[i].bytes);
    seeds.Add("cdinfo-odd", std::string(1, '\0') + "PRODUCT1:\nA:\r\nno colon\r\n\r\nSensor:T-4\rB: \n");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    std::filesystem::create_directories(cdRoot() + "PRODUCT1");
    makeSheetDatabase(fuzz::Folder() + "/Gridlocus.db");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (const auto* rules : {&cdcatalogue::kComponentReading, &cdcatalogue::kFillDetailsReading,
                              &cdcatalogue::kAddAllRecordsReading})
        cdcatalogue::readCdInfo(input, *rules);
    cdcatalogue::readHeaderFields(input, cdcatalogue::imageryDescriptorFields());
    cdcatalogue::readHeaderFields(input, cdcatalogue::leaderSceneFields());
    cdcatalogue::readHeaderFields(input, cdcatalogue::volumeFields());

    // The whole reading over a fresh copy with the picked file replaced.
    const auto& files = cdFiles();
    const std::size_t picked = data[0] % files.size();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string_view bytes = i == picked ? input : std::string_view(files[i].bytes);
        fuzz::WriteInput("cd/" + std::string(files[i].path), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                         bytes.size());
    }
    const auto product = discprobe::locateProduct(cdRoot());
    discprobe::fillProductInfo(product, fuzz::Folder() + "/Gridlocus.db");
    return 0;
}
