// The full-resolution view's readers of product-CD imagery, chosen by the caption.
#include "SkyloomChild.h"

#include "skyloom/products/ProductWindowReaders.h"

// 0 when no product reader serves the caption.
int CSkyloomChild::ReadProduct() {
    m_pDoc = GetDocument();
    if (!m_pDoc) return -1;
    const std::string caption = m_pDoc->m_state.strFullResTitle;
    ComputeWindow();
    if (!AllocateBuffers()) return -1;
    products::ProductWindowRequest request =
        products::ProductWindowRequest::FromDocument(*m_pDoc, caption, m_window, m_size);
    const products::ProductWindowTarget target{m_ppFloatRows.data(), m_bandMin, m_bandMax};
    const int result = products::ReadProductWindow(request, target);
    if (result != 1) return result;
    // A single-band product shows its one band in all three channels.
    m_pDoc->m_redBand = request.red;
    m_pDoc->m_greenBand = request.green;
    m_pDoc->m_blueBand = request.blue;
    m_bValueRows = true;
    m_bScaleValues = true;
    BuildDisplay();
    Invalidate();
    return 1;
}
