/*
 * Builds the Qt widgets of the stretch sheet: a tab widget holding three channel pages and an
 * options page, all of them members of CHistoSheet that read its HistoSheetVariant for control
 * ids. Each control gets its id as its object name, so it can be found again with findChild, as
 * COptions::Edit does. A channel page keeps its two sliders, its label texts and the limits in
 * CChannelPageState in step and redraws its CHistogramArea. On release or Apply it calls the
 * sheet's OnApplyNow, which posts to the owner and queues a refresh of changed pages. The options
 * page checks its edits into the sheet's fields before sending the options message, and closing
 * goes through DestroyWindow so the owner is told once.
 */
#include "HistoSheet.h"

#include "platform/gui/DataExchange.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/SliderMoves.h"
#include "skyloom/app/Hints.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Pixel row of the histogram's base line: bars grow upward from it, so a full bar reaches row 0
// and the widget is kBaseLine + 1 rows high.
constexpr int kBaseLine = 200;

// Control ids become object names, the key by which controls are looked up again with findChild.
QString IdName(int id) { return QString::number(id); }

QPushButton* Button(const char* text, int id, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(IdName(id));
    // Keeps the button from becoming the dialog's default when it takes focus, so Enter does not
    // press it that way.
    b->setAutoDefault(false);
    return b;
}

// A slider 0..255 with "0" and "255" written at its ends.
QSlider* LevelSlider(int id, QWidget* parent, QBoxLayout* into) {
    auto* row = new QHBoxLayout;
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(IdName(id));
    // The range matches the 256 input levels, the same columns the histogram area draws.
    slider->setRange(0, 255);
    row->addWidget(new QLabel("0", parent));
    row->addWidget(slider, 1);
    row->addWidget(new QLabel("255", parent));
    into->addLayout(row);
    return slider;
}

}  // namespace

// The same settings with other control ids, starting root and closing message; a non-empty saveLut
// makes the options page show Save Lut.
HistoSheetVariant HistoSheetVariant::Tessmark(std::function<void()> saveLut) {
    HistoSheetVariant v;
    v.sliderMin = 1083;
    v.sliderMax = 1086;
    v.pageApply = 1022;
    v.optionsApply = 1022;
    v.upperTrails = 1030;
    v.lowerTrails = 1102;
    v.initialRoot = 1;
    v.closedMessage = 2024;
    v.saveLut = std::move(saveLut);
    return v;
}

// ---------------------------------------------------------------- histogram area

CHistogramArea::CHistogramArea(const CChannelPageState& page, QColor outputColour, QWidget* parent)
    : QWidget(parent), m_page(page), m_outputColour(outputColour) {
    setObjectName(IdName(CChannelPage::IDC_HISTOGRAM));
    // 256 columns, one per level, and kBaseLine + 1 rows so that the base line row itself lies
    // inside the widget.
    setFixedSize(256, kBaseLine + 1);
}

// Scales count against max into 0..kBaseLine and truncates: count 50 under max 200 gives 0.25 ×
// 200 = 50 pixels, and count equal to max gives exactly kBaseLine; a zero or negative count or max
// draws nothing and avoids dividing by zero.
int CHistogramArea::BarHeight(std::int32_t count, std::int32_t max) {
    if (max <= 0 || count <= 0) return 0;
    const double h = static_cast<double>(count) / max * kBaseLine;
    // The clamp keeps a count above max from drawing past row 0.
    return h >= kBaseLine ? kBaseLine : static_cast<int>(h);
}

