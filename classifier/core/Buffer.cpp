/*
 * Holds the samples of an 8-bit or 16-bit image in heap blocks and hands each value out as an
 * unsigned short. Alloc builds the line buffers that ReadPixel walks at m_offset. The FR, BMP and
 * taskBMP blocks each keep a start pointer, which Delete frees, and a cursor that the header's
 * Move and GetBufferAddress operations advance and rewind. Each Alloc calls its Delete first, and
 * each Delete returns at once when its flag says nothing is held.
 */
#include "Buffer.h"

#include "platform/core/Messages.h"

#include <algorithm>

namespace {

// Frees a block and clears the pointers that walk it.
template <class T>
void FreeBlock(T*& cursor, T*& start) {
    delete[] start;
    cursor = start = nullptr;
}

}  // namespace

template <class T>
TypedBuffer<T>::TypedBuffer() {
    // FR starts on a zeroed one-element block, so the FR cursor is never null before AllocFR;
    // DeleteFR returns to this block and the destructor frees it last.
    m_initialFR = new T[1]();
    m_FR = m_FRStart = m_initialFR;
}

template <class T>
TypedBuffer<T>::~TypedBuffer() {
    Delete();
    DeleteFR();
    DeleteBMP();
    DeletetaskBMP();
    delete[] m_initialFR;
}

template <class T>
void TypedBuffer<T>::Alloc(unsigned long n) {
    // A second allocation without Delete would lose the first lines.
    Delete();
    // The caller sets m_lineCount before Alloc; m_allocatedLines keeps it so Delete frees the same
    // number of lines.
    m_allocatedLines = m_lineCount;
    m_lineLength = n;
    m_lines = new T*[m_allocatedLines]();
    for (std::uint8_t i = 0; i < m_allocatedLines; ++i) m_lines[i] = new T[n]();
    m_allocated = true;
}

template <class T>
void TypedBuffer<T>::AllocFR(unsigned long n) {
    DeleteFR();
    m_FR = m_FRStart = new T[n]();
    m_lengthFR = n;
    m_allocatedFR = true;
}

template <class T>
void TypedBuffer<T>::AllocBMP(unsigned long n) {
    DeleteBMP();
    m_BMP = m_BMPStart = new T[n]();
    m_allocatedBMP = true;
}

template <class T>
void TypedBuffer<T>::AlloctaskBMP(unsigned long n) {
    DeletetaskBMP();
    m_taskBMP = m_taskBMPStart = new T[n]();
    m_allocatedtaskBMP = true;
}

template <class T>
void TypedBuffer<T>::DeleteFR() {
    if (!m_allocatedFR) return;
    FreeBlock(m_FR, m_FRStart);
    m_allocatedFR = false;
    // Back to the constructor's block, so the FR operations stay harmless.
    m_FR = m_FRStart = m_initialFR;
    m_lengthFR = 1;
}

template <class T>
void TypedBuffer<T>::DeleteBMP() {
    if (!m_allocatedBMP) return;
    FreeBlock(m_BMP, m_BMPStart);
    m_allocatedBMP = false;
}

template <class T>
void TypedBuffer<T>::DeletetaskBMP() {
    if (!m_allocatedtaskBMP) return;
    FreeBlock(m_taskBMP, m_taskBMPStart);
    m_allocatedtaskBMP = false;
}

template <class T>
void TypedBuffer<T>::Delete() {
    if (!m_allocated) return;
    for (std::uint8_t i = 0; i < m_allocatedLines; ++i) delete[] m_lines[i];
    delete[] m_lines;
    m_lines = nullptr;
    m_allocatedLines = 0;
    m_allocated = false;
}

template <class T>
void* TypedBuffer<T>::GetBufferAddress(short i) {
    // Without an allocation, or with a negative or too large index, the result is null rather than
    // a pointer past the lines.
    if (!m_allocated || i < 0 || i >= m_allocatedLines) return nullptr;
    return m_lines[i];
}

