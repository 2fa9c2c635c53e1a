/*
 * Widgets are built lazily in Create, which WindowOf calls on first use. After that, each overview
 * click reaches RefreshProfiler, which captions and shows the window and passes the document's
 * image path to ReadProfile. ReadProfile reads the clicked line into m_line, and PlotProfile turns
 * it into a depth or line chart as the radio buttons stand at that click. m_bActive is set by the
 * free functions and cleared when the window is closed or dismissed.
 */
#include "DepthProfile.h"

#include "platform/core/Messages.h"
#include "platform/gui/ChartControl.h"
#include "platform/gui/Desktop.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/enhance/NumericCells.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The chart's legend stays readable up to this many series.
constexpr int kMaxLegendSeries = 10;

}  // namespace

// Only the window itself is set up here; the chart and the controls wait for Create.
CDepthProfile::CDepthProfile() : QDialog(nullptr) {
    setObjectName(QString::number(IDD));
    setWindowTitle("PROFILER");
    setModal(false);
}

CDepthProfile::~CDepthProfile() = default;

bool CDepthProfile::Create() {
    if (m_created) return true;
    m_chart = platform::createChartControl(this);
    // Without a chart nothing is built and m_created stays false, so a later Create tries again.
    if (!m_chart) return false;
    m_chart->setObjectName(QString::number(IDC_CHART));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_chart, 1);
    auto* bottom = new QGridLayout;
    auto* frame = new QGroupBox(this);
    auto* choice = new QVBoxLayout(frame);
    m_btnDepthProfile = new QRadioButton("Depth Profile", frame);
    m_btnDepthProfile->setObjectName(QString::number(IDC_DEPTH_PROFILE));
    m_btnLineProfile = new QRadioButton("Line Profile", frame);
    m_btnLineProfile->setObjectName(QString::number(IDC_LINE_PROFILE));
    choice->addWidget(m_btnDepthProfile);
    choice->addWidget(m_btnLineProfile);
    m_info = new QLabel(this);
    m_info->setObjectName(QString::number(IDC_INFO));
    m_btnShowSelected = new QCheckBox("Show Selected Bands", this);
    m_btnShowSelected->setObjectName(QString::number(IDC_SHOW_SELECTED));
    m_btnShowSelected->setEnabled(false);
    m_listBands = new QListWidget(this);
    m_listBands->setObjectName(QString::number(IDC_BAND_LIST));
    m_listBands->setSelectionMode(QAbstractItemView::MultiSelection);
    m_listBands->setEnabled(false);
    m_listBands->setMaximumHeight(80);
    bottom->addWidget(frame, 0, 0, 2, 1);
    bottom->addWidget(m_info, 0, 1);
    bottom->addWidget(m_btnShowSelected, 1, 1);
    bottom->addWidget(m_listBands, 0, 2, 2, 1);
    layout->addLayout(bottom);
    resize(780, 540);
    connect(m_btnDepthProfile, &QRadioButton::clicked, this, [this] { OnDepthProfile(); });
    connect(m_btnLineProfile, &QRadioButton::clicked, this, [this] { OnLineProfile(); });
    m_created = true;
    // Every new window starts empty, on Depth Profile, with the prompt as title.
    OnInitDialog();
    return true;
}

void CDepthProfile::OnInitDialog() {
    m_chart->setRowCount(0);
    m_chart->setColumnCount(0);
    m_btnDepthProfile->setChecked(true);
    m_chart->setTitle("Click on the Image");
}

// Only the choice changes; the chart on show is redrawn in the new mode at the next click.
void CDepthProfile::OnDepthProfile() {
    m_btnDepthProfile->setChecked(true);
    m_btnLineProfile->setChecked(false);
}

void CDepthProfile::OnLineProfile() {
    m_btnLineProfile->setChecked(true);
    m_btnDepthProfile->setChecked(false);
}

