#pragma once
// The read-only sample file of the accuracy and separability programs: opens a
// sample file and reads its header, class records and pixel records in file order,
// through the classifier's record code. It differs from the classifier's
// CSampleFile: read-only ("rb"), no dialogs, the scene size after the band count is
// skipped, and a class record's name is taken exactly as stored.
//
// A file that cannot be used (no regular file, no header, more than 255 bands, a
// class value outside 1..254, pixel records beyond the end) is refused at opening
// with a message, so class values and band numbers always fit the programs' tables.
// Every reading operation does nothing while no file is open; a record cut short by
// the end of the file leaves the caller's record as it was.
#include "classifier/core/SampleRecords.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace tools {

class CSampleFile {
public:
    CSampleFile() = default;
    ~CSampleFile();
    CSampleFile(const CSampleFile&) = delete;
    CSampleFile& operator=(const CSampleFile&) = delete;

    // Opens m_path; on failure "File can not be open" ("ERROR"), or what is wrong with
    // the file, with its path and the reason beside the text; m_path cleared.
    bool OpenForRead();
    bool ReadHeader(SampleFileHeader& header);
    bool ReadClassRecord(SampleClassRecord& record);
    bool ReadSample(SampleRecord& sample, std::uint16_t bands);
    // Reads one byte (the "E" after an area) and discards it.
    void ReadMarker();
    std::uint16_t ReadBandCount();
    void Close();

    std::FILE* m_file = nullptr;
    std::string m_path;
    bool m_open = false;
};

// The sample-file path from a command line's arguments (after the program): the
// arguments joined by single blanks.
std::string CommandTail(int argc, const char* const* argv);

// A path that cannot be opened for reading but holds ".exe" (an unquoted program
// path with a blank ahead of the real argument) becomes the text after the first
// ".exe" and the one character after it; any other path stays.
std::string ResolveSampleArgument(const std::string& path);

// Whether path names a file that opens for binary reading.
bool CanOpenForReading(const std::string& path);
// Why it does not, in words for a message's detail; empty when it does.
std::string ReadingProblem(const std::string& path);

}  // namespace tools
