#pragma once
// Program-wide strings of the main display program: the install directory, and the
// path, extension and title of the file being opened. The application sets them; the
// document and both views read them.
#include <string>

// Install directory, without a trailing "/".
extern std::string g_strInstallDir;
// Full path of the file being opened.
extern std::string g_strOpenPath;
// Text after the last "." of its name, lower case.
extern std::string g_strOpenExt;
// Its name without the extension, lower case.
extern std::string g_strOpenTitle;

namespace sky::app {

// Name of the file: the text after the last "/".
std::string FileNameOf(const std::string& path);
// Text after the last "." of the file name; empty without one.
std::string ExtensionOf(const std::string& path);
// File name cut before its last "."; the whole name without one.
std::string TitleOf(const std::string& path);
std::string ToLower(std::string text);
std::string Trim(const std::string& text);

// The install directory: VANTOREL when set, else the executable's folder.
std::string FindInstallDir();

}  // namespace sky::app
