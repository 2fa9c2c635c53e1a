// Sample (signature) files: the check at opening, the readers, the class statistics
// of every kind and the class edits and deletes.
// links: classifier_core
#include "FuzzSupport.h"

#include "classifier/core/ClassStatistics.h"
#include "classifier/core/SampleFile.h"
#include "classifier/core/tests/SampleFixture.h"

namespace {

// There are three seeds: an empty two-band file, a two-band file with two classes, and a
// three-band file with three classes.
void MakeSeeds(fuzz::Seeds& seeds) {
    using fixture::AreaOf;
    fixture::SampleScene two, three;
    three.bands = 3;
    seeds.Add("empty.sam", fixture::SampleFileBytes(two, {}));
    seeds.Add("two.sam", fixture::SampleFileBytes(two, {AreaOf(3, "WATER", {{10, 20}, {30, 40}}),
                                                        AreaOf(5, "FOREST", {{1, 2}, {3, 5}, {8, 1}}, 1)}));
    auto last = AreaOf(3, "SOIL", {{9, 9, 9}}, 2, 2);
    // The last area is written without its end.
    last.withEnd = false;
    seeds.Add("three.sam", fixture::SampleFileBytes(three, {AreaOf(3, "SOIL", {{1, 2, 3}, {4, 5, 6}}),
                                                            AreaOf(7, "GRASS", {{0, 0, 0}, {0, 0, 0}}, 1), last}));
}

// Each call reopens the file by path through its own StatContext.
void Statistics(const std::string& path, unsigned char kind) {
    StatContext ctx;
    if (!ctx.SetFile(path)) return;
    ClassList list;
    ctx.MakeClasses(&list.last, &list.first, kind);
    // A file that yields no classes gives nothing to compute.
    if (ctx.m_noClasses) return;
    ctx.MakeUniqueClasses(list.first);
    // Kind 'M' stops after the means, and 'P' adds standard deviations. Any other kind ('X' here)
    // takes the product-based mean, the standard deviations, then each class's determinant and
    // inverse.
    if (kind == 'M') return ctx.ComputeMean(list.first);
    if (kind == 'P') {
        ctx.ComputeMean(list.first);
        ctx.ComputeStdDev(static_cast<StatDataP*>(list.first));
        return;
    }
    ctx.ComputeMean_Products(static_cast<StatDataMx*>(list.first));
    ctx.ComputeStdDev(static_cast<StatDataP*>(list.first));
    // Every band when there are few; the first three otherwise (the cost grows fast).
    const unsigned char chosen[3] = {0, 1, 2};
    // The list nodes are cast to StatDataMx, matching the kind passed to MakeClasses on this path.
    for (StatDataM* node = list.first; node; node = node->m_next) {
        auto* x = static_cast<StatDataMx*>(node);
        if (ctx.m_bands <= 8) x->Compute_Det_Inv();
        else x->Compute_Det_Inv(3, chosen);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet("saved.sam");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteInput("input.sam", data, size);
    CSampleFile file;
    if (!file.OpenPath(path)) return 0;
    // The readers' walk, as the accuracy program drives it.
    SampleFileHeader header;
    file.ReadHeader(header);
    // The buffer is sized by header.bands, and sample points into it. ReadSample is then given the
    // same band count.
    std::vector<std::uint16_t> values(header.bands);
    SampleRecord sample{0, 0, values.data()};
    SampleClassRecord record;
    // The marker is cleared before every read, so a failed read leaves ' ' and ends the walk
    // instead of repeating the last 'P'.
    record.marker = ' ';
    file.ReadClassRecord(record);
    while (record.marker == 'P') {
        // A class's samples stop at pixelCount or at the first failed ReadSample, whichever comes
        // first.
        for (std::uint32_t i = 0; i < record.pixelCount && file.ReadSample(sample, header.bands); ++i) {
            // The last sample's position is kept in the file's point, which DeleteSampleAt later
            // uses.
            file.m_pointX = sample.column;
            file.m_pointY = sample.row;
        }
        file.ReadMarker();
        record.marker = ' ';
        file.ReadClassRecord(record);
    }
    file.Close();
    for (unsigned char kind : {'M', 'P', 'X'}) Statistics(path, kind);
    // Edits and deletes of the first class in the file.
    if (!file.OpenPath(path)) return 0;
    // The class number comes from byte 67 when the input is long enough, else byte 0. The OR with
    // 1 makes it odd and never 0; for example, byte 0x10 gives 17.
    const std::uint16_t first = data[size > 67 ? 67 : 0] | 1;
    file.SetClassColor(first, 0x123456);
    file.SetClassName(first, "RENAMED");
    file.SetThreshold(first, 9);
    file.ChangeClassValue(first, 7);
    file.DeleteSampleAt();
    file.DeleteClass(7);
    return 0;
}
