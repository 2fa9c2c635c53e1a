/*
 * Runs the training tools dialog: a grid of classes read from the open sample file, buttons that
 * create, open, save and edit that file, tracing modes that choose the current class, a live
 * classification preview and the full classification. Grid rows mirror the sample file. Edits made
 * in the grid are written to the file by class value, and deletions and file opens rebuild the
 * grid from the file. Controls are found again through Check by their numeric object names. The
 * preview needs an open sample file, a scene buffer and a tool that has loaded a block, and it
 * rebuilds its statistics from the sample file on each refresh.
 */
#include "TrainingToolsDlg.h"

#include "FullResToolDlg.h"
#include "SceneImage.h"
#include "SmallDialogs.h"
#include "SortwellGlobals.h"
#include "SortwellServices.h"

#include "classifier/core/Classification.h"
#include "classifier/core/ClassStatistics.h"
#include "classifier/core/PathRules.h"
#include "classifier/gui/BandsSelectionDlg.h"
#include "classifier/gui/PreviewDlg.h"
#include "platform/core/Messages.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/GridControl.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Column 0 is the fixed, unlabelled column and row 0 is the header, so class rows start at row 1.
constexpr int kNameColumn = 1, kValueColumn = 2, kColorColumn = 3, kThresholdColumn = 4;
constexpr const char* kSelectClass = "Select the class";

// Auto-default is off so that pressing Enter does not press whichever button has focus.
QPushButton* Button(const char* text, const char* id, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(id);
    b->setAutoDefault(false);
    return b;
}

QCheckBox* CheckBox(const char* text, const char* id, QWidget* parent) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(id);
    return c;
}

std::string Formatted(unsigned v) { return std::to_string(v); }

}  // namespace

// Parses the text right to left, so every character takes one decimal place and non-digits count
// as 0. For example, "12a" gives 120 and "" gives 0. A value past UINT64_MAX saturates to
// UINT64_MAX instead of wrapping, and callers range-check or clamp it.
std::uint64_t GridNumber(const std::string& text) {
    std::uint64_t value = 0;
    std::uint64_t place = 1;
    constexpr std::uint64_t kTop = UINT64_MAX / 10;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        const unsigned digit = *it >= '0' && *it <= '9' ? unsigned(*it - '0') : 0;
        // Stops before value + digit*place would pass UINT64_MAX; doing the test by division keeps
        // the test itself from overflowing.
        if (digit && place > (UINT64_MAX - value) / digit) return UINT64_MAX;
        value += digit * place;
        // Once place passes UINT64_MAX/10 it cannot be multiplied by 10 again, so only zeros or
        // non-digits may follow.
        if (place > kTop) {
            // Any further non-zero digit would pass the top.
            for (auto rest = std::next(it); rest != text.rend(); ++rest)
                if (*rest > '0' && *rest <= '9') return UINT64_MAX;
            return value;
        }
        place *= 10;
    }
    return value;
}

CTrainingToolsDlg::CTrainingToolsDlg(QWidget* parent)
    : QDialog(parent),
      m_classAttributes(std::make_unique<CClassAttributesDlg>(this)),
      m_input(std::make_unique<CInputDlg>(this)),
      m_previewBands(std::make_unique<CBandsSelectionDlg>(this)) {
    setObjectName("CTrainingToolsDlg");
    // The attributes dialog checks a new value against every class row. Row 0 is the header, which
    // ClassHolding never visits, so no row is excluded.
    m_classAttributes->m_classHolding = [this](int value) { return ClassHolding(std::uint64_t(value), 0); };
    setWindowTitle("Training Collection Tools");
    CreateControls();
    SetUpGrid();
}

CTrainingToolsDlg::~CTrainingToolsDlg() = default;

// CreateControls names controls by their numeric id strings, so the id given here must be one of
// those names.
QCheckBox* CTrainingToolsDlg::Check(int id) const { return findChild<QCheckBox*>(QString::number(id)); }

