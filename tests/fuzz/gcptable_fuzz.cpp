// Alignor's GCP table and GCP count file: the table read from a file and from text,
// and the four-byte count.
// links: alignor_core
#include "FuzzSupport.h"

#include "tools/alignor/core/GcpTable.h"

namespace {

void MakeSeeds(fuzz::Seeds& seeds) {
    seeds.Add("projection.txt",
              "/cd/PRODUCT1/IMAGERY2.T-3\n-\n1\t1000000.25\t2000000.50\t10.00\t20.00\n"
              "4\t1000100.00\t1999900.00\t110.50\t120.25\n");
    seeds.Add("reference.txt", "in put.tif\r\n/ref/master.tif\r\n1 2 3 4 5\r\n\r\n7 -1e3 +2.5 0 1\r\n");
    seeds.Add("count.gcp", std::string("\x0c\0\0\0", 4));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteInput("table.txt", data, size);
    const alignor::GcpTableRead read = alignor::ReadGcpTable(path);
    if (read.table) {
        // What the table gives must write and read back.
        const std::string text = alignor::FormatGcpTable(*read.table);
        alignor::ParseGcpTable(text, "again");
    }
    alignor::ReadGcpCountFile(path);
    return 0;
}
