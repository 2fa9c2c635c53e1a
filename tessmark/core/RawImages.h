#pragma once
// The ".z9" and ".pct" images: a 5000-byte header whose first ten bytes hold the
// line and column counts as decimal text, then band-interleaved-by-line samples.
// ".z9" has eight 16-bit little-endian bands, shown by the high bytes of the chosen
// bands; ".pct" has three 8-bit bands shown as red, green and blue.
#include "tessmark/core/ImageFile.h"

#include <cstddef>

namespace tessmark {

// A size field: decimal digits (after leading blanks) up to the first NUL or other
// character, at most `length` bytes; 0 when there are none.
int ParseSizeField(const char* bytes, std::size_t length);

class CZ9Images : public IImageFile {
public:
    static constexpr int kBands = 8;
    using IImageFile::IImageFile;

    bool ReadHeader() override;
    bool StoreImage() override;
    bool StoreView() override;
    int GetViewRows() const override { return m_storedRows; }
    int GetViewCols() const override { return m_storedCols; }
    bool CreateBlank(int rows, int cols, const CornerPoints& corners) override;
    bool Rectify(int rows, int cols) override;
    // The eight bands in their own order, after naming the master; no band question.
    bool RegisterImage(int rows, int cols, int x0, int y0) override;
    bool RegistrationSource(RegisterSource& source) override;
    bool PreviewMosaic(int target, IImageFile& other, bool useLut, ByteRows& canvas) override;

    BilLayout Layout() const;
};

class CPctImages : public IImageFile {
public:
    using IImageFile::IImageFile;

    bool ReadHeader() override;
    bool StoreImage() override;
    bool StoreView() override;
    // Forward mapping: Rectify into "rectfile.pct", RegisterImage into "file.pct",
    // both in the state's working folder.
    bool CreateBlank(int rows, int cols, const CornerPoints& corners) override;
    bool Rectify(int rows, int cols) override;
    bool RegisterImage(int rows, int cols, int x0, int y0) override;
    // The output lines one of its lines reaches: of the rectified output, or of
    // "file.pct" as it is.
    bool MappingFits(const PositionGrid& grid, bool registering) override;

    BilLayout Layout() const;
};

}  // namespace tessmark
