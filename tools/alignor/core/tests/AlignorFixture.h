#pragma once
// What the engine tests share: small inputs whose values a test can compute, jobs
// over a one-unit grid, a progress that keeps its calls, and the GDAL programs.
#include "tools/alignor/core/RegistrationEngine.h"

#include "raster/tests/TiffFixture.h"

#include <QProcess>
#include <QStandardPaths>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace alignor::testing {

// Output of a program, or nothing when it is missing or fails.
inline std::optional<std::string> RunTool(const std::string& program, const std::vector<std::string>& args) {
    const QString exe = QStandardPaths::findExecutable(QString::fromStdString(program));
    if (exe.isEmpty()) return std::nullopt;
    QStringList list;
    for (const auto& a : args) list << QString::fromStdString(a);
    QProcess p;
    p.start(exe, list);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    return p.readAllStandardOutput().toStdString();
}

inline bool HaveTool(const char* name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

class RecordingProgress : public platform::NullProgress {
public:
    void SetRange(int lower, int upper) override { range = {lower, upper}; }
    int SetPos(int pos) override {
        positions.push_back(pos);
        return 0;
    }
    std::pair<int, int> range{-1, -1};
    std::vector<int> positions;
};

// A north-up grid of unit pixels over the input: output pixel (c, r) has its centre
// at (c + 0.5, rows - r - 0.5), and the model below maps it to input (c + du, r + dv).
inline OutputGrid UnitGrid(int cols, int rows) {
    OutputGrid g;
    g.ulx = 0, g.uly = rows, g.px = g.py = 1, g.pixels = cols, g.lines = rows;
    return g;
}

inline PolyModel ShiftModel(int rows, double du, double dv) {
    PolyModel m;
    m.order = 1, m.terms = 3;
    m.P = {-0.5 + du, 1, 0, 0, 0, 0};
    m.Q = {rows - 0.5 + dv, 0, -1, 0, 0, 0};
    return m;
}

inline InputImage TiffInput(const std::string& path, const fixture::TiffRecipe& r) {
    InputImage in;
    in.path = path;
    in.kind = InputKind::Tiff;
    in.rows = int(r.rows), in.cols = int(r.cols), in.bands = r.bands, in.bits = r.bits;
    in.sampleFormat = r.format, in.planar = r.planar, in.recordLength = int(r.cols);
    return in;
}

// A job of the Reference engine writing the pixel keys.
inline RegistrationJob PixelJob(const InputImage& in, const std::string& out, int method, const PolyModel& m) {
    RegistrationJob job;
    job.engine = in.bits == 32 ? EngineKind::Float : EngineKind::Reference;
    job.keys = KeyChoice::Pixel;
    job.input = in;
    job.grid = UnitGrid(in.cols, in.rows);
    job.method = method;
    job.inverse = m;
    job.outputPath = out;
    return job;
}

inline std::size_t FilesIn(const std::filesystem::path& dir) {
    std::size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(dir); it != std::filesystem::directory_iterator(); ++it) ++n;
    return n;
}

}  // namespace alignor::testing
