// Named pipes in place of the ocean-colour product, the band stack, its ancillary file
// or the wind-speed file: refused at once with a message naming the file, nothing
// written. A watchdog ends the test if anything waits.
#include "importers/oceancolour/OceanRuns.h"
#include "importers/oceancolour/tests/OceanRunFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

using fixture::OceanScene;

TEST(FifoInputs, RefusedAtOnceNamingTheFile) {
    struct Case {
        const char* what;
        std::function<std::string(OceanScene&)> fifo;  // makes the pipe, returns its path
        std::function<oceancolour::RunOutcome(OceanScene&, const std::string&)> run;
    };
    const auto pipeAt = [](const std::string& path) {
        std::filesystem::remove(path);
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
        return path;
    };
    const Case cases[] = {
        {"product for the import", [&](OceanScene& s) { return pipeAt(s.dir.file("pipe.hdf")); },
         [](OceanScene& s, const std::string& p) { return oceancolour::ImportProduct({p, s.out, {true}, {}}); }},
        {"product for the retrieval", [&](OceanScene& s) { return pipeAt(s.dir.file("pipe.hdf")); },
         [](OceanScene& s, const std::string& p) {
             return oceancolour::ComputeFromProduct({p, s.wind, s.out, {true}, {}});
         }},
        {"band stack",
         [&](OceanScene& s) {
             // The stack's side files are real; only the image is a pipe.
             EXPECT_TRUE(oceancolour::ImportProduct({s.product, s.dir.path().string(), {}, {}}).ok);
             return pipeAt(s.dir.file(s.base + ".tif"));
         },
         [](OceanScene& s, const std::string& p) { return oceancolour::ComputeFromImage({p, s.wind, s.out, {true}, {}}); }},
        {"wind-speed file", [&](OceanScene& s) { return pipeAt(s.wind + "/wspjan"); },
         [](OceanScene& s, const std::string&) {
             return oceancolour::ComputeFromProduct({s.product, s.wind, s.out, {true}, {}});
         }},
    };
    for (const Case& c : cases) {
        OceanScene scene;
        const std::string fifo = c.fifo(scene);
        ::alarm(20);  // a reader that waits is killed, and the test fails
        const oceancolour::RunOutcome outcome = c.run(scene, fifo);
        ::alarm(0);
        EXPECT_FALSE(outcome.ok) << c.what;
        EXPECT_NE(outcome.message.find(fifo), std::string::npos) << c.what << ": " << outcome.message;
        EXPECT_TRUE(fixture::Listing(scene.out).empty()) << c.what;
    }
}

}  // namespace
