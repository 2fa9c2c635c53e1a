#pragma once
// The file and folder choices of Thermascan's task dialogs.
#include <optional>
#include <string>

class QLineEdit;
class QPushButton;
class QWidget;

namespace thermascan {

inline constexpr const char* kThermascanFilter = "THERMASCAN Files (*.avh)|*.avh|All Files (*.*)|*.*||";
inline constexpr const char* kTiffFilter = "TIFF Files (*.tif)|*.tif|All Files (*.*)|*.*||";
inline constexpr const char* kFolderTitle = "Select the folder to set Environment";

// The file picked in an open dialog with the filter; nothing on Cancel.
std::optional<std::string> ChooseFile(const char* filter);
// The folder browser's answer; empty on Cancel.
std::string ChooseFolder();
// The file name of a path: the text after its last '/'.
std::string FileNameOf(const std::string& path);

QPushButton* MakeButton(QWidget* parent, const char* text, int id);
QLineEdit* MakeEdit(QWidget* parent, int id, bool readOnly);

}  // namespace thermascan
