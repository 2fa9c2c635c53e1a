#pragma once
// The container of an HDF4 file, read by us before the HDF4 library reads it: the
// chain of data-descriptor blocks, where every element lies, the vgroup and vdata
// headers that the library unpacks on opening without checking a length, and the
// headers of linked-block and external elements that it sizes buffers by.
// A file damaged there would crash the library, send it round a loop, make it
// allocate gigabytes or lose every attribute of the file without a word; it is
// refused here, with what is wrong, and never reaches the library.
#include <string>

namespace oceancolour {

struct HdfStructureCheck {
    bool hdf = false;   // false: the file does not begin as an HDF file (or cannot be read)
    std::string fault;  // when hdf: empty if sound, else what is damaged
};

HdfStructureCheck CheckHdfStructure(const std::string& path);

}  // namespace oceancolour