void CHistogramArea::paintEvent(QPaintEvent*) {
    QPainter dc(this);
    dc.fillRect(rect(), Qt::white);
    dc.setPen(QColor(181, 181, 181));
    for (int x = 0; x < 256; ++x) {
        // The input histogram goes first in light grey, so the output bars painted next lie over
        // it.
        const int h = BarHeight(m_page.m_inputHisto[x], m_page.m_nInputMax);
        if (h > 0) dc.drawLine(x, kBaseLine, x, kBaseLine - h);
    }
    // The output histogram is drawn only once the engine has pointed the page at one.
    if (m_page.m_pOutputHisto) {
        dc.setPen(m_outputColour);
        for (int x = 0; x < 256; ++x) {
            const int h = BarHeight(m_page.m_pOutputHisto[x], m_page.m_nOutputMax);
            if (h > 0) dc.drawLine(x, kBaseLine, x, kBaseLine - h);
        }
    }
    // The limits, drawn over the bars.
    dc.setPen(Qt::black);
    // A limit outside 0..255 is skipped rather than drawn off the widget.
    for (int x : {m_page.m_nMin, m_page.m_nMax})
        if (x >= 0 && x < 256) dc.drawLine(x, kBaseLine, x, 0);
}

// ---------------------------------------------------------------- channel pages

CChannelPage::CChannelPage(CHistoSheet& sheet, const char* caption, QColor outputColour) : m_sheet(sheet) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    // The area keeps a reference to this page's state, so each paint reads the live limits and
    // histograms.
    m_area = new CHistogramArea(*this, outputColour, this);
    layout->addWidget(m_area, 0, Qt::AlignHCenter);
    // Slider ids come from the variant, so the two variants name them differently.
    m_sliderMin = LevelSlider(sheet.m_variant.sliderMin, this, layout);
    m_sliderMax = LevelSlider(sheet.m_variant.sliderMax, this, layout);
    auto* positions = new QHBoxLayout;
    positions->addWidget(new QLabel("Slider Positions :", this));
    positions->addWidget(new QLabel("Initial", this));
    m_initial = new QLabel(this);
    m_initial->setObjectName(IdName(IDC_INITIAL));
    m_initial->setMinimumWidth(30);
    positions->addWidget(m_initial);
    positions->addWidget(new QLabel("Final", this));
    m_final = new QLabel(this);
    m_final->setObjectName(IdName(IDC_FINAL));
    m_final->setMinimumWidth(30);
    positions->addWidget(m_final);
    positions->addStretch(1);
    layout->addLayout(positions);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* apply = Button("Apply", sheet.m_variant.pageApply, this);
    QPushButton* close = Button("Close", IDC_CLOSE, this);
    buttons->addWidget(apply);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Each slider is paired with a reader of its own limit and with its release handler, which
    // tracks the slider and applies.
    platform::TakeSliderMoves(m_sliderMin, [this] { return m_nMin; }, [this] { OnReleasedMinSlider(); });
    platform::TakeSliderMoves(m_sliderMax, [this] { return m_nMax; }, [this] { OnReleasedMaxSlider(); });
    connect(apply, &QPushButton::clicked, this, [this] { OnApplyButton(); });
    connect(close, &QPushButton::clicked, this, [this] { OnCancel(); });
    // Sets starting texts and positions; the engine's limits arrive through Refresh when the page
    // is shown.
    OnInitDialog();
}

void CChannelPage::OnInitDialog() {
    // Full range 0..255 until the engine sets limits.
    m_strInitial = "0";
    m_strFinal = "255";
    m_sliderMin->setValue(0);
    m_sliderMax->setValue(255);
    UpdateTexts();
}

void CChannelPage::UpdateTexts() {
    m_initial->setText(QString::fromStdString(m_strInitial));
    m_final->setText(QString::fromStdString(m_strFinal));
}

void CChannelPage::Refresh() {
    // Marks the page so RepaintChangedPages refreshes it after later applies.
    m_bChanged = true;
    // Signals blocked so that setting positions from the limits emits no change and so starts no
    // tracking or apply.
    const QSignalBlocker blockMin(m_sliderMin), blockMax(m_sliderMax);
    m_sliderMin->setValue(m_nMin);
    m_sliderMax->setValue(m_nMax);
    m_strInitial = std::to_string(m_nMin);
    m_strFinal = std::to_string(m_nMax);
    UpdateTexts();
    m_area->update();
}

