// A shape layer's construction, loading, attribute access and colour tables.
#include "Shape.h"

#include "DbfHandle.h"
#include "ClipRegion.h"
#include "ShapeStyle.h"
#include "ShpHandle.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "raster/core/ColorTables.h"

#include <algorithm>
#include <climits>
#include <cmath>

// Drawing needs a non-empty pixel area, a finite non-zero world size on both axes and a finite
// origin.
bool DrawTransform::Usable() const {
    return width > 0 && height > 0 && std::isfinite(worldWidth) && std::isfinite(worldHeight) && worldWidth != 0 &&
           worldHeight != 0 && std::isfinite(xMin) && std::isfinite(yMin);
}

int TruncateToPixel(double v) {
    // Far beyond any display; keeps every later sum and difference inside int.
    constexpr double kLimit = 1 << 28;
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

CShape::CShape(const LayerVariant& variant) : m_variant(variant) {
    // The attributes window object exists only when the program installed a factory; its window is
    // made later.
    if (m_variant.attributesWindow) m_pAttributesWnd = m_variant.attributesWindow();
    m_labelStyle.m_font = vector_style::DefaultLabelFont();
    m_areaStyle.m_symbolIcon = vector_style::DefaultSymbolIcon();
    FillRandomColors();
}

CShape::~CShape() {
    // Closes the shape file before the members are released.
    if (m_pShp) m_pShp->Close();
    if (m_pAttributesWnd && m_pAttributesWnd->HasWindow()) m_pAttributesWnd->DestroyWindow();
}

namespace {

// The file name of a path (after its last '/'), blanks trimmed, cut before its last '.';
// empty when it has no '.'.
std::string LayerName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t first = name.find_first_not_of(' ');
    // Example: "/data/ Roads.shp " gives "Roads". "/data/roads" has no '.', so its name is empty.
    name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(' ') - first + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

}  // namespace

int CShape::LoadFileObjects(const std::string& path) {
    m_strPath = path;
    m_szPath = path;
    m_pShp = CShpHandle::Open(m_szPath, m_szOpenMode);
    if (!m_pShp) {
        platform::AfxMessageBox("Error Loading File Objects");
        return -1;
    }
    // A missing or unreadable table does not fail the load: the layer keeps its shapes, and m_pDbf
    // stays null after Open has shown its message.
    m_pDbf = CDbfHandle::Open(m_szPath, m_szOpenMode);
    m_strName = LayerName(path);
    return 1;
}

std::string CShape::GetAttribute(const std::string& field, int record) {
    if (!m_pDbf) return {};
    const int index = m_pDbf->FindField(field);
    if (index < 0) return {};
    std::string text = m_pDbf->ReadString(record, index).value_or(std::string());
    // Trailing blanks are removed. For an all-blank text find_last_not_of returns npos, npos + 1
    // wraps to 0, and the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

int CShape::GetFieldNames(std::string names[100]) {
    // At most 100 names. With no table the count is 0, so m_pDbf is never dereferenced.
    const int count = std::min(GetFieldCount(), 100);
    for (int i = 0; i < count; ++i) m_pDbf->FieldInfo(i, &names[i]);
    return count;
}

QString CShape::DecodeText(const std::string& bytes) const {
    // Without a table the bytes are read as Latin-1; EncodeText falls back the same way.
    return dbf::DecodeText(bytes, m_pDbf ? m_pDbf->TextCodePage() : dbf::CodePage::Latin1);
}

std::string CShape::EncodeText(const QString& text) const {
    return dbf::EncodeText(text, m_pDbf ? m_pDbf->TextCodePage() : dbf::CodePage::Latin1);
}

int CShape::GetFieldCount() const { return m_pDbf ? m_pDbf->FieldCount() : 0; }

void CShape::SetSteps(int stepX, int stepY) {
    m_nStepX = stepX;
    m_nStepY = stepY;
}

// Layers with Z or M values are drawn, queried, searched and extracted by their x and y.
int CShape::ShapeType() const { return m_pShp ? shp::PlaneType(m_pShp->m_nShapeType) : 0; }

// 0 when no shape file is loaded.
int CShape::RecordCount() const { return m_pShp ? m_pShp->m_nRecords : 0; }

void CShape::FillRandomColors() {
    for (auto& c : m_areaStyle.m_colorTable) c = raster::RandomColor();
}

void CShape::FillStandardColors() {
    // Only the first kNamedCount entries are replaced; the rest keep their earlier colours.
    for (int i = 0; i < raster::kNamedCount; ++i) m_areaStyle.m_colorTable[i] = raster::NamedColor(i);
}

void CShape::FillRampColors() {
    // Likewise only the first kRampCount entries change.
    for (int i = 0; i < raster::kRampCount; ++i) m_areaStyle.m_colorTable[i] = raster::RampColor(i);
}
