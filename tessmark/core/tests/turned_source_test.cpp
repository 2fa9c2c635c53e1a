// Turned images: the source lines one output line reaches, the line caches sized for
// them so that no block is read again for every output line, the refusal before any
// work of a turn whose lines do not fit the budget, and outputs that keep their bytes.
#include "raster/core/TiffStriles.h"
#include "raster/tests/TiffFixture.h"
#include "tessmark/core/MrzImages.h"
#include "tessmark/core/RawImages.h"
#include "tessmark/core/RectifyCommands.h"
#include "tessmark/core/RectifyFiles.h"
#include "tessmark/core/TiffImages.h"
#include "tessmark/core/tests/ImageFixtures.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace {

using fixture::BilRaster;
using tessmark::CornerRecord;
using tessmark::IImageFile;
using tessmark::Polynomial;

constexpr int kRows = 90, kCols = 120;

unsigned Sample(int band, int line, int col) { return static_cast<unsigned>(band * 70 + line * 13 + col * 7) % 251; }
unsigned Sample16(int band, int line, int col) { return Sample(band, line, col) * 257 + unsigned(line); }

struct Turn {
    Polynomial inverse;  // master to uncorrected
    Polynomial forward;  // uncorrected to master
};

// A turn by `degrees` about the image's centre onto a master that holds all of it.
Turn TurnBy(double degrees, int rows, int cols) {
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    const double cx = cols / 2.0, cy = rows / 2.0, o = std::hypot(rows, cols) / 2.0 + 2.0;
    const auto f = [](double v) { return static_cast<float>(v); };
    Turn t;
    t.forward = {{f(o - c * cx + s * cy), f(c), f(-s), 0, 0, 0}, {f(o - s * cx - c * cy), f(s), f(c), 0, 0, 0}, 1};
    t.inverse = {{f(cx - c * o - s * o), f(c), f(s), 0, 0, 0}, {f(cy + s * o - c * o), f(-s), f(c), 0, 0, 0}, 1};
    return t;
}

