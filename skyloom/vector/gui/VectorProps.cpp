/*
 * Runs the modeless vector properties dialog over the layer collection m_pLayers. Create runs
 * OnInitDialog, which makes the find dialog and calls Refill. Refill lists the layer files, makes
 * the last layer active and calls LoadActiveLayer. LoadActiveLayer copies that layer's styles into
 * member copies and into the controls. Edits change only those copies and the two picture boxes
 * until OnApply writes them back into the active layer and asks the first view to redraw through
 * the variant's callback. m_bFilling is set while controls are filled, so the size spin handler
 * ignores the changes that filling causes.
 */
#include "VectorProps.h"

#include "FindShp.h"
#include "VectorArt.h"

#include "platform/core/Document.h"
#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/GuiServices.h"
#include "skyloom/vector/Layers.h"
#include "skyloom/vector/Shape.h"
#include "skyloom/vector/ShapeStyle.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>

namespace {

// Dialog units of the template ("MS Sans Serif" 8) to screen pixels.
QRect dlu(int x, int y, int w, int h) {
    // Scales dialog units to pixels with integer maths. For example, dlu(5, 4, 195, 13) gives x 7,
    // y 6, width 292 (585 / 2) and height 21 (169 / 8).
    auto px = [](int v) { return v * 3 / 2; };
    auto py = [](int v) { return v * 13 / 8; };
    return QRect(px(x), py(y), px(w), py(h));
}

// A list index is the stored value itself, except for widths, where index 0 to 3 stands for pen
// width 1 to 4. LoadActiveLayer and OnApply both rely on this mapping.
const char* const kWidths[] = {"1", "2", "3", "4"};
const char* const kLines[] = {"SOLID ", "DASH", "DOT", "DASHDOT", "DASHDOTDOT", "INVISIBLE", "INSIDEFRAME",
                              "GEOMETRIC", "COSMETIC"};
const char* const kHatches[] = {"HORIZONTAL", "VERTICAL", "BDIAGONAL", "FDIAGONAL",
                                "CROSS",      "DIAGCROSS", "TRANSPARENT", "FLOODFILL"};
const char* const kSymbols[] = {"SQUARE", "CIRCLE", "TRIANGLE", "SYMBOLS"};
const char* const kSchemes[] = {"RANDOM", "STANDARD", "FROM FILE", "CLORPATH"};
constexpr const char* kSampleText = "Aa Bb Cc 1 2 3";

// Clears first, so refilling a box on each layer change never appends a second copy of the list.
template <std::size_t N>
void Fill(QComboBox* box, const char* const (&entries)[N]) {
    box->clear();
    for (const char* e : entries) box->addItem(QString::fromLatin1(e));
}

// A drop-down list that tells before its list opens.
class DropDownList : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Runs before the list opens. For the layer list it is OnLayerDropDown, so the names are
    // rebuilt before the user sees them.
    std::function<void()> onDropDown;
    void showPopup() override {
        if (onDropDown) onDropDown();
        QComboBox::showPopup();
    }
};

// A box that paints a picture made by its owner.
class PictureBox : public QFrame {
public:
    // The picture function is called on every paint, so calling update() on the box is enough to
    // redraw it from the owner's current state.
    PictureBox(QWidget* parent, std::function<QImage()> picture) : QFrame(parent), m_picture(std::move(picture)) {}

protected:
    void paintEvent(QPaintEvent* e) override {
        QFrame::paintEvent(e);
        QPainter p(this);
        p.drawImage(contentsRect().topLeft(), m_picture());
    }

private:
    std::function<QImage()> m_picture;
};

QLabel* Label(QWidget* parent, const char* text, QRect at) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setGeometry(at);
    return l;
}

// extension() keeps the leading dot, which is erased before the check. For example, "roads.SHP"
// gives "SHP", then "shp", which is accepted. "roads.shpx" has 4 letters and a path with no
// extension is empty, so both are rejected.
bool IsShpExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    if (ext.size() != 3) return false;
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == "shp";
}

