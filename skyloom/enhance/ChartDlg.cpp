/*
 * Charts profiles of the document's display. DisplayOf builds a fresh profile::Display view of the
 * document on every call, and SetupAxis derives the sampled counts and the line combo from it and
 * the factor. UpdateProfile reads the controls and picks one plot (SAR, mean, std dev or a single
 * line); each plot hands a profile::Table to Chart, and LabelChart names its series and rows. The
 * last "Process from" plot leaves m_means, m_refCount and m_refMean, which PREVIEW and the save
 * then use. Create must succeed before any other method, and m_pDoc must be set for anything but
 * an empty chart.
 */
#include "ChartDlg.h"

#include "platform/core/Document.h"
#include "platform/core/Messages.h"
#include "platform/gui/ChartControl.h"
#include "skyloom/app/Hints.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/enhance/DepthProfile.h"
#include "skyloom/enhance/SarSave.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// The text is cut to 63 characters if longer; it formats exactly one int.
std::string Format(const char* format, int v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// Names the widget with its id and returns it with its own type, so it can be made, named and
// stored in one expression.
template <class W>
W* Named(W* w, int id) {
    w->setObjectName(QString::number(id));
    return w;
}

// A row of the panel under the chart, left-aligned.
QHBoxLayout* PanelRow(std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout;
    for (QWidget* w : widgets) row->addWidget(w);
    row->addStretch(1);
    return row;
}

}  // namespace

CChartDlg::CChartDlg() : QDialog(nullptr) {
    setObjectName(QString::number(IDD));
    setWindowTitle("DATA PROFILE");
    setModal(false);
}

CChartDlg::~CChartDlg() = default;

bool CChartDlg::Create() {
    if (m_created) return true;
    m_chart = platform::createChartControl(this);
    // When the chart factory yields nothing, nothing else is built and m_created stays false, so a
    // later call tries again.
    if (!m_chart) return false;
    Named(m_chart, IDC_CHART);
    BuildWindow();
    m_created = true;
    // Must follow BuildWindow because it fills the combos and labels just made.
    OnInitDialog();
    return true;
}

