#pragma once
// An owner for C library files of the file filters and the band arithmetic: closed on
// every path; a written file is closed by hand (release) so the close can be checked.
#include <cstdio>
#include <memory>

namespace enhance {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace enhance