void CTrainingToolsDlg::CreateControls() {
    m_grid = new platform::GridControl(this);
    m_grid->setObjectName("1027");
    m_grid->setMinimumSize(440, 150);
    auto* samples = new QGroupBox("Sample File", this);
    auto* samplesLayout = new QHBoxLayout(samples);
    // Each sample-file button is built and wired from this table and added to the group in this
    // order.
    const struct {
        const char* text;
        const char* id;
        void (CTrainingToolsDlg::*handler)();
    } fileButtons[] = {{"Open Sample File", "1117", &CTrainingToolsDlg::OnOpenSampleFile},
                       {"Create New Sample File", "1118", &CTrainingToolsDlg::OnNewSampleFile},
                       {"Save Sample File", "1119", &CTrainingToolsDlg::OnSaveSampleFile}};
    for (const auto& b : fileButtons) {
        QPushButton* button = Button(b.text, b.id, samples);
        connect(button, &QPushButton::clicked, this, b.handler);
        samplesLayout->addWidget(button);
    }
    auto* classes = new QGroupBox("Training", this);
    auto* classesLayout = new QGridLayout(classes);
    QPushButton* newClass = Button("New Class", "1023", classes);
    QPushButton* remove = Button("Delete", "1031", classes);
    QCheckBox* trace = CheckBox("Trace Polygon", "1030", classes);
    QCheckBox* traceClose = CheckBox("Trace && Close", "1084", classes);
    QCheckBox* preview = CheckBox("Classification Preview", "1029", classes);
    preview->setLayoutDirection(Qt::RightToLeft);  // the text stands left of the box
    QPushButton* parameters = Button("Change Parameters", "1071", classes);
    QPushButton* statistics = Button("Statistics", "1120", classes);
    QPushButton* proceed = Button("Proceed For Classification", "1121", classes);
    classesLayout->addWidget(newClass, 0, 0);
    classesLayout->addWidget(remove, 0, 1);
    classesLayout->addWidget(trace, 1, 0);
    classesLayout->addWidget(traceClose, 1, 1);
    classesLayout->addWidget(preview, 2, 0);
    classesLayout->addWidget(parameters, 2, 1);
    classesLayout->addWidget(statistics, 3, 0);
    classesLayout->addWidget(proceed, 3, 1);

    // Controls of the dialog that nothing shows.
    const struct {
        const char* text;
        const char* id;
    } hidden[] = {{"+", "1017"}, {"-", "1018"}, {"+", "1019"}, {"-", "1020"}, {"", "1022"},
                  {"Link Classified File", "1032"}, {"Overlay", "1033"}, {"Browse", "1044"}};
    for (const auto& h : hidden) Button(h.text, h.id, this)->hide();
    // Of the hidden controls, only the With Null box is used by the code below: RunPreviewChoice
    // and Reset set its tick.
    CheckBox("With Null ", "1060", this)->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addWidget(samples);
    layout->addWidget(classes);

    connect(newClass, &QPushButton::clicked, this, &CTrainingToolsDlg::OnNewClass);
    connect(remove, &QPushButton::clicked, this, &CTrainingToolsDlg::OnDelete);
    connect(trace, &QCheckBox::clicked, this, &CTrainingToolsDlg::OnTracePolygon);
    connect(traceClose, &QCheckBox::clicked, this, &CTrainingToolsDlg::OnTraceAndClose);
    connect(preview, &QCheckBox::clicked, this, &CTrainingToolsDlg::OnClassificationPreview);
    connect(parameters, &QPushButton::clicked, this, &CTrainingToolsDlg::OnChangeParameters);
    connect(statistics, &QPushButton::clicked, this, &CTrainingToolsDlg::OnStatistics);
    connect(proceed, &QPushButton::clicked, this, &CTrainingToolsDlg::OnProceedForClassification);
    // The mouse-down and selection-change signals record the rows a drag spans, which
    // EditThreshold reads.
    connect(m_grid, &platform::GridControl::mouseDown, this, &CTrainingToolsDlg::OnGridMouseDown);
    connect(m_grid, &platform::GridControl::selChange, this, &CTrainingToolsDlg::OnGridSelChange);
    connect(m_grid, &platform::GridControl::dblClick, this, &CTrainingToolsDlg::OnGridDblClick);
    connect(m_grid, &platform::GridControl::keyDown, this, &CTrainingToolsDlg::OnGridKeyDown);
}

// Starts with only the header row; FillGrid and OnNewClass append the class rows.
void CTrainingToolsDlg::SetUpGrid() {
    m_grid->setRows(1);
    m_grid->setCols(5);
    m_grid->setFixedRows(1);
    m_grid->setFixedCols(1);
    const char* headers[4] = {"CLASS ", " VALUE ", "COLOR", "THRESHHOLD"};
    for (int c = 1; c <= 4; ++c) {
        m_grid->setTextMatrix(0, c, headers[c - 1]);
        m_grid->setCellAlignment(0, c, platform::AlignCenterCenter);
    }
    m_grid->setColWidth(0, 7);
    // The narrow first column is set to 7 and then cut to 40% of the width the grid reports for
    // it.
    m_grid->setColWidth(0, int(m_grid->colWidth(0) * 0.4));
    const double factors[4] = {2.3, 0.9, 0.8, 1.2};
    // Widths are fixed multiples of the grid's default width; for example, the name column gets
    // 2.3 times that width.
    for (int c = 1; c <= 4; ++c) m_grid->setColWidth(c, int(platform::GridControl::kDefaultColWidth * factors[c - 1]));
    m_grid->setColAlignment(kValueColumn, platform::AlignCenterCenter);
    m_grid->setColAlignment(kThresholdColumn, platform::AlignCenterCenter);
}

// Keeps only the header row, dropping every class row.
void CTrainingToolsDlg::CutGrid() { m_grid->setRows(1); }