void CChartDlg::BuildWindow() {
    auto* layout = new QVBoxLayout(this);
    // Never smaller than a chart whose axis labels and lines can be read; the controls
    // go in short rows, so the window is narrow enough to fit beside a picture on a
    // small screen, and over as little of it as can be where it cannot.
    m_chart->setMinimumSize(kChartLeast);
    layout->addWidget(m_chart, 1);
    m_btnRaw = Named(new QRadioButton("Raw", this), IDC_RAW);
    m_btnEnhanced = Named(new QRadioButton("Enhanced", this), IDC_ENHANCED);
    m_btnHorizontal = Named(new QRadioButton("H", this), IDC_HORIZONTAL);
    m_btnVertical = Named(new QRadioButton("V", this), IDC_VERTICAL);
    m_btnNone = Named(new QRadioButton("None", this), IDC_NONE);
    m_btnMean = Named(new QRadioButton("Mean", this), IDC_MEAN);
    m_btnStdDev = Named(new QRadioButton("Std. Dev", this), IDC_STD_DEV);
    // The Std Dev button is hidden and disabled, yet it stays wired and grouped.
    m_btnStdDev->setVisible(false);
    m_btnStdDev->setEnabled(false);
    // Three exclusive groups: data source, direction and statistic; each group is owned by the
    // dialog.
    for (auto group : {std::initializer_list<QRadioButton*>{m_btnRaw, m_btnEnhanced},
                       std::initializer_list<QRadioButton*>{m_btnHorizontal, m_btnVertical},
                       std::initializer_list<QRadioButton*>{m_btnNone, m_btnMean, m_btnStdDev}}) {
        auto* g = new QButtonGroup(this);
        for (QRadioButton* b : group) g->addButton(b);
    }
    auto* profiler = Named(new QPushButton("D", this), IDC_PROFILER);
    m_staticStep = Named(new QLabel(this), IDC_STEP);
    m_staticLineLabel = Named(new QLabel("Line No :", this), IDC_LINE_LABEL);
    m_comboLine = Named(new QComboBox(this), IDC_LINE);
    m_comboFactor = Named(new QComboBox(this), IDC_FACTOR);
    m_checkSar = Named(new QCheckBox("SAR Alg", this), IDC_SAR);
    m_comboProcess = Named(new QComboBox(this), IDC_PROCESS);
    m_staticSampled = Named(new QLabel(" ", this), IDC_SAMPLED);
    m_comboPercent = Named(new QComboBox(this), IDC_PERCENT);
    m_checkIncludeZeros = Named(new QCheckBox("Incl 0's", this), IDC_INCLUDE_ZEROS);
    // Kept so UpdateSarControls can enable it and set its tip.
    auto* save = m_btnSave = Named(new QToolButton(this), IDC_SAVE);
    save->setText("Save");
    auto* restore = Named(new QPushButton("RESTORE", this), IDC_RESTORE);
    auto* preview = m_btnPreview = Named(new QPushButton("PREVIEW", this), IDC_PREVIEW);
    m_sarNote = new QLabel("SAR Alg needs a GeoTIFF (.tif) image", this);
    m_sarNote->setVisible(false);
    auto* quit = Named(new QPushButton("QUIT", this), IDC_QUIT);
    m_staticBands = Named(new QLabel(this), IDC_BANDS);
    layout->addLayout(PanelRow({new QLabel("Data  :", this), m_btnRaw, m_btnEnhanced, new QLabel("Profile :", this),
                                m_btnHorizontal, m_btnVertical, profiler}));
    layout->addLayout(PanelRow({new QLabel("Sampled  : ", this), m_staticStep, m_staticLineLabel, m_comboLine,
                                new QLabel("Factor :", this), m_comboFactor}));
    layout->addLayout(PanelRow({m_btnNone, m_btnMean, m_btnStdDev, m_checkIncludeZeros}));
    layout->addLayout(PanelRow({m_checkSar, m_comboProcess, new QLabel("% samp", this), m_staticSampled,
                                m_comboPercent, save}));
    layout->addLayout(PanelRow({restore, preview, quit, new QLabel("Bands :", this), m_staticBands}));
    layout->addLayout(PanelRow({m_sarNote}));
    for (QPushButton* b : {profiler, restore, preview, quit}) b->setAutoDefault(false);
    // It opens at that least size; the user may make it larger.
    resize(minimumSizeHint());

    // Only clicked is used: it fires on user clicks, not on setChecked, so the setChecked calls in
    // the code never run these handlers again.
    connect(m_btnRaw, &QRadioButton::clicked, this, [this] { OnRaw(); });
    connect(m_btnEnhanced, &QRadioButton::clicked, this, [this] { OnEnhanced(); });
    connect(m_btnHorizontal, &QRadioButton::clicked, this, [this] { OnHorizontal(); });
    connect(m_btnVertical, &QRadioButton::clicked, this, [this] { OnVertical(); });
    connect(m_btnNone, &QRadioButton::clicked, this, [this] { OnNone(); });
    connect(m_btnMean, &QRadioButton::clicked, this, [this] { PlotMeanProfile(); });
    connect(m_btnStdDev, &QRadioButton::clicked, this, [this] { PlotStdDevProfile(); });
    connect(m_checkSar, &QCheckBox::clicked, this, [this] { OnSettingsChanged(); });
    // activated fires only on a user's choice, so the clear and addItem calls in SetupAxis and
    // OnInitDialog trigger no replot.
    connect(m_comboProcess, &QComboBox::activated, this, [this] { OnSettingsChanged(); });
    connect(m_comboPercent, &QComboBox::activated, this, [this] { OnSettingsChanged(); });
    connect(m_checkIncludeZeros, &QCheckBox::clicked, this, [this] { OnIncludeZeros(); });
    connect(m_comboFactor, &QComboBox::activated, this, [this] { OnFactor(); });
    connect(m_comboLine, &QComboBox::activated, this, [this] { UpdateProfile(); });
    connect(preview, &QPushButton::clicked, this, [this] { OnPreview(); });
    connect(restore, &QPushButton::clicked, this, [this] { OnRestore(); });
    connect(save, &QToolButton::clicked, this, [this] { OnSaveCorrected(); });
    connect(profiler, &QPushButton::clicked, this, [this] { OnProfiler(); });
    // QUIT only hides; all choices survive until the next show.
    connect(quit, &QPushButton::clicked, this, [this] { hide(); });
}

