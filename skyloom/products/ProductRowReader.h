#pragma once
// Image records of a product imagery or band file: offsets and strides only, nothing of
// headers. One record is prefix bytes, the samples, then suffix bytes, `recordLength`
// bytes in all; a band-interleaved file holds one record per band for each line.
#include "skyloom/products/ProductFiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace products {

struct RecordLayout {
    std::int64_t header = 0;         // bytes before the top-border records
    std::int32_t recordLength = 0;
    double leadRecords = 0.0;        // top-border records
    std::int32_t prefix = 0;
    std::int32_t samples = 0;        // samples of one record
    int sampleBytes = 1;
    int recordsPerLine = 1;          // bands of a band-interleaved file, else 1

    // trunc(record length x top border + header), in 64 bits.
    std::int64_t FirstLineOffset() const;
    std::int64_t RecordOffset(std::int64_t line, int record) const;
    std::int64_t SampleBytes() const { return static_cast<std::int64_t>(samples) * sampleBytes; }
    // Records that can hold their samples and offsets that cannot go negative.
    bool IsSound() const;
};

// True when the file ends before the samples of the last record of `lines` lines.
bool FileEndsEarly(const std::string& path, const RecordLayout& layout, std::int64_t lines);

class CProductRowReader {
public:
    // False when the file cannot be opened or the layout is not sound.
    bool Open(const std::string& path, const RecordLayout& layout);
    bool IsOpen() const { return m_fp != nullptr; }
    void Close();

    // Copies the samples of one record into dst (SampleBytes() bytes). Bytes past the
    // end of the file read as 0 and mark the reader short. False on a read error.
    bool ReadRecord(std::int64_t line, int record, std::uint8_t* dst);
    // Some record so far was cut short by the end of the file.
    bool HitEndOfFile() const { return m_short; }
    const RecordLayout& Layout() const { return m_layout; }
    // The file as opened last.
    const std::string& Path() const { return m_path; }

private:
    FilePtr m_fp;
    std::string m_path;
    RecordLayout m_layout;
    std::int64_t m_position = -1;  // file position after the last read, -1 unknown
    std::int64_t m_fileSize = -1;  // as opened, -1 unknown
    std::vector<std::uint8_t> m_record;
    std::vector<char> m_streamBuffer;
    bool m_short = false;
};

}  // namespace products
