#pragma once
// "COLOR RAMP": the displayed levels 0..255 of a one-band display of more than 8 bits
// read as 256 value classes of the band's range, each class in a colour of the
// document's ramp table. The table is filled from a colour set, by picking colours
// for classes or from a LUT file, saved to such a file, and written with the band as
// a one-band palette GeoTIFF.
#include "skyloom/enhance/ColourTable.h"

#include <QDialog>

#include <memory>

class CSkyloomDoc;
namespace platform {
class GridControl;
class IProgress;
}

class CColorRamp : public QDialog {
public:
    enum { IDD = 306, IDR_MENU = 304 };
    enum ControlId { IDC_TABLE = 1128, IDC_STRIP = 1129, IDC_APPLY = 1191, IDC_QUIT = 2 };
    enum CommandId {
        ID_FROM_FILE = 32919,
        ID_TO_FILE = 32921,
        ID_SAVE_AS = 32923,
        ID_RESET = 32924,
        ID_STANDARD_COLORS = 32946,
        ID_CHLOROPHYLL_COLORS = 32947,
        ID_RANDOM_COLORS = 32948,
    };

    explicit CColorRamp(QWidget* parent);
    ~CColorRamp() override;

    bool Create();
    bool HasWindow() const { return m_created; }
    void OnInitDialog();
    void InitGrids();
    void FillGrids();
    void OnSelChangeTable();
    void OnFromFile();
    void OnToFile();
    void OnSaveAs();
    void OnReset();
    void OnLoadStandardColors();
    void OnLoadRandomColors();
    void OnLoadChlorophyllColors();
    void OnCommand(int id);
    // The window goes with its view: the ramp is switched off (no redraw follows) and
    // the document let go.
    void OnDestroy();

    // The document's ramp table, and the table set into it.
    colour::ColourTable RampTable() const;
    void SetRampTable(const colour::ColourTable& table);

    CSkyloomDoc* m_pDoc = nullptr;
    bool m_bStretchSheetCreated = false;
    std::unique_ptr<platform::IProgress> m_pProgress;
    platform::GridControl* m_gridTable = nullptr;
    platform::GridControl* m_gridStrip = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void OnShowWindow();
    bool m_created = false;
};
