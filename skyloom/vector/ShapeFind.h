#pragma once
// Searching a layer's records by the text of one field, as the find dialog does:
// only point, line and polygon layers are searched, every record is read through
// the layer's reader, values lose their trailing blanks and compare exactly.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CShape;

namespace shape_find {

// Point (1), polyline (3) and polygon (5) layers; any other type finds nothing.
bool Searchable(int shapeType);

// The field's distinct non-empty values in record order. While the list holds
// exactly `askAt` values, every further record with a value calls askMore; false ends
// the scan.
std::vector<std::string> DistinctValues(CShape& layer, const std::string& field, std::size_t askAt,
                                        const std::function<bool()>& askMore);

// Record numbers (0-based, in order) whose value is not empty and equals `value`,
// at most `limit` of them.
std::vector<std::int32_t> FindRecords(CShape& layer, const std::string& field, const std::string& value, int limit);

}  // namespace shape_find
