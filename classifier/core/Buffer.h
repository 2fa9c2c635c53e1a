#pragma once
// Pixel buffers: image lines and pixel blocks that a program walks pixel by pixel.
// Every value crosses the interface as an unsigned 16-bit number, so 8-bit and
// 16-bit images share one code path; only the class picked at creation differs.
//
// Walking an image:
//   Buffer* b = bits == 16 ? new Buffer16 : new Buffer8;
//   b->m_values = bands;
//   b->m_lineCount = planar == 2 ? bands : 1;
//   b->Alloc(planar == 2 ? width : width * bands);
//   per row: read plane j into b->GetBufferAddress(j) for every j; b->m_offset = 0;
//            per pixel: b->GetValORG(v); b->Move(b->m_values - b->m_lineCount + 1);
//   b->Delete();
//
// Line indices, cursors and block positions are the caller's to keep inside what was
// allocated; the operations do not check them.
#include <cstdint>

class Buffer {
public:
    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // The operations in their fixed order; here they do nothing.
    virtual void Alloc(unsigned long n) {}
    virtual void AllocFR(unsigned long n) {}
    virtual void AllocBMP(unsigned long n) {}
    virtual void AlloctaskBMP(unsigned long n) {}
    virtual void DeleteFR() {}
    virtual void DeleteBMP() {}
    virtual void DeletetaskBMP() {}
    virtual void Delete() {}
    virtual void Move(unsigned long n) {}
    virtual void MoveBMP() {}
    virtual void MovetaskBMP() {}
    virtual void MoveFR() {}
    virtual void* GetBufferAddress(short i) { return nullptr; }
    virtual void GetBufferAddressBMP() {}
    virtual void* GetBufferAddressFR2() { return nullptr; }
    virtual void GetBufferAddressFR() {}
    virtual void* GetBufferAddresstaskBMP2() { return nullptr; }
    virtual void GetBufferAddresstaskBMP() {}
    virtual void GetValFR(unsigned short* v) {}
    virtual void GetValFRORG(unsigned short* v) {}
    virtual void GetVal(unsigned short* v) {}
    virtual void GetValORG(unsigned short* v) {}
    virtual void GetValtaskBMP(unsigned short* v) {}
    virtual void GetValBMP(unsigned short* v) {}
    virtual void SetVal(unsigned short* v) {}
    virtual void SetValFR(unsigned short* v) {}
    virtual void SetValBMP(unsigned short* v) {}
    virtual void SetValtaskBMP(unsigned short* v) {}
    virtual void ExtractFRLine(unsigned long n) {}
    virtual ~Buffer() = default;

    std::uint8_t m_lineCount = 0;  // 1: samples interleaved by pixel; bands: one line per band
    std::uint32_t m_offset = 0;    // cursor into every line buffer, in elements
    std::uint8_t m_values = 0;     // values per pixel
    std::uint32_t m_max = 0;       // what GetVal of a 16-bit buffer maps to 255
    std::uint32_t m_maxFR = 0;     // what GetValFR of a 16-bit buffer maps to 255
    bool m_allocated = false;
    bool m_allocatedFR = false;
    bool m_allocatedBMP = false;
    bool m_allocatedtaskBMP = false;
};

// The two buffers differ only in their element type.
template <class T>
class TypedBuffer : public Buffer {
public:
    TypedBuffer();
    ~TypedBuffer() override;

    void Alloc(unsigned long n) override;
    void AllocFR(unsigned long n) override;
    void AllocBMP(unsigned long n) override;
    void AlloctaskBMP(unsigned long n) override;
    void DeleteFR() override;
    void DeleteBMP() override;
    void DeletetaskBMP() override;
    void Delete() override;
    void Move(unsigned long n) override { m_offset += static_cast<std::uint32_t>(n); }
    void MoveBMP() override { m_BMP += m_values; }
    void MovetaskBMP() override { m_taskBMP += 3; }
    void MoveFR() override { m_FR += m_values; }
    void* GetBufferAddress(short i) override;
    void GetBufferAddressBMP() override { m_BMP = m_BMPStart; }
    void* GetBufferAddressFR2() override { return m_FR = m_FRStart; }
    void GetBufferAddressFR() override { m_FR = m_FRStart; }
    void* GetBufferAddresstaskBMP2() override { return m_taskBMP = m_taskBMPStart; }
    void GetBufferAddresstaskBMP() override { m_taskBMP = m_taskBMPStart; }
    void GetValFR(unsigned short* v) override;
    void GetValFRORG(unsigned short* v) override;
    void GetVal(unsigned short* v) override;
    void GetValORG(unsigned short* v) override;
    void GetValtaskBMP(unsigned short* v) override;
    void GetValBMP(unsigned short* v) override;
    void SetVal(unsigned short* v) override;
    void SetValFR(unsigned short* v) override;
    void SetValBMP(unsigned short* v) override;
    void SetValtaskBMP(unsigned short* v) override;
    void ExtractFRLine(unsigned long n) override;

    T** m_lines = nullptr;
    T* m_BMP = nullptr;
    T* m_BMPStart = nullptr;
    T* m_taskBMP = nullptr;
    T* m_taskBMPStart = nullptr;
    T* m_FR = nullptr;
    T* m_FRStart = nullptr;

private:
    // The value handed out for a stored one, scaled by a maximum (16-bit buffers only).
    static unsigned short Scaled(T value, std::uint32_t max);
    void ReadPixel(unsigned short* v, bool scaled) const;

    std::uint8_t m_allocatedLines = 0;  // line buffers that Alloc made, for Delete
    unsigned long m_lineLength = 0;     // elements of each line buffer
    unsigned long m_lengthFR = 1;       // elements of the FR block
    T* m_initialFR = nullptr;           // the constructor's one-element FR block
};

class Buffer8 final : public TypedBuffer<std::uint8_t> {};
class Buffer16 final : public TypedBuffer<std::uint16_t> {};
