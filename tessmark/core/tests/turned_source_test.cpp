// Turned images: the source lines one output line reaches, the line caches sized for
// them so that no block is read again for every output line, the refusal before any
// work of a turn whose lines do not fit the budget, and outputs that keep their bytes.
#include "raster/core/TiffStriles.h"
#include "raster/tests/TiffFixture.h"
#include "tessmark/core/MrzImages.h"
#include "tessmark/core/PolyFit.h"
#include "tessmark/core/RawImages.h"
#include "tessmark/core/RectifyCommands.h"
#include "tessmark/core/RectifyFiles.h"
#include "tessmark/core/TiffImages.h"
#include "tessmark/core/tests/ImageFixtures.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

namespace {

using fixture::BilRaster;
using tessmark::CornerRecord;
using tessmark::IImageFile;
using tessmark::Polynomial;

constexpr int kRows = 90, kCols = 120;

unsigned Sample(int band, int line, int col) { return static_cast<unsigned>(band * 70 + line * 13 + col * 7) % 251; }
// Multiplying by 257 puts the byte sample in both halves of a 16-bit value, and adding the line
// makes the two halves differ; 250 * 257 + 599 = 64849 still fits 16 bits for every line used
// here.
unsigned Sample16(int band, int line, int col) { return Sample(band, line, col) * 257 + unsigned(line); }

// Both directions of one rotation, each a first-order polynomial whose terms beyond x and y are
// zero.
struct Turn {
    Polynomial inverse;  // master to uncorrected
    Polynomial forward;  // uncorrected to master
};

// A turn by `degrees` about the image's centre onto a master that holds all of it.
Turn TurnBy(double degrees, int rows, int cols) {
    // The offset o is half the diagonal plus 2; every pixel lies within half a diagonal of the
    // centre, so the turned image lands at non-negative master coordinates with a small margin.
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    const double cx = cols / 2.0, cy = rows / 2.0, o = std::hypot(rows, cols) / 2.0 + 2.0;
    const auto f = [](double v) { return static_cast<float>(v); };
    Turn t;
    // The forward map is X = o + c(x - cx) - s(y - cy) and Y = o + s(x - cx) + c(y - cy), so the
    // image centre lands on (o, o); at 90 degrees it reduces to X = o - (y - cy), Y = o + (x -
    // cx).
    t.forward = {{f(o - c * cx + s * cy), f(c), f(-s), 0, 0, 0}, {f(o - s * cx - c * cy), f(s), f(c), 0, 0, 0}, 1};
    // The inverse map is the transposed rotation about (o, o) taken back to (cx, cy); because the
    // coefficients are stored as floats, a round trip through both maps is only close, not exact.
    t.inverse = {{f(cx - c * o - s * o), f(c), f(s), 0, 0, 0}, {f(cy + s * o - c * o), f(-s), f(c), 0, 0, 0}, 1};
    return t;
}

// FNV-1a of a file's bytes, as text.
std::string Checksum(const std::string& bytes) {
    // The 64-bit FNV-1a offset basis; each byte is XORed in and then multiplied by the FNV prime,
    // wrapping modulo 2^64.
    std::uint64_t h = 1469598103934665603ull;
    for (const char b : bytes) h = (h ^ static_cast<unsigned char>(b)) * 1099511628211ull;
    char text[17];
    // Sixteen hex digits plus the terminating null fill the 17-byte buffer exactly.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// Builds the scenes, masters and fits the tests need on top of ImageTest's state, ui, dir and file
// helpers.
class TurnedSource : public fixture::ImageTest {
protected:
    void Use(const Turn& t) { UseFit(t.inverse, t.forward); }
    // GCPs of the turn at a 4 x 3 lattice of the image, fitted as the commands fit them.
    void Collect(const Turn& t, int rows, int cols) {
        // Cleared first, so a previous case's points never join this fit.
        state.gcpList.clear();
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j) {
                tessmark::CGcpData g;
                g.m_id = int(state.gcpList.size()) + 1;
                // Integer division spreads the points over the image; for 600 columns the x values
                // are 0, 199, 399, 599, and for 600 rows the y values are 0, 299, 599; ids run
                // from 1 to 12.
                g.m_uncorrected = {(cols - 1) * i / 3, (rows - 1) * j / 2};
                const auto [X, Y] = t.forward.Map(g.m_uncorrected.x, g.m_uncorrected.y);
                // Master positions are rounded to whole pixels, so the refitted polynomial only
                // approximates the turn.
                g.m_reference = {int(std::lround(X)), int(std::lround(Y))};
                state.gcpList.push_back(g);
            }
        // The order is chosen before the refit so that a first-order fit is made from the twelve
        // points; the caller checks fitReady afterwards.
        state.firstOrder = true;
        tessmark::RefitChosenOrder(state);
    }
    std::string Mrz(int bands, int bytes) {
        // The header's bit depth is bytes * 8, and 2-byte scenes take Sample16 so that their high
        // and low bytes differ.
        return Write("scene.mrz", fixture::MrzHeader(kRows, kCols, bands, bytes, bytes * 8) +
                                      BilRaster(kRows, kCols, bands, bytes, bytes == 2 ? Sample16 : Sample));
    }
    std::string Tiff() {
        fixture::TiffRecipe recipe;
        recipe.cols = kCols;
        recipe.rows = kRows;
        recipe.bands = 4;
        recipe.bits = 16;
        // Separate planes, deflate and 16 rows per strip give each of the 4 bands six strips for
        // 90 rows, the last one holding 10 rows.
        recipe.planar = PLANARCONFIG_SEPARATE;
        recipe.compression = COMPRESSION_ADOBE_DEFLATE;
        recipe.rowsPerStrip = 16;
        recipe.value = [](int b, std::uint32_t r, std::uint32_t c) { return double(Sample16(b, int(r), int(c))); };
        const std::string path = dir.file("scene.tif");
        EXPECT_TRUE(fixture::writeTiff(path, recipe));
        return path;
    }
    // Every sample 9.
    std::string Master(int rows, int cols, int bands, int bytes) {
        // The raster starts all zero, and the loop sets only the first byte of each sample.
        std::string raster(std::size_t(rows) * cols * bands * bytes, '\0');
        for (std::size_t i = 0; i < raster.size(); i += std::size_t(bytes)) raster[i] = '\x09';
        // Stored as correctedPath, so registration writes into this file.
        state.correctedPath = Write("master.mrz", fixture::MrzHeader(rows, cols, bands, bytes, 8 * bytes) + raster);
        return state.correctedPath;
    }
};

// Rectified and registered outputs, unturned and turned, in every format: the bytes
// they had before the caches were sized for the turn.
TEST_F(TurnedSource, OutputsKeepTheirBytes) {
    // Outputs and masters are created inside the test directory.
    state.workingFolder = dir.path().string();
    // Each band-map question is answered with one empty name per label.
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
        // Each case installs its own turn of the 90 by 120 scene, so an earlier case's fit never
        // carries over.
        Use(TurnBy(c.degrees, kRows, kCols));
        std::unique_ptr<IImageFile> image;
        int bands = 3, bytes = 1;
        switch (c.kind) {
        // The comma operator also sets the sample width to 2 within the same case.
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
        // The corner record gives the turned image's outline in master coordinates; its origin
        // becomes the output corner.
        const CornerRecord corners = Corners(*image);
        image->m_outputCorner = corners.Origin();
        // A progress window is created first so that the check below can show the command closed
        // it.
        image->m_progress.Create();
        std::string output;
        if (c.registering) {
            // The master is square, sized from the sixth corner point's coordinates plus 8.
            const int side = corners.points[5].x + corners.points[5].y + 8;
            // A PCT image registers into a file.pct of 3-byte samples all 9; the other kinds
            // register into an MRZ master that matches their bands and sample width.
            output = c.kind == kPct ? Write("file.pct", fixture::SizeHeader(side, side) +
                                                            std::string(std::size_t(side) * side * 3, '\x09'))
                                    : Master(side, side, bands, bytes);
            // Queued answer for the message that registration may show.
            ui.answerMessages({platform::IDOK});
            ASSERT_TRUE(image->RegisterImage(corners.Height(), corners.Width(), corners.Origin().x, corners.Origin().y));
        } else {
            // Indexed by Kind, so this order must match the enum.
            const char* names[] = {"out.mrz", "out.z9", "out.tif", "rectfile.pct"};
            output = dir.file(names[c.kind]);
            // The save dialog is answered with the output path, and the question that follows is
            // answered yes.
            ui.answerDialogs({output});
            ui.answerMessages({platform::IDYES});
            ASSERT_TRUE(image->CreateBlank(corners.Height(), corners.Width(), corners.points));
            // A PCT output keeps the chosen name; the other kinds are checked at m_outputPath,
            // wherever the command put it.
            output = c.kind == kPct ? output : image->m_outputPath;
        }
        EXPECT_FALSE(image->m_progress.Exists());
        // Removing the output makes the next case create its own file.
        EXPECT_EQ(Checksum(sky::testing::readFile(output)), c.checksum);
        std::filesystem::remove(output);
    }
}

// Every source block is read once however far the image is turned, by the walk its
// plan sizes, in rectification and registration, and the walk holds no more than the
// plan says; a budget too small for the turn reads blocks again (a source that may be
// read again) but writes the same bytes. Every output line of the forward mapping is
// read once by the cache its plan sizes; a cache of a fixed few lines reads them again
// for every line of the image.
TEST_F(TurnedSource, EachBlockIsReadOnceWhateverTheTurn) {
    // With 240 lines of 200 columns, blocks of 8 lines by 64 columns give 30 block rows and 4
    // block columns, the last one partial.
    constexpr int rows = 240, cols = 200, bands = 3, blockLines = 8, blockCols = 64;
    state.workingFolder = dir.path().string();
    auto image = Open<tessmark::CPctImages>(
        Write("scene.pct", fixture::SizeHeader(rows, cols) + BilRaster(rows, cols, bands, 1, Sample)));
    const struct {
        const char* name;
        double degrees;
    } cases[] = {{"unturned", 0}, {"6 degrees", 6}, {"90 degrees", 90}, {"135 degrees", 135}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(TurnBy(c.degrees, rows, cols));
        const CornerRecord corners = Corners(*image);
        const tessmark::SourceMapping map(Polynomial::Inverse(state), rows, cols);
        // Registered inside the turned image's outline.
        state.mosaicDefined = true;
        state.mosaicLast = 3;
        for (std::size_t k = 0; k < 4; ++k) state.mosaicMasterPts[k] = corners.points[k];
        // The inverse mapping, into a new raster and into the master.
        for (const bool registering : {false, true}) {
            SCOPED_TRACE(registering ? "registering" : "rectifying");
            const int side = corners.points[5].x + corners.points[5].y + 8;
            const tessmark::RegisterArea area(state, rows, cols);
            const tessmark::PositionGrid grid =
                registering ? tessmark::RegisterGrid(area, corners.Height(), corners.Width(), corners.Origin().x,
                                                     corners.Origin().y, side, side)
                            : tessmark::RectifyGrid(corners.Origin(), corners.Height(), corners.Width());
            // Registration writes master lines of side samples per band, and rectification writes
            // lines as wide as the outline.
            const std::size_t outLineBytes = std::size_t(registering ? side : corners.Width()) * bands;
            std::string written;
            // Runs one pass under the given budget and returns how many times the most-read block
            // was read, and the total number of reads.
            const auto run = [&](std::uint64_t budget) {
                const raster::ScopedBlockBudget held(budget);
                std::map<int, int> reads;  // block, reads
                tessmark::BlockSource source;
                source.lines = rows, source.cols = cols, source.bands = bands, source.sampleBytes = 1;
                source.blockLines = blockLines, source.blockCols = blockCols;
                // Marked rereadable, so a walk that cannot hold its blocks reads them again
                // instead of refusing.
                source.rereadable = true;
                source.read = [&](const tessmark::SourceRect& r, std::uint8_t* out, std::size_t stride,
                                  std::uint8_t*) {
                    // The key is block row * 100 + block column, which stays unique because there
                    // are at most 4 block columns; a rectangle at top 16, left 128 counts under
                    // 202.
                    ++reads[r.top / blockLines * 100 + r.left / blockCols];
                    // Writes the same samples the file holds, band-interleaved within each line,
                    // with stride bytes between lines, so a walk through this source must
                    // reproduce the file's output.
                    for (int l = 0; l < r.lines; ++l)
                        for (int k = 0; k < r.cols; ++k)
                            for (int b = 0; b < bands; ++b)
                                out[std::size_t(l) * stride + std::size_t(k * bands + b)] =
                                    std::uint8_t(Sample(b, r.top + l, r.left + k));
                    return true;
                };
                const tessmark::WalkPlan plan = tessmark::PlanWalk(map, grid, source, outLineBytes);
                if (registering) {
                    // A fresh master each pass, so the two budgets can be compared byte for byte.
                    const std::string master = Master(side, side, bands, 1);
                    const tessmark::RegisterJob job{map,
                                                    source,
                                                    plan,
                                                    {{0, 0}, {1, 1}, {2, 2}},
                                                    corners.Height(),
                                                    corners.Width(),
                                                    corners.Origin().x,
                                                    corners.Origin().y,
                                                    {}};
                    const tessmark::MasterFile into{master, {5000, side, side, bands, 1, false}};
                    EXPECT_TRUE(tessmark::RunRegistration(*image, job, into, "Transform..."));
                    written = sky::testing::readFile(master);
                } else {
                    const tessmark::RectifyJob job{map,
                                                   source,
                                                   plan,
                                                   tessmark::LineLayout::ByLine(corners.Width()),
                                                   corners.Height(),
                                                   corners.Width(),
                                                   corners.Origin(),
                                                   std::size_t(corners.Width()) * bands};
                    written.clear();
                    // Each output line is appended in the order it is delivered; returning true
                    // lets the walk continue.
                    EXPECT_TRUE(tessmark::RunInverseMapping(*image, job, [&](int, const std::uint8_t* bytes) {
                        written.append(reinterpret_cast<const char*>(bytes), std::size_t(corners.Width()) * bands);
                        return true;
                    }));
                }
                int most = 0, total = 0;
                for (const auto& [block, n] : reads) most = std::max(most, n), total += n;
                return std::pair{most, total};
            };
            // Under the default budget the plan's walk must read no block twice.
            const auto [most, total] = run(raster::BlockBudget());
            EXPECT_EQ(most, 1);
            const std::string planned = written;
            const int fewTotal = run(std::uint64_t(4) * blockLines * 256 * bands).second;
            if (c.degrees >= 90) EXPECT_GT(fewTotal, total) << "the fixture shows no fault";
            // Reading blocks again must not change a single output byte.
            EXPECT_TRUE(written == planned);
        }
        // The forward mapping holds output lines instead.
        const tessmark::BilLayout out{5000, corners.Height(), corners.Width(), bands, 1, false};
        // The forward map sends each source line across several output lines; spanBytes is what
        // holding them takes.
        const tessmark::CachePlan plan =
            tessmark::PlanOutputCache(Polynomial::Forward(state), rows, cols, corners.Origin(), out);
        std::string planned;
        // The planned span first, so its bytes become the reference for the three-line cache.
        for (const std::uint64_t budget : {plan.spanBytes, 3 * out.LineBytes()}) {
            const std::string path = dir.file("forward.pct");
            // The output is pre-sized with zeros, since the forward mapping reads output lines
            // back before writing them.
            Write("forward.pct", std::string(out.FileBytes(), '\0'));
            tessmark::OutputFile file(path, path);
            const Polynomial forward = Polynomial::Forward(state);
            ASSERT_TRUE(tessmark::RunForwardMapping(*image, forward, corners.Origin(), file, out, 70, budget));
            // Taken before Commit, so only the mapping's own reads are counted.
            const std::uint64_t reads = file.Reads();
            ASSERT_TRUE(file.Commit());
            if (budget == plan.spanBytes) {
                // With the planned cache, each output line is read at most once.
                EXPECT_LE(reads, std::uint64_t(corners.Height()));
                planned = sky::testing::readFile(path);
            } else {
                // A cache of three lines rereads lines for every source line whenever the image is
                // turned.
                if (c.degrees != 0) EXPECT_GT(reads, 2u * corners.Height()) << "the fixture shows no fault";
                EXPECT_TRUE(sky::testing::readFile(path) == planned);
            }
        }
    }
}

// A turn whose blocks do not fit the budget is refused by both commands before any
// dialog, question, progress window or file, with the class's own message and beneath
// it the file, what the turn holds and the budget: a compressed source, whose blocks
// would be decoded again and again, and the forward mapping's output lines. A source
// read where it lies reads its blocks again instead, and so does the same image
// unturned, or read upwards a strip at a time.
TEST_F(TurnedSource, ATurnBeyondTheBudgetIsRefusedBeforeAnyWork) {
    // A 1 MiB budget holds for the whole test, so the 600-line turns exceed it.
    const raster::ScopedBlockBudget budget(std::uint64_t(1) << 20);
    constexpr int side = 600;
    state.workingFolder = dir.path().string();
    enum Kind { kMrz, kZ9, kTiff, kDeflateTiff, kPct };
    const struct {
        const char* name;
        Kind kind;
        double degrees;
        bool registering;
        const char* message;  // none: not refused
        const char* reason;
    } cases[] = {
        {"mrz rectified", kMrz, 90, false, nullptr, ""},
        {"mrz registered", kMrz, 90, true, nullptr, ""},
        {"z9 rectified", kZ9, 90, false, nullptr, ""},
        {"tif rectified", kTiff, 90, false, nullptr, ""},
        {"tif in deflate strips rectified", kDeflateTiff, 90, false, "Rectifying..Error.",
         "as the fit turns it, 64 output lines reach 600 of its lines, held at once in blocks of 64 lines, beside "
         "what its reader keeps decoded (1 MB): 2 MB with the output lines, more than the 1 MB that reading one "
         "file may hold"},
        {"tif in deflate strips registered", kDeflateTiff, 90, true, "Rectifying..Error.",
         "as the fit turns it, 64 output lines reach 600 of its lines, held at once in blocks of 64 lines, beside "
         "what its reader keeps decoded (1 MB): 2 MB with the output lines, more than the 1 MB that reading one "
         "file may hold"},
        {"tif in deflate strips unturned", kDeflateTiff, 0, false, nullptr, ""},
        {"tif in deflate strips upside down", kDeflateTiff, 180, false, nullptr, ""},
        {"pct rectified", kPct, 90, false, "Transform...",
         "as the fit turns it, one of its lines reaches 600 lines of the output, held at once: 2 MB, more than the "
         "1 MB that writing one file may hold"},
        {"pct registered", kPct, 90, true, "RegisterImage",
         "as the fit turns it, one of its lines reaches 602 lines of the output, held at once: 2 MB, more than the "
         "1 MB that writing one file may hold"},
        {"pct unturned", kPct, 0, false, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The directory is emptied so that the file count below covers only this case.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        // Twelve points of the turn are fitted as the commands fit them, rather than installing
        // the exact turn.
        Collect(TurnBy(c.degrees, side, side), side, side);
        ASSERT_TRUE(state.fitReady);
        std::unique_ptr<IImageFile> image;
        switch (c.kind) {
        case kMrz:
            image = Open<tessmark::CMrzImages>(Write("scene.mrz", fixture::MrzHeader(side, side, 3, 1, 8) +
                                                                      BilRaster(side, side, 3, 1, Sample)));
            break;
        case kZ9:
            image = Open<tessmark::CZ9Images>(
                Write("scene.z9", fixture::SizeHeader(side, side) + BilRaster(side, side, 8, 2, Sample16)));
            break;
        case kTiff:
        case kDeflateTiff: {
            fixture::TiffRecipe recipe;
            recipe.cols = recipe.rows = side;
            recipe.bands = 3;
            // An uncompressed TIFF is read where it lies and rereads its strips; a deflate TIFF
            // would decode them again, so its turn is refused.
            recipe.compression = c.kind == kTiff ? COMPRESSION_NONE : COMPRESSION_ADOBE_DEFLATE;
            recipe.rowsPerStrip = 8;
            ASSERT_TRUE(fixture::writeTiff(dir.file("scene.tif"), recipe));
            image = Open<tessmark::CTiffImages>(dir.file("scene.tif"));
            break;
        }
        case kPct:
            image = Open<tessmark::CPctImages>(
                Write("scene.pct", fixture::SizeHeader(side, side) + BilRaster(side, side, 3, 1, Sample)));
            break;
        }
        const CornerRecord corners = Corners(*image);
        // Registered inside the turned image's outline.
        state.mosaicDefined = true;
        state.mosaicLast = 3;
        for (std::size_t k = 0; k < 4; ++k) state.mosaicMasterPts[k] = corners.points[k];
        // The master is square, sized by the larger coordinate of the sixth corner point plus 8.
        const int masterSide = std::max(corners.points[5].x, corners.points[5].y) + 8;
        // A Z9 master matches its 8 bands of 2-byte samples; every other kind uses 3 bands of 1
        // byte.
        const int masterBands = c.kind == kZ9 ? 8 : 3, masterBytes = c.kind == kZ9 ? 2 : 1;
        const std::string masterPath = Master(masterSide, masterSide, masterBands, masterBytes);
        const std::string blank(std::size_t(masterSide) * masterSide * 3, '\0');
        const std::string pctTarget = Write("file.pct", fixture::SizeHeader(masterSide, masterSide) + blank);
        // Both targets' bytes are kept so that a refusal can be shown to leave them untouched.
        const std::string master = sky::testing::readFile(masterPath), pct = sky::testing::readFile(pctTarget);
        // The master is opened and its header read, as both commands expect of the master image.
        tessmark::CMrzImages masterImage(state);
        ASSERT_TRUE(masterImage.OpenImageFile(masterPath));
        ASSERT_TRUE(masterImage.ReadHeader());
        // Counts band-map questions; a refusal must come before any of them.
        int asked = 0;
        state.askBandMap = [&asked](const tessmark::BandMapRequest& r) {
            ++asked;
            return std::optional<std::vector<std::string>>(std::vector<std::string>(r.labels.size()));
        };
        ui.messages.clear();
        ui.dialogs.clear();
        progress.created = 0;
        // Directory entries are counted before the command so that a refusal can be shown to
        // create no file.
        const auto before = std::distance(std::filesystem::directory_iterator(dir.path()), {});
        if (!c.message) {
            // Only rectification of a non-PCT image asks for an output name here.
            if (c.kind != kPct && !c.registering) ui.answerDialogs({dir.file("out")});
            EXPECT_TRUE(c.registering ? tessmark::RunRegister(state, *image, &masterImage)
                                      : tessmark::RunRectify(state, *image, &masterImage));
            EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
            // Cases that are not refused stop here, since the refusal checks do not apply to them.
            continue;
        }
        EXPECT_FALSE(c.registering ? tessmark::RunRegister(state, *image, &masterImage)
                                   : tessmark::RunRectify(state, *image, &masterImage));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, c.message);
        // The detail is the source path, ": " and the reason, which states the lines reached, the
        // bytes held and the budget.
        EXPECT_EQ(ui.messages[0].detail, image->m_file.Path() + ": " + c.reason);
        EXPECT_TRUE(ui.dialogs.empty());
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(progress.created, 0);
        EXPECT_FALSE(image->m_progress.Exists());
        // The master, the directory and the PCT target are all unchanged by the refused command.
        EXPECT_TRUE(sky::testing::readFile(masterPath) == master);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), before);
        EXPECT_TRUE(sky::testing::readFile(pctTarget) == pct);
    }
}

}  // namespace