// Splits on either slash, so "C:\\data\\roads.shp" and "/data/roads.shp" both give "roads.shp". A
// name with no slash is returned unchanged.
std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CVectorProps::CVectorProps(VectorPropsVariant variant, QWidget* parent)
    : QDialog(parent), m_variant(std::move(variant)) {
    setWindowTitle("Vector Properties ");
    setModal(false);
    BuildControls();
}

CVectorProps::~CVectorProps() = default;

// The icons form one row at dialog-unit height 21, each 18 units wide. Callers place them 20 units
// apart, starting at x 5.
QToolButton* CVectorProps::AddIcon(int id, int picture, const char* tip, int x) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::number(id));
    b->setIcon(vector_art::Icon(picture));
    b->setIconSize(QSize(22, 22));
    b->setAutoRaise(false);
    if (tip) b->setToolTip(QString::fromLatin1(tip));
    b->setGeometry(dlu(x, 21, 18, 16));
    return b;
}

void CVectorProps::BuildControls() {
    // The fixed frame is dlu(400, 0, 205, 213), which is 600, 0, 307 by 346 pixels. ShowWindow
    // later treats this position as relative to the main window.
    const QRect frame = dlu(400, 0, 205, 213);
    setGeometry(frame);
    setFixedSize(frame.size());

    auto* layers = new DropDownList(this);
    layers->onDropDown = [this] { OnLayerDropDown(); };
    m_cbLayers = layers;
    m_cbLayers->setObjectName(QString::number(IDC_LAYERS));
    m_cbLayers->setGeometry(dlu(5, 4, 195, 13));
    connect(m_cbLayers, &QComboBox::activated, this, [this] { OnLayerChanged(); });

    connect(AddIcon(IDC_ADD, vector_art::kOpenShape, "Open Shape File", 5), &QToolButton::clicked, this,
            [this] { OnAddLayer(); });
    connect(AddIcon(IDC_REMOVE, vector_art::kRemoveLayer, "Remove Present Layer", 25), &QToolButton::clicked, this,
            [this] { OnRemoveLayer(); });
    connect(AddIcon(IDC_REMOVE_ALL, vector_art::kRemoveAll, "Remove All Layers", 45), &QToolButton::clicked, this,
            [this] { OnRemoveAll(); });
    m_btnQuery = AddIcon(IDC_QUERY, vector_art::kQuery, "Get Shape Attributes", 65);
    m_btnQuery->setCheckable(true);
    connect(m_btnQuery, &QToolButton::clicked, this, [this] { OnQueryMode(); });
    connect(AddIcon(IDC_FIND, vector_art::kFind, "Find Shape With Given Attributes", 85), &QToolButton::clicked, this,
            [this] { OnFind(); });
    m_btnExtract = AddIcon(IDC_EXTRACT, vector_art::kExtract, "Extract bitmap from poly", 105);
    // Without extraction, the button is still made, so the spacing of the row does not change, but
    // it stays hidden.
    if (m_variant.extraction)
        connect(m_btnExtract, &QToolButton::clicked, this, [this] { OnExtract(); });
    else
        m_btnExtract->hide();  // Tessmark's icon has no picture, no tip and no handler
    connect(AddIcon(IDC_FILL, vector_art::kFillColour, "Set Fill Color", 125), &QToolButton::clicked, this,
            [this] { OnFillColour(); });
    connect(AddIcon(IDC_OUTLINE, vector_art::kOutlineColour, "Set OutLine Color", 145), &QToolButton::clicked, this,
            [this] { OnOutlineColour(); });
    connect(AddIcon(IDC_TEXT_COLOUR, vector_art::kTextColour, "Set Text Color", 165), &QToolButton::clicked, this,
            [this] { OnTextColour(); });
    connect(AddIcon(IDC_FONT, vector_art::kFont, "Set Text Font", 185), &QToolButton::clicked, this,
            [this] { OnFont(); });

    auto* etched = new QFrame(this);
    etched->setObjectName(QString::number(IDC_FRAME));
    etched->setFrameShape(QFrame::StyledPanel);
    etched->setFrameShadow(QFrame::Sunken);
    etched->setGeometry(dlu(4, 41, 197, 150));

    // Each labelled combo places its label at x 10 and its box at x 46 on the same row. The label
    // sits 2 units lower to line up with the box's text.
    auto combo = [this](int id, const char* label, int y) {
        Label(this, label, dlu(10, y + 2, 36, 9));
        auto* c = new QComboBox(this);
        c->setObjectName(QString::number(id));
        c->setGeometry(dlu(46, y, 70, 13));
        return c;
    };
    m_chkVisible = new QCheckBox("Layer Visible", this);
    m_chkVisible->setObjectName(QString::number(IDC_VISIBLE));
    m_chkVisible->setGeometry(dlu(10, 46, 80, 10));
    connect(m_chkVisible, &QCheckBox::clicked, this, [this] { OnVisible(); });
    m_cbLine = combo(IDC_LINE, "Line :", 60);
    connect(m_cbLine, &QComboBox::activated, this, [this] { OnLineChanged(); });
    m_cbWidth = combo(IDC_WIDTH, "Width  :", 76);
    connect(m_cbWidth, &QComboBox::activated, this, [this] { OnLineChanged(); });
    m_cbHatch = combo(IDC_HATCH, "POLY :", 92);
    connect(m_cbHatch, &QComboBox::activated, this, [this] { OnHatchChanged(); });
    m_chkApplyLut = new QCheckBox("  Apply Lut", this);
    m_chkApplyLut->setObjectName(QString::number(IDC_APPLY_LUT));
    m_chkApplyLut->setGeometry(dlu(10, 108, 80, 10));
    connect(m_chkApplyLut, &QCheckBox::clicked, this, [this] { OnApplyLut(); });
    m_cbScheme = combo(IDC_SCHEME, "LUT  :", 122);
    m_cbScheme->setEditable(true);
    connect(m_cbScheme, &QComboBox::activated, this, [this] { OnSchemeChanged(); });
    m_cbSymbol = combo(IDC_SYMBOL, "POINT  :", 138);
    Label(this, "Size", dlu(10, 158, 30, 9));
    m_spinSize = new QSpinBox(this);
    m_spinSize->setObjectName(QString::number(IDC_SIZE_SPIN));
    m_spinSize->setGeometry(dlu(46, 155, 40, 13));
    Label(this, "U     D", dlu(90, 158, 26, 9));
    // The spin reports a position and a change. For example, if the last value was 3 and the user
    // goes to 5, OnSizeSpin gets (3, 2) and stores 5. m_nSpinPos is updated even while filling, so
    // the next change counts from the shown value.
    connect(m_spinSize, &QSpinBox::valueChanged, this, [this](int v) {
        const int change = v - m_nSpinPos;
        OnSizeSpin(m_nSpinPos, change);
        m_nSpinPos = v;
    });

    m_preview = new PictureBox(this, [this] { return RenderPreview(); });
    m_preview->setObjectName(QString::number(IDC_PREVIEW));
    m_preview->setFrameShape(QFrame::Box);
    m_preview->setGeometry(dlu(124, 46, 72, 60));
    Label(this, "Active Field  :", dlu(124, 110, 72, 9));
    m_cbField = new QComboBox(this);
    m_cbField->setObjectName(QString::number(IDC_FIELD));
    m_cbField->setGeometry(dlu(124, 120, 72, 13));
    connect(m_cbField, &QComboBox::activated, this, [this] { OnFieldChanged(); });
    m_fontSample = new PictureBox(this, [this] { return RenderFontSample(); });
    m_fontSample->setObjectName(QString::number(IDC_FONT_SAMPLE));
    m_fontSample->setFrameShape(QFrame::Panel);
    m_fontSample->setFrameShadow(QFrame::Sunken);
    m_fontSample->setGeometry(dlu(124, 137, 72, 18));
    m_chkShowText = new QCheckBox("Show Text", this);
    m_chkShowText->setObjectName(QString::number(IDC_SHOW_TEXT));
    m_chkShowText->setGeometry(dlu(124, 160, 72, 10));
    connect(m_chkShowText, &QCheckBox::clicked, this, [this] { OnShowText(); });

    m_btnDraw = new QPushButton("DRAW", this);
    m_btnDraw->setObjectName(QString::number(IDC_DRAW));
    // Being the default button, DRAW is pressed by Enter, which applies the styles to the layer.
    m_btnDraw->setDefault(true);
    m_btnDraw->setGeometry(dlu(40, 195, 50, 14));
    connect(m_btnDraw, &QPushButton::clicked, this, [this] { OnApply(); });
    m_btnClose = new QPushButton("CLOSE", this);
    m_btnClose->setObjectName(QString::number(IDC_CLOSE));
    m_btnClose->setGeometry(dlu(115, 195, 50, 14));
    connect(m_btnClose, &QPushButton::clicked, this, [this] { OnHide(); });
}

