#pragma once
// An image of one value type held row after row (pixel (x, y) at x + y x width), and an
// owning list of such images: the planes of a wavelet decomposition and the work
// copies of the preview filters.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

// Three colour bytes of one displayed pixel.
struct CRgbPixel {
    std::uint8_t c[3] = {0, 0, 0};
    bool operator==(const CRgbPixel&) const = default;
};

template <class T>
class CImage2D {
public:
    CImage2D() = default;
    CImage2D(int width, int height) { Resize(width, height); }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Count() const { return m_width * m_height; }
    // The two further integers a copy carries along.
    int Extra1() const { return m_extra1; }
    int Extra2() const { return m_extra2; }
    void SetExtra(int a, int b) { m_extra1 = a, m_extra2 = b; }

    void Clear() { std::fill(m_pixels.begin(), m_pixels.end(), T{}); }
    // A new size clears every pixel; the same size keeps them.
    void SetWidth(int width) {
        if (width != m_width) Resize(width, m_height);
    }
    void SetHeight(int height) {
        if (height != m_height) Resize(m_width, height);
    }

    const T& GetAt(int x, int y) const { return m_pixels[Index(x, y)]; }
    void SetAt(int x, int y, const T& v) { m_pixels[Index(x, y)] = v; }
    T GetOrDefault(int x, int y) const { return Inside(x, y) ? GetAt(x, y) : m_default; }
    // Reflection about the edge pixel, which is not repeated: -1 reads 1, width reads
    // width - 2. An image too small to reflect into reads its nearest pixel.
    const T& GetMirrored(int x, int y) const { return GetAt(Mirror(x, m_width), Mirror(y, m_height)); }
    void SetPixel(int x, int y, const T& v) {
        if (!Inside(x, y)) throw std::out_of_range("Pixels");
        SetAt(x, y, v);
    }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }

    static int Mirror(int c, int size) {
        if (c < 0) c = -c;
        if (c >= size) c = 2 * size - 2 - c;
        return std::clamp(c, 0, std::max(size - 1, 0));
    }

    T* Row(int y) { return m_pixels.data() + std::size_t(y) * m_width; }
    const T* Row(int y) const { return m_pixels.data() + std::size_t(y) * m_width; }

private:
    std::size_t Index(int x, int y) const { return std::size_t(x) + std::size_t(y) * std::size_t(m_width); }
    void Resize(int width, int height) {
        m_width = std::max(width, 0);
        m_height = std::max(height, 0);
        m_pixels.assign(std::size_t(m_width) * std::size_t(m_height), T{});
    }

    int m_width = 0;
    int m_height = 0;
    int m_extra1 = 0;
    int m_extra2 = 0;
    std::vector<T> m_pixels;
    T m_default{};
};

// The levels of a decomposition: image 0 the input, six more per level.
class CImagePyramid {
public:
    using Image = CImage2D<int>;

    int Count() const { return int(m_images.size()); }
    Image& At(int i) {
        if (i < 0 || i >= Count()) throw std::out_of_range("Items");
        return *m_images[std::size_t(i)];
    }
    const Image& At(int i) const { return const_cast<CImagePyramid*>(this)->At(i); }
    Image& AddCopy(const Image& image) {
        m_images.push_back(std::make_unique<Image>(image));
        return *m_images.back();
    }
    Image& AddNew(int width, int height) {
        m_images.push_back(std::make_unique<Image>(width, height));
        return *m_images.back();
    }

private:
    std::vector<std::unique_ptr<Image>> m_images;
};
