/*
 * Holds every message the cataloguing program shows: fixed status and box texts as constants, and
 * functions that build a message from a path, a name or a reason. Callers pass the result to
 * AfxMessageBox or to a status panel.
 */
#pragma once
// The cataloguing program's texts: those its users know from the old program word for
// word, and ours for what it left unsaid (a missing folder, database, table or file).
#include <string>

namespace orbdisc::texts {

inline constexpr const char* kFileDoesNotExist = "File Does not exist.";
inline constexpr const char* kDataDisplayed = "Data Displayed";
inline constexpr const char* kRecordAddedToFile = "Record Added to the File";
inline constexpr const char* kTotalRecordsAdded = "Total Records Added =";
inline constexpr const char* kOutputFileCreated = "Output File Created!!!";
inline constexpr const char* kEnterTableName = "Enter the Table Name";
inline constexpr const char* kRecordAddedToTable = "Record Added to Table Successfully";
inline constexpr const char* kTableCreated = "Table Created Successfully";

// For the name "Sat1" this gives "Table = Sat1Exists.No Need to Create the Table".
inline std::string tableExists(const std::string& name) {
    return "Table = " + name + "Exists.No Need to Create the Table";
}

// Used both by single appends and by the batch, which checks the folder before reading any CD.
inline std::string noArchiveFolder(const std::string& folder) {
    return "The archive folder " + folder +
           " does not exist. Nothing was written.\nCreate it, or set ArchiveFolder in the program's settings.";
}

// The reason is the system error text that appendToArchive recorded, or "not a regular file".
inline std::string notWritten(const std::string& path, const std::string& reason) {
    return path + " cannot be written (" + reason + "). Nothing was added.";
}

inline std::string noDatabase(const std::string& path, const std::string& reason) {
    return "The catalogue database " + path + " cannot be opened (" + reason + ").";
}

// The table is named by the caller, which passes the table name of the sheet scale it was asked
// for.
inline std::string noTable(const std::string& path, const std::string& table, const std::string& reason) {
    return "The catalogue database " + path + " has no usable table " + table + " (" + reason + ").";
}

inline std::string dbFailed(const std::string& path, const std::string& reason) {
    return "The catalogue database " + path + " could not be changed (" + reason + "). Nothing was added.";
}

inline constexpr const char* kEmptyTableName = "A table needs a name. Nothing was created.";
inline constexpr const char* kNoTableNamed =
    "No table has been named yet: press \"Create Table\" and give its name first.";

inline std::string unknownCatalogue(const std::string& name) {
    return "The catalogue database has no table " + name + ". Nothing was added.";
}

// What "Add All Records." did: the records added and the folders skipped, each with
// its reason (one a line).
inline std::string batchDone(std::size_t added, const std::string& archive, const std::string& folder,
                             const std::string& skipped) {
    // Three forms depending on the count: 0 names the folder that gave no record, 1 is singular,
    // and 3 gives "3 records were added to …".
    std::string text = added == 0 ? "No record was added to " + archive + ": no folder in " + folder +
                                         " holds a CD copy that gives one."
                       : added == 1 ? "1 record was added to " + archive + "."
                                    : std::to_string(added) + " records were added to " + archive + ".";
    // The skipped folders come already joined one a line, so an empty string means that nothing
    // was skipped.
    if (!skipped.empty()) text += "\nSkipped:\n" + skipped;
    return text;
}

// The accepted leader names come as one prepared string and are shown in parentheses after the
// rejected name.
inline std::string unknownLeader(const std::string& name, const std::string& names) {
    return name + " is not a leader file this program reads (" + names + ").";
}

inline std::string leaderNotRead(const std::string& path) {
    return "The leader file " + path + " cannot be read.";
}

// The byte named is the last one the reader needed, so the message says how far short the file
// fell.
inline std::string leaderTooShort(const std::string& path, int last) {
    return "The leader file " + path + " is too short: it ends before byte " + std::to_string(last) + ".";
}

inline std::string leaderNotANumber(const std::string& path) {
    return "The leader file " + path + " holds a scene corner that is not a number.";
}

inline constexpr const char* kCentreUnknown =
    "The scene centre is not a number, so no sheet is looked up at the centre.";
// Shown by the coverage window when any of the eight corner boxes is not a number.
inline constexpr const char* kCornersUnknown =
    "The scene corners are not numbers: choose a leader file in the scene window first.";
inline constexpr const char* kSceneTooLarge = "The scene is too large for a coverage check.";

// The place names either the library text or a catalogue table, whichever already holds the scene.
inline std::string sceneAlreadyStored(const std::string& sceneId, const std::string& where) {
    return "The scene " + sceneId + " is already in " + where + ". It is not added again.";
}

inline std::string noSceneId(const std::string& problem) {
    return "No scene identifier can be built, so the record is not added: " + problem + ".";
}

}  // namespace orbdisc::texts
