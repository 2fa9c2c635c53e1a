/*
 * Searches one field of a layer's records for the find dialog. Both searches walk the records
 * through EachValue, which does nothing for types other than 1, 3 and 5 or without a reader, skips
 * records whose shape cannot be read, and stops when the callback returns false.
 */
#include "ShapeFind.h"

#include "Shape.h"
#include "ShpHandle.h"

#include <unordered_set>

namespace shape_find {

namespace {

// Calls visit(record, value) for each record whose shape can be read.
template <class Visit>
void EachValue(CShape& layer, const std::string& field, Visit visit) {
    if (!Searchable(layer.ShapeType()) || !layer.m_pShp) return;
    for (int r = 0; r < layer.RecordCount(); ++r) {
        if (!layer.m_pShp->ReadObject(r)) continue;
        if (!visit(r, layer.GetAttribute(field, r))) return;
    }
}

}  // namespace

bool Searchable(int shapeType) { return shapeType == 5 || shapeType == 1 || shapeType == 3; }

std::vector<std::string> DistinctValues(CShape& layer, const std::string& field, std::size_t askAt,
                                        const std::function<bool()>& askMore) {
    std::vector<std::string> values;
    std::unordered_set<std::string> seen;
    EachValue(layer, field, [&](int, const std::string& value) {
        if (value.empty()) return true;
        if (seen.insert(value).second) values.push_back(value);
        // askMore is called only while exactly askAt values are held: with askAt 50, from the
        // record that adds the fiftieth value until one adds the fifty-first. An empty askMore
        // never stops the scan.
        return values.size() != askAt || !askMore || askMore();
    });
    return values;
}

std::vector<std::int32_t> FindRecords(CShape& layer, const std::string& field, const std::string& value, int limit) {
    std::vector<std::int32_t> found;
    EachValue(layer, field, [&](int record, const std::string& v) {
        if (!v.empty() && v == value && static_cast<int>(found.size()) < limit) found.push_back(record);
        return true;
    });
    return found;
}

}  // namespace shape_find
