#pragma once
// Steps the two product loaders share: the crop area, the output name, the output
// GeoTIFF, the progress window and the band choice. Each step shows its own message.
#include "platform/core/Progress.h"
#include "skyloom/products/ProductRowReader.h"
#include "skyloom/products/ProductTiffWriter.h"

#include <cstdint>
#include <optional>
#include <string>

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
// The opening steps of a conversion of the area: the output name (kept in the
// document), the disk check, the output and the display buffers. False when the user
// cancelled or after a message. Display rows too large to hold are left unmade.
bool BeginConversion(CFileFormats& formats, CSkyloomDoc& doc, CProductTiffWriter& writer, const ReadArea& area,
                     int bands, std::uint16_t planar);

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

private:
    platform::IProgress* m_progress;
};

}  // namespace products
