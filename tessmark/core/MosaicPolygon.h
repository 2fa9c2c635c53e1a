#pragma once
// The one mosaic polygon of the program (kept in the state): vertices clicked on the
// master, each also held in uncorrected coordinates through the inverse polynomial
// of the last fit; the edits of the mosaic dialog and of the image view; and the
// ".mos" polygon file, which the registration program reads as well.
//
// A polygon always keeps one slot for its closing copy of vertex 0, so at most
// kMosaicVertices - 1 vertices are clicked and closing never writes past the arrays.
#include "tessmark/core/TessmarkState.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessmark {

namespace msg {
inline constexpr const char* kMosaicIncomplete = "Mosaic Polygon is not complete";
inline constexpr const char* kMosaicTooFewToSave = "No of vertices is insufficient to save";
inline constexpr const char* kMosaicFileError = "File does not exist or Sharing Violation";
inline constexpr const char* kNoMosaicArea = "! No Mosaic Area Selected !";
inline constexpr const char* kMosaicRegion = "Could not Create Mosaic Region";
// Refusals of our own: a file whose count no polygon can hold, or with fewer records
// than its count; %1 is the file's path.
inline constexpr const char* kMosaicBadCount = "%1 holds a vertex count the mosaic polygon cannot hold.";
inline constexpr const char* kMosaicShort = "%1 holds fewer vertices than its first line announces.";
}  // namespace msg

// Drawing starts: no vertex, editing on (the defined flag stays as it was).
void StartMosaic(TessmarkState& state);
// Adds a vertex at a master position, with its uncorrected position from the
// inverse polynomial (truncated toward zero). False when only the closing slot is left.
bool AddMosaicVertex(TessmarkState& state, platform::CPoint master);
// Drops the last vertex; false when there is none.
bool DeleteMosaicVertex(TessmarkState& state);
// Drops vertex i (those after it move up); false when there is no such vertex. A
// closed polygon stays closed: its closing copy stands for vertex 0, the two go
// together and the new first vertex closes it; once fewer than three vertices are
// left the copy goes too.
bool DeleteMosaicVertexAt(TessmarkState& state, int i);
// Copies vertex 0 after the last one and marks the polygon defined; false, nothing
// changed, when no slot is left for the copy.
bool CloseMosaic(TessmarkState& state);
// FINISH of the mosaic dialog: needs three vertices (else false with
// "Mosaic Polygon is not complete" shown), then closes.
bool FinishMosaic(TessmarkState& state);
// DEL MOSAIC: no vertex, neither editing nor defined.
void DeleteMosaic(TessmarkState& state);
// The last vertex repeats vertex 0 in both arrays, after at least three.
bool MosaicClosed(const TessmarkState& state);
// Save Mosaic of a polygon that is not closed: "Mosaic Polygon is not complete" asks
// whether to save it all the same; true to save (also for a closed one).
bool ConfirmSaveOpenMosaic(const TessmarkState& state);
// The dialog's line for vertex i: uncorrected column and line, "%5d  %5d".
std::string MosaicListLine(const TessmarkState& state, int i);

// The ".mos" text: the index of the last vertex, then one record a vertex
// (uncorrected column and line, master column and line), lines ending in CR LF.
std::string FormatMosaicFile(const TessmarkState& state);
struct MosaicRecord {
    platform::CPoint uncorrected;
    platform::CPoint master;
};
enum class MosaicParse { Ok, BadCount, Short };
// The records of a ".mos" text: a count from 0 to kMosaicVertices - 1, then that
// many records plus one, each number read from at most 6 characters.
MosaicParse ParseMosaicFile(std::string_view text, std::vector<MosaicRecord>& records);
// Save Mosaic after the file dialog: refuses polygons of up to two vertices and
// files that cannot be written, with the program's messages.
bool SaveMosaicFile(const TessmarkState& state, const std::string& path);
// Load Mosaic after the file dialog: the polygon is replaced, drawn and defined;
// unreadable files and bad counts are refused with a message, keeping the polygon.
bool LoadMosaicFile(TessmarkState& state, const std::string& path);

}  // namespace tessmark
