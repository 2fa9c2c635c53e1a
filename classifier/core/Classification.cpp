/*
 * Assigns every pixel of a GeoTIFF scene to a class value from a sample file and writes a one-band
 * 8-bit map with a colour table, plus an optional text report of pixels per class. Run checks the
 * setup, builds the class statistics for the chosen rule and creates the output. WriteRows then
 * reads each row through a Buffer, asks DecisionRules for the class of each non-null pixel, and
 * writes the row of class values. KeepPair commits the map and the report together, or both are
 * abandoned. ClassifyScene opens the scene, the sample file and the report from a request and
 * drives one CSceneClassifier.
 */
#include "Classification.h"

#include "classifier/core/SampleFile.h"
#include "platform/core/Messages.h"
#include "raster/core/ClassColours.h"
#include "raster/core/TiffWriting.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace classifier {

namespace {

constexpr const char* kWriteFailed = "Unable to Write to Disk";
constexpr const char* kCannotOpen = "File Can't be open";
// Below this share of the product of its variances a covariance's determinant counts
// as zero: the bands are (almost) linearly dependent and the inverse means nothing.
constexpr double kSingularShare = 1e-12;
const std::string kDashLine = std::string(85, '-') + "\n";

// Output longer than 127 characters is cut by snprintf, so only short fields are formatted here.
std::string Format(const char* format, auto... args) {
    char text[128];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// The stored name, zero bytes shown as blanks.
std::string NameField(const char (&name)[22]) {
    // All 22 bytes are taken, zeros included, so every name column in the table has the same
    // width.
    std::string field(name, sizeof name);
    std::replace(field.begin(), field.end(), '\0', ' ');
    return field;
}

void Show(const char* text, const char* caption, const std::string& detail = {}) {
    platform::MessageBox(text, caption, platform::MB_OK, detail);
}

std::string TrimmedName(const char (&name)[22]) {
    std::string text = NameField(name);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Why maximum likelihood cannot use a class; empty when it can. The covariance is
// singular when a band does not vary or the determinant of the correlations (the
// covariance's determinant over the product of its variances) is below kSingularShare.
std::string UnusableReason(const StatDataMx& c, int n) {
    // One reason text, carrying the class's pixel count, serves every case that means a singular
    // matrix.
    const std::string singular = "its covariance matrix is singular (" + std::to_string(c.m_count) + " samples)";
    if (c.m_count < 2) return singular;
    if (!c.m_valid) return "every band mean is 0";
    if (c.m_covariance.size() != std::size_t(n) * n) return singular;
    std::vector<double> deviation(n);
    for (int i = 0; i < n; ++i) {
        const double variance = c.m_covariance[std::size_t(i) * n + i];
        // The check is written as !(variance > 0) so that NaN, which fails every comparison, is
        // caught too; a band with zero variance does not vary.
        if (!(variance > 0.0) || !std::isfinite(variance)) return singular;
        deviation[i] = std::sqrt(variance);
    }
    std::vector<double> correlation(std::size_t(n) * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            correlation[std::size_t(i) * n + j] = c.m_covariance[std::size_t(i) * n + j] / (deviation[i] * deviation[j]);
    // Dividing by the deviations gives a unit diagonal, so the determinant no longer depends on
    // the bands' scale. For two bands it is 1 - r^2: r = 0.999 gives about 0.002 and is kept, and
    // only an r within about 5e-13 of 1 falls below the limit.
    const double det = CofactorDeterminant(correlation, n);
    return std::isfinite(det) && det > kSingularShare ? std::string() : singular;
}

}  // namespace

ClassifyRule RuleOf(int algorithm, bool withNull) {
    if (algorithm == 1) return ClassifyRule::MinimumDistance;
    if (algorithm == 2) return ClassifyRule::Parallelepiped;
    // Every value other than 1 and 2 selects maximum likelihood; withNull picks the variant for
    // which ClassColourMap uses white instead of 0 as its no-class colour.
    return withNull ? ClassifyRule::MaximumLikelihoodNull : ClassifyRule::MaximumLikelihood;
}

std::string OtherBandCount(int sampleBands, int imageBands) {
    return "The sample file holds " + std::to_string(sampleBands) + " bands, the image " + std::to_string(imageBands);
}

const char* ProgressCaption(ClassifyRule rule) {
    switch (rule) {
    case ClassifyRule::MinimumDistance: return "Writting Minimum Distance Classification Output";
    case ClassifyRule::Parallelepiped: return "Writting Parallelopiped Classification Output";
    default: return "Writting Maximum Likelyhood Classification Output";
    }
}

std::string ReportHeading(ClassifyRule rule, const std::vector<std::uint16_t>& bands) {
    std::string text = rule == ClassifyRule::MinimumDistance
                           ? "\nClassification Statistics for Minimum Distance criteria with Bands "
                       : rule == ClassifyRule::Parallelepiped
                           ? "\nClassification Statistics for Parallelepiped criteria with Bands "
                           : "\nClassification Statistics for Maximum likelihood criteria with Bands ";
    // Band indices are zero-based and are shown from 1: bands {0, 2, 3} print as 1,3,4.
    for (std::size_t i = 0; i < bands.size(); ++i) text += (i ? "," : "") + std::to_string(bands[i] + 1);
    return text + "\n\n";
}

std::string ClassTable(const StatDataM* first, std::uint64_t nullCount, std::uint64_t total, ClassifyRule rule) {
    const double pixels = double(total);
    std::string t = "    Class\t\tValue\tNo Of Pixels\tPercentage\n" + kDashLine;
    // Only maximum likelihood can leave classes out, so the other two rules always print counts.
    const bool plain = rule == ClassifyRule::MinimumDistance || rule == ClassifyRule::Parallelepiped;
    for (const StatDataM* c = first; c; c = c->m_next) {
        t += NameField(c->m_name) + "\t" + Format("%d", int(c->m_value)) + "\t";
        if (!plain && !c->m_valid)
            t += "Left out";
        else
            t += Format("%ld", long(c->m_pixelCount)) + "\t\t" + Format("%.2lf %s", c->m_pixelCount * 100.0 / pixels, "%");
        t += "\n" + kDashLine;
    }
    // nullCount * 100 is formed in 64 bits before the division.
    const double nullShare = double(nullCount * 100) / pixels;
    // The tab layout and the null share's format depend on the rule: six decimals for minimum
    // distance and parallelepiped, two otherwise.
    t += "Null" + std::string(18, ' ') + "\t\t" + Format("%ld", long(nullCount)) +
         (rule == ClassifyRule::MaximumLikelihoodNull ? "\t" : "\t\t") +
         Format(plain ? "%lf %s" : "%.2lf %s", nullShare, "%") + "\n" + kDashLine;
    t += "Total Points =  " + Format("%ld", long(total)) + (rule == ClassifyRule::MaximumLikelihood ? "\t" : "") +
         "\n" + kDashLine;
    return t;
}

std::vector<std::uint16_t> ClassColourMap(const StatDataM* first, ClassifyRule rule) {
    std::vector<raster::ClassColour> classes;
    // Only the low byte of each stored colour component is used.
    for (const StatDataM* c = first; c; c = c->m_next)
        classes.push_back({c->m_value, platform::RGB(c->m_red & 0xFF, c->m_green & 0xFF, c->m_blue & 0xFF)});
    const platform::COLORREF none = rule == ClassifyRule::MaximumLikelihoodNull ? platform::RGB(255, 255, 255) : 0;
    return raster::ClassColourMap(classes, none);
}

std::vector<std::string> LeaveOutUnusableClasses(StatDataM* first, int chosenBands) {
    std::vector<std::string> lines;
    for (StatDataM* node = first; node; node = node->m_next) {
        const auto* x = dynamic_cast<const StatDataMx*>(node);
        // Only StatDataMx nodes are checked; other nodes are never left out here.
        const std::string reason = x ? UnusableReason(*x, chosenBands) : std::string();
        if (reason.empty()) continue;
        // A class with m_valid false is what ClassTable prints as left out.
        node->m_valid = false;
        lines.push_back("Class " + TrimmedName(node->m_name) + " (value " + std::to_string(node->m_value) +
                        ") is left out: " + reason);
    }
    return lines;
}

CSceneClassifier::CSceneClassifier(ClassifySetup setup) : m_setup(std::move(setup)) {
    // Without an output from the caller, the classifier writes into its own member file.
    if (!m_setup.output) m_setup.output = &m_ownOutput;
}

CSceneClassifier::~CSceneClassifier() = default;

bool CSceneClassifier::IsNullPixel(const std::uint16_t* values) const {
    return classifier::IsNullPixel(values, m_setup.input->m_samplesPerPixel);
}

bool CSceneClassifier::CheckSetup() const {
    const CGeoTiffFile* in = m_setup.input;
    // These failures return without a message; only a band problem is shown.
    if (!in || !in->m_open || in->m_rows == 0 || in->m_columns == 0 || !m_setup.samples) return false;
    if (m_setup.bands.empty()) {
        Show("Bands not selected", "");
        return false;
    }
    // Band numbers are zero-based, so each must be below the scene's samples per pixel.
    for (std::uint16_t b : m_setup.bands)
        if (b >= in->m_samplesPerPixel) {
            Show("Bands not selected", "");
            return false;
        }
    return true;
}

bool CSceneClassifier::PrepareOutput() {
    CGeoTiffFile& out = *m_setup.output;
    out.m_path = m_setup.outputPath;
    const CGeoTiffFile& in = *m_setup.input;
    // The map has the scene's columns and rows with one 8-bit sample per pixel, and its header
    // fields come from the scene.
    if (!out.CreateForWrite(raster::ImageBytes(in.m_columns, in.m_rows, 1, 8))) return false;
    out.CopyHeaderFrom(in);
    return true;
}

bool CSceneClassifier::ComputeStatistics(ClassifyRule rule, StatContext& context, ClassList& list) {
    context.SetFile(m_setup.samples);
    context.MakeClasses(&list.last, &list.first, StatisticsKind(rule));
    // When there are no areas or no stream, the run ends here, and the file is released before the
    // message.
    if (context.m_noClasses || !list.first) {
        context.SetFileNull();
        Show(kNoTraining, "");
        return false;
    }
    // Means are kept per band of the sample file: it must hold the scene's bands.
    if (context.m_bands != m_setup.input->m_samplesPerPixel) {
        context.SetFileNull();
        Show(OtherBandCount(context.m_bands, m_setup.input->m_samplesPerPixel).c_str(), "Error");
        return false;
    }
    // Duplicates must go before the passes, or each pass would add every pixel into every
    // duplicate node.
    context.MakeUniqueClasses(list.first);
    if (rule == ClassifyRule::MinimumDistance) {
        context.ComputeMean(list.first);
    } else if (rule == ClassifyRule::Parallelepiped) {
        context.ComputeMean(list.first);
        // Parallelepiped needs means and then standard deviations; ComputeStdDev reads the means.
        context.ComputeStdDev(static_cast<StatDataP*>(list.first));
    } else {
        context.ComputeMean_Products(static_cast<StatDataMx*>(list.first));
        context.ComputeStdDev(static_cast<StatDataP*>(list.first));
        // The chosen bands, as zero-based indices into the sample file's bands, restrict each
        // covariance to n x n.
        std::vector<unsigned char> bands(m_setup.bands.begin(), m_setup.bands.end());
        for (StatDataM* node = list.first; node; node = node->m_next)
            static_cast<StatDataMx*>(node)->Compute_Det_Inv(static_cast<unsigned char>(bands.size()), bands.data());
    }
    context.SetFileNull();
    // Only maximum likelihood can leave classes out, so the other rules are done here.
    if (rule == ClassifyRule::MinimumDistance || rule == ClassifyRule::Parallelepiped) return true;
    const std::vector<std::string> leftOut = LeaveOutUnusableClasses(list.first, int(m_setup.bands.size()));
    std::string text;
    for (const std::string& line : leftOut) text += (text.empty() ? "" : "\n") + line;
    // All left-out classes are shown in one message, one line each.
    if (!text.empty()) Show(text.c_str(), "Error");
    // At least one class must remain usable, or there is nothing to classify into.
    for (const StatDataM* node = list.first; node; node = node->m_next)
        if (node->m_valid) return true;
    Show(kNoTraining, "");
    return false;
}

CSceneClassifier::Rows CSceneClassifier::WriteRows(ClassifyRule rule, DecisionRules& rules) {
    CGeoTiffFile& in = *m_setup.input;
    Buffer& buffer = *m_setup.buffer;
    const int planes = in.m_planeCount;
    buffer.m_values = in.m_samplesPerPixel;
    buffer.m_lineCount = static_cast<std::uint8_t>(planes);
    // Planar data gets one line per plane, each holding one band of a row; interleaved data gets
    // one line holding columns x samples values.
    buffer.Alloc(planes > 1 ? in.m_columns : std::size_t(in.m_columns) * in.m_samplesPerPixel);
    std::vector<std::uint16_t> x(in.m_samplesPerPixel);
    std::vector<std::uint8_t> row(in.m_columns);
    // This is how many elements to advance per pixel: 4 bands interleaved in 1 plane step 4, and 4
    // bands in 4 planes step 1, matching what GetValORG reads.
    const unsigned long step = in.m_samplesPerPixel - planes + 1;
    Rows result = Rows::Written;
    for (std::uint32_t r = 0; r < in.m_rows && result == Rows::Written; ++r) {
        for (int j = 0; j < planes && result == Rows::Written; ++j) {
            in.m_currentSample = static_cast<std::uint8_t>(j);
            // Plane j of row r goes into line j; a ReadLine result other than 1 stops the whole
            // write.
            if (in.ReadLine(buffer.GetBufferAddress(static_cast<short>(j)), r) != 1) result = Rows::ReadFailed;
        }
        if (result != Rows::Written) break;
        // The cursor restarts at each row, since Move carried it to the end of the previous one.
        buffer.m_offset = 0;
        for (std::uint32_t c = 0; c < in.m_columns; ++c) {
            buffer.GetValORG(x.data());
            buffer.Move(step);
            // Null pixels skip the rules, become 0 in the map and count towards the report's null
            // row.
            StatDataM* taken = IsNullPixel(x.data()) ? nullptr : rules.Decide(rule, x.data());
            // The class value is cut to 8 bits for the byte map.
            row[c] = taken ? static_cast<std::uint8_t>(taken->m_value) : 0;
            if (taken) taken->m_pixelCount += 1.0;
            else ++m_nullCount;
        }
        // r * 100 is taken in 64 bits because it can exceed 32 bits; the position runs 0..99
        // during the write.
        if (m_setup.progress) m_setup.progress->SetPos(int(std::uint64_t(r) * 100 / in.m_rows));
        // A failed write ends the loop at the next row check.
        if (m_setup.output->WriteLine(row.data(), r) != 1) result = Rows::WriteFailed;
    }
    // Delete runs on every exit from the loop, so a caller's buffer is left unallocated.
    buffer.Delete();
    return result;
}

bool CSceneClassifier::Finish(Rows rows) {
    CGeoTiffFile& out = *m_setup.output;
    // The path is cleared while the outcome is open and restored only after the pair is committed,
    // so a failed run leaves the output without a path.
    out.m_path.clear();
    if (rows == Rows::Written) {
        if (!KeepPair()) return false;
        out.m_path = m_setup.outputPath;
        return true;
    }
    // The scene's rows have been told already.
    if (rows == Rows::WriteFailed) return TellUnwritten(m_setup.outputPath, out.WriteError());
    // A read failure abandons both files without a message of its own here.
    out.AbandonWrite();
    if (m_setup.report) m_setup.report->Abandon();
    return false;
}

// The map and its report are one result: both land or neither does, and an earlier
// pair stays as it was, so that a report never describes a map that is not there.
bool CSceneClassifier::KeepPair() {
    CGeoTiffFile& out = *m_setup.output;
    CReportFile* report = m_setup.report;
    // Each step stops at the first failure, and TellUnwritten abandons what is left of both files.
    if (!out.FinishWrite()) return TellUnwritten(m_setup.outputPath, out.WriteError());
    if (report && !report->Close()) return TellUnwritten(report->Path(), report->Error());
    std::vector<raster::CSafeOutput*> others;
    if (report) others.push_back(report->Written());
    // The commit takes the report's written file along with the map, so both land together.
    if (out.CommitWrite(others)) return true;
    // A failed commit with no map error is put down to the report.
    if (out.WriteError().empty() && report) return TellUnwritten(report->Path(), report->Error());
    return TellUnwritten(m_setup.outputPath, out.WriteError());
}

// Told once neither file of the pair is left half-made.
bool CSceneClassifier::TellUnwritten(const std::string& path, const std::string& why) {
    // This always returns false, so callers can return its result directly; the detail shows the
    // path above the reason.
    const std::string detail = path + "\n" + why;
    m_setup.output->AbandonWrite();
    if (m_setup.report) m_setup.report->Abandon();
    Show(kWriteFailed, "Error", detail);
    return false;
}

bool CSceneClassifier::Run(ClassifyRule rule) {
    // The null count is reset for each run; ClassifyScene reads it afterwards.
    m_nullCount = 0;
    if (!CheckSetup()) return false;
    // A scene some of whose rows could not be read gives no good map.
    if (m_setup.input->ReadFailed()) {
        Show("Error in Reading the Input File", "Error", m_setup.input->m_path + "\nsome of its rows cannot be read");
        return false;
    }
    StatContext context;
    ClassList list;
    if (!ComputeStatistics(rule, context, list)) return false;
    if (!PrepareOutput()) return false;
    if (m_setup.progress) {
        m_setup.progress->SetCaption(ProgressCaption(rule));
        m_setup.progress->SetRange(0, 100);
        m_setup.progress->Show();
    }
    const auto map = ClassColourMap(list.first, rule);
    // The colour map is passed as three consecutive 256-entry tables.
    m_setup.output->SetColorMap(map.data(), map.data() + 256, map.data() + 512);
    if (!m_setup.buffer) {
        // Without a caller's buffer, the scene's bits per sample pick the element type: 16 gives
        // Buffer16, any other value Buffer8.
        m_ownBuffer = m_setup.input->m_bitsPerSample == 16 ? std::unique_ptr<Buffer>(new Buffer16)
                                                           : std::unique_ptr<Buffer>(new Buffer8);
        m_setup.buffer = m_ownBuffer.get();
    }
    DecisionRules rules(list.first, m_setup.bands);
    const Rows rows = WriteRows(rule, rules);
    if (m_setup.progress) m_setup.progress->Hide();
    // The table goes into the report only when every row was written.
    if (rows == Rows::Written && m_setup.report) {
        // Rows times columns is formed in 64 bits, since the product can exceed 32 bits.
        const std::uint64_t total = std::uint64_t(m_setup.input->m_rows) * m_setup.input->m_columns;
        const std::string table = ClassTable(list.first, m_nullCount, total, rule);
        m_setup.report->Write(table);
    }
    if (!Finish(rows)) return false;
    Show("Classification Completed", "Information");
    return true;
}

CReportFile::CReportFile() = default;

CReportFile::~CReportFile() { Abandon(); }

bool CReportFile::Open(const std::string& path) {
    // Any earlier report is dropped first.
    Abandon();
    m_error.clear();
    m_path = path;
    auto target = std::make_unique<raster::CSafeOutput>(path);
    if (path.empty() || !target->IsOpen()) {
        m_error = path.empty() ? "no file name was given" : "no file can be made in its folder: " + target->Error();
        return false;
    }
    // The text goes to the CSafeOutput's write path, not the final path; the target is kept only
    // once the stream is open.
    m_stream = std::fopen(target->WritePath().c_str(), "w+");
    if (!m_stream) {
        m_error = std::strerror(errno);
        return false;
    }
    m_target = std::move(target);
    return true;
}

void CReportFile::Write(const std::string& text) {
    if (!m_stream) return;
    errno = 0;
    // Only the first failure is recorded; errno is cleared beforehand so a stale code is not
    // reported.
    if (std::fwrite(text.data(), 1, text.size(), m_stream) == text.size() || !m_error.empty()) return;
    m_error = errno ? std::strerror(errno) : "the report could not be written";
}

bool CReportFile::Close() {
    if (!m_stream || !m_target) return false;
    errno = 0;
    // An error recorded by an earlier Write also makes Close fail.
    bool ok = std::fflush(m_stream) == 0 && !std::ferror(m_stream) && m_error.empty();
    if (!ok && m_error.empty()) m_error = errno ? std::strerror(errno) : "the report could not be written";
    errno = 0;
    // fclose runs even after a failed flush, so the stream is always released; its error is
    // recorded only if nothing failed before.
    if (std::fclose(m_stream) != 0 && ok) {
        ok = false;
        m_error = errno ? std::strerror(errno) : "the report could not be written";
    }
    m_stream = nullptr;
    // On failure the target is dropped too, so KeepPair never commits a report that failed to
    // close.
    if (!ok) Abandon();
    return ok;
}

void CReportFile::Abandon() {
    if (m_stream) std::fclose(m_stream);
    m_stream = nullptr;
    m_target.reset();
}

std::string CReportFile::Error() const {
    // The report's own message comes first; otherwise the target's message is returned.
    if (!m_error.empty() || !m_target) return m_error;
    return m_target->Error();
}

bool ClassifyScene(const ClassifyRequest& request, std::uint64_t* nullCount) {
    CGeoTiffFile scene;
    scene.m_path = request.scenePath;
    if (!scene.Open() || !scene.ReadHeader()) return false;
    CSampleFile samples;
    if (!samples.OpenPath(request.samplePath)) return false;
    CReportFile report;
    // The report must open before anything is classified; the reason goes into the message's
    // detail.
    if (!report.Open(request.reportPath)) {
        Show(kCannotOpen, "Error", request.reportPath + "\n" + report.Error());
        return false;
    }
    const std::string heading = ReportHeading(request.rule, request.bands);
    // The heading is written first, so Run's class table follows it.
    report.Write(heading);
    ClassifySetup setup;
    setup.input = &scene;
    setup.bands = request.bands;
    setup.outputPath = request.outputPath;
    setup.report = &report;
    // The sample file's stream is passed, so StatContext will not close it.
    setup.samples = samples.GetFile();
    setup.progress = request.progress;
    CSceneClassifier classifier(setup);
    const bool done = classifier.Run(request.rule);
    // The null count is copied out whether or not the run succeeded.
    if (nullCount) *nullCount = classifier.m_nullCount;
    return done;
}

}  // namespace classifier
