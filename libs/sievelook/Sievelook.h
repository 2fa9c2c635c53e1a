#pragma once

// Square-window filters over multi-band 16-bit images held as arrays of row
// pointers; each row holds width x bands samples interleaved by pixel. The
// caller owns input and output rows, which must be distinct and of the same
// shape. Calls that cannot be run safely (no rows, a window of size 0 or
// larger than the image, output rows that are the input rows) do nothing.

#if defined(SIEVELOOK_BUILD)
#define SIEVELOOK_API __attribute__((visibility("default")))
#else
#define SIEVELOOK_API
#endif

extern "C" {

// type 1 median, 2 mode, 3 high-boost, anything else convolution with
// kernel (n row pointers of n weights).
SIEVELOOK_API void DoFilter(short** in, short** out, unsigned short width, unsigned short height,
                            unsigned char bands, short type, int reserved, short n, float** kernel);
SIEVELOOK_API void DoMedianFilter(short** in, short** out, unsigned short width, unsigned short height,
                                  unsigned char bands, int reserved, short n);
SIEVELOOK_API void DoModeFilter(short** in, short** out, unsigned short width, unsigned short height,
                                unsigned char bands, int reserved, short n);
// Progress of a filter in percent; the filters do not report progress, so 0.
SIEVELOOK_API unsigned char GetPercent();

}  // extern "C"
