#pragma once
// "Vector Properties ": the modeless tool window through which the user manages the
// vector layers of one image document: add and remove layers, pick the active one,
// style it, switch its attribute query, find records and cut the image by its
// polygons. Every change is written into the active layer and the document's first
// view is asked to redraw. Both display programs carry it; the variant says how
// they differ.
#include "platform/core/Geometry.h"

#include <QDialog>
#include <QFont>
#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CFindShp;
class CLayers;
class CShape;
class QCheckBox;
class QComboBox;
class QFrame;
class QSpinBox;
class QToolButton;
class QPushButton;

namespace platform {
class CDocument;
}

struct VectorPropsVariant {
    // Sends a message (wParam 1, lParam 0) to the document's first view.
    using SendToFirstView =
        std::function<void(platform::CDocument* doc, unsigned message, std::uintptr_t wParam, std::intptr_t lParam)>;

    bool extraction = true;          // the extract icon and its handler
    unsigned redrawMessage = 1094;   // what a change sends to the first view
    bool askManyRecords = false;     // the find dialog's 10000-records question
    SendToFirstView sendToFirstView;

    static VectorPropsVariant Skyloom() { return {}; }
    static VectorPropsVariant Tessmark() {
        VectorPropsVariant v;
        v.extraction = false;
        v.redrawMessage = 0x44E;
        v.askManyRecords = true;
        return v;
    }
};

class CVectorProps : public QDialog {
public:
    enum {
        IDD = 251,
        IDC_LAYERS = 1149,
        IDC_ADD = 1159,
        IDC_REMOVE = 1161,
        IDC_REMOVE_ALL = 1162,
        IDC_QUERY = 1160,
        IDC_FIND = 1168,
        IDC_EXTRACT = 1171,
        IDC_FILL = 1164,
        IDC_OUTLINE = 1165,
        IDC_TEXT_COLOUR = 1169,
        IDC_FONT = 1170,
        IDC_FRAME = 1174,
        IDC_VISIBLE = 1147,
        IDC_LINE = 1067,
        IDC_WIDTH = 1066,
        IDC_HATCH = 1153,
        IDC_APPLY_LUT = 1146,
        IDC_SCHEME = 1178,
        IDC_SYMBOL = 1154,
        IDC_SIZE_SPIN = 2001,
        IDC_PREVIEW = 1155,
        IDC_FIELD = 1156,
        IDC_FONT_SAMPLE = 1152,
        IDC_SHOW_TEXT = 1145,
        IDC_DRAW = 1,
        IDC_CLOSE = 2,
    };
    static constexpr int kTransparent = 6;

    explicit CVectorProps(VectorPropsVariant variant = VectorPropsVariant::Skyloom(), QWidget* parent = nullptr);
    ~CVectorProps() override;

    // The window: created once (and initialised), shown by every command, hidden by
    // CLOSE. Destroying it removes every layer of the list.
    bool HasWindow() const { return m_bCreated; }
    bool Create();
    void ShowWindow();
    void DestroyWindow();

    // A click of a view, in display pixels of its coming drawing, for the active layer.
    void QueryAt(int x, int y, int unused);
    // The active layer, or null while the list is empty.
    CShape* ActiveLayer() const;
    CFindShp* FindDialog() const { return m_pFind.get(); }
    const VectorPropsVariant& Variant() const { return m_variant; }

    // Handlers of the controls.
    void OnInitDialog();
    void OnApply();
    void OnHide();
    void OnLayerChanged();
    void OnLayerDropDown();
    void OnLineChanged();
    void OnHatchChanged();
    void OnFieldChanged();
    void OnSchemeChanged();
    void OnShowText();
    void OnApplyLut();
    void OnVisible();
    void OnSizeSpin(int position, int change);
    void OnAddLayer();
    void OnRemoveLayer();
    void OnRemoveAll();
    void OnQueryMode();
    void OnFillColour();
    void OnOutlineColour();
    void OnTextColour();
    void OnFont();
    void OnFind();
    void OnExtract();

    // The style preview and the font sample as they are painted.
    QImage RenderPreview() const;
    QImage RenderFontSample() const;

    int m_nSymbolSize = 0;
    int m_nSymbolKind = 0;
    int m_bApplyLut = 0;
    int m_nPenWidth = 1;
    int m_nPenStyle = 0;
    platform::COLORREF m_crOutline = 0;
    int m_nActiveLayer = 0;
    platform::CDocument* m_pDoc = nullptr;
    std::string m_strLabelField;
    QFont m_labelFont;
    platform::COLORREF m_crText = 0;
    platform::COLORREF m_crFill = 0;
    int m_nHatch = 0;
    int m_bShowText = 0;
    CLayers* m_pLayers = nullptr;
    int m_bVisible = 1;

    QComboBox* m_cbLayers = nullptr;
    QComboBox* m_cbLine = nullptr;
    QComboBox* m_cbWidth = nullptr;
    QComboBox* m_cbHatch = nullptr;
    QComboBox* m_cbScheme = nullptr;
    QComboBox* m_cbSymbol = nullptr;
    QComboBox* m_cbField = nullptr;
    QCheckBox* m_chkVisible = nullptr;
    QCheckBox* m_chkApplyLut = nullptr;
    QCheckBox* m_chkShowText = nullptr;
    QSpinBox* m_spinSize = nullptr;
    QToolButton* m_btnQuery = nullptr;
    QToolButton* m_btnExtract = nullptr;
    QFrame* m_preview = nullptr;
    QFrame* m_fontSample = nullptr;
    QPushButton* m_btnDraw = nullptr;
    QPushButton* m_btnClose = nullptr;
    // The font sample's text: emptied when the last layer goes.
    QString m_strSample;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void BuildControls();
    QToolButton* AddIcon(int id, int picture, const char* tip, int x);
    bool HasLayers() const;
    void Refill();
    void LoadActiveLayer();
    void FillFieldList();
    void UpdateQueryIcon();
    void ClearDialog();
    void SendRedraw();
    void CloseFindDialog();
    void RemoveEveryLayer();
    void SelectData(QComboBox* box, int value);

    VectorPropsVariant m_variant;
    std::unique_ptr<CFindShp> m_pFind;
    bool m_bCreated = false;
    bool m_bPlaced = false;  // put at its place in the main window's client area once
    bool m_bFilling = false;  // control changes made by the dialog itself
    int m_nSpinPos = 0;
};