// FNV-1a of a file's bytes, as text.
std::string Checksum(const std::string& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (const char b : bytes) h = (h ^ static_cast<unsigned char>(b)) * 1099511628211ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

class TurnedSource : public fixture::ImageTest {
protected:
    void Use(const Turn& t) {
        state.inverseCoefX = t.inverse.x;
        state.inverseCoefY = t.inverse.y;
        state.forwardCoefX = t.forward.x;
        state.forwardCoefY = t.forward.y;
        state.firstOrder = true;
    }
    CornerRecord Corners(const IImageFile& image) {
        return tessmark::MapCorners(Polynomial::Forward(state), image.GetRows(), image.GetCols());
    }
    std::string Mrz(int bands, int bytes) {
        return Write("scene.mrz", fixture::MrzHeader(kRows, kCols, bands, bytes, bytes * 8) +
                                      BilRaster(kRows, kCols, bands, bytes, bytes == 2 ? Sample16 : Sample));
    }
    std::string Tiff() {
        fixture::TiffRecipe recipe;
        recipe.cols = kCols;
        recipe.rows = kRows;
        recipe.bands = 4;
        recipe.bits = 16;
        recipe.planar = PLANARCONFIG_SEPARATE;
        recipe.compression = COMPRESSION_ADOBE_DEFLATE;
        recipe.rowsPerStrip = 16;
        recipe.value = [](int b, std::uint32_t r, std::uint32_t c) { return double(Sample16(b, int(r), int(c))); };
        const std::string path = dir.file("scene.tif");
        EXPECT_TRUE(fixture::writeTiff(path, recipe));
        return path;
    }
    std::string Master(int rows, int cols, int bands, int bytes) {
        state.correctedPath = Write("master.mrz", fixture::MrzHeader(rows, cols, bands, bytes, 8 * bytes) +
                                                      BilRaster(rows, cols, bands, bytes, [](int, int, int) { return 9u; }));
        return state.correctedPath;
    }
};

// Rectified and registered outputs, unturned and turned, in every format: the bytes
// they had before the caches were sized for the turn.
TEST_F(TurnedSource, OutputsKeepTheirBytes) {
    state.workingFolder = dir.path().string();
    state.askBandMap = [](const tessmark::BandMapRequest& r) {
        return std::optional<std::vector<std::string>>(std::vector<std::string>(r.labels.size()));
    };
    enum Kind { kMrz, kZ9, kTiff, kPct };
    const struct {
        const char* name;
        Kind kind;
        double degrees;
        bool registering;
        const char* checksum;
    } cases[] = {
        {"mrz unturned", kMrz, 0, false, "470a84fb7cd2f1b2"},
        {"mrz 6 degrees", kMrz, 6, false, "ed1b1c77040836c8"},
        {"mrz 90 degrees", kMrz, 90, false, "b46c5e877a2ccda2"},
        {"mrz registered 6 degrees", kMrz, 6, true, "b5942f72aa20f03d"},
        {"z9 6 degrees", kZ9, 6, false, "eb033d9b4e25aa70"},
        {"z9 registered 90 degrees", kZ9, 90, true, "bdef5211730010e1"},
        {"tif unturned", kTiff, 0, false, "4d107a9ad4c266d8"},
        {"tif 6 degrees", kTiff, 6, false, "28781fbecc3d8af1"},
        {"tif 90 degrees", kTiff, 90, false, "5913fb5b9483c612"},
        {"tif registered 6 degrees", kTiff, 6, true, "c3d9a75b76587539"},
        {"pct unturned", kPct, 0, false, "1d5266be214c805a"},
        {"pct 6 degrees", kPct, 6, false, "7b58164846aa6db4"},
        {"pct 90 degrees", kPct, 90, false, "9bb92565379c3fa1"},
        {"pct registered 6 degrees", kPct, 6, true, "745848ce94b65979"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(TurnBy(c.degrees, kRows, kCols));
        std::unique_ptr<IImageFile> image;
        int bands = 3, bytes = 1;
        switch (c.kind) {
        case kMrz: image = Open<tessmark::CMrzImages>(Mrz(3, 2)), bytes = 2; break;
        case kZ9:
            image = Open<tessmark::CZ9Images>(
                Write("scene.z9", fixture::SizeHeader(kRows, kCols) + BilRaster(kRows, kCols, 8, 2, Sample16)));
            bands = 8, bytes = 2;
            break;
        case kTiff: image = Open<tessmark::CTiffImages>(Tiff()), bands = 4, bytes = 2; break;
        case kPct:
            image = Open<tessmark::CPctImages>(
                Write("scene.pct", fixture::SizeHeader(kRows, kCols) + BilRaster(kRows, kCols, 3, 1, Sample)));
            break;
        }
        const CornerRecord corners = Corners(*image);
        image->m_outputCorner = corners.Origin();
        image->m_progress.Create();
        std::string output;
        if (c.registering) {
            const int side = corners.points[5].x + corners.points[5].y + 8;
            output = c.kind == kPct ? Write("file.pct", fixture::SizeHeader(side, side) +
                                                            std::string(std::size_t(side) * side * 3, '\x09'))
                                    : Master(side, side, bands, bytes);
            ui.answerMessages({platform::IDOK});
            ASSERT_TRUE(image->RegisterImage(corners.Height(), corners.Width(), corners.Origin().x, corners.Origin().y));
        } else {
            const char* names[] = {"out.mrz", "out.z9", "out.tif", "rectfile.pct"};
            output = dir.file(names[c.kind]);
            ui.answerDialogs({output});
            ui.answerMessages({platform::IDYES});
            ASSERT_TRUE(image->CreateBlank(corners.Height(), corners.Width(), corners.points));
            output = c.kind == kPct ? output : image->m_outputPath;
        }
        EXPECT_FALSE(image->m_progress.Exists());
        EXPECT_EQ(Checksum(sky::testing::readFile(output)), c.checksum);
        std::filesystem::remove(output);
    }
}

}  // namespace
