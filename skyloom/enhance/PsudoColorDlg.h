#pragma once
// "Psudo Color Table": a colour for each grey level of a one-band 8-bit display. The
// table is edited in a grid, loaded from a colour set, a ".cmt" file or the image's
// colour map, saved to a ".cmt" file, into the image or as a one-band palette
// GeoTIFF; every change is applied to the document's display at once.
#include "skyloom/enhance/ColourTable.h"

#include <QDialog>

#include <memory>

class CSkyloomDoc;
class QPushButton;
namespace platform {
class GridControl;
class IProgress;
}

class CPsudoColorDlg : public QDialog {
public:
    enum { IDD = 275, IDR_MENU = 277 };
    enum ControlId { IDC_TABLE = 1127, IDC_STRIP = 1128, IDC_APPLY = 3, IDC_QUIT = 2 };
    enum CommandId {
        ID_FROM_FILE = 32919,
        ID_FROM_IMAGE = 32920,
        ID_TO_FILE = 32921,
        ID_TO_IMAGE = 32922,
        ID_SAVE_AS = 32923,
        ID_RESET = 32924,
        ID_STANDARD_COLORS = 32946,
        ID_CHLOROPHYLL_COLORS = 32947,
        ID_RANDOM_COLORS = 32948,
    };

    explicit CPsudoColorDlg(QWidget* parent);
    ~CPsudoColorDlg() override;

    // The window and its grids; the grey ramp shown and applied.
    bool Create();
    bool HasWindow() const { return m_created; }
    void OnInitDialog();
    void InitGrid();
    void FillGrid();
    void OnApply();
    void OnSelChangeTable();
    void LoadColorTable();
    void SaveColorTable();
    void OnFromImage();
    void OnToImage();
    void OnSaveAs();
    void OnReset();
    void OnLoadStandardColors();
    void OnLoadRandomColors();
    void OnLoadChlorophyllColors();
    // Runs a command of the dialog's menu.
    void OnCommand(int id);

    CSkyloomDoc* m_pDoc = nullptr;
    colour::ColourTable m_table = colour::ColourTable::Grey();
    std::unique_ptr<platform::COLORREF[]> m_pColorSet;
    std::unique_ptr<platform::IProgress> m_pProgress;
    platform::GridControl* m_gridTable = nullptr;
    platform::GridControl* m_gridStrip = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadColorSet(std::unique_ptr<platform::COLORREF[]> set);
    bool m_created = false;
};