// False when no scene is attached and also when the scene's sample file is closed.
bool CTrainingToolsDlg::SampleFileOpen() const { return m_scene && m_scene->m_sampleFile.m_open; }

bool CTrainingToolsDlg::HasClassRow() const { return m_grid->rows() > 1; }

// Works like SampleFileOpen but also tells the user how to get a sample file when none is open;
// command handlers use it as their gate.
bool CTrainingToolsDlg::HaveSampleFile() const {
    if (SampleFileOpen()) return true;
    sortwell::TellNoSampleFile();
    return false;
}

void CTrainingToolsDlg::TellNoClassRow() {
    platform::MessageBox(kSelectClass, "Error", platform::MB_OK,
                         "The grid holds no class: add one with \"New Class\" first.");
}

// Gives the name of the first class row other than exceptRow whose value parses to value, or
// nothing. Values are compared after GridNumber, so "07" and "7" match.
std::optional<std::string> CTrainingToolsDlg::ClassHolding(std::uint64_t value, int exceptRow) const {
    for (int row = 1; row < m_grid->rows(); ++row)
        if (row != exceptRow && GridNumber(m_grid->textMatrix(row, kValueColumn)) == value)
            return m_grid->textMatrix(row, kNameColumn);
    return std::nullopt;
}

// ---------------------------------------------------------------- sample file

void CTrainingToolsDlg::OnNewSampleFile() {
    if (!m_scene) return;
    CSampleFile& file = m_scene->m_sampleFile;
    // A failed or refused NewFile leaves everything unchanged.
    if (!file.NewFile()) return;
    // The header records the scene's origin, band count and size; OnOpenSampleFile later accepts a
    // file only when its origin matches.
    SampleFileHeader header;
    header.xOrigin = m_scene->m_originX;
    header.yOrigin = m_scene->m_originY;
    header.bands = m_scene->m_bandCount;
    header.rows = m_scene->m_rows;
    header.columns = m_scene->m_columns;
    file.WriteHeader(header);
    // A new file has no classes, so the grid is emptied.
    CutGrid();
}

void CTrainingToolsDlg::OnOpenSampleFile() {
    if (!m_scene) return;
    CSampleFile& file = m_scene->m_sampleFile;
    if (!file.OpenFile()) return;
    SampleFileHeader header;
    file.ReadHeader(header);
    // Only the X and Y origin are compared; on a match the classes are loaded into the grid.
    if (header.xOrigin == m_scene->m_originX && header.yOrigin == m_scene->m_originY) {
        FillGrid();
        return;
    }
    // A file from another scene is closed at once so that it does not stay the open sample file.
    file.Close();
    CutGrid();
    // The message wording depends on whether the scene is a single palette band.
    const bool paletteBand = m_scene->IsPalette() && m_scene->GetBandCount() == 1;
    platform::AfxMessageBox(paletteBand ? "Selected Sample Set can not be used"
                                        : "Selected Sample Set is not of this reference");
}

void CTrainingToolsDlg::OnSaveSampleFile() {
    if (HaveSampleFile()) m_scene->m_sampleFile.Save();
}

void CTrainingToolsDlg::OnStatistics() {
    // Starts the statistics companion on the sample file's path without waiting; StartCompanion
    // reports a missing program.
    if (HaveSampleFile()) sortwell::StartCompanion("razaradurova", m_scene->m_sampleFile.GetPath());
}

// Rebuilds the grid from the sample file: one row per distinct class value, in the order the first
// area of each value appears in the file.
void CTrainingToolsDlg::FillGrid() {
    CutGrid();
    if (!SampleFileOpen()) return;
    std::FILE* file = m_scene->m_sampleFile.GetFile();
    const std::uint16_t bands = classifier::ReadBandCount(file);
    std::array<bool, 256> seen{};
    classifier::WalkSampleAreas(file, bands, [this, &seen](const classifier::SampleArea& area) {
        const SampleClassRecord& r = area.record;
        // Values above 255 are skipped, and so is a value already shown, because one class may own
        // many areas. The callback returns true for every area, whether skipped or not.
        if (r.value > 255 || seen[r.value]) return true;
        seen[r.value] = true;
        const int row = m_grid->rows();
        m_grid->setRows(row + 1);
        m_grid->setTextMatrix(row, kNameColumn, classifier::ClassName(r));
        m_grid->setTextMatrix(row, kValueColumn, Formatted(r.value));
        m_grid->setCellBackColor(row, kColorColumn, platform::RGB(r.red, r.green, r.blue));
        m_grid->setTextMatrix(row, kThresholdColumn, Formatted(r.threshold));
        return true;
    });
    // Once a file is loaded the headers are rewritten with these labels, replacing the ones
    // SetUpGrid wrote.
    const char* headers[4] = {"Name", "Value", "Color", "Threshhold"};
    for (int c = 1; c <= 4; ++c) m_grid->setTextMatrix(0, c, headers[c - 1]);
}