// ---- window

bool CVectorProps::Create() {
    // A second Create does nothing, so the find dialog is made and the lists are filled only once
    // until DestroyWindow.
    if (m_bCreated) return true;
    m_bCreated = true;
    OnInitDialog();
    return true;
}

void CVectorProps::ShowWindow() {
    if (!m_bCreated) return;
    // Its place counts from the main window's client area, not the screen's corner,
    // where it would cover the main window's title bar.
    if (!m_bPlaced && !isVisible()) {
        m_bPlaced = true;
        if (const QWidget* main = platform::mainWindow()) {
            // For example, if the main client area starts at (100, 130) and its frame top is 100,
            // the title bar is 30. The dialog's stored (600, 0) then moves to (700, 160). This
            // happens only on the first showing while hidden.
            const int titleBar = main->geometry().top() - main->frameGeometry().top();
            move(main->geometry().topLeft() + pos() + QPoint(0, titleBar));
        }
    }
    platform::showToolWindow(this);
}

void CVectorProps::OnInitDialog() {
    // The find dialog lives as long as this window is created. Its flag decides whether it asks
    // before collecting many records.
    m_pFind = std::make_unique<CFindShp>(m_variant.askManyRecords);
    Refill();
}

void CVectorProps::DestroyWindow() {
    if (!m_bCreated) return;
    // The find dialog is closed while it still exists and before the layers go, so it can tell its
    // layer that nothing is found.
    CloseFindDialog();
    m_pFind.reset();
    RemoveEveryLayer();
    ClearDialog();
    hide();
    m_bCreated = false;
}

