#pragma once
// What the stretch engine reads and writes of its stretch sheet: the mode and its
// parameters, and for each channel page its limits and histograms. The sheet's
// window is behind the virtual operations, so the engine runs with the Qt sheet in
// the program and with a windowless sheet in tests and in programs without one.
#include "skyloom/enhance/StretchTables.h"

#include <cstdint>

// One channel page: red, green or blue.
struct CChannelPageState {
    std::int32_t m_nInputMax = 0;          // largest count of m_inputHisto
    std::int32_t m_inputHisto[256] = {};   // the channel when the sheet was opened
    std::int32_t m_nMax = 255;             // maximum limit (input level)
    std::int32_t m_nMin = 0;               // minimum limit
    bool m_bChanged = false;               // the page has handled a trackbar or painted
    const std::int32_t* m_pOutputHisto = nullptr;  // the channel after the last stretch
    std::int32_t m_nOutputMax = 0;

    stretch::Limits Limits() const { return {m_nMin, m_nMax}; }
    void SetLimits(stretch::Limits l) {
        m_nMin = l.min;
        m_nMax = l.max;
    }
};

class CHistoSheetCore {
public:
    virtual ~CHistoSheetCore() = default;

    std::int32_t m_nUpperTrails = 1;  // percentage cut at the dark end
    std::int32_t m_nLowerTrails = 1;  // percentage cut at the bright end
    bool m_bIncludeZeros = true;      // level 0 takes part in the statistics
    std::int32_t m_nRoot = 1;         // n of the n-th root stretch
    std::int32_t m_nMode = stretch::STRETCH_NONE;

    // 0 red, 1 green, 2 blue.
    virtual CChannelPageState& Page(int channel) = 0;
    // Creates the modeless window and shows it.
    virtual bool Create() = 0;
    virtual bool HasWindow() const = 0;
    virtual void ShowWindow(bool show) = 0;
    // Destroys the window and tells the owner once that it closed. The object
    // stays until the engine replaces or deletes it; deleting it tells nobody.
    virtual void DestroyWindow() = 0;
    // Repaints, after the current operation, the pages whose changed flag is set.
    virtual void RepaintChangedPages() = 0;
    // Takes the trails and root the sheet's window shows as the ones above; false after
    // a message when one is refused, and the stretch that needs them does not run.
    virtual bool TakeOptions() { return true; }
};

// A sheet without a window: the stretch parameters and pages only.
class CPlainHistoSheet : public CHistoSheetCore {
public:
    CChannelPageState& Page(int channel) override { return m_pages[channel]; }
    bool Create() override { return m_hasWindow = true; }
    bool HasWindow() const override { return m_hasWindow; }
    void ShowWindow(bool) override {}
    void DestroyWindow() override { m_hasWindow = false; }
    void RepaintChangedPages() override {}

private:
    CChannelPageState m_pages[3];
    bool m_hasWindow = false;
};