// ---------------------------------------------------------------- classes

void CTrainingToolsDlg::OnNewClass() {
    if (!HaveSampleFile()) return;
    m_classAttributes->DoModal();
    // m_ok stays false when the attributes dialog was cancelled.
    if (!m_classAttributes->m_ok) return;
    m_currentValue = static_cast<std::uint16_t>(m_classAttributes->m_value);
    m_currentColor = m_classAttributes->m_color;
    // Zeroed first so that the bytes after a short name are zeros; a name longer than the buffer
    // is cut to the buffer's size.
    std::memset(m_currentName, 0, sizeof m_currentName);
    const std::string& name = m_classAttributes->m_name;
    std::memcpy(m_currentName, name.data(), std::min(name.size(), sizeof m_currentName));
    const int row = m_grid->rows();
    m_grid->setRows(row + 1);
    // The grid shows at most 21 characters of the name, as EditName does.
    m_grid->setTextMatrix(row, kNameColumn, name.substr(0, 21));
    m_grid->setTextMatrix(row, kValueColumn, Formatted(m_currentValue));
    m_grid->setCellBackColor(row, kColorColumn, m_currentColor);
    // A new class starts with threshold 0. Only the grid and the current class change here, not
    // the sample file.
    m_grid->setTextMatrix(row, kThresholdColumn, "0");
}

void CTrainingToolsDlg::OnDelete() {
    if (!HaveSampleFile()) return;
    const int row = m_grid->row();
    // The question names the class of the current row: the header row names none.
    if (!HasClassRow()) return TellNoClassRow();
    // A negative row means no cell is current.
    if (row < 1) {
        platform::MessageBox(kSelectClass, "Error", platform::MB_OK);
        return;
    }
    const std::string name = m_grid->textMatrix(row, kNameColumn);
    // Yes deletes the whole class by its value, No deletes only the sample that DeleteSampleAt
    // picks, and Cancel deletes nothing.
    const int answer = platform::MessageBox("Delete " + name + " Class Entry ?", "Deleting", platform::MB_YESNOCANCEL);
    if (answer == platform::IDCANCEL) return;
    bool removed = false;
    if (answer == platform::IDNO) removed = m_scene->m_sampleFile.DeleteSampleAt();
    else
        removed = m_scene->m_sampleFile.DeleteClass(
            static_cast<std::uint16_t>(GridNumber(m_grid->textMatrix(row, kValueColumn))));
    // Rebuilt from the file whatever the answer, so the grid shows what the file now holds.
    FillGrid();
    // What the windows show of the areas removed goes with them.
    if (removed) emit areasRemoved();
}

// ---------------------------------------------------------------- tracing modes

void CTrainingToolsDlg::OnTracePolygon() { OnTraceMode(true); }

void CTrainingToolsDlg::OnTraceAndClose() { OnTraceMode(false); }

// Shared by both tracing check boxes, which exclude each other: ticking one unticks the other. A
// tick stands only when a sample file is open, a class row below the header is selected and the
// user answers Yes; in any other case the box is unticked again.
void CTrainingToolsDlg::OnTraceMode(bool tracePolygon) {
    QCheckBox* box = Check(tracePolygon ? 1030 : 1084);
    QCheckBox* other = Check(tracePolygon ? 1084 : 1030);
    bool& mode = tracePolygon ? m_tracePolygon : m_traceAndClose;
    bool& otherMode = tracePolygon ? m_traceAndClose : m_tracePolygon;
    if (!HaveSampleFile()) {
        box->setChecked(false);
        mode = false;
        return;
    }
    // The flag follows the box's new state, whether the click ticked it or unticked it.
    mode = box->isChecked();
    other->setChecked(false);
    otherMode = false;
    if (mode) {
        const auto off = [&] {
            box->setChecked(false);
            mode = false;
        };
        if (!HasClassRow()) {
            TellNoClassRow();
            return off();
        }
        if (m_grid->row() <= 0) {
            platform::MessageBox(kSelectClass, "Error", platform::MB_OK);
            return off();
        }
        const std::string name = m_grid->textMatrix(m_grid->row(), kNameColumn);
        if (platform::MessageBox("Add New Sample to " + name + " Class ? ", "Add Sample", platform::MB_YESNO) !=
            platform::IDYES)
            return off();
    }
    // Also runs when the box was unticked, so the current class follows the selected row either
    // way.
    if (HasClassRow()) TakeCurrentClass();
}

void CTrainingToolsDlg::TakeCurrentClass() {
    // A negative current row falls back to the header row, whose text GridNumber parses to value
    // 0.
    const int row = std::max(m_grid->row(), 0);
    m_currentValue = static_cast<std::uint16_t>(GridNumber(m_grid->textMatrix(row, kValueColumn)));
    m_currentColor = m_grid->cellBackColor(row, kColorColumn);
    std::memset(m_currentName, 0, sizeof m_currentName);
    const std::string name = m_grid->textMatrix(row, kNameColumn);
    std::memcpy(m_currentName, name.data(), std::min(name.size(), sizeof m_currentName));
}