void CVectorProps::RemoveEveryLayer() {
    if (!m_pLayers) return;
    // Removes from the last layer to the first, so each index passed is still valid. An exception
    // stops the removal and shows a message.
    try {
        while (m_pLayers->m_nLayers > 0) m_pLayers->RemoveLayer(m_pLayers->m_nLayers - 1);
    } catch (...) {
        platform::AfxMessageBox("Error deleteting display memory");
    }
}

void CVectorProps::CloseFindDialog() {
    try {
        // A failure while closing the find dialog is ignored, so hiding or destroying this window
        // still goes ahead.
        if (m_pFind && m_pFind->HasWindow()) m_pFind->DestroyWindow();
    } catch (...) {
    }
}

void CVectorProps::OnHide() { hide(); }

// Escape hides the dialog instead of ending it, so its layers and state stay for the next showing.
void CVectorProps::reject() { OnHide(); }

// Closing from the title bar also closes the find dialog, but keeps the layers, like CLOSE does.
void CVectorProps::closeEvent(QCloseEvent* event) {
    CloseFindDialog();
    hide();
    event->accept();
}

// ---- state

bool CVectorProps::HasLayers() const { return m_pLayers && m_pLayers->m_nLayers > 0; }

CShape* CVectorProps::ActiveLayer() const {
    // Returns null when there are no layers or the stored index is out of range. Every handler
    // that uses the layer checks for this.
    if (!HasLayers() || m_nActiveLayer < 0 || m_nActiveLayer >= m_pLayers->m_nLayers) return nullptr;
    return m_pLayers->m_pLayers[m_nActiveLayer].get();
}

