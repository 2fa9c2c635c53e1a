/*
 * Gathers the steps Axiform's and Clusterra's runs share around their own work. Fail and
 * FailWriting show a message whose detail names the file and return false, so a caller can return
 * them directly. OpenAnalysable is called first and FinishImageAndReport last.
 * FinishImageAndReport needs the output still open so the georeference can be written into it
 * before the commits.
 */
#include "ToolRun.h"

#include "ToolFiles.h"

#include "platform/core/Messages.h"
#include "raster/core/TiffHandles.h"

namespace tools {

bool Fail(const char* text, const std::string& path, const std::string& reason) {
    platform::AfxMessageBox(text, platform::MB_OK, FileDetail(path, reason));
    return false;
}

bool FailWriting(const char* text, const std::string& path, const std::string& reason) {
    platform::AfxMessageBox(text, platform::MB_OK, raster::WriteFailureDetail(path, reason));
    return false;
}

bool OpenAnalysable(CGeoTiffImage& image, const std::string& path, const RunTexts& texts) {
    // Opening and analysing fail with different texts, but both give the image's own Problem as
    // the reason.
    if (!image.Open(path)) return Fail(texts.cannotOpenInput, path, image.Problem());
    if (!image.IsAnalysable()) return Fail(texts.unsupported, path, image.Problem());
    return true;
}

std::string ReportPathOr(const std::string& chosen, const std::string& inputPath, const std::string& suffix) {
    return chosen.empty() ? ReportPathFor(inputPath, suffix) : chosen;
}

bool FinishImageAndReport(CGeoTiffImage& in, CGeoTiffImage& out, raster::CSafeOutput& output,
                          const std::string& outputPath, const std::string& reportPath, const std::string& report,
                          const RunTexts& texts) {
    raster::CSafeOutput reportFile(reportPath);
    std::string why = reportFile.Error();
    // why starts as the temporary file's open error, so a failed open reports that error and a
    // failed write replaces it with the write's reason.
    if (!reportFile.IsOpen() || !WriteWholeFile(reportFile.WritePath(), report, &why))
        return Fail(texts.reportError, reportPath, why);
    // The georeference is copied into the still-open output, but a failed copy is reported only
    // after the close has been checked, so a close failure takes precedence.
    const bool copied = in.CopyGeoreference(out);
    if (!out.Close()) return FailWriting(texts.writeError, outputPath, out.Problem());
    if (!copied) return Fail(texts.writeError, outputPath, raster::LastTiffMessage());
    in.Close();
    if (!output.Commit()) return Fail(texts.cannotCreateOutput, outputPath, output.Error());
    // With ||, a failed report commit calls Fail, whose false becomes the result.
    return reportFile.Commit() || Fail(texts.reportError, reportPath, reportFile.Error());
}

}  // namespace tools