// Resets every choice to horizontal, raw, no statistic, zeros included and factor 3 (combo index
// 2). Percent index 60 selects the item "61".
void CChartDlg::OnInitDialog() {
    m_bHorizontal = 1;
    m_bRaw = 1;
    m_means.clear();
    m_bMean = m_bStdDev = false;
    m_bIncludeZeros = true;
    m_checkIncludeZeros->setChecked(true);
    m_nFactor = 3;
    m_refCount = 0;
    m_comboFactor->clear();
    for (int i = 1; i <= 10; ++i) m_comboFactor->addItem(QString::number(i));
    m_comboFactor->setCurrentIndex(m_nFactor - 1);
    m_comboPercent->clear();
    for (int i = 1; i <= 100; ++i) m_comboPercent->addItem(QString::number(i));
    m_comboPercent->setCurrentIndex(60);
    m_staticSampled->setText(" ");
    m_btnRaw->setChecked(true);
    m_btnHorizontal->setChecked(true);
    m_btnNone->setChecked(true);
    m_comboProcess->clear();
    m_comboProcess->addItems({"Show All", "Process from"});
    m_comboProcess->setCurrentIndex(0);
    // The line combo must be filled before UpdateProfile reads its current index.
    SetupAxis();
    UpdateControls();
    UpdateProfile();
}

// The display may have changed while the window was hidden: the choices stay, the
// lines offered follow the display's size.
void CChartDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_created || !m_pDoc) return;
    const profile::Display d = DisplayOf();
    const profile::Sampling s{m_nFactor};
    // The line list is rebuilt, and the selection reset to the first entry, only when the sampled
    // row or column count has changed; otherwise the chosen line stays.
    if (s.Rows(d) != m_nSampledRows || s.Cols(d) != m_nSampledCols) SetupAxis();
    UpdateProfile();
}

profile::Display CChartDlg::DisplayOf() const {
    profile::Display d;
    if (!m_pDoc) return d;
    const CSkyloomDoc& doc = *m_pDoc;
    // Height is capped by the rows both buffers hold: a display height of 500 with 480 float rows
    // and 500 level rows gives 480.
    const int rows = int(std::min(doc.m_ppFloatRows.Count(), doc.m_ppRgbRows.Count()));
    d.height = std::min(doc.m_displayHeight, rows);
    d.width = doc.m_displayWidth;
    // Rows shorter than the display width would be read past their end.
    if (doc.m_ppFloatRows.Length() < std::size_t(3 * d.width) || doc.m_ppRgbRows.Length() < std::size_t(3 * d.width))
        d.width = d.height = 0;
    d.raw = doc.m_ppFloatRows.data();
    d.levels = doc.m_ppRgbRows.data();
    // Steps are at least 1, so later multiplications and labels never use 0 or a negative step.
    d.colStep = std::max<int>(1, doc.m_display.stepX);
    d.rowStep = std::max<int>(1, doc.m_display.stepY);
    return d;
}

int CChartDlg::Step() const {
    const profile::Display d = DisplayOf();
    return m_bHorizontal ? d.colStep : d.rowStep;
}

// All three must hold: a GeoTIFF, the box ticked and "Process from" (index 1) chosen.
bool CChartDlg::SarProcessing() const {
    return SarAvailable() && m_checkSar->isChecked() && m_comboProcess->currentIndex() == 1;
}

bool CChartDlg::SarAvailable() const {
    return m_pDoc && (m_pDoc->m_strExtension == "tif" || m_pDoc->m_strExtension == "tiff");
}

// PREVIEW and the save act only on a "Process from" curve of a GeoTIFF: otherwise they
// are greyed and say why, rather than doing nothing when clicked.
void CChartDlg::UpdateSarControls() {
    const bool available = SarAvailable();
    // Unticking here keeps SarProcessing false and stops UpdateProfile from taking the SAR branch
    // for a non-GeoTIFF.
    if (!available && m_checkSar->isChecked()) m_checkSar->setChecked(false);
    m_checkSar->setEnabled(available);
    // The note appears only when a document is loaded and it is not a GeoTIFF.
    m_sarNote->setVisible(m_pDoc && !available);
    const bool processing = SarProcessing();
    // The first unmet condition decides the tip; null means PREVIEW and save are enabled.
    const char* why = !available                   ? "SAR Alg needs a GeoTIFF (.tif) image"
                      : !m_checkSar->isChecked()   ? "Tick \"SAR Alg\" and choose \"Process from\" first"
                      : !processing                ? "Choose \"Process from\" first"
                                                   : nullptr;
    m_btnPreview->setEnabled(processing);
    m_btnSave->setEnabled(processing);
    m_btnPreview->setToolTip(why ? why : "Apply the gain correction to the display");
    m_btnSave->setToolTip(why ? why : "Save the corrected image");
}