void CVectorProps::QueryAt(int x, int y, int) {
    if (CShape* layer = ActiveLayer()) layer->QueryAt(x, y);
}

void CVectorProps::SendRedraw() {
    // Nothing is sent when the variant has no callback. Otherwise the variant's redraw message
    // goes with arguments 1 and 0.
    if (m_variant.sendToFirstView) m_variant.sendToFirstView(m_pDoc, m_variant.redrawMessage, 1, 0);
}

void CVectorProps::SelectData(QComboBox* box, int value) {
    // An out-of-range value, such as a stored width of 0 giving index -1, leaves the box with no
    // selection rather than a wrong one.
    box->setCurrentIndex(value >= 0 && value < box->count() ? value : -1);
}

void CVectorProps::Refill() {
    // With no layers, the old lists stay. Callers that remove layers clear the dialog themselves.
    if (!HasLayers()) return;
    m_bFilling = true;
    m_cbLayers->clear();
    for (int i = 0; i < m_pLayers->m_nLayers; ++i)
        m_cbLayers->addItem(QString::fromStdString(FileNameOf(m_pLayers->m_pLayers[i]->m_strPath)));
    // The active layer is always reset to the last one listed, which is the most recently added.
    m_nActiveLayer = m_pLayers->m_nLayers - 1;
    m_cbLayers->setCurrentIndex(m_nActiveLayer);
    // This is not null: the collection is non-empty and the index is the last valid one.
    CShape& layer = *ActiveLayer();
    m_strLabelField = layer.m_areaStyle.m_strField;
    m_nSymbolKind = layer.m_nSymbol;
    m_nSymbolSize = layer.m_nSymbolSize;
    m_bVisible = layer.m_bVisible;
    m_chkVisible->setChecked(m_bVisible != 0);
    FillFieldList();
    m_bApplyLut = layer.m_areaStyle.m_bColorByScheme;
    m_chkApplyLut->setChecked(m_bApplyLut != 0);
    m_bFilling = false;
    UpdateQueryIcon();
    LoadActiveLayer();
}

// The non-empty names of the first 100 fields; the label field selected, else the first.
void CVectorProps::FillFieldList() {
    CShape* layer = ActiveLayer();
    if (!layer) return;
    // Only the first 100 names are asked for.
    std::string names[100];
    const int count = layer->GetFieldNames(names);
    m_cbField->clear();
    int selected = 0;
    for (int i = 0; i < count; ++i) {
        if (names[i].empty()) continue;
        // The index counts only the names already added. For example, names {"", "ID", "NAME"}
        // with label field "NAME" list ID and NAME and select index 1.
        if (names[i] == m_strLabelField) selected = m_cbField->count();
        // The shown name is decoded by the layer, and OnFieldChanged encodes it back when storing
        // the label field.
        m_cbField->addItem(layer->DecodeText(names[i]));
    }
    m_cbField->setCurrentIndex(m_cbField->count() > 0 ? selected : -1);
}