template <class T>
unsigned short TypedBuffer<T>::Scaled(T value, std::uint32_t max) {
    // 8-bit values already fit 0..255 and are passed through, so max is not used.
    if constexpr (sizeof(T) == 1) {
        return value;
    } else {
        // An image whose samples are all 0 gives a maximum of 0: show black.
        if (max == 0) return 0;
        // The product is formed in 32 bits, where 65535 * 255 fits. For example, value 1000 with
        // max 4000 gives 255000 / 4000 = 63, with the fraction dropped.
        return static_cast<unsigned short>(std::uint32_t(value) * 255u / max);
    }
}

template <class T>
void TypedBuffer<T>::ReadPixel(unsigned short* v, bool scaled) const {
    // Only lines that Alloc made are read, even when m_lineCount is larger.
    const int lines = std::min<int>(m_lineCount, m_allocatedLines);
    // This is the number of values per line for one pixel. Interleaved, 3 bands in 1 line give 3
    // consecutive values; planar, 3 bands in 3 lines give 1 value from each line. In both cases v
    // receives m_values entries.
    const int perLine = int(m_values) - int(m_lineCount) + 1;
    if (perLine <= 0) return;
    int k = 0;
    for (int j = 0; j < lines; ++j)
        for (int i = 0; i < perLine; ++i) {
            const T value = m_lines[j][m_offset + i];
            v[k++] = scaled ? Scaled(value, m_max) : value;
        }
}

template <class T>
void TypedBuffer<T>::GetVal(unsigned short* v) {
    ReadPixel(v, true);
}

template <class T>
void TypedBuffer<T>::GetValORG(unsigned short* v) {
    ReadPixel(v, false);
}

template <class T>
void TypedBuffer<T>::GetValFR(unsigned short* v) {
    for (int i = 0; i < m_values; ++i) v[i] = Scaled(m_FR[i], m_maxFR);
}

template <class T>
void TypedBuffer<T>::GetValFRORG(unsigned short* v) {
    for (int i = 0; i < m_values; ++i) v[i] = m_FR[i];
}

template <class T>
void TypedBuffer<T>::GetValtaskBMP(unsigned short* v) {
    for (int i = 0; i < 3; ++i) v[i] = m_taskBMP[i];
}

template <class T>
void TypedBuffer<T>::GetValBMP(unsigned short* v) {
    for (int i = 0; i < m_values; ++i) v[i] = m_BMP[i];
}

template <class T>
void TypedBuffer<T>::SetVal(unsigned short* v) {
    platform::MessageBox("This operation is not valid", "", platform::MB_OK);
    // One value into each band line: only lines that exist are written.
    const int n = std::min<int>(m_values, m_allocated ? m_allocatedLines : 0);
    for (int i = 0; i < n; ++i) m_lines[i][m_offset] = static_cast<T>(v[i]);
}

template <class T>
void TypedBuffer<T>::SetValFR(unsigned short* v) {
    for (int i = 0; i < m_values; ++i) m_FR[i] = static_cast<T>(v[i]);
}

template <class T>
void TypedBuffer<T>::SetValBMP(unsigned short* v) {
    for (int i = 0; i < m_values; ++i) m_BMP[i] = static_cast<T>(v[i]);
}

template <class T>
void TypedBuffer<T>::SetValtaskBMP(unsigned short* v) {
    for (int i = 0; i < 3; ++i) m_taskBMP[i] = static_cast<T>(v[i]);
}

template <class T>
void TypedBuffer<T>::ExtractFRLine(unsigned long) {
    m_FR = m_FRStart;
    if (!m_allocated || m_allocatedLines == 0) return;
    // At most 8 elements are copied from the first line, fewer when the line or the FR block is
    // shorter: copying into the one-element initial FR block takes 1.
    const unsigned long n = std::min({8ul, m_lineLength, m_lengthFR});
    std::copy(m_lines[0], m_lines[0] + n, m_FRStart);
}

// Only these two element types are instantiated, the ones Buffer8 and Buffer16 derive from.
template class TypedBuffer<std::uint8_t>;
template class TypedBuffer<std::uint16_t>;