void CChannelPage::showEvent(QShowEvent* event) {
    // Refreshing on each show picks up limits the engine set while the page was hidden.
    QWidget::showEvent(event);
    Refresh();
}

// The minimum stays strictly below the maximum: a slider moved onto or past the other
// one goes back to the page's limit.
void CChannelPage::TrackMinSlider() {
    // With max at 100, moving min to 100 fails this test and min snaps back to its stored m_nMin.
    if (m_sliderMin->value() < m_sliderMax->value()) {
        m_nMin = m_sliderMin->value();
        m_strInitial = std::to_string(m_nMin);
    } else {
        // Blocked so that the snap-back itself emits no change.
        const QSignalBlocker block(m_sliderMin);
        m_sliderMin->setValue(m_nMin);
    }
    // Set even when the move is refused, so the page is refreshed after the next apply.
    m_bChanged = true;
    UpdateTexts();
    m_area->update();
}

void CChannelPage::TrackMaxSlider() {
    // With min at 50, dragging max to 40 fails this test and max snaps back to its stored m_nMax.
    if (m_sliderMin->value() < m_sliderMax->value()) {
        m_nMax = m_sliderMax->value();
        m_strFinal = std::to_string(m_nMax);
    } else {
        const QSignalBlocker block(m_sliderMax);
        m_sliderMax->setValue(m_nMax);
    }
    m_bChanged = true;
    UpdateTexts();
    m_area->update();
}

void CChannelPage::OnReleasedMinSlider() {
    // The limit is stored before the apply that follows reads it.
    TrackMinSlider();
    OnApplyButton();
}

void CChannelPage::OnReleasedMaxSlider() {
    TrackMaxSlider();
    OnApplyButton();
}

void CChannelPage::OnApplyButton() {
    // Both sliders are taken before the sheet applies, so Apply uses the positions in view.
    TrackMinSlider();
    TrackMaxSlider();
    m_sheet.OnApplyNow();
}

// Close hides the sheet and tells the owner once; the page objects stay alive as members.
void CChannelPage::OnCancel() { m_sheet.DestroyWindow(); }

// ---------------------------------------------------------------- options page