void CVectorProps::LoadActiveLayer() {
    CShape* layer = ActiveLayer();
    if (!layer) return;
    m_bFilling = true;
    const AreaStyle& a = layer->m_areaStyle;
    m_nPenWidth = a.m_nPenWidth;
    // The stored pen style may be negative; the list and the preview use its magnitude.
    m_nPenStyle = std::abs(a.m_nPenStyle);
    m_crOutline = a.m_crOutline;
    m_crText = layer->m_labelStyle.m_crText;
    m_labelFont = layer->m_labelStyle.m_font;
    m_bShowText = layer->m_labelStyle.m_bLabelsOn ? 1 : 0;
    m_crFill = a.m_crFill;
    m_nHatch = a.m_nFillStyle;
    m_nSymbolKind = layer->m_nSymbol;
    m_nSymbolSize = layer->m_nSymbolSize;
    m_bVisible = layer->m_bVisible;
    Fill(m_cbWidth, kWidths);
    // Stored width 1 to 4 selects entries 0 to 3 of kWidths.
    SelectData(m_cbWidth, m_nPenWidth - 1);
    Fill(m_cbLine, kLines);
    SelectData(m_cbLine, m_nPenStyle);
    Fill(m_cbHatch, kHatches);
    SelectData(m_cbHatch, m_nHatch);
    Fill(m_cbSymbol, kSymbols);
    SelectData(m_cbSymbol, m_nSymbolKind);
    m_chkShowText->setChecked(m_bShowText != 0);
    m_chkVisible->setChecked(m_bVisible != 0);
    m_chkApplyLut->setChecked(a.m_bColorByScheme != 0);
    m_strLabelField = a.m_strField;
    FillFieldList();
    Fill(m_cbScheme, kSchemes);
    SelectData(m_cbScheme, a.m_nColorScheme);
    // The font sample box paints this text, and paints nothing while it is empty.
    m_strSample = QString::fromLatin1(kSampleText);
    m_bFilling = false;
    m_preview->update();
    m_fontSample->update();
}

void CVectorProps::UpdateQueryIcon() {
    CShape* layer = ActiveLayer();
    // With no layer the query icon shows as pressed; with a layer it follows the layer's query
    // mode.
    if (!layer || layer->m_bQueryMode) {
        m_btnQuery->setChecked(true);
        return;
    }
    m_btnQuery->setChecked(false);
    // Leaving query mode hides the layer's open attributes window so it does not show stale
    // values.
    if (layer->m_pAttributesWnd && layer->m_pAttributesWnd->HasWindow()) layer->m_pAttributesWnd->HideWindow();
}

void CVectorProps::ClearDialog() {
    m_bFilling = true;
    // The scheme box is not in this list, so it keeps its entries.
    for (QComboBox* box : {m_cbField, m_cbHatch, m_cbSymbol, m_cbLayers, m_cbLine, m_cbWidth}) box->clear();
    m_chkApplyLut->setChecked(false);
    m_strSample.clear();
    m_btnQuery->setChecked(false);
    m_bFilling = false;
    update();
}

// ---- apply

void CVectorProps::OnApply() {
    if (!HasLayers()) return;
    // List index 0 to 3 becomes pen width 1 to 4, matching LoadActiveLayer.
    m_nPenWidth = m_cbWidth->currentIndex() + 1;
    m_nPenStyle = m_cbLine->currentIndex();
    m_bShowText = m_chkShowText->isChecked() ? 1 : 0;
    // The layer chosen in the list becomes the one written to, so a selection not yet loaded
    // receives the current settings.
    m_nActiveLayer = m_cbLayers->currentIndex();
    m_bApplyLut = m_chkApplyLut->isChecked() ? 1 : 0;
    const int scheme = m_cbScheme->currentIndex();
    m_nSymbolKind = m_cbSymbol->currentIndex();
    CShape* layer = ActiveLayer();
    if (!layer) return;
    AreaStyle& a = layer->m_areaStyle;
    a.m_nColorScheme = scheme;
    a.m_nPenWidth = m_nPenWidth;
    a.m_nPenStyle = m_nPenStyle;
    a.m_crOutline = m_crOutline;
    layer->m_labelStyle.m_crText = m_crText;
    layer->m_labelStyle.m_font = m_labelFont;
    layer->m_labelStyle.m_bLabelsOn = m_bShowText != 0;
    a.m_crFill = m_crFill;
    a.m_nFillStyle = m_nHatch;
    a.m_strField = m_strLabelField;
    a.m_bColorByScheme = m_bApplyLut;
    layer->m_nSymbol = m_nSymbolKind;
    layer->m_nSymbolSize = m_nSymbolSize;
    layer->m_bVisible = m_bVisible;
    SendRedraw();
}

// ---- lists and checks

