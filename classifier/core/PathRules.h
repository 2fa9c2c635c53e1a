#pragma once
// Extension rules of the classifier's file dialogs, decided on the file name's own
// extension (a dot in a folder name does not count), in any case, and the question
// before an existing file is replaced.
#include <string>

namespace classifier {

// The extension of the path's file name without its dot; empty when it has none.
std::string FileExtension(const std::string& path);
// A sample file path: ".sam" appended unless the extension already is "sam".
std::string ApplySampleExtension(const std::string& path);
// A classified output path: ".tif" appended unless the extension is "tif" or "tiff".
std::string ApplyTiffExtension(const std::string& path);

// The report of a classification of the input: the input's name with ".txt" for its
// extension ("/data/a.b/scene.tif" -> "/data/a.b/scene.txt"); ".txt" appended to a
// name without one, and to an input that is itself named ".txt".
std::string ReportPath(const std::string& inputPath);


}  // namespace classifier