// Clears one tracing mode and its box together so the flag and the tick stay in step; the other
// mode is left as it is.
void CTrainingToolsDlg::SwitchTraceOff(bool tracePolygon) {
    (tracePolygon ? m_tracePolygon : m_traceAndClose) = false;
    Check(tracePolygon ? 1030 : 1084)->setChecked(false);
}

// ---------------------------------------------------------------- grid edits

void CTrainingToolsDlg::OnGridMouseDown() { m_mouseDownRow = m_grid->mouseRow(); }

// A negative selection row is stored as 0. Together with m_mouseDownRow this gives EditThreshold
// its row range.
void CTrainingToolsDlg::OnGridSelChange() { m_rowSelEnd = static_cast<std::uint16_t>(std::max(m_grid->rowSel(), 0)); }

// Opens the editor for the clicked column; nothing happens without an open sample file and a class
// row.
void CTrainingToolsDlg::OnGridDblClick() {
    if (!SampleFileOpen() || !HasClassRow()) return;
    const int row = m_grid->row();
    switch (m_grid->col()) {
    case kNameColumn: EditName(row); break;
    case kValueColumn: EditValue(row); break;
    case kColorColumn: EditColor(row); break;
    case kThresholdColumn: EditThreshold(); break;
    default: break;
    }
}

// The Delete key opens the same editors as a double-click, except for the colour column.
void CTrainingToolsDlg::OnGridKeyDown(int key) {
    if (key != Qt::Key_Delete || !SampleFileOpen()) return;
    const int row = m_grid->row();
    switch (m_grid->col()) {
    case kNameColumn: EditName(row); break;
    case kValueColumn: EditValue(row); break;
    case kThresholdColumn: EditThreshold(); break;
    default: break;
    }
}

// An empty answer keeps the old name. Otherwise the first 21 characters go to the grid and to the
// file, where the class is found by the row's value.
void CTrainingToolsDlg::EditName(int row) {
    m_input->DoModal();
    if (m_input->m_text.empty()) return;
    const std::string name = m_input->m_text.substr(0, 21);
    m_grid->setTextMatrix(row, kNameColumn, name);
    m_scene->m_sampleFile.SetClassName(static_cast<std::uint16_t>(GridNumber(m_grid->textMatrix(row, kValueColumn))),
                                       name);
}

// Accepts only 1 to 254, and only a value no other row holds; when a value is refused, the
// previous text is written back.
void CTrainingToolsDlg::EditValue(int row) {
    const std::string previous = m_grid->textMatrix(row, kValueColumn);
    m_input->DoModal();
    if (m_input->m_text.empty()) return;
    const std::uint64_t value = GridNumber(m_input->m_text);
    // For example, "300" parses to 300 and is refused, and text with no digits parses to 0 and is
    // refused as well.
    if (value < 1 || value > 254) {
        platform::MessageBox("Invalid Class Value", "INFO", platform::MB_OK);
        m_grid->setTextMatrix(row, kValueColumn, previous);
        return;
    }
    // The message names the class that already holds the value.
    if (const auto holder = ClassHolding(value, row)) {
        platform::MessageBox("Invalid Class Value", "INFO", platform::MB_OK, ValueHeldBy(int(value), *holder));
        m_grid->setTextMatrix(row, kValueColumn, previous);
        return;
    }
    // The grid keeps the text as typed ("07" stays "07"), while the file gets the parsed value 7.
    m_grid->setTextMatrix(row, kValueColumn, m_input->m_text);
    // The old value is clamped to 65535 before narrowing, so a huge or saturated text cannot wrap
    // to a small class value.
    m_scene->m_sampleFile.ChangeClassValue(static_cast<std::uint16_t>(std::min<std::uint64_t>(GridNumber(previous), 65535)),
                                           static_cast<std::uint16_t>(value));
}

void CTrainingToolsDlg::EditColor(int row) {
    // An empty result means the colour dialog was cancelled.
    const auto colour = platform::ChooseColor(m_grid->cellBackColor(row, kColorColumn));
    // Black cannot be chosen this way.
    if (!colour || *colour == 0) return;
    m_grid->setCellBackColor(row, kColorColumn, *colour);
    // The chosen colour also becomes the current colour.
    m_currentColor = *colour;
    m_scene->m_sampleFile.SetClassColor(static_cast<std::uint16_t>(GridNumber(m_grid->textMatrix(row, kValueColumn))),
                                        *colour);
}

