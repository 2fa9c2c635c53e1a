#pragma once
// " Numeric Values": a modeless window of three 5 x 3 grids (the channels shown in
// red, green and blue) around the last clicked pixel, raw band values or displayed
// levels. The views fill it; the window keeps only the raw/enhanced choice and asks
// the document's views to refill it (hint 10204) when the choice changes.
#include "skyloom/enhance/NumericCells.h"

#include <QDialog>

#include <string>

class CSkyloomDoc;
class QLabel;
class QRadioButton;
namespace platform {
class GridControl;
}

class CNumericValues : public QDialog {
public:
    enum { IDD = 166 };
    enum ControlId {
        IDC_RED_LABEL = 1183,
        IDC_GREEN_LABEL = 1184,
        IDC_BLUE_LABEL = 1185,
        IDC_POSITION = 1195,
        IDC_RAW = 1095,
        IDC_ENHANCED = 1096,
        IDC_GRID_RED = 1127,
        IDC_GRID_GREEN = 1128,
        IDC_GRID_BLUE = 1129,
        IDC_QUIT = 2,
    };

    explicit CNumericValues(CSkyloomDoc* doc = nullptr);
    ~CNumericValues() override;

    bool Create();
    bool HasWindow() const { return m_created; }
    void OnInitDialog();
    void OnRawValues();
    void OnEnhancedValues();
    void OnQuit();
    void SetRaw();
    void SetEnhanced();

    // What a view shows: caption, band labels, position and the cells (a cell outside
    // the display stays empty).
    struct Content {
        std::string caption;
        std::string bandLabels[3];
        std::string position;
        numvals::Neighbourhood cells;
    };
    // Creates the window when needed, shows it, sets m_bShown and m_pDoc, fills it.
    void Fill(CSkyloomDoc* doc, const Content& content);

    int m_bRaw = 1;
    int m_bEnhanced = 0;
    int m_bShown = 0;
    CSkyloomDoc* m_pDoc = nullptr;
    QLabel* m_labels[3] = {};
    QLabel* m_stPosition = nullptr;
    QRadioButton* m_btnRaw = nullptr;
    QRadioButton* m_btnEnhanced = nullptr;
    platform::GridControl* m_grids[3] = {};
    bool m_bUpdating = false;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override { OnQuit(); }

private:
    void SetChoice(bool raw);
    void CheckButtons();
    bool m_created = false;
};
