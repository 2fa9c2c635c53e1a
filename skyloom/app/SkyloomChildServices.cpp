#include "SkyloomChildServices.h"

#include "FullResRender.h"

#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/vector/Layers.h"

namespace fullres::services {

NumericValuesState NumericValues(const CSkyloomDoc&) { return {}; }

bool ShowNumericValues(CSkyloomDoc&, const NumericValuesContent&, const fullres::NumericGrids&) { return false; }

void AddGrabbedPixel(CSkyloomDoc&, float, float, float) {}

int LayerCount(const CSkyloomDoc& doc) { return doc.m_pLayers ? doc.m_pLayers->m_nLayers : 0; }

CLayers* Layers(CSkyloomDoc& doc) { return doc.m_pLayers.get(); }

// The vector properties dialog chooses the active layer; until it is part of the
// program no layer is active.
VectorQuery QueryActiveLayer(CSkyloomDoc&, int, int, bool) { return VectorQuery::NoActiveLayer; }

bool ShowBrightContrast(CSkyloomChild&) { return false; }

bool OpenStretchSheet(CSkyloomChild&) { return false; }
bool ApplyStretch(CSkyloomChild&, int) { return false; }
bool StretchMinMax(CSkyloomChild&) { return false; }
bool LoadLut(CSkyloomChild&) { return false; }
bool SaveLut(CSkyloomChild&) { return false; }

}  // namespace fullres::services