void CVectorProps::OnLayerChanged() {
    if (!HasLayers()) return;
    UpdateQueryIcon();
    // An out-of-range selection keeps the previous active layer.
    const int selected = m_cbLayers->currentIndex();
    if (selected >= 0 && selected < m_pLayers->m_nLayers) m_nActiveLayer = selected;
    UpdateQueryIcon();
    LoadActiveLayer();
}

void CVectorProps::OnLayerDropDown() {
    CShape* layer = ActiveLayer();
    if (!layer) return;
    // Query mode is turned off before Refill, which makes the last layer active again whatever was
    // chosen before.
    layer->m_bQueryMode = 0;
    UpdateQueryIcon();
    Refill();
    update();
}

void CVectorProps::OnLineChanged() {
    if (HasLayers()) m_preview->update();
}

void CVectorProps::OnHatchChanged() {
    if (!HasLayers()) return;
    m_nHatch = m_cbHatch->currentIndex();
    m_preview->update();
}

void CVectorProps::OnFieldChanged() {
    if (!HasLayers()) return;
    CShape* layer = ActiveLayer();
    // The field name is stored in the layer's encoding, the reverse of the decoding used to list
    // it.
    m_strLabelField = layer ? layer->EncodeText(m_cbField->currentText()) : m_cbField->currentText().toStdString();
}

void CVectorProps::OnSchemeChanged() {
    CShape* layer = ActiveLayer();
    if (!layer) return;
    // Index 1 and 2 both fill standard colours, 3 fills a ramp, and anything else, including 0 or
    // no selection, fills random colours.
    switch (m_cbScheme->currentIndex()) {
    case 1:
    case 2: layer->FillStandardColors(); break;
    case 3: layer->FillRampColors(); break;
    default: layer->FillRandomColors(); break;
    }
    // Applying at once makes the new colours and the chosen scheme index take effect without
    // pressing DRAW.
    OnApply();
}

void CVectorProps::OnShowText() { OnApply(); }

void CVectorProps::OnApplyLut() {
    if (!HasLayers()) return;
    m_bApplyLut = m_chkApplyLut->isChecked() ? 1 : 0;
    OnApply();
}

void CVectorProps::OnVisible() {
    if (!HasLayers()) return;
    m_bVisible = m_chkVisible->isChecked() ? 1 : 0;
    OnApply();
}

void CVectorProps::OnSizeSpin(int position, int change) {
    // Filling the controls must not overwrite the size just loaded from the layer.
    if (m_bFilling) return;
    m_nSymbolSize = position + change;
}

// ---- icons

void CVectorProps::OnAddLayer() {
    if (!m_pLayers) return;
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.defaultExt = "shp";
    request.filter = "(*.shp)|*.shp|";
    request.title = "Overlay Vector";
    const auto path = platform::GetOpenFileName(request);
    if (!path) return;
    if (CShape* layer = ActiveLayer()) {
        layer->m_bQueryMode = 0;
        UpdateQueryIcon();
    }
    // Query mode is already off here even when the chosen file is not a .shp and nothing is added.
    if (!IsShpExtension(*path)) return;
    m_pLayers->AddLayer(*path);
    Refill();
    OnApply();
}

void CVectorProps::OnRemoveLayer() {
    CShape* layer = ActiveLayer();
    if (!layer) return;
    // The find dialog drops its pointer to the layer before the layer is removed, so it never uses
    // a removed layer.
    if (m_pFind) m_pFind->ForgetLayer(layer);
    m_pLayers->RemoveLayer(m_nActiveLayer);
    Refill();
    if (!HasLayers()) ClearDialog();
    SendRedraw();
}

void CVectorProps::OnRemoveAll() {
    if (!HasLayers()) return;
    // Every layer is forgotten by the find dialog before the collection is emptied.
    if (m_pFind)
        for (int i = 0; i < m_pLayers->m_nLayers; ++i) m_pFind->ForgetLayer(m_pLayers->m_pLayers[i].get());
    m_pLayers->RemoveAllLayers();
    Refill();
    if (!HasLayers()) ClearDialog();
    SendRedraw();
}

