#pragma once
// The one sample file the classifier has open: file dialogs and opening rules, the
// record readers, whole-area appends and the class edits. Edits of a class's colour,
// name, threshold or value work in place; deleting an area or a class copies the
// file without them to a temporary file beside it, which then replaces it.
//
// Every operation does nothing (false, 0) while no file is open. Messages go through
// the platform's message seam.
#include "classifier/core/SampleRecords.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class CSampleFile {
public:
    CSampleFile() = default;
    virtual ~CSampleFile();
    CSampleFile(const CSampleFile&) = delete;
    CSampleFile& operator=(const CSampleFile&) = delete;

    // Save-type dialog, then a new empty file ("wb+"); the caller writes the header.
    bool NewFile();
    // Open-type dialog, then OpenPath with the chosen path.
    bool OpenFile();
    // Opens an existing sample file for reading and writing ("rb+"), after checking
    // that it is one: a file that is not, or cannot be opened, is refused with a
    // message and the file open before stays open.
    bool OpenPath(const std::string& path);
    // Closes and reopens the file, which flushes everything written.
    bool Save();
    void Close();
    std::FILE* GetFile() const { return m_open ? m_file : nullptr; }
    std::string GetPath() const { return m_open ? m_path : std::string(); }

    // Writers. A failed write shows "Unable to Write to Disk" and returns false.
    bool WriteHeader(const SampleFileHeader& header);
    // Appends one area, class record, pixel records and "E", in one write at the end
    // of the file; the record's pixel count becomes the number of samples. On failure
    // the file is cut back to its old size: an area is there whole or not at all.
    bool AppendArea(SampleClassRecord record, const std::vector<SampleRecord>& samples, std::uint16_t bands);

    // Readers, at the current position (ReadHeader from offset 0).
    bool ReadHeader(SampleFileHeader& header);
    // The name is first set to 22 blanks; a record cut short leaves the rest as it was.
    bool ReadClassRecord(SampleClassRecord& record);
    bool ReadSample(SampleRecord& sample, std::uint16_t bands);
    // The byte read, or EOF.
    int ReadMarker();

    // Class edits in place, in every area of the class.
    bool SetClassColor(std::uint16_t value, std::uint32_t colour);  // 0x00BBGGRR
    bool SetClassName(std::uint16_t value, const std::string& name);
    bool SetThreshold(std::uint16_t value, std::uint16_t threshold);
    // The old value's areas take the new value and the colour and name of the first
    // area in file order that has either value.
    bool ChangeClassValue(std::uint16_t oldValue, std::uint16_t newValue);

    // Deletes the area (class value and sample number) holding the pixel
    // (m_pointX, m_pointY), after asking; true when it was removed. No area there is told.
    bool DeleteSampleAt();
    // Deletes every area of a class; true when the areas were removed.
    bool DeleteClass(std::uint16_t value);

    std::FILE* m_file = nullptr;
    std::string m_path;
    std::uint32_t m_pointX = 0;
    std::uint32_t m_pointY = 0;
    bool m_open = false;

private:
    using AreaFilter = std::function<bool(const SampleClassRecord& record)>;
    bool EditAreas(std::uint16_t value, const std::function<bool(const classifier::SampleArea& area)>& edit);
    bool WriteAt(std::uint64_t offset, const void* bytes, std::size_t n);
    bool RemoveAreas(const AreaFilter& drop, const char* doneMessage);
    // Writes the file without the dropped areas to a temporary file beside target,
    // which then replaces target. 1: done; 0: the write failed; -1: the replace failed.
    int CopyWithout(const AreaFilter& drop, const std::string& target);
    bool Reopen(const std::string& path);
    // The message, with the file and the reason beneath it when they are known.
    bool Fail(const char* text, const char* caption, const std::string& detail = {});
};
