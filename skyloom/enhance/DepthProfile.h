#pragma once
// "PROFILER": while active, a click on the overview reads the clicked image line of
// the document's GeoTIFF at full resolution and charts the values of every band at
// the pixel ("Depth Profile", its spectrum) or the whole line in every band ("Line
// Profile"). Closing the window stops profiling.
#include "skyloom/enhance/ProfileRead.h"

#include <QDialog>

#include <string>

class CSkyloomDoc;
class QCheckBox;
class QLabel;
class QListWidget;
class QRadioButton;
namespace platform {
class ChartControl;
}

class CDepthProfile : public QDialog {
public:
    enum { IDD = 328 };
    enum ControlId {
        IDC_CHART = 1233,
        IDC_LINE_PROFILE = 1231,
        IDC_DEPTH_PROFILE = 1232,
        IDC_SHOW_SELECTED = 1237,
        IDC_BAND_LIST = 1239,
        IDC_INFO = 1234,
    };

    CDepthProfile();
    ~CDepthProfile() override;

    // False when the chart cannot be made.
    bool Create();
    bool HasWindow() const { return m_created; }
    void OnInitDialog();
    void OnDepthProfile();
    void OnLineProfile();

    // Shows the window and profiles the file at (x, y).
    void ShowProfile(int x, int y, const std::string& path);
    // 1 charted, -1 failed, 0 nothing charted (a point outside the file).
    int ReadProfile(int x, int y, const std::string& path);
    void PlotProfile(int x, int y);
    void FillBandList(int bands);

    int m_bActive = 0;
    depth::Line m_line;  // the last line read, reused from read to read
    platform::ChartControl* m_chart = nullptr;
    QRadioButton* m_btnLineProfile = nullptr;
    QRadioButton* m_btnDepthProfile = nullptr;
    QCheckBox* m_btnShowSelected = nullptr;
    QListWidget* m_listBands = nullptr;
    QLabel* m_info = nullptr;
    std::string m_strInfo;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool m_created = false;
};

// The document's profiler window, created on first use ("Required component/dll is
// not present" when it cannot be), made active and shown; false when not shown.
bool ShowProfiler(CSkyloomDoc& doc);
// The same after a click on the overview at image pixel (x, y): captioned with the
// opened file's title, shown, active, and the file profiled at the pixel.
bool RefreshProfiler(CSkyloomDoc& doc, const std::string& title, int x, int y);