void CVectorProps::OnQueryMode() {
    CShape* layer = ActiveLayer();
    if (!layer) {
        UpdateQueryIcon();
        return;
    }
    // Toggles between 0 and 1; any non-zero value counts as on.
    layer->m_bQueryMode = layer->m_bQueryMode ? 0 : 1;
    UpdateQueryIcon();
    update();
}

void CVectorProps::OnFillColour() {
    if (auto c = platform::ChooseColor(m_crFill)) {
        m_crFill = *c;
        m_preview->update();
    }
}

void CVectorProps::OnOutlineColour() {
    if (auto c = platform::ChooseColor(m_crOutline)) {
        m_crOutline = *c;
        m_preview->update();
    }
}

void CVectorProps::OnTextColour() {
    if (auto c = platform::ChooseColor(m_crText)) {
        m_crText = *c;
        m_fontSample->update();
    }
}

void CVectorProps::OnFont() {
    platform::FontRequest request;
    request.initial = platform::fromQFont(m_labelFont);
    const auto chosen = platform::ChooseFont(request);
    if (!chosen) return;
    // Only the face, weight, italic and underline are kept: the default size, no
    // strike-out.
    platform::FontChoice label;
    label.faceName = chosen->faceName;
    label.weight = chosen->weight;
    label.italic = chosen->italic;
    label.underline = chosen->underline;
    m_labelFont = platform::toQFont(label);
    m_fontSample->update();
}

void CVectorProps::OnFind() {
    CShape* layer = ActiveLayer();
    if (!layer || !m_pFind) return;
    layer->m_pDocument = m_pDoc;
    m_pFind->m_pLayer = layer;
    // The wait cursor lasts until the end of this scope, covering the window's creation and first
    // showing.
    platform::WaitCursor wait;
    if (!m_pFind->HasWindow()) m_pFind->Create();
    m_pFind->ShowWindow();
}

void CVectorProps::OnExtract() {
    if (!m_variant.extraction) return;
    // Cut onto an open image (the open one, when chosen): its window shows the cut.
    if (CShape* layer = ActiveLayer()) platform::fileWritten(layer->ExtractImage());
}

// ---- pictures

QImage CVectorProps::RenderPreview() const {
    const QSize size = m_preview->contentsRect().size();
    QImage image(size, QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Window));
    if (!HasLayers()) return image;
    // Falls back to the stored values when a list has no selection, so the preview still reflects
    // the layer.
    const int width = m_cbWidth->currentIndex() >= 0 ? m_cbWidth->currentIndex() + 1 : m_nPenWidth;
    const int style = m_cbLine->currentIndex() >= 0 ? m_cbLine->currentIndex() : m_nPenStyle;
    QPainter p(&image);
    p.setPen(vector_style::MakePen(style, width, m_crOutline));
    const QPolygon square({QPoint(10, 10), QPoint(60, 10), QPoint(60, 60), QPoint(10, 60), QPoint(10, 10)});
    // With the transparent hatch only the closed outline is drawn; otherwise the square is filled
    // with the hatch brush in the fill colour.
    if (m_nHatch == kTransparent) {
        p.drawPolyline(square);
    } else {
        p.setBrush(vector_style::HatchBrush(m_nHatch, m_crFill));
        p.drawPolygon(square);
    }
    return image;
}

QImage CVectorProps::RenderFontSample() const {
    const QSize size = m_fontSample->contentsRect().size();
    QImage image(size, QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Window));
    if (!HasLayers() || m_strSample.isEmpty()) return image;
    QPainter p(&image);
    p.setFont(m_labelFont);
    p.setPen(vector_style::ToQColor(m_crText));
    // The baseline is set at the font's ascent, so the tallest letters start at the top edge of
    // the box.
    p.drawText(QPoint(0, QFontMetrics(m_labelFont).ascent()), m_strSample);
    return image;
}