void CDepthProfile::closeEvent(QCloseEvent* event) {
    // Closing ends profiling until ShowProfiler or RefreshProfiler sets m_bActive again.
    m_bActive = 0;
    QDialog::closeEvent(event);
}

void CDepthProfile::reject() {
    // Dismissing the dialog, for example with Escape, ends profiling in the same way.
    m_bActive = 0;
    QDialog::reject();
}

void CDepthProfile::ShowProfile(int x, int y, const std::string& path) {
    // Placement happens only while hidden, so a window the user has moved keeps its place.
    if (!isVisible()) platform::placeToolWindowClear(this);  // beside the picture it asks to be clicked
    show();
    ReadProfile(x, y, path);
}

int CDepthProfile::ReadProfile(int x, int y, const std::string& path) {
    if (!m_created && !Create()) return -1;
    std::unique_ptr<platform::IProgress> progress = platform::makeProgress();
    // ReadLine overwrites m_line. On Outside the previous chart stays as it was, and on failure
    // nothing is drawn.
    const depth::ReadStatus status = depth::ReadLine(path, x, y, m_line, *progress);
    if (status == depth::ReadStatus::Failed) return -1;
    if (status == depth::ReadStatus::Outside) return 0;
    PlotProfile(x, y);
    return 1;
}

void CDepthProfile::FillBandList(int bands) {
    m_listBands->clear();
    for (int b = 1; b <= bands; ++b) m_listBands->addItem(QString(" Band %1 ").arg(b));
}

void CDepthProfile::PlotProfile(int x, int y) {
    m_chart->setTitle("");
    // The band list is rebuilt on every plot, one 1-based entry per band of the line read.
    FillBandList(m_line.bands);
    const bool spectrum = m_btnDepthProfile->isChecked();
    const depth::Chart chart = spectrum ? depth::DepthChart(m_line, x, y) : depth::LineChart(m_line, x, y);
    m_chart->setChartData(chart.data);
    m_chart->setTitle(chart.title);
    // Series labels go on the chart's columns and row labels on its rows.
    for (int s = 0; s < int(chart.seriesLabels.size()); ++s) m_chart->setColumnLabel(s, chart.seriesLabels[s]);
    for (int r = 0; r < int(chart.rowLabels.size()); ++r) m_chart->setRowLabel(r, chart.rowLabels[r]);
    // Once off, the legend stays off.
    if (int(chart.seriesLabels.size()) > kMaxLegendSeries) m_chart->setShowLegend(false);
    m_strInfo = chart.info;
    m_info->setText(QString::fromStdString(m_strInfo));
    m_chart->refresh();
}

namespace {

CDepthProfile* WindowOf(CSkyloomDoc& doc) {
    CDepthProfile* profiler = doc.m_pDepthProfile.get();
    // A document without a profiler gives null, with no message.
    if (!profiler) return nullptr;
    // A profiler with no window yet is created here; if that fails, only the message is shown.
    if (!profiler->HasWindow() && !profiler->Create()) {
        platform::AfxMessageBox("Required component/dll is not present");
        return nullptr;
    }
    return profiler;
}

}  // namespace

bool ShowProfiler(CSkyloomDoc& doc) {
    CDepthProfile* profiler = WindowOf(doc);
    if (!profiler) return false;
    profiler->m_bActive = 1;
    // The window is shown without reading, so it keeps the last chart or the prompt.
    platform::showToolWindow(profiler);
    return true;
}

bool RefreshProfiler(CSkyloomDoc& doc, const std::string& title, int x, int y) {
    CDepthProfile* profiler = WindowOf(doc);
    if (!profiler) return false;
    profiler->setWindowTitle(QString::fromStdString(numvals::CaptionWithTitle(" Depth Profile : ", title)));
    profiler->m_bActive = 1;
    // The file read is the document's image path, not the captioned title. True is returned even
    // when reading fails.
    profiler->ShowProfile(x, y, doc.m_strImagePath);
    return true;
}
