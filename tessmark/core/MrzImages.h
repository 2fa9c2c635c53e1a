#pragma once
// ".mrz" images in Tessmark: the suite's 5000-byte text header, then 8-bit or
// 16-bit band-interleaved-by-line samples. 16-bit samples show as
// sample x 255 / 2^bits in the image and by their high byte in the overview.
#include "tessmark/core/ImageFile.h"
#include "tessmark/core/MrzHeaderRecord.h"

namespace tessmark {

class CMrzImages : public IImageFile {
public:
    using IImageFile::IImageFile;

    // Accepts 8-bit and 16-bit band-interleaved-by-line files of 10 to 10000 rows and
    // at least 10 columns whose raster the file holds; otherwise shows "Error in
    // reading mrz header" in one box, with the file, the reason and the header's
    // description beneath it.
    bool ReadHeader() override;
    bool StoreImage() override;
    bool StoreView() override;
    int GetViewRows() const override { return m_storedRows; }
    int GetViewCols() const override { return m_storedCols; }
    bool CreateBlank(int rows, int cols, const CornerPoints& corners) override;
    bool Rectify(int rows, int cols) override;
    bool RegisterImage(int rows, int cols, int x0, int y0) override;
    bool RegistrationSource(RegisterSource& source) override;
    bool PreviewMosaic(int target, IImageFile& other, bool useLut, ByteRows& canvas) override;
    MapGrid Grid() const override;

    BilLayout Layout() const;
    // The description of a header that is refused, or empty when it is accepted.
    static std::string Refusal(const CMrzHeaderRecord& header, std::uint64_t fileSize);
    // Which field of a refused header fails and its value, or empty when accepted.
    static std::string RefusalReason(const CMrzHeaderRecord& header, std::uint64_t fileSize);

    CMrzHeaderRecord m_header;
    std::string m_headerText;

private:
    PlaneFill Fill(bool overview) const;
};

}  // namespace tessmark
