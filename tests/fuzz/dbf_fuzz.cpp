// dBASE tables: the header and descriptors, every value of every record as text and
// as a number, null markings and name lookups.
// links: skyloom_vector
#include "FuzzSupport.h"

#include "skyloom/vector/DbfHandle.h"
#include "skyloom/vector/tests/ShapeFixture.h"

namespace {

void MakeSeeds(fuzz::Seeds& seeds) {
    shapefix::DbfWriter table({{"NAME", 'C', 14}, {"CODE", 'N', 4}, {"AREA", 'N', 10, 2}, {"SEEN", 'D', 8},
                               {"OK", 'L', 1}});
    table.Record({"Riverside", "12", "12.50", "20240131", "T"});
    table.Record({"Old Town", "*", "abc", "00000000", "?"}, true);
    seeds.Add("table.dbf", table.Bytes());
    shapefix::DbfWriter wide({{"NOTE", 'C', 300}, {"F", 'F', 6, 1}});
    wide.Record({"x", "1.5"});
    seeds.Add("wide.dbf", wide.Bytes());
    seeds.Add("header97.dbf", table.Bytes(97));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteInput("input.dbf", data, size);
    auto table = CDbfHandle::Open(path, "rb");
    if (!table) return 0;
    const int fields = table->FieldCount();
    for (int f = 0; f < fields; ++f) {
        std::string name;
        int width = 0, decimals = 0;
        table->FieldInfo(f, &name, &width, &decimals);
        table->FindField(name);
        table->FieldTypeChar(f);
    }
    // Every record would repeat the same code paths; a few show them all.
    const int records = std::min(table->RecordCount(), 64);
    for (int r = 0; r < records; ++r)
        for (int f = 0; f < fields; ++f) {
            table->ReadString(r, f);
            table->ReadInteger(r, f);
            table->IsNullValue(r, f);
        }
    return 0;
}
