// The ".mrz" loaders: one per sample type over one row reader.
#include "raster/formats/FileFormats.h"

std::int32_t CFileFormats::LoadMrz8(const std::string& path) { return LoadMrzSamples(path, 1); }
std::int32_t CFileFormats::LoadMrz16(const std::string& path) { return LoadMrzSamples(path, 2); }
std::int32_t CFileFormats::LoadMrzFloat(const std::string& path) { return LoadMrzSamples(path, 3); }
std::int32_t CFileFormats::LoadMrzThematic(const std::string& path) { return LoadMrzSamples(path, 5); }
std::int32_t CFileFormats::LoadMrzSamples(const std::string&, int) { return -1; }
