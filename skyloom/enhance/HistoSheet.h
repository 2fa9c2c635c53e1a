#pragma once
// The stretch sheet: a modeless tabbed window through which the user steers the
// stretch engine of one view. Three channel pages draw the channel's histograms and
// carry two sliders for its minimum and maximum input level; a slider let go after a
// drag, or moved by a key, the wheel or a click beside its handle, applies the linear
// stretch at once. The options page chooses a mode and its
// parameters and applies it at once. The sheet reaches its owner view only through
// the owner's messages: Apply is posted (10101), the options are sent (10105), and
// the closing notice (10300) is sent once when the window goes.
#include "skyloom/enhance/HistoSheetCore.h"

#include "platform/core/MessageWindow.h"

#include <QColor>
#include <QDialog>
#include <QWidget>

#include <functional>
#include <string>

class CHistoSheet;
class CHistoWorking;

// The control ids and behaviour that differ between the main program's sheet and the
// rectification program's copy of it.
struct HistoSheetVariant {
    int sliderMin = 2001;   // "Initial"
    int sliderMax = 2002;   // "Final"
    int pageApply = 1052;
    int optionsApply = 1052;
    int upperTrails = 2000;
    int lowerTrails = 2001;
    int initialRoot = 2;
    unsigned closedMessage = 10300;  // sent to the owner when the window goes
    // The options page's "Save Lut" button (1023), shown when set.
    std::function<void()> saveLut;

    static HistoSheetVariant Skyloom() { return {}; }
    static HistoSheetVariant Tessmark(std::function<void()> saveLut);
};
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;

// The histogram area of a channel page (control 2000): one column per input level,
// the base line at y = 200.
class CHistogramArea : public QWidget {
public:
    CHistogramArea(const CChannelPageState& page, QColor outputColour, QWidget* parent);
    QSize sizeHint() const override { return {256, 201}; }

    // Height of a bar of `count` under a histogram whose largest count is `max`.
    static int BarHeight(std::int32_t count, std::int32_t max);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const CChannelPageState& m_page;
    QColor m_outputColour;
};

class CChannelPage : public QWidget, public CChannelPageState {
public:
    enum ControlId {
        IDC_HISTOGRAM = 2000,
        IDC_SLIDER_MIN = 2001,
        IDC_SLIDER_MAX = 2002,
        IDC_INITIAL = 2003,
        IDC_FINAL = 2004,
        IDC_APPLY = 1052,
        IDC_CLOSE = 1053,
    };

    CChannelPage(CHistoSheet& sheet, const char* caption, QColor outputColour);

    void OnInitDialog();
    // The page's picture, sliders and texts from its limits (the page's paint).
    void Refresh();
    void TrackMinSlider();
    void TrackMaxSlider();
    void OnReleasedMinSlider();
    void OnReleasedMaxSlider();
    void OnApplyButton();
    void OnCancel();

    QSlider* m_sliderMin = nullptr;
    QSlider* m_sliderMax = nullptr;
    std::string m_strInitial;
    std::string m_strFinal;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateTexts();

    CHistoSheet& m_sheet;
    CHistogramArea* m_area = nullptr;
    QLabel* m_initial = nullptr;
    QLabel* m_final = nullptr;
};

class CRed : public CChannelPage {
public:
    enum { IDD = 232 };
    explicit CRed(CHistoSheet& sheet) : CChannelPage(sheet, "Red Channel", QColor(255, 0, 0)) {}
};

class CGreen : public CChannelPage {
public:
    enum { IDD = 231 };
    explicit CGreen(CHistoSheet& sheet) : CChannelPage(sheet, "Green Channel", QColor(0, 255, 0)) {}
};

class CBlue : public CChannelPage {
public:
    enum { IDD = 230 };
    explicit CBlue(CHistoSheet& sheet) : CChannelPage(sheet, "Blue Channel", QColor(0, 0, 255)) {}
};

class COptions : public QWidget {
public:
    enum { IDD = 238 };
    enum ControlId {
        IDC_UPPER_TRAILS = 2000,
        IDC_LOWER_TRAILS = 2001,
        IDC_ROOT = 2002,
        IDC_RAW = 1180,
        IDC_LINEAR = 1179,
        IDC_ROOT_STRETCH = 1104,
        IDC_HISTEQ = 1105,
        IDC_LOG = 1106,
        IDC_INCLUDE_ZEROS = 1190,
        IDC_APPLY = 1052,
        IDC_QUIT = 1053,
        IDC_SAVE_LUT = 1023,
    };

    explicit COptions(CHistoSheet& sheet);

    void OnInitDialog();
    // Stores a mode chosen with a radio button and applies it.
    void OnMode(int mode);
    void OnIncludeZeros();
    void OnQuit();
    // Takes the edits with their ranges; when all are valid, hands them to the sheet
    // and sends the options to the owner.
    void ApplyOptions();
    // The first half of it: false after a message when an edit is refused.
    bool TakeFields();

    platform::IMessageWindow* m_pOwner = nullptr;
    int m_nLowerTrails = 1;
    int m_nUpperTrails = 1;
    int m_nRoot = 2;
    QCheckBox* m_btnIncludeZeros = nullptr;

private:
    QLineEdit* Edit(int id) const;
    CHistoSheet& m_sheet;
};

class CHistoSheet : public QDialog, public CHistoSheetCore {
public:
    CHistoSheet(const std::string& caption, platform::IMessageWindow* owner, CHistoWorking* engine,
                QWidget* parent, HistoSheetVariant variant = HistoSheetVariant::Skyloom());
    ~CHistoSheet() override;

    CChannelPageState& Page(int channel) override;
    bool Create() override;
    bool HasWindow() const override { return m_hasWindow; }
    void ShowWindow(bool show) override;
    void DestroyWindow() override;
    void RepaintChangedPages() override;
    bool TakeOptions() override { return m_pageOptions.TakeFields(); }

    // Posts the owner's Apply and repaints the changed pages.
    void OnApplyNow();
    QTabWidget* Tabs() const { return m_tabs; }
    // Escape: the sheet closes as with Close.
    void reject() override;

    const HistoSheetVariant m_variant;  // before the pages, which read it
    CBlue m_pageBlue;
    CRed m_pageRed;
    CGreen m_pageGreen;
    COptions m_pageOptions;
    platform::IMessageWindow* m_pOwner = nullptr;
    CHistoWorking* m_pEngine = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QTabWidget* m_tabs = nullptr;
    bool m_hasWindow = false;
};
