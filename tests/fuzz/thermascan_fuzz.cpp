// Thermascan's readers: the disc's leader and imagery, the level 1-B file, LUT.DAT and
// sst_parameters.dat, each through the header report and the import with its
// temperatures. The input's first byte picks which file the rest is; the files beside
// it are small good ones.
// links: thermascan_core
#include "FuzzSupport.h"

#include "importers/thermascan/core/WeatherScene.h"
#include "importers/thermascan/core/tests/WeatherFixture.h"
#include "platform/core/System.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;
namespace fx = thermascan::testdata;

struct Role {
    const char* folder;
    const char* file;  // where the input goes, in the folder or (sst_parameters.dat) in the output
};
constexpr Role kRoles[] = {
    {"leader", "LEADER.AVH"}, {"imagery", "IMAGERY.AVH"}, {"level1b", "level1b.avh"},
    {"lut", "LUT.DAT"},       {"params", "sst_parameters.dat"},
};
constexpr std::size_t kChoices = std::size(kRoles);

fx::DiscRecipe SmallDisc() {
    fx::DiscRecipe r;
    r.pixels = 5;
    r.lines = 4;
    return r;
}

fx::Level1bRecipe SmallLevel1b() {
    fx::Level1bRecipe r;
    r.lines = 3;
    return r;
}

std::string GoodFile(const std::string& name) {
    if (name == "LEADER.AVH") return fx::LeaderBytes(SmallDisc());
    if (name == "IMAGERY.AVH") return fx::ImageryBytes(SmallDisc());
    if (name == "level1b.avh") return fx::Level1bBytes(SmallLevel1b());
    if (name == "LUT.DAT") return fx::LutText(fx::LinearTables());
    return "0.992818 2.49916 0.915103 -271.206 280 10 2.5 0.6\n";
}

// Each role's folder holds the good files of its kind of scene.
void PrepareFolders() {
    for (const Role& role : kRoles) {
        const std::string folder = fuzz::Folder() + "/" + role.folder;
        fs::create_directories(folder);
        const bool level1b = std::string(role.folder) == "level1b" || std::string(role.folder) == "lut";
        for (const char* name : level1b ? std::initializer_list<const char*>{"level1b.avh", "LUT.DAT"}
                                        : std::initializer_list<const char*>{"LEADER.AVH", "IMAGERY.AVH"})
            fx::WriteBytes(folder + "/" + name, GoodFile(name));
    }
}

void MakeSeeds(fuzz::Seeds& seeds) {
    for (std::size_t i = 0; i < kChoices; ++i) seeds.Add(kRoles[i].folder, char(i) + GoodFile(kRoles[i].file));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    platform::setExitHandler([](int) {});  // the fatal messages return instead of ending
    PrepareFolders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Role& role = kRoles[data[0] % kChoices];
    const std::string folder = fuzz::Folder() + "/" + role.folder;
    const std::string out = fuzz::Folder() + "/out";
    fs::create_directories(out);
    const bool params = std::string(role.folder) == "params";
    fuzz::WriteInput(std::string(params ? "out/" : std::string(role.folder) + "/") + role.file, data + 1, size - 1);
    thermascan::CWeatherScene scene;
    scene.m_inputPath = folder + "/picked.avh";
    scene.m_outputFolder = out;
    if (std::string(role.folder) == "leader") scene.WriteHeaderReport();
    scene.ImportDisc();
    std::error_code ec;
    fs::remove_all(out, ec);
    if (!params) fx::WriteBytes(folder + "/" + role.file, GoodFile(role.file));
    return 0;
}