// Sets one threshold on the rows from the drag's mouse-down row to its selection end. For example,
// a drag from row 2 to row 4 sets rows 2 to 4. A drag from row 5 to row 2 makes first 2, so only
// row 2 is set.
void CTrainingToolsDlg::EditThreshold() {
    int first = m_mouseDownRow;
    const int last = m_rowSelEnd;
    if (first > last) first = last;
    first = std::max(first, 1);  // the header row holds no class
    m_input->DoModal();
    if (m_input->m_text.empty()) return;
    const std::uint64_t threshold = GridNumber(m_input->m_text);
    // Thresholds run from 0 to 254; empty input leaves every row unchanged.
    if (threshold > 254) {
        platform::MessageBox("Invalid Threshold Value", "INFO", platform::MB_OK);
        return;
    }
    // The loop is also bounded by the row count, because the recorded rows may be left over from a
    // grid that has since shrunk.
    for (int row = first; row <= last && row < m_grid->rows(); ++row) {
        m_grid->setTextMatrix(row, kThresholdColumn, std::to_string(threshold));
        m_scene->m_sampleFile.SetThreshold(
            static_cast<std::uint16_t>(std::min<std::uint64_t>(GridNumber(m_grid->textMatrix(row, kValueColumn)), 65535)),
            static_cast<std::uint16_t>(threshold));
    }
}

// ---------------------------------------------------------------- preview

void CTrainingToolsDlg::SetPreviewSize(int width, int height) {
    m_previewWidth = width;
    m_previewHeight = height;
}

// Puts the preview right under the training window, as wide as that window and as tall as it less
// m_previewHeightMargin (at least 1), then moves the preview if that spot is not clear.
void CTrainingToolsDlg::ShowPreviewBelow() {
    if (!m_preview) return;
    // The training window this dialog belongs to.
    const QWidget* window = parentWidget() ? parentWidget() : this;
    const QRect frame = window->frameGeometry();
    m_preview->m_left = static_cast<std::int16_t>(frame.left());
    m_preview->m_top = static_cast<std::int16_t>(frame.bottom() + 1);
    m_preview->m_width = static_cast<std::int16_t>(frame.width());
    m_preview->m_height = static_cast<std::int16_t>(std::max(frame.height() - m_previewHeightMargin, 1));
    // Where that covers this dialog or the main window's read-out, or leaves the
    // screen: somewhere clear of them and of the training window.
    const QRect outer = platform::frameRect(m_preview), inner = m_preview->geometry();
    const QMargins margins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                           outer.bottom() - inner.bottom());
    const QRect wanted =
        QRect(m_preview->m_left, m_preview->m_top, m_preview->m_width, m_preview->m_height).marginsAdded(margins);
    // Rectangles the preview's frame must not touch: this dialog, the training window and, added
    // below, the main window's status bar when it is visible.
    std::vector<QRect> avoid = {platform::frameRect(this), frame};
    const QRect area = platform::availableArea(this);
    // The fallback spot is the available area's corner, or the top-left of the main window's
    // central widget when there is one.
    QPoint picture = area.topLeft();
    if (const auto* main = qobject_cast<const QMainWindow*>(platform::mainWindow())) {
        if (const auto* bar = main->findChild<QStatusBar*>(); bar && bar->isVisible())
            avoid.push_back(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()));
        if (const QWidget* central = main->centralWidget()) picture = central->mapToGlobal(QPoint(0, 0));
    }
    const bool clear = area.contains(wanted) &&
                       std::none_of(avoid.begin(), avoid.end(), [&](const QRect& a) { return a.intersects(wanted); });
    // The preview is moved only while this dialog is shown; otherwise the wanted position is used
    // as it is.
    if (!clear && isVisible()) {
        // Failing a place beside them, over the main window's picture.
        auto place = platform::placeClearOfAll(wanted, avoid, area);
        if (!place) place = platform::placeClearOfAll(QRect(picture, wanted.size()), avoid, area);
        if (place) {
            // placeClearOfAll gives a frame position; adding the margins turns it back into the
            // client position the preview takes.
            m_preview->m_left = static_cast<std::int16_t>(place->left() + margins.left());
            m_preview->m_top = static_cast<std::int16_t>(place->top() + margins.top());
        }
    }
    m_preview->Place();
    m_preview->show();
    g_previewShowing = true;
}

// Opens the bands dialog in preview mode, copies its null setting to the hidden With Null box and
// returns whether the dialog was accepted.
bool CTrainingToolsDlg::RunPreviewChoice() {
    m_previewBands->m_classifyMode = false;
    m_previewBands->m_bandCount = 0;
    if (m_scene) m_previewBands->m_inputPath = m_scene->GetFilePath();
    // OnInitDialog fills the dialog from the fields set above, so it must come after them and
    // before RunModal.
    m_previewBands->OnInitDialog();
    sortwell::RunModal(*m_previewBands);
    m_withNull = m_previewBands->m_withNull;
    Check(1060)->setChecked(m_withNull);
    return m_previewBands->m_accepted;
}

