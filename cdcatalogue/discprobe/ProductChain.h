#pragma once
// The reading that fills the information window, once the product is located: the
// CD information values, the quadrant, the imagery descriptor, the leader and volume
// fields and the sheet search, in this order. Any failure after CDINFO is opened stops
// the chain silently; what was read before it stays shown.
#include "ProductLocation.h"

#include "cdcatalogue/core/HeaderFields.h"
#include "cdcatalogue/core/TopoSheets.h"

#include <string>
#include <vector>

namespace discprobe {

struct ProductFill {
    // False when CDINFO could not be opened: the component's call then fails.
    bool cdInfoOpened = false;
    // Texts for the controls, named as the window names them, in the order read.
    std::vector<cdcatalogue::ShownText> texts;
    // The sheet search was reached: the three lists are emptied and hold `lists`.
    bool listsReached = false;
    cdcatalogue::TopoSheetLists lists;
    // Every reader finished.
    bool infoLoaded = false;
};

ProductFill fillProductInfo(const LocatedProduct& product, const std::string& databasePath);

}  // namespace discprobe