// Only the zero flag and the data source are read back; direction and statistic come from the
// flags.
void CChartDlg::ReadControls() {
    m_bIncludeZeros = m_checkIncludeZeros->isChecked();
    m_bRaw = m_btnRaw->isChecked() ? 1 : 0;
}

void CChartDlg::UpdateControls() {
    m_staticStep->setText(QString::fromStdString(m_strStep));
    m_staticBands->setText(QString::fromStdString(m_strBands));
}

void CChartDlg::Chart(const profile::Table& table) {
    std::vector<std::vector<double>> data(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) data[i].assign(table[i].begin(), table[i].end());
    m_chart->setChartData(data);
    // An empty table still leaves m_nSeries (3) columns, so the band labels have somewhere to go.
    if (data.empty()) m_chart->setColumnCount(m_nSeries);
}

void CChartDlg::OnRaw() {
    m_btnRaw->setChecked(true);
    m_bRaw = 1;
    UpdateProfile();
}

void CChartDlg::OnEnhanced() {
    m_btnEnhanced->setChecked(true);
    m_bRaw = 0;
    UpdateProfile();
}

void CChartDlg::OnHorizontal() {
    m_bHorizontal = 1;
    SetupAxis();
    UpdateProfile();
}

void CChartDlg::OnVertical() {
    m_bHorizontal = 0;
    SetupAxis();
    UpdateProfile();
}

void CChartDlg::OnNone() {
    m_bMean = m_bStdDev = false;
    m_btnNone->setChecked(true);
    SetupAxis();
    UpdateProfile();
}

void CChartDlg::OnSettingsChanged() {
    // SetupAxis resets the line choice to the first entry, so any of these settings drops the
    // chosen line.
    SetupAxis();
    UpdateControls();
    UpdateProfile();
}

void CChartDlg::OnIncludeZeros() {
    m_bIncludeZeros = m_checkIncludeZeros->isChecked();
    OnSettingsChanged();
}

void CChartDlg::OnFactor() {
    // Combo index 0..9 maps to factor 1..10.
    m_nFactor = m_comboFactor->currentIndex() + 1;
    OnSettingsChanged();
}

// Rebuilds from the current display and factor. For example, horizontal with rowStep 2 and factor
// 3 shows a step of " 6 ", and one entry per sampled row. The selection goes to the first entry,
// or to -1 when there are none.
void CChartDlg::SetupAxis() {
    const profile::Display d = DisplayOf();
    const bool h = m_bHorizontal != 0;
    (h ? m_btnHorizontal : m_btnVertical)->setChecked(true);
    m_chart->setTitle(h ? " HORIZONTAL DATA PROFILE " : " VERTICAL DATA PROFILE ");
    m_staticLineLabel->setText(h ? "Line No :" : "Col No :");
    const profile::Sampling s{m_nFactor};
    m_nSampledRows = s.Rows(d);
    m_nSampledCols = s.Cols(d);
    // Lines are rows in horizontal mode, so their spacing is rowStep; Step() is the spacing along
    // a line instead.
    const int step = h ? d.rowStep : d.colStep;
    m_strStep = Format(" %d ", step * m_nFactor);
    m_comboLine->clear();
    for (int i = 0; i < (h ? m_nSampledRows : m_nSampledCols); ++i)
        m_comboLine->addItem(QString::fromStdString(Format(" %d ", profile::ImageLineOf(i, step, m_nFactor))));
    m_comboLine->setCurrentIndex(m_comboLine->count() ? 0 : -1);
    m_nSelected = 0;
    UpdateControls();
}

