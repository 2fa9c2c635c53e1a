#pragma once
// The windows of the cataloguing program over a temporary folder: an archive folder
// with a catalogue database, a shelf of CD copies, and a script answering messages.
#include "cdcatalogue/orbdisc/FolderViews.h"
#include "cdcatalogue/orbdisc/Form2.h"
#include "cdcatalogue/orbdisc/Form4.h"
#include "cdcatalogue/orbdisc/QrvDataForm.h"
#include "cdcatalogue/orbdisc/Settings.h"
#include "cdcatalogue/orbdisc/core/tests/OrbdiscFixture.h"
#include "platform/core/System.h"
#include "platform/testing/ScriptedUi.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace orbdisc::tests {

namespace fx = products::fixture;
namespace of = orbdisc::fixture;

// Sheets around the fixture's scene (16.7..18.3 N, 77.5..79 E): 1:250,000 sheets
// "43A".."43I" over 16..19 N, 77..80 E, and the quarters of 43A and 43E.
inline std::string sheetRows() {
    return of::Grid250Sql("43", 16, 77, 3, 3) + of::Grid50Sql("43A", 16, 77, "Aranvale", "Hill, Plain") +
           of::Grid50Sql("43E", 17, 78, "Dunmere", "NULL");
}

class Desk {
public:
    explicit Desk(bool withDatabase = true) {
        // No folder saved by an earlier test: those are gone, and the list would open
        // on the home folder, outside this desk.
        platform::Profile(orbdisc::kProfileName).setString("Settings", "LastFolder", "");
        std::filesystem::create_directories(archive);
        if (withDatabase) {
            std::string error;
            EXPECT_TRUE(of::MakeCatalogueDb(database, sheetRows(), &error)) << error;
        }
    }

    orbdisc::QrvDataForm& window() {
        if (!m_window) m_window = std::make_unique<orbdisc::QrvDataForm>(archive, QStringList{QString::fromStdString(dir.path().string())});
        return *m_window;
    }
    orbdisc::Form2& form2() { return *window().form2(); }
    orbdisc::Form4& form4() { return *form2().form4(); }

    // A CD copy on the shelf with a leader of all five points at its place.
    std::string cd(const std::string& name, const fx::ProductCd& recipe = of::SensorCd("PAN"),
                   const of::ScenePoints& points = {}) {
        const std::string root = of::WriteCd(shelf + "/" + name, recipe);
        const int base = recipe.scene.ext == "t2a" || recipe.scene.ext == "t2b" ? 3960 : 6120;
        std::string leader = "LEADER." + recipe.scene.ext;
        for (char& c : leader) c = char(std::toupper(static_cast<unsigned char>(c)));
        of::WriteBytes(root + "/PRODUCT1/" + leader, of::PointsLeader(base, points));
        return root;
    }

    std::string read(const char* name) const { return sky::testing::readFile(archive + "/" + name); }
    QString text(int number) { return window().text(number)->text(); }

    sky::testing::ScriptedUi ui;
    sky::testing::TempDir dir;
    std::string archive = dir.file("archive");
    std::string database = archive + "/SATSCENE-FIN.db";
    std::string shelf = dir.file("shelf");

private:
    std::unique_ptr<orbdisc::QrvDataForm> m_window;
};

}  // namespace orbdisc::tests