COptions::COptions(CHistoSheet& sheet) : m_nRoot(sheet.m_variant.initialRoot), m_sheet(sheet) {
    setWindowTitle("Options :");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Predefined Enhancements  :", this);
    auto* grid = new QGridLayout(group);
    auto* modes = new QButtonGroup(this);
    // Each radio button's label, control id and the stretch mode it selects.
    struct Choice { const char* text; int id; int mode; };
    const Choice choices[] = {{"Raw Data", IDC_RAW, stretch::STRETCH_RAW},
                              {"Linear Stretch", IDC_LINEAR, stretch::STRETCH_LINEAR},
                              {"Root Stretch", IDC_ROOT_STRETCH, stretch::STRETCH_ROOT},
                              {"Histogram Equilization", IDC_HISTEQ, stretch::STRETCH_HISTEQ},
                              {"Logarithmic Stretch", IDC_LOG, stretch::STRETCH_LOG}};
    int row = 0;
    for (const Choice& c : choices) {
        auto* radio = new QRadioButton(c.text, group);
        radio->setObjectName(IdName(c.id));
        modes->addButton(radio);
        grid->addWidget(radio, row, 0);
        // The mode is captured by value so each button sends its own mode.
        connect(radio, &QRadioButton::clicked, this, [this, mode = c.mode] { OnMode(mode); });
        // The root edit sits on the Root Stretch row, beside its radio button.
        if (c.id == IDC_ROOT_STRETCH) {
            grid->addWidget(new QLabel("nth Root :", group), row, 1);
            auto* root = new QLineEdit(group);
            root->setObjectName(IdName(IDC_ROOT));
            root->setMaximumWidth(50);
            grid->addWidget(root, row, 2);
        }
        ++row;
    }
    m_btnIncludeZeros = new QCheckBox("Include Zeros", group);
    m_btnIncludeZeros->setObjectName(IdName(IDC_INCLUDE_ZEROS));
    grid->addWidget(m_btnIncludeZeros, row, 0);
    connect(m_btnIncludeZeros, &QCheckBox::clicked, this, [this] { OnIncludeZeros(); });
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* apply = Button("Apply", sheet.m_variant.optionsApply, this);
    QPushButton* quit = Button("Quit", IDC_QUIT, this);
    // Save Lut appears only for variants with a saveLut callback, which the button calls directly.
    if (sheet.m_variant.saveLut) {
        QPushButton* save = Button("Save Lut", IDC_SAVE_LUT, this);
        buttons->addWidget(save);
        connect(save, &QPushButton::clicked, this, [&sheet] { sheet.m_variant.saveLut(); });
    }
    buttons->addWidget(apply);
    buttons->addWidget(quit);
    layout->addLayout(buttons);
    // Apply checks the edits and sends the options; Quit only hides the sheet.
    connect(apply, &QPushButton::clicked, this, [this] { ApplyOptions(); });
    connect(quit, &QPushButton::clicked, this, [this] { OnQuit(); });

    auto* trails = new QGroupBox(this);
    auto* trailRow = new QHBoxLayout(trails);
    // The trail edits take their ids from the variant, and Edit finds them later by those names.
    for (auto [text, id] : {std::pair{"LowerTrails", sheet.m_variant.lowerTrails},
                            std::pair{"Upper Trails", sheet.m_variant.upperTrails}}) {
        trailRow->addWidget(new QLabel(text, trails));
        auto* edit = new QLineEdit(trails);
        edit->setObjectName(IdName(id));
        edit->setMaximumWidth(50);
        trailRow->addWidget(edit);
    }
    layout->addWidget(trails);
    layout->addStretch(1);
    // Runs after the edits exist, since Edit looks them up by name.
    OnInitDialog();
}

// Finds a child edit by its id-derived object name; the result is null when no child has that
// name.
QLineEdit* COptions::Edit(int id) const { return findChild<QLineEdit*>(IdName(id)); }

void COptions::OnInitDialog() {
    Edit(m_sheet.m_variant.lowerTrails)->setText(QString::number(m_nLowerTrails));
    Edit(m_sheet.m_variant.upperTrails)->setText(QString::number(m_nUpperTrails));
    Edit(IDC_ROOT)->setText(QString::number(m_nRoot));
    // Starts checked, matching the sheet's default m_bIncludeZeros of true.
    m_btnIncludeZeros->setChecked(true);
}

void COptions::OnMode(int mode) {
    // Stored in the sheet, where ApplyStretch reads m_nMode, before the options are sent.
    m_sheet.m_nMode = mode;
    ApplyOptions();
}

void COptions::OnIncludeZeros() {
    m_sheet.m_bIncludeZeros = m_btnIncludeZeros->isChecked();
    ApplyOptions();
}

// Only hides: m_hasWindow stays true and no closing notice goes out, unlike Close.
void COptions::OnQuit() { m_sheet.ShowWindow(false); }

void COptions::ApplyOptions() {
    // Nothing is sent when an edit is refused or no owner is set.
    if (TakeFields() && m_pOwner) m_pOwner->SendMessage(WM_STRETCH_OPTIONS, 0, 1);
}

bool COptions::TakeFields() {
    // Reads into locals so that a refused field leaves every stored value as it was; trails must
    // lie in 1..49 and the root in 1..5.
    int lower = m_nLowerTrails, upper = m_nUpperTrails, root = m_nRoot;
    // Stops at the first refused edit, after TakeInteger has reported it.
    if (!platform::TakeInteger(Edit(m_sheet.m_variant.lowerTrails), lower, 1, 49)) return false;
    if (!platform::TakeInteger(Edit(m_sheet.m_variant.upperTrails), upper, 1, 49)) return false;
    if (!platform::TakeInteger(Edit(IDC_ROOT), root, 1, 5)) return false;
    m_nLowerTrails = lower;
    m_nUpperTrails = upper;
    m_nRoot = root;
    // The sheet's copies are the ones the engine reads for its stretches.
    m_sheet.m_nUpperTrails = upper;
    m_sheet.m_nLowerTrails = lower;
    m_sheet.m_nRoot = root;
    return true;
}

