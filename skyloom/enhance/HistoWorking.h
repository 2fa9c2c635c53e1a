#pragma once
// The contrast-stretch engine of a view. It reads the view's unstretched display
// rows (three bytes a pixel), builds a look-up table of three 256-entry channels by
// the mode its stretch sheet holds, writes the stretched pixels into the shown rows,
// keeps the histograms the sheet draws, copies the table into the document, mirrors
// it in the working LUT file and tells its owner view to repaint. The owner fills
// the public members before each call.
#include "skyloom/enhance/HistoSheetCore.h"
#include "skyloom/enhance/LutFile.h"

#include "platform/core/MessageWindow.h"
#include "raster/core/ShownSamples.h"

#include <functional>
#include <memory>
#include <string>

class CSkyloomDoc;

class CHistoWorking {
public:
    // Makes the window of a new sheet; without one the engine uses a windowless sheet.
    using SheetFactory = std::function<std::unique_ptr<CHistoSheetCore>(
        const std::string& caption, platform::IMessageWindow* owner, CHistoWorking& engine)>;

    CHistoWorking();
    ~CHistoWorking();
    CHistoWorking(const CHistoWorking&) = delete;
    CHistoWorking& operator=(const CHistoWorking&) = delete;

    void SetSheetFactory(SheetFactory factory) { m_sheetFactory = std::move(factory); }

    // A new sheet on the owner's rows; a sheet still open is replaced.
    void OpenStretchSheet();
    // The mode the sheet holds, after a reset to the identity.
    void ApplyStretch();
    // Linear between the page limits.
    void StretchMinMax();
    void StretchLinearTrails();
    void StretchRoot();
    void StretchHistEq();
    void StretchLog();
    void ApplyCurrentLut();
    // Asks for a LUT file and applies it; nothing without an owner.
    void LoadLut();
    // Asks for a name and copies the working LUT file there.
    void SaveLut();
    void ReadLutFile(const std::string& path);
    // Destroys the sheet's window (the sheet tells its owner).
    bool DestroyWindow();
    void ShowWindow(bool show);
    void Cleanup() {}

    void ResetLut();
    void SetLimitsFromSource();
    void SetLimitsFromLut();
    void ComputeHistograms();
    void FillSheetHistograms();
    void ApplyLut();

    // The folder of the working LUT file with "luttest.txt": the trace of the trails cut.
    std::string TracePath() const;

    stretch::Histogram m_displayHisto[3];
    std::int32_t m_displayHistoMax[3] = {};
    stretch::Tables m_lut;
    stretch::Histogram m_sourceHisto[3];
    std::int32_t m_nRows = 0;
    std::int32_t m_nCols = 0;
    std::uint8_t* const* m_ppUnstretched = nullptr;  // read only
    const float* const* m_ppRaw = nullptr;           // null: the display bytes stand for the values
    // Which values of m_ppRaw count: declared no-data, NaN and infinities take no place
    // in any histogram, limit or pixel count of a stretch, and show 0 whatever it is.
    raster::ShownSamples m_shown;
    std::uint8_t* const* m_ppDisplay = nullptr;      // the shown rows, written here
    std::unique_ptr<CHistoSheetCore> m_pSheet;
    CSkyloomDoc* m_pDoc = nullptr;
    platform::IMessageWindow* m_pOwner = nullptr;
    std::string m_strLutFile = "LutFile.lut";
    unsigned m_nNotifyMessage = 0;
    bool m_bIncludeZeros = true;

private:
    bool HasRows() const;
    // Channel c of the rows, the pixels whose values count alone.
    stretch::Histogram CountShown(const std::uint8_t* const* rows, int channel) const;
    // Entry k of row i holds a value that counts.
    bool Shown(int i, int k) const { return !m_ppRaw || m_shown.Counts(m_ppRaw[i][k]); }
    void ApplyTableToRows();
    void RecountOutputHistograms();
    void NotifyOwner();
    bool WriteLut(std::string* why = nullptr);
    void WriteLutOrSay();
    void CopyLutToDocument();
    void ApplyTable();
    stretch::Limits PageLimits(int channel);

    SheetFactory m_sheetFactory;
};
