#pragma once
// The file and folder choices of Thermascan's task dialogs, and where they open.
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

// Puts a dialog about to open beside `clearOf` (the window the user reads or comes
// back to) instead of over it: to its right when that fits the screen, else below it,
// else where the shared placement finds room.
void PlaceClearOf(QWidget& dialog, const QWidget& clearOf);

QPushButton* MakeButton(QWidget* parent, const char* text, int id);
QLineEdit* MakeEdit(QWidget* parent, int id, bool readOnly);

}  // namespace thermascan
