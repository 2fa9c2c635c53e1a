#pragma once
// Readers of the full-resolution view for product-CD imagery: they read the view's
// square window straight from the imagery or band files into the view's raw rows
// (three floats a pixel: the values of the red, green and blue display bands) and fold
// the values into the view's per-band ranges. The view then builds its bitmap.
//
// Each returns 1 when the view should build and repaint (also when nothing could be
// read: the window then shows zeros), -1 when the reader refuses the product.
#include "platform/core/Geometry.h"
#include "raster/core/FullResReaders.h"
#include "skyloom/doc/ProductInfo.h"

#include <string>

class CSkyloomDoc;

namespace products {

struct ProductWindowRequest {
    std::string path;       // the imagery file the document opened
    std::string extension;  // the view's caption
    CProductInfo product;   // descriptor values of the document's product record
    int cols = 0, rows = 0, bands = 0, bits = 8;
    platform::CRect window;  // image columns left .. right - 1, rows top .. bottom - 1
    int size = 0;            // side of the raw rows
    int red = 0, green = 1, blue = 2;

    // The document's values with the view's window.
    static ProductWindowRequest FromDocument(const CSkyloomDoc& doc, const std::string& caption,
                                             const platform::CRect& window, int size);
};

struct ProductWindowTarget {
    float* const* rawRows = nullptr;  // `size` rows of 3 x `size` floats
    double* bandMin = nullptr;        // 500 entries each
    double* bandMax = nullptr;
};

// "pan" (and the single-file "t-4", "t-3", "t-1" scenes). Sets the request's three
// display bands to 0 for "pan"; the view copies them back into the document.
int ReadPan(ProductWindowRequest& request, const ProductWindowTarget& target);
// The linear-imaging family and "zeq", band-interleaved or one file per band.
int ReadProductBands(const ProductWindowRequest& request, const ProductWindowTarget& target);
// "tqm" and "yeq": 16-bit samples.
int ReadTqm(const ProductWindowRequest& request, const ProductWindowTarget& target);
// "avh": 16-bit samples scaled to 0..255 by the bits per pixel.
int ReadAvh(const ProductWindowRequest& request, const ProductWindowTarget& target);

// The reader the caption selects; 0 when no product reader serves the caption.
int ReadProductWindow(ProductWindowRequest& request, const ProductWindowTarget& target);

// The same over the records the full-resolution view hands its other readers: the
// source's extension selects the reader, the raw rows and ranges of the target are
// filled (and marked so). "pan" is shown in grey from its one band: the view sets the
// document's three display bands to 0 for it.
int ReadProductWindow(const fullres::Source& source, fullres::Target& target, const CProductInfo& product);

}  // namespace products