// ---------------------------------------------------------------- the sheet

CHistoSheet::CHistoSheet(const std::string& caption, platform::IMessageWindow* owner, CHistoWorking* engine,
                         QWidget* parent, HistoSheetVariant variant)
    : QDialog(parent), m_variant(std::move(variant)), m_pageBlue(*this), m_pageRed(*this), m_pageGreen(*this), m_pageOptions(*this),
      m_pOwner(owner), m_pEngine(engine) {
    setWindowTitle(QString::fromStdString(caption));
    setModal(false);
    // The options page needs the owner to send its options message.
    m_pageOptions.m_pOwner = owner;
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setUsesScrollButtons(false);  // all four tabs in view
    // Tab order is red, green, blue, options, whatever order the members are declared in.
    for (QWidget* page : {static_cast<QWidget*>(&m_pageRed), static_cast<QWidget*>(&m_pageGreen),
                          static_cast<QWidget*>(&m_pageBlue), static_cast<QWidget*>(&m_pageOptions)})
        m_tabs->addTab(page, page->windowTitle());
    layout->addWidget(m_tabs);
}

// The pages are members: they leave the tab widget before it goes.
CHistoSheet::~CHistoSheet() {
    // Cleared first, so a DestroyWindow reached during teardown returns at once and the owner gets
    // no closing notice.
    m_hasWindow = false;
    // Without this the tab widget would delete its child pages, which the sheet owns as members.
    while (m_tabs->count() > 0) {
        QWidget* page = m_tabs->widget(0);
        m_tabs->removeTab(0);
        page->setParent(nullptr);
    }
}

// Any channel other than 1 or 2, out-of-range ones included, falls back to red.
CChannelPageState& CHistoSheet::Page(int channel) {
    if (channel == 1) return m_pageGreen;
    if (channel == 2) return m_pageBlue;
    return m_pageRed;
}

bool CHistoSheet::Create() {
    // Marks the window live for HasWindow and DestroyWindow; it always reports success.
    m_hasWindow = true;
    platform::showToolWindow(this);
    return true;
}

void CHistoSheet::ShowWindow(bool show) { setVisible(show); }

// The notice goes once: the owner's answer finds no window left to destroy.
void CHistoSheet::DestroyWindow() {
    // A second call, such as a close event after Close, ends here.
    if (!m_hasWindow) return;
    m_hasWindow = false;
    // Hidden, not deleted: the engine owns the object and replaces it on the next open.
    hide();
    if (m_pOwner) m_pOwner->SendMessage(m_variant.closedMessage, 0, 0);
}

void CHistoSheet::RepaintChangedPages() {
    for (CChannelPage* page : {static_cast<CChannelPage*>(&m_pageRed), static_cast<CChannelPage*>(&m_pageGreen),
                               static_cast<CChannelPage*>(&m_pageBlue)})
        if (page->m_bChanged) QMetaObject::invokeMethod(page, [page] { page->Refresh(); }, Qt::QueuedConnection);
}

void CHistoSheet::OnApplyNow() {
    // Posted rather than sent, so the owner handles Apply after this click returns.
    if (m_pOwner) m_pOwner->PostMessage(WM_HISTO_APPLY, 0, 0);
    RepaintChangedPages();
}

// Escape goes through DestroyWindow instead of QDialog's own reject.
void CHistoSheet::reject() { DestroyWindow(); }

void CHistoSheet::closeEvent(QCloseEvent* event) {
    DestroyWindow();
    // Accepted after DestroyWindow has already hidden the window.
    event->accept();
}