void CChartDlg::UpdateProfile() {
    // SAR controls go first because they may untick the box that the branch below reads.
    UpdateSarControls();
    ReadControls();
    (m_bRaw ? m_btnRaw : m_btnEnhanced)->setChecked(true);
    const bool sar = m_checkSar->isChecked();
    // Process, percent and sampled are usable only while the box is ticked.
    for (QWidget* w : std::initializer_list<QWidget*>{m_comboProcess, m_staticSampled, m_comboPercent})
        w->setEnabled(sar);
    // A ticked SAR box wins over Mean and Std Dev; only the plain line branch enables the line
    // combo again.
    if (sar) {
        PlotSarProfile();
    } else if (m_bMean) {
        PlotMeanProfile();
    } else if (m_bStdDev) {
        PlotStdDevProfile();
    } else {
        m_comboLine->setEnabled(true);
        m_staticLineLabel->setEnabled(true);
        PlotLineProfile();
    }
    // Labelled after plotting, because the row labels follow the new table's row count.
    LabelChart();
}

void CChartDlg::PlotLineProfile() {
    const profile::Display d = DisplayOf();
    // An empty combo's -1 is clamped to entry 0.
    const int entry = std::max(0, m_comboLine->currentIndex());
    // m_nSelected holds the image line of the entry, not the entry index.
    m_nSelected = profile::ImageLineOf(entry, m_bHorizontal ? d.rowStep : d.colStep, m_nFactor);
    Chart(profile::LineProfile(d, {m_nFactor}, m_bHorizontal != 0, entry, m_bRaw != 0));
}

// Sets the flags so later UpdateProfile calls redo the mean plot. It labels the chart itself
// because the Mean button calls it directly.
void CChartDlg::PlotMeanProfile() {
    m_bMean = true;
    m_bStdDev = false;
    m_btnMean->setChecked(true);
    ReadControls();
    m_comboLine->setEnabled(false);
    m_staticLineLabel->setEnabled(false);
    m_chart->setTitle(m_bHorizontal ? " HORIZONTAL DATA PROFILE ( Means of All Cols )"
                                    : " VERTICAL DATA PROFILE ( Means of All Rows)");
    // Zeros are left out of the means only when the box is unticked.
    Chart(profile::Means(DisplayOf(), {m_nFactor}, m_bHorizontal != 0, m_bRaw != 0, m_bIncludeZeros));
    LabelChart();
}

void CChartDlg::PlotStdDevProfile() {
    m_bStdDev = true;
    m_bMean = false;
    m_btnStdDev->setChecked(true);
    ReadControls();
    m_comboLine->setEnabled(false);
    m_staticLineLabel->setEnabled(false);
    m_chart->setTitle(m_bHorizontal ? " HORIZONTAL DATA PROFILE ( Std.Dev. for Cols )"
                                    : " VERTICAL DATA PROFILE ( Std.Dev. for Rows)");
    // Unlike the means, the spread takes no include-zeros flag.
    Chart(profile::StdDevs(DisplayOf(), {m_nFactor}, m_bHorizontal != 0, m_bRaw != 0));
    LabelChart();
}

void CChartDlg::PlotSarProfile() {
    ReadControls();
    m_comboLine->setEnabled(false);
    m_staticLineLabel->setEnabled(false);
    // m_means is recomputed in both modes, but the reference count and mean change only under
    // "Process from".
    m_means = profile::Means(DisplayOf(), {m_nFactor}, m_bHorizontal != 0, m_bRaw != 0, m_bIncludeZeros);
    if (m_comboProcess->currentIndex() != 1) {
        // "Show All" charts the means untouched: titled as plain means.
        m_chart->setTitle(m_bHorizontal ? " HORIZONTAL DATA PROFILE ( Means of All Cols )"
                                        : " VERTICAL DATA PROFILE ( Means of All Rows)");
        Chart(m_means);
    } else {
        m_chart->setTitle(m_bHorizontal ? " HORIZONTAL DATA PROFILE ( Means of All Cols After Processing)"
                                        : " VERTICAL DATA PROFILE ( Means of All Rows After Processing)");
        const profile::SarCurve curve =
            profile::ProcessFrom(m_means, m_comboPercent->currentIndex(), m_nFactor, Step());
        m_refCount = curve.refCount;
        m_refMean = curve.refMean;
        m_staticSampled->setText(QString::number(curve.refCount));
        Chart(curve.chart);
    }
    UpdateControls();
}