// Unticking hides the preview. Ticking asks for bands and a rule, and a refused choice unticks the
// box again. An accepted choice shows, classifies and zooms the preview in that order, so the zoom
// copies from the new bitmap.
void CTrainingToolsDlg::OnClassificationPreview() {
    QCheckBox* box = Check(1029);
    if (!HaveSampleFile()) {
        box->setChecked(false);
        return;
    }
    if (!box->isChecked()) {
        if (m_preview) m_preview->hide();
        m_previewOn = false;
        g_previewShowing = false;
        return;
    }
    m_previewOn = true;
    if (!RunPreviewChoice()) {
        box->setChecked(false);
        m_previewOn = false;
        return;
    }
    ShowPreviewBelow();
    RefreshPreview(true);
    ShowPreviewZoomed();
}

void CTrainingToolsDlg::ShowPreviewZoomed() {
    // Zoom 0 means no zoom has been published, and this check also guards the division below.
    if (!m_preview || g_publishedZoom.zoom == 0) return;
    const int z = g_publishedZoom.zoom;
    // Copies the part of the scene the main view shows. For example, zoom 4 on an 800 by 600 view
    // gives a 200 by 150 rectangle starting at the published origin.
    m_preview->CopyBitmap(QRect(g_publishedZoom.originX, g_publishedZoom.originY,
                                std::max(g_publishedZoom.width / z, 1), std::max(g_publishedZoom.height / z, 1)));
}

void CTrainingToolsDlg::OnChangeParameters() {
    if (!m_previewOn) {
        platform::AfxMessageBox("Classification Preview is off", platform::MB_OK,
                                "\"Change Parameters\" changes the bands and the rule of the preview: tick "
                                "\"Classification Preview\" first.");
        return;
    }
    // A cancelled choice redraws nothing, although the null setting has still been taken from the
    // dialog.
    const bool confirmed = RunPreviewChoice();
    if (confirmed) {
        RefreshPreview(true);
        ShowPreviewZoomed();
    }
}

// Classifies the block the tool loaded last into a bitmap of the same size, using the bands and
// rule of the preview choice. Statistics are rebuilt from the sample file on every call.
// tellLeftOut decides whether the user is told why nothing was drawn or why classes were left out.
void CTrainingToolsDlg::RefreshPreview(bool tellLeftOut) {
    if (!m_scene || !m_scene->m_buffer || !m_preview || !SampleFileOpen() || !m_tool) return;
    Buffer& buffer = *m_scene->m_buffer;
    // The block the strip read last; nothing to classify before it read one.
    const QSize block = m_tool->LoadedSize();
    if (!buffer.m_allocatedFR || block.isEmpty()) return;
    const int bands = m_scene->GetBandCount();
    // The count is clamped to the size of the band list. Every chosen band must exist in the
    // scene; otherwise nothing is drawn.
    const int count = std::clamp<int>(m_previewBands->m_bandCount, 0, int(m_previewBands->m_bands.size()));
    std::vector<std::uint16_t> chosen(m_previewBands->m_bands.begin(), m_previewBands->m_bands.begin() + count);
    if (chosen.empty() || std::any_of(chosen.begin(), chosen.end(), [bands](std::uint16_t b) { return b >= bands; }))
        return;
    // The algorithm and the null setting together choose the rule.
    const classifier::ClassifyRule rule = classifier::RuleOf(m_previewBands->m_algorithm, m_withNull);
    StatContext context;
    ClassList list;
    context.SetFile(m_scene->m_sampleFile.GetFile());
    context.MakeClasses(&list.last, &list.first, classifier::StatisticsKind(rule));
    // No class, or a file of another band count: the previous preview stays.
    if (context.m_noClasses || !list.first || context.m_bands != bands) {
        context.SetFileNull();
        if (!tellLeftOut) return;
        if (context.m_noClasses || !list.first) platform::AfxMessageBox(classifier::kNoTraining);
        else platform::MessageBox(classifier::OtherBandCount(context.m_bands, bands), "Error", platform::MB_OK);
        return;
    }
    context.MakeUniqueClasses(list.first);
    // Each rule needs different statistics: means only for minimum distance, means and deviations
    // for parallelepiped, and for the other rules also products, determinants and inverses over
    // the chosen bands.
    if (rule == classifier::ClassifyRule::MinimumDistance) {
        context.ComputeMean(list.first);
    } else if (rule == classifier::ClassifyRule::Parallelepiped) {
        context.ComputeMean(list.first);
        context.ComputeStdDev(static_cast<StatDataP*>(list.first));
    } else {
        context.ComputeMean_Products(static_cast<StatDataMx*>(list.first));
        context.ComputeStdDev(static_cast<StatDataP*>(list.first));
        std::vector<unsigned char> byteBands(chosen.begin(), chosen.end());
        for (StatDataM* node = list.first; node; node = node->m_next)
            static_cast<StatDataMx*>(node)->Compute_Det_Inv(static_cast<unsigned char>(byteBands.size()),
                                                            byteBands.data());
        // Classes whose statistics cannot be used are dropped from the list, and their messages
        // are joined one per line into a single box.
        std::string leftOut;
        for (const std::string& line : classifier::LeaveOutUnusableClasses(list.first, int(chosen.size())))
            leftOut += (leftOut.empty() ? "" : "\n") + line;
        if (tellLeftOut && !leftOut.empty()) platform::MessageBox(leftOut, "Error", platform::MB_OK);
    }
    // The statistics are complete, so the context lets go of the sample file before classifying.
    context.SetFileNull();
    classifier::DecisionRules rules(list.first, chosen);
    QImage bitmap(block, QImage::Format_RGB32);
    // One value per scene band, with at least one slot.
    std::vector<std::uint16_t> x(std::max(bands, 1), 0);
    // Starts the walk. Each pixel is read and then MoveFR steps on, row by row, in the same order
    // as the bitmap's scan lines.
    buffer.GetBufferAddressFR();
    for (int r = 0; r < block.height(); ++r) {
        auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(r));
        for (int c = 0; c < block.width(); ++c) {
            buffer.GetValFRORG(x.data());
            buffer.MoveFR();
            StatDataM* taken = nullptr;
            if (!classifier::IsNullPixel(x.data(), bands))
                taken = rule == classifier::ClassifyRule::MaximumLikelihoodNull ? rules.MaximumLikelihoodNull(x.data(), false)
                                                                                 : rules.Decide(rule, x.data());
            // A null pixel, or a pixel no class takes, is drawn black; a class pixel gets the low
            // byte of each of its class's colour channels.
            line[c] = taken ? qRgb(taken->m_red & 0xFF, taken->m_green & 0xFF, taken->m_blue & 0xFF) : qRgb(0, 0, 0);
        }
    }
    m_preview->m_bitmap = bitmap;
    m_preview->CopyBitmap();
}

