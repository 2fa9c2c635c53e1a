#pragma once
// Tessmark's contrast-stretch engine, one per image view and overview window. Before
// each call the owner hands it the rows to read (red, green, blue per pixel), the
// rows to write and their size; the engine builds three 256-entry tables by the mode
// of its stretch sheet, writes the stretched rows, keeps the histograms the sheet
// draws and the document's stretch state, rewrites the working LUT file and calls
// its owner back to repaint. It shares the tables' arithmetic and the sheet with the
// main display program's engine; where the two differ (the limits found with
// Include Zeros, the root stretch on the shown histogram, no trace file), this one
// does as Tessmark always did.
#include "skyloom/enhance/HistoSheetCore.h"
#include "skyloom/enhance/LutFile.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tessmark {

// What a document keeps of its engine's work.
struct StretchDocState {
    // Red, green and blue histograms of the stretched rows: 256 counts, then the largest.
    std::array<std::array<std::int32_t, 257>, 3> outputHisto{};
    // The limits of the last linear table: red lower, red upper, blue upper, blue
    // lower, green upper, green lower.
    std::array<std::int32_t, 6> limits{0, 255, 255, 0, 255, 0};
    bool stretched = false;
    bool sheetShown = false;
};

class CHistoWorking {
public:
    using SheetFactory = std::function<std::unique_ptr<CHistoSheetCore>(const std::string& caption, CHistoWorking& engine)>;

    CHistoWorking();
    ~CHistoWorking();
    CHistoWorking(const CHistoWorking&) = delete;
    CHistoWorking& operator=(const CHistoWorking&) = delete;

    // Makes the sheet's window; without a factory the sheet has none.
    void SetSheetFactory(SheetFactory factory) { m_sheetFactory = std::move(factory); }

    // A new sheet on the destination rows (which the owner just filled with a copy
    // of the source rows); the sheet before it goes.
    void OpenStretchSheet();
    // The sheet's mode, after a reset to the unchanged copy.
    void ApplyStretch();
    // Linear between the pages' limits.
    void StretchMinMax();
    // Percentage cuts at both ends, then linear.
    void StretchLinearTrails();
    void StretchRoot();
    void StretchHistEq();
    void StretchLog() {}
    // Asks for a name and copies the working LUT file to it (the chosen folder).
    void SaveLut();
    // The sheet's window goes; the sheet stays with its values.
    void DestroyWindow();
    void ShowWindow(bool show);

    void ResetLut();
    void FindLimits();
    void ComputeSourceHistograms();
    void ApplyLutToImage();

    stretch::Histogram m_workHist[3] = {};
    stretch::Tables m_lut;
    stretch::Histogram m_srcHist[3] = {};
    std::int32_t m_rows = 0;
    std::int32_t m_cols = 0;
    const std::uint8_t* const* m_srcRows = nullptr;
    std::uint8_t* const* m_dstRows = nullptr;
    std::unique_ptr<CHistoSheetCore> m_pSheet;
    StretchDocState* m_pDoc = nullptr;
    std::string m_docTitle;
    // Called after every table application: the owner repaints from the destination rows.
    std::function<void()> m_onStretched;
    std::string m_strLutFile = "LutFile.lut";
    bool m_includeZeros = true;

private:
    bool HasRows() const;
    void Apply();
    // Counts the destination rows into the document's histograms and points the
    // pages at them.
    void RecountOutput();
    void WriteLut(const char* failure);

    SheetFactory m_sheetFactory;
};

}  // namespace tessmark
