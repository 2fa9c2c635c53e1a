#pragma once
// Steps the two product loaders share: the crop area, the output name, the output
// GeoTIFF, the progress window and the band choice. Each step shows its own message.
#include "platform/core/Progress.h"
#include "skyloom/products/ProductRowReader.h"
#include "skyloom/products/ProductTiffWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CFileFormats;
class CSkyloomDoc;
class CUtilities;

namespace products {

extern const char* const kMsgNotOpen;
extern const char* const kMsgWriteFailed;
extern const char* const kMsgChannel;
extern const char* const kMsgShortFile;

// The area of the image a load reads: the whole image, or the crop rectangle clipped
// to it while a crop to the area of interest runs.
struct ReadArea {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool cropping = false;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};
// Nothing (after a message) when the crop rectangle lies wholly outside the image.
std::optional<ReadArea> ResolveReadArea(const CSkyloomDoc& doc, bool toDisk);

// "Unknown interleave" refusal; shows the message.
void ReportInterleave(const std::string& interleave);

// The save dialog of a conversion and the output name rule: a name whose extension is
// not "tif" in any letter case gets ".tif" appended. Nothing when the user cancels.
std::optional<std::string> ChooseOutputPath(const CUtilities& utilities);
// The same with the name the dialog proposes and its filter.
std::optional<std::string> ChooseOutputPath(const CUtilities& utilities, const std::string& proposedName,
                                            const std::string& filter);
// Warns when the output's volume has less room than the bytes to be written.
void WarnIfDiskShort(const CUtilities& utilities, const std::string& path, std::uint64_t bytes);
// Opens the output with its tags and georeference; false after its message.
bool OpenOutput(CProductTiffWriter& writer, CSkyloomDoc& doc, const std::string& path,
                const TiffLayout& layout, const ReadArea& area);
// Image lines of the layout whose samples a file holds whole (0 when it cannot be
// read). Known before anything is allocated, so that a header cannot send a load
// through millions of lines that are not there.
std::int64_t LinesHeld(const std::string& path, const RecordLayout& layout);
// The detail of kMsgShortFile: each of the files that ends before line `rows` of the
// layout, and the whole lines it holds, one a line.
std::string ShortFilesDetail(const std::vector<std::string>& files, const RecordLayout& layout, std::int64_t rows);
// The lines of a scene of `rows` that a display reads from a file holding `held`: up
// to the first line the file cuts (its missing samples read as 0). The lines after it
// are not read; their display rows stay 0.
int LinesToShow(std::int64_t held, int rows);
// Before a display of a scene of `rows` from files of which the shortest holds `held`
// lines (the display already sized): a file that ends early is shown, its missing
// lines as 0, after one warning (kMsgShortFile); but when the display rows it cannot
// fill would cost more than 64 MB it is refused (false, after a message), before any
// row is allocated. `file` is the file that holds `held` lines, named in the messages.
bool CheckLinesForDisplay(const CSkyloomDoc& doc, std::int64_t held, int rows, const std::string& file);
// Before a conversion: refuses (false, after a message) when the files do not hold
// every line of the area, rather than write zero rows for lines that are not there.
// `lines` is the fewest lines any of the scene's files holds: `file`'s.
bool CheckLinesForConversion(std::int64_t lines, const ReadArea& area, const std::string& file);
// The opening steps of a conversion of the area: the output name (kept in the
// document), the disk check and the output. False when the user cancelled or after a
// message. A conversion fills no display rows, so it allocates none.
bool BeginConversion(CFileFormats& formats, CSkyloomDoc& doc, CProductTiffWriter& writer, const ReadArea& area,
                     int bands, std::uint16_t planar);

// The steps of a load's line loop. Each throws raster::RunFailure whose text names
// the file, what failed and why; the loader's guard shows it (ReportCaughtFailure).
void OpenOrThrow(CProductRowReader& reader, const std::string& path, const RecordLayout& layout);
void ReadRecordOrThrow(CProductRowReader& reader, std::int64_t line, int record, std::uint8_t* dst);
void WriteScanlineOrThrow(CProductTiffWriter& writer, const std::uint8_t* line, std::uint32_t row,
                          std::uint16_t plane = 0);
void CloseOrThrow(CProductTiffWriter& writer);
// From a loader's catch block: `text` with the detail of the exception being handled
// (the file and the reason, or "not enough memory"). Returns -1, the loaders' failure.
int ReportCaughtFailure(const char* text);

// The display rows a scene of `rows` lines fills: one per stepY lines, at most the
// display's height. Loads visit only these, so a subsampled scene costs its display.
int ShownRows(const CSkyloomDoc& doc, std::int64_t rows);

// The red, green and blue bands of the document; false after a message when one of
// them is not a band of the image.
bool CheckDisplayBands(const CSkyloomDoc& doc, int bands);

// The progress window of one load, in the fixed order; hidden and destroyed when the
// load ends on any road.
class ProgressRun {
public:
    ProgressRun(CFileFormats& formats, const std::string& status, int range);
    ~ProgressRun();
    ProgressRun(const ProgressRun&) = delete;
    ProgressRun& operator=(const ProgressRun&) = delete;
    void SetStatus(const std::string& status, int range);
    void Step();
    void Pos(int pos);

private:
    platform::IProgress* m_progress;
};

}  // namespace products
