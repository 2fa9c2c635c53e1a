#pragma once
// What the full-resolution view asks of the document's tool dialogs and layer list
// (numeric values, pixel grabber, vector layers) and of its own stretch engine and
// brightness and contrast window. A dialog that is not part of the program yet
// answers as "not there"; the view calls only these functions, so a dialog joins here
// and nowhere else.
#include "FullResRender.h"

#include "skyloom/enhance/NumericCells.h"

#include <string>

class CLayers;
class CSkyloomChild;
class CSkyloomDoc;

namespace fullres::services {

// The numeric values dialog's switches and whether a view has shown it.
struct NumericValuesState {
    bool raw = false;
    bool enhanced = false;
    bool created = false;
};
NumericValuesState NumericValues(const CSkyloomDoc& doc);

// Shows the dialog with its caption and fills its labels and grids; false when the
// program has no numeric values dialog.
struct NumericValuesContent {
    std::string caption;
    std::string bandLabels[3];
    std::string position;
};
bool ShowNumericValues(CSkyloomDoc& doc, const NumericValuesContent& content, const numvals::Neighbourhood& cells);

// Appends a row to the pixel grabber while it is grabbing.
void AddGrabbedPixel(CSkyloomDoc& doc, float red, float green, float blue);

// Layers of the document's vector layer list; 0 when it has none.
int LayerCount(const CSkyloomDoc& doc);
// The document's vector layer list, or null.
CLayers* Layers(CSkyloomDoc& doc);

// A click handed to the vector properties dialog's active layer, in the display
// pixels of the view's coming drawing. With onlyInQueryMode the point reaches the
// layer only when its query mode is on; otherwise the layer stores it and its own
// query mode decides.
enum class VectorQuery { NoActiveLayer, QueryOff, Queried };
VectorQuery QueryActiveLayer(CSkyloomDoc& doc, int x, int y, bool onlyInQueryMode);

// The view's brightness and contrast dialog, created on first use with the view's
// values and shown; false when the program has none.
bool ShowBrightContrast(CSkyloomChild& view);
// The dialog's brightness and contrast.
void BrightContrastValues(const CSkyloomChild& view, int& brightness, int& contrast);

// The view's stretch engine on its rows: display rows in, stretched rows out, the
// view's raw rows, n x n pixels.
void PrepareStretch(CSkyloomChild& view);
// A new stretch sheet (replacing one still shown), the sheet's mode applied, its
// limits applied, a look-up table loaded or saved, the sheet's window closed. Each is
// false when the program has no stretch engine.
bool OpenStretchSheet(CSkyloomChild& view);
bool ApplyStretch(CSkyloomChild& view, int mode);
bool StretchMinMax(CSkyloomChild& view);
bool LoadLut(CSkyloomChild& view);
bool SaveLut(CSkyloomChild& view);
void CloseStretchSheet(CSkyloomChild& view);
// Mode 0 keeps the mode the sheet has.
constexpr int kSheetMode = 0;

}  // namespace fullres::services
