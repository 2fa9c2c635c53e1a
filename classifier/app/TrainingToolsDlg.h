#pragma once
// "Training Collection Tools": the classes of the sample file in a grid, the current
// class that traced areas are written under, the two tracing modes of the training
// window, class edits and deletions, the classification preview of the block under
// the training window, the separability program and the classification run.
#include "platform/core/Geometry.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CBandsSelectionDlg;
class CClassAttributesDlg;
class CFullResToolDlg;
class CInputDlg;
class CPreviewDlg;
class CSceneImage;
class QCheckBox;

namespace platform {
class GridControl;
}

// The number a grid cell holds: its text read digit by digit from the right, any
// character that is not a digit counting as the digit 0 (saturating at the top).
std::uint64_t GridNumber(const std::string& text);

class CTrainingToolsDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 144 };

    explicit CTrainingToolsDlg(QWidget* parent = nullptr);
    ~CTrainingToolsDlg() override;

    // Buttons.
    void OnNewSampleFile();
    void OnOpenSampleFile();
    void OnSaveSampleFile();
    void OnStatistics();
    void OnNewClass();
    void OnDelete();
    void OnTracePolygon();
    void OnTraceAndClose();
    void OnClassificationPreview();
    void OnChangeParameters();
    void OnProceedForClassification();
    // Grid events.
    void OnGridMouseDown();
    void OnGridSelChange();
    void OnGridDblClick();
    void OnGridKeyDown(int key);

    // Operations other windows call.
    void FillGrid();
    void Reset();
    // With tellLeftOut, why nothing can be classified, or the classes maximum
    // likelihood leaves out, are told (once per preview set up, not at every redraw).
    void RefreshPreview(bool tellLeftOut = false);
    // A tracing mode switched off by the training window, its box unchecked.
    void SwitchTraceOff(bool tracePolygon);
    void SetPreviewSize(int width, int height);
    // Places the preview window directly below the training window (same left edge
    // and width, 10 pixels lower than it) and shows it.
    void ShowPreviewBelow();

    platform::GridControl* Grid() const { return m_grid; }
    QCheckBox* Check(int id) const;

    CSceneImage* m_scene = nullptr;
    CFullResToolDlg* m_tool = nullptr;  // the strip whose block the preview classifies
    std::unique_ptr<CClassAttributesDlg> m_classAttributes;
    std::unique_ptr<CInputDlg> m_input;
    std::unique_ptr<CBandsSelectionDlg> m_previewBands;
    CPreviewDlg* m_preview = nullptr;
    std::uint16_t m_currentValue = 0;
    char m_currentName[22] = {};
    platform::COLORREF m_currentColor = 0;
    bool m_tracePolygon = false;
    bool m_traceAndClose = false;
    bool m_previewOn = false;
    bool m_withNull = false;
    int m_mouseDownRow = 0;
    std::uint16_t m_rowSelEnd = 0;
    std::uint16_t m_previewHeightMargin = 10;

signals:
    // Areas were deleted from the sample file.
    void areasRemoved();

public slots:
    // Enter does nothing.
    void accept() override {}

private:
    void CreateControls();
    void SetUpGrid();
    void CutGrid();
    bool SampleFileOpen() const;
    bool HasClassRow() const;
    // SampleFileOpen, else "Give Sample File" is told.
    bool HaveSampleFile() const;
    void TellNoClassRow();
    // The name of the class of another grid row that holds the value.
    std::optional<std::string> ClassHolding(std::uint64_t value, int exceptRow) const;
    // Switches a tracing mode from its box; the other mode goes off.
    void OnTraceMode(bool tracePolygon);
    void TakeCurrentClass();
    void EditName(int row);
    void EditValue(int row);
    void EditColor(int row);
    void EditThreshold();
    void ShowPreviewZoomed();
    bool RunPreviewChoice();

    platform::GridControl* m_grid = nullptr;
    int m_previewWidth = 0;
    int m_previewHeight = 0;
};
