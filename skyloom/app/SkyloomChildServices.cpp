#include "SkyloomChildServices.h"

#include "FullResRender.h"

#include "skyloom/doc/SkyloomDoc.h"

namespace fullres::services {

NumericValuesState NumericValues(const CSkyloomDoc&) { return {}; }

bool ShowNumericValues(CSkyloomDoc&, const NumericValuesContent&, const fullres::NumericGrids&) { return false; }

void AddGrabbedPixel(CSkyloomDoc&, float, float, float) {}

int LayerCount(const CSkyloomDoc&) { return 0; }

bool ShowBrightContrast(CSkyloomChild&) { return false; }

bool OpenStretchSheet(CSkyloomChild&) { return false; }
bool ApplyStretch(CSkyloomChild&, int) { return false; }
bool StretchMinMax(CSkyloomChild&) { return false; }
bool LoadLut(CSkyloomChild&) { return false; }
bool SaveLut(CSkyloomChild&) { return false; }

}  // namespace fullres::services
