// JPEG pictures: the parameters, the display load and the full-resolution reader.
// links: skyloom_formats
#include "FuzzSupport.h"
#include "FuzzWindow.h"

#include "raster/tests/JpegFixtures.h"

namespace {

// Writes four small pictures with the fixture, one per row of the table, and adds each as a seed;
// the width, height, channel count and hsamp of each row go to writeJpeg unchanged.
void MakeSeeds(fuzz::Seeds& seeds) {
    namespace jpeg = sky::testing::jpeg;
    const struct {
        const char* name;
        int width, height, channels, hsamp;
    } pictures[] = {{"grey.jpg", 9, 7, 1, 1}, {"rgb420.jpg", 17, 9, 3, 2}, {"rgb444.jpg", 8, 8, 3, 1},
                    {"cmyk.jpg", 4, 4, 4, 1}};
    for (const auto& p : pictures) {
        const std::string path = seeds.Scratch(p.name);
        jpeg::writeJpeg(path, p.width, p.height, p.channels, p.hsamp);
        seeds.AddFile(p.name, path);
    }
}

}  // namespace

// When seed generation is asked for, it runs before output is silenced.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteInput("input.jpg", data, size);
    fuzz::Handler h(path, "jpg");
    // Only a load that returns 1 goes on, so the full-resolution reader only sees pictures whose
    // display load has filled m_display.
    if (h.formats.LoadJpeg(path) != 1) return 0;
    fuzz::WindowRows rows;
    // The full-resolution read runs only when Place accepts the display's columns and rows.
    if (rows.Place(int(h.doc->m_display.cols), int(h.doc->m_display.rows)))
        fullres::ReadJpeg(fuzz::SourceOf(*h.doc), rows.target);
    return 0;
}
