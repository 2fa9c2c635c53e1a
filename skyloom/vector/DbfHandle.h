#pragma once
// Reader of a shapefile's attribute table (".dbf", dBASE layout): record i belongs to
// shape i. Values come back as the stored characters (blanks kept) or as numbers.
// It never writes; a table that cannot be opened gives its message and no handle.
#include "skyloom/vector/DbfFormat.h"
#include "skyloom/vector/DbfText.h"
#include "skyloom/vector/VectorFiles.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDbfHandle {
public:
    // Field kinds of FieldInfo.
    enum Kind { kText = 0, kInteger = 1, kReal = 2, kInvalid = 3 };

    // Opens the table beside a shapefile: the path's base name + ".dbf" in any letter
    // case, for reading whatever the access text says.
    static std::unique_ptr<CDbfHandle> Open(const std::string& path, const std::string& access);

    virtual ~CDbfHandle();
    CDbfHandle(const CDbfHandle&) = delete;
    CDbfHandle& operator=(const CDbfHandle&) = delete;

    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    int RecordCount() const { return m_nRecords; }
    // The code page its language byte names; every reader of its text decodes by it.
    dbf::CodePage TextCodePage() const { return m_codePage; }

    // Kind of the field; its name, width and decimals go to the outputs given.
    // kInvalid, writing nothing, for a field outside the table.
    int FieldInfo(int field, std::string* name, int* width = nullptr, int* decimals = nullptr) const;
    // First field whose name matches without regard to case on its first 10
    // characters; -1 when none does.
    int FindField(const std::string& name) const;
    // The field's type letter; a blank for a field outside the table.
    char FieldTypeChar(int field) const;

    // The stored text of a field, or its number when `kind` is 'N'; nothing for a
    // record or field outside the table or a record that cannot be read.
    struct Attribute {
        std::string text;
        double number = 0.0;
    };
    std::optional<Attribute> ReadAttribute(int record, int field, char kind);
    std::optional<std::string> ReadString(int record, int field);
    double ReadDouble(int record, int field);
    int ReadInteger(int record, int field);
    // True when the field holds the table's null marking for its type; false when it
    // cannot be read.
    bool IsNullValue(int record, int field);

private:
    CDbfHandle() = default;
    bool ReadHeader(const std::string& path);
    bool LoadRecord(int record);

    vector_io::OpenFile m_file;
    std::string m_path;  // the table, named in messages
    int m_nRecords = 0;
    int m_nHeaderLength = 0;
    int m_nRecordLength = 0;
    dbf::CodePage m_codePage = dbf::CodePage::Latin1;
    std::vector<dbf::Field> m_fields;
    int m_nCurrentRecord = -1;
    std::vector<char> m_record;
};
