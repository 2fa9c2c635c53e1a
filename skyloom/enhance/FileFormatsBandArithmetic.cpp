// The band arithmetic of ".mrz" images: the "Band Ratios" dialog, then the output file.
#include "skyloom/formats/FileFormats.h"

#include "platform/core/Messages.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/enhance/BandArithmetic.h"
#include "skyloom/enhance/BandRatio.h"

// Runs band arithmetic on the document's first image and returns -1 when there is no document,
// when its samples are 16-bit unsigned (after a message naming the file), when it has fewer than
// two bands, or when any dialog is cancelled. Otherwise the Band Ratios dialog is shown with the
// band count, its operation name is mapped to an operation, a ".mrz" save name is asked for, and
// WriteBandArithmetic writes the two chosen bands. The written path is kept only when the result
// is 1 and is cleared otherwise.
std::int32_t CFileFormats::MrzBandArithmetic() {
    if (!m_pDoc) return -1;
    const CImageInfo& info = m_pDoc->m_image[0];
    if (info.m_dataType == MRZ_TYPE_UINT16) {
        platform::AfxMessageBox("16 bit data", platform::MB_OK,
                                m_pDoc->m_strImagePath +
                                    ": its samples are 16-bit unsigned integers; Band Ratio takes 8-bit samples");
        return -1;
    }
    if (info.m_bands < 2) return -1;
    CBandRatio dialog;
    dialog.m_nBandCount = info.m_bands;
    if (dialog.DoModal() != platform::IDOK) return -1;
    // OK without an operation matches none of the five.
    const auto operation = bandmath::OperationOf(dialog.m_strOperation);
    if (!operation) return -1;
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.defaultExt = "mrz";
    request.filter = "(*.mrz)|*.mrz|(*.*)|*.*|";
    const auto output = platform::GetSaveFileName(request);
    if (!output) return -1;
    const std::int32_t result = bandmath::WriteBandArithmetic(m_pDoc->m_strImagePath, *output, info,
                                                              dialog.m_nFirstBand, dialog.m_nSecondBand, *operation,
                                                              m_pProgress.get());
    m_writtenPath = result == 1 ? *output : std::string();
    return result;
}