// Does nothing without a document. The first three columns get 1-based band numbers. Rows are
// labelled by display position: with colStep 2 and factor 3, row 4 of a horizontal profile reads "
// Col 24".
void CChartDlg::LabelChart() {
    if (!m_pDoc) return;
    const CSkyloomDoc& doc = *m_pDoc;
    const profile::Display d = DisplayOf();
    m_strBands = Format("%d *", doc.m_display.bands);
    m_staticBands->setText(QString::fromStdString(m_strBands));
    m_chart->setColumnLabel(0, Format("Band(R) : %d", doc.m_redBand + 1));
    m_chart->setColumnLabel(1, Format("Band(G) : %d", doc.m_greenBand + 1));
    m_chart->setColumnLabel(2, Format("Band(B) : %d", doc.m_blueBand + 1));
    for (int i = 0; i < m_chart->rowCount(); ++i)
        m_chart->setRowLabel(i, m_bHorizontal ? Format(" Col %d", d.colStep * i * m_nFactor)
                                              : Format(" Row %d", d.rowStep * i * m_nFactor));
}

void CChartDlg::OnPreview() {
    // Guarded like the enabled state of the button, so a call from code also needs "Process from"
    // on a GeoTIFF.
    if (!SarProcessing()) return;
    // RestoreDisplay asks the views to reload and replots. In this mode that replot recomputes
    // m_means, m_refCount and m_refMean, which ApplySarGain then uses.
    RestoreDisplay();
    ApplySarGain();
}

void CChartDlg::OnRestore() { RestoreDisplay(); }

void CChartDlg::ApplySarGain() {
    if (!m_pDoc) return;
    const profile::Display d = DisplayOf();
    // Changes the document's float rows in place over the display's width and height, then asks
    // the views to rebuild from them.
    profile::ApplySarGain(m_pDoc->m_ppFloatRows.data(), d.width, d.height, m_bHorizontal != 0, int(m_refCount),
                          Step(), m_refMean, m_means, m_nFactor);
    m_pDoc->UpdateAllViews(nullptr, HINT_PROFILE_REBUILD);
}

void CChartDlg::RestoreDisplay() {
    if (m_pDoc) m_pDoc->UpdateAllViews(nullptr, HINT_PROFILE_RELOAD);
    // The axis is set up again, so the line choice returns to the first entry.
    SetupAxis();
    UpdateControls();
    UpdateProfile();
}

void CChartDlg::OnSaveCorrected() {
    if (!SarProcessing() || !m_pDoc) return;
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.filter = "(*.tif)|*.tif|(*.*)|*.*|";
    request.defaultExt = "tif";
    request.initialName = "output.tif";
    const std::optional<std::string> path = platform::GetSaveFileName(request);
    // A cancelled dialog or an empty path writes nothing; the result of the save is not checked
    // here.
    if (path && !path->empty()) SaveSarCorrected(m_pDoc->m_strImagePath, *path);
}

// Returns -1 at once without a document; otherwise it returns what sar::SaveSarCorrected returns.
int CChartDlg::SaveSarCorrected(const std::string& input, const std::string& output) {
    if (!m_pDoc) return -1;
    const CSkyloomDoc& doc = *m_pDoc;
    sar::SaveSettings s;
    s.horizontal = m_bHorizontal != 0;
    s.contrast = doc.m_contrast;
    s.brightness = doc.m_brightness;
    s.refMean = m_refMean;
    s.refCount = m_refCount;
    s.factor = m_nFactor;
    s.colStep = DisplayOf().colStep;
    s.rowStep = DisplayOf().rowStep;
    // Transposes m_means by channel: 50 sampled rows give three vectors of 50 values each; each
    // row needs at least three entries.
    for (int c = 0; c < 3; ++c) {
        s.means[c].clear();
        for (const auto& m : m_means) s.means[c].push_back(m[c]);
    }
    s.channelBands = {doc.m_redBand, doc.m_greenBand, doc.m_blueBand};
    // One progress object per save, alive until this method returns.
    std::unique_ptr<platform::IProgress> progress = platform::makeProgress();
    const int result = sar::SaveSarCorrected(input, output, s, *progress);
    // Brightness and contrast are in the samples now.
    if (result == 1) platform::fileWritten(output, m_pDoc);
    return result;
}

// Opens the profiler only when a document is set, and hides this window in either case.
void CChartDlg::OnProfiler() {
    if (m_pDoc) ShowProfiler(*m_pDoc);
    hide();
}