// ---------------------------------------------------------------- classification

void CTrainingToolsDlg::OnProceedForClassification() {
    if (!HaveSampleFile()) return;
    // The scene's own bands dialog is set up to classify the whole scene with this sample file,
    // with no output path and no mask.
    CBandsSelectionDlg& setup = *m_scene->m_bandsDlg;
    setup.m_classifyMode = true;
    setup.m_bandCount = 0;
    setup.m_inputPath = m_scene->GetFilePath();
    setup.m_otherInputs = {m_scene->GetFilePath(), m_scene->m_sampleFile.GetPath()};
    setup.m_outputPath.clear();
    setup.m_useMask = 0;
    setup.OnInitDialog();
    sortwell::RunModal(setup);
    if (!setup.m_accepted) return;
    // Repaints this dialog after the setup dialog closes and before classification starts.
    repaint();
    // An empty report path gets one derived from the input path.
    if (setup.m_reportPath.empty()) setup.m_reportPath = classifier::ReportPath(setup.m_inputPath);
    // Written beside its path and moved there with the classified image, or dropped.
    classifier::CReportFile reportFile;
    if (!reportFile.Open(setup.m_reportPath)) {
        platform::MessageBox("The report file " + setup.m_reportPath + " can not be created", "Error",
                             platform::MB_OK | platform::MB_ICONSTOP, reportFile.Error());
        return;
    }
    const int count = std::clamp<int>(setup.m_bandCount, 0, int(setup.m_bands.size()));
    const std::vector<std::uint16_t> bands(setup.m_bands.begin(), setup.m_bands.begin() + count);
    const classifier::ClassifyRule rule = classifier::RuleOf(setup.m_algorithm, setup.m_withNull);
    reportFile.Write(classifier::ReportHeading(rule, bands));
    // The scene writes to this local report only while the classification runs; the pointer is
    // cleared again before reportFile goes out of scope.
    m_scene->m_report = &reportFile;
    // Cleared so that the report is opened only when this run sets the flag again.
    m_scene->m_classified = false;
    switch (rule) {
    case classifier::ClassifyRule::MinimumDistance: m_scene->ClassifyMinimumDistance(); break;
    case classifier::ClassifyRule::Parallelepiped: m_scene->ClassifyParallelepiped(); break;
    case classifier::ClassifyRule::MaximumLikelihood: m_scene->ClassifyMaximumLikelihood(); break;
    case classifier::ClassifyRule::MaximumLikelihoodNull: m_scene->ClassifyMaximumLikelihoodNull(); break;
    }
    m_scene->m_report = nullptr;
    if (m_scene->m_classified) sortwell::OpenReport(setup.m_reportPath);
}

// ---------------------------------------------------------------- reset

void CTrainingToolsDlg::Reset() {
    // Returns the dialog to its first state: all modes and ticks off, no drag rows and no class
    // rows. The sample file itself is left as it is.
    m_previewOn = false;
    m_withNull = false;
    m_tracePolygon = m_traceAndClose = false;
    for (int id : {1030, 1084, 1029, 1060}) Check(id)->setChecked(false);
    m_mouseDownRow = 0;
    m_rowSelEnd = 0;
    CutGrid();
}
