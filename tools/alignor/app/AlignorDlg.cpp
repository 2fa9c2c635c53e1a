// The dialog's controls, their exchange with the state, and the edit rules' wiring.
// The commands are in AlignorCommands.cpp.
#include "AlignorDlg.h"

#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"
#include "tools/alignor/core/TextNumbers.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <charconv>

namespace {

// Control ids become object names as decimal text, so the control with id 1005 is found under the
// name "1005".
QString IdName(int id) { return QString::number(id); }

// DDX's text of a double: "%.15g".
std::string DoubleText(double v) {
    char buf[64];
    // Precision 15 in general format gives the same digits as printf's %.15g, so 0.1 shows as
    // "0.1" and 1e20 as "1e+20"; if the conversion fails the edit shows "0".
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    return ec == std::errc() ? std::string(buf, ptr) : std::string("0");
}

// Surrounding whitespace is dropped before parsing, so " 12 " reads as 12 and the pixel sizes are
// stored without padding.
std::string Trimmed(const QLineEdit* e) { return e->text().trimmed().toStdString(); }

// The About box: no data and no handlers of its own.
class CAboutDlg : public QDialog {
public:
    // Built on the stack by OnAbout; OK closes it through accept.
    explicit CAboutDlg(QWidget* parent) : QDialog(parent) {
        setObjectName("100");
        setWindowTitle("About Alignor");
        auto* layout = new QVBoxLayout(this);
        auto* text = new QLabel("Alignor Version 1.0", this);
        auto* ok = new QPushButton("OK", this);
        ok->setObjectName("1");
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        layout->addWidget(text);
        layout->addWidget(ok);
    }
};

}  // namespace

// The controls must exist before OnInitDialog runs, because it fills the combo boxes, checks
// radios and writes the edits through the id maps.
CAlignorDlg::CAlignorDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(IdName(IDD));
    setWindowTitle("Image Registration");
    setWindowIcon(style()->standardIcon(QStyle::SP_DesktopIcon));
    BuildControls();
    OnInitDialog();
}

CAlignorDlg::~CAlignorDlg() = default;

void CAlignorDlg::BuildControls() {
    // Buttons are not auto-default, so Enter in an edit does not press whichever button last had
    // focus; only Help is made default below.
    auto button = [this](int id, const char* text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(IdName(id));
        b->setAutoDefault(false);
        m_buttons[id] = b;
        return b;
    };
    // Only writable edits get the event filter, so the focus-out rules run for the grid fields and
    // never for the read-only file name edits.
    auto edit = [this](int id, bool readOnly) {
        auto* e = new QLineEdit(this);
        e->setObjectName(IdName(id));
        e->setReadOnly(readOnly);
        if (!readOnly) {
            e->installEventFilter(this);
            // Only the user's typing marks the grid as the user's (setText does not).
            connect(e, &QLineEdit::textEdited, this, [this] { m_gridTyped = true; });
        }
        m_edits[id] = e;
        return e;
    };
    auto radio = [this](int id, const char* text, QButtonGroup* group) {
        auto* r = new QRadioButton(text, this);
        r->setObjectName(IdName(id));
        group->addButton(r);
        m_radios[id] = r;
        return r;
    };

    auto* files = new QGridLayout;
    const struct {
        int button, edit;
        const char* text;
    } rows[] = {{IDC_GCP_BUTTON, IDC_GCP_FILE, "GCP File Name"},
                {IDC_MOSAIC_BUTTON, IDC_MOSAIC, "Mosaic Vector.."},
                {IDC_INPUT_BUTTON, IDC_INPUT, "Input File Name"},
                {IDC_REFERENCE_BUTTON, IDC_REFERENCE, "Reference File Name"}};
    // Each of the four rows puts its button in column 0 and a read-only edit in column 1; the rows
    // array and the count 4 must stay in step.
    for (int i = 0; i < 4; ++i) {
        files->addWidget(button(rows[i].button, rows[i].text), i, 0);
        files->addWidget(edit(rows[i].edit, true), i, 1);
    }
    // The first column is sized to the "Reference File Name" button's hint plus 16 pixels, the
    // longest of the four labels, so all four buttons line up.
    files->setColumnMinimumWidth(0, m_buttons[IDC_REFERENCE_BUTTON]->sizeHint().width() + 16);
    // These two buttons start disabled; the input and reference paths are only shown from the
    // state.
    m_buttons[IDC_INPUT_BUTTON]->setEnabled(false);
    m_buttons[IDC_REFERENCE_BUTTON]->setEnabled(false);

    auto* orderBox = new QGroupBox("Polynomial Order", this);
    auto* orderGroup = new QButtonGroup(this);
    auto* orderLayout = new QHBoxLayout(orderBox);
    orderLayout->addWidget(radio(IDC_FIRST_ORDER, "1 st", orderGroup));
    orderLayout->addWidget(radio(IDC_SECOND_ORDER, "2 nd", orderGroup));
    auto* modelRow = new QHBoxLayout;
    modelRow->addWidget(button(IDC_PARAMETERS, "Reference Parameters"));
    modelRow->addWidget(button(IDC_MODEL, "Model"));
    modelRow->addWidget(orderBox);

    auto* geo = new QGroupBox("Georeferencing Information", this);
    auto* grid = new QGridLayout(geo);
    m_sizeMode = new QComboBox(geo);
    m_sizeMode->setObjectName(IdName(IDC_SIZE_MODE));
    grid->addWidget(m_sizeMode, 0, 0, 1, 5);
    grid->addWidget(new QLabel("Pixels", geo), 1, 0);
    grid->addWidget(edit(IDC_PIXELS, false), 1, 1);
    grid->addWidget(new QLabel("Lines", geo), 1, 2);
    grid->addWidget(edit(IDC_LINES, false), 1, 3);
    grid->addWidget(new QLabel("Pixel Size", geo), 2, 0);
    grid->addWidget(new QLabel("X", geo), 2, 1);
    grid->addWidget(edit(IDC_SIZE_X, false), 2, 2);
    grid->addWidget(new QLabel("Y", geo), 2, 3);
    grid->addWidget(edit(IDC_SIZE_Y, false), 2, 4);
    m_unit = new QLabel(geo);
    m_unit->setObjectName(IdName(IDC_UNIT_LABEL));
    grid->addWidget(m_unit, 3, 2, 1, 3);
    grid->addWidget(new QLabel("Bounds", geo), 4, 0);
    m_boundsUnits = new QComboBox(geo);
    m_boundsUnits->setObjectName(IdName(IDC_BOUNDS_UNITS));
    grid->addWidget(m_boundsUnits, 4, 1, 1, 2);
    grid->addWidget(new QLabel("E", geo), 5, 1);
    grid->addWidget(new QLabel("N", geo), 5, 3);
    grid->addWidget(new QLabel("Upper Left", geo), 6, 0);
    grid->addWidget(edit(IDC_UL_EAST, false), 6, 1, 1, 2);
    grid->addWidget(edit(IDC_UL_NORTH, false), 6, 3, 1, 2);
    grid->addWidget(new QLabel("Lower Right", geo), 7, 0);
    grid->addWidget(edit(IDC_LR_EAST, false), 7, 1, 1, 2);
    grid->addWidget(edit(IDC_LR_NORTH, false), 7, 3, 1, 2);

    auto* outputRow = new QHBoxLayout;
    outputRow->addWidget(button(IDC_OUTPUT_BUTTON, "OutputFile Name"));
    outputRow->addWidget(edit(IDC_OUTPUT, true), 1);

    auto* methodBox = new QGroupBox("Resampling Method", this);
    auto* methodGroup = new QButtonGroup(this);
    auto* methodLayout = new QHBoxLayout(methodBox);
    methodLayout->addWidget(radio(IDC_NEAREST, "Nearest", methodGroup));
    methodLayout->addWidget(radio(IDC_BILINEAR, "Bilinear", methodGroup));
    methodLayout->addWidget(radio(IDC_CUBIC, "Cubic", methodGroup));

    auto* progressRow = new QHBoxLayout;
    auto* progressLabel = new QLabel("Progress", this);
    progressLabel->setObjectName(IdName(IDC_PROGRESS_LABEL));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(IdName(IDC_PROGRESS));
    m_progress->setTextVisible(false);
    progressRow->addWidget(progressLabel);
    progressRow->addWidget(m_progress, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(IDC_PERFORM, "Perform"));
    buttons->addWidget(button(IDC_CANCEL, "Cancel"));
    QPushButton* help = button(IDC_HELP_BUTTON, "Help");
    help->setDefault(true);

    buttons->addWidget(help);
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(files);
    whole->addLayout(modelRow);
    whole->addWidget(geo);
    whole->addLayout(outputRow);
    whole->addWidget(methodBox);
    whole->addLayout(progressRow);
    whole->addLayout(buttons);
    setMinimumWidth(560);

    connect(m_buttons[IDC_GCP_BUTTON], &QPushButton::clicked, this, [this] { OnGcpFile(); });
    connect(m_buttons[IDC_MOSAIC_BUTTON], &QPushButton::clicked, this, [this] { OnMosaic(); });
    connect(m_buttons[IDC_OUTPUT_BUTTON], &QPushButton::clicked, this, [this] { OnOutputFile(); });
    connect(m_buttons[IDC_PARAMETERS], &QPushButton::clicked, this, [this] { OnReferenceParameters(); });
    connect(m_buttons[IDC_MODEL], &QPushButton::clicked, this, [this] { OnModel(); });
    connect(m_buttons[IDC_PERFORM], &QPushButton::clicked, this, [this] { OnPerform(); });
    connect(m_buttons[IDC_CANCEL], &QPushButton::clicked, this, [this] { reject(); });
    connect(m_radios[IDC_FIRST_ORDER], &QRadioButton::clicked, this, [this] { OnFirstOrder(); });
    connect(m_radios[IDC_SECOND_ORDER], &QRadioButton::clicked, this, [this] { OnSecondOrder(); });
    // Methods are numbered 1 to 3 in the same order that CheckRadios maps back to the radios.
    connect(m_radios[IDC_NEAREST], &QRadioButton::clicked, this, [this] { OnResampling(1); });
    connect(m_radios[IDC_BILINEAR], &QRadioButton::clicked, this, [this] { OnResampling(2); });
    connect(m_radios[IDC_CUBIC], &QRadioButton::clicked, this, [this] { OnResampling(3); });
    // activated fires only on a user's choice, not on setCurrentIndex, so OnInitDialog and the
    // reverts in OnSelChangeBoundsUnits do not call these handlers again.
    connect(m_sizeMode, &QComboBox::activated, this, [this] { OnSelChangeSizeMode(); });
    connect(m_boundsUnits, &QComboBox::activated, this, [this] { OnSelChangeBoundsUnits(); });
}

void CAlignorDlg::OnInitDialog() {
    m_boundsUnits->addItems({"Geocoded", "Geographic"});
    // Bounds start in map units (index 0), which matches the default of m_shownUnits.
    m_boundsUnits->setCurrentIndex(0);
    m_boundsUnits->setEnabled(false);
    m_sizeMode->addItems({"Use Pixels/Lines and Bounds", "Use Pixels/Lines and Resolution", "Use Bounds and Resolution"});
    m_sizeMode->setCurrentIndex(0);
    // Mode 0 is selected first so the edits are enabled to match it.
    EnableSizeEdits();
    m_tableLoaded = false;
    m_projectionKnown = false;
    m_mosaicDerived = false;
    m_model = alignor::PolyModel{};
    // Order 2 and method 1 check the second-order and Nearest radios.
    m_order = 2;
    m_method = 1;
    CheckRadios();
    UpdateData(false);
}

void CAlignorDlg::CheckRadios() {
    // Any order other than 1 checks the second-order radio; the method is clamped, so 0 checks
    // Nearest and 5 checks Cubic.
    m_radios[m_order == 1 ? IDC_FIRST_ORDER : IDC_SECOND_ORDER]->setChecked(true);
    const int methods[] = {IDC_NEAREST, IDC_BILINEAR, IDC_CUBIC};
    m_radios[methods[std::clamp(m_method, 1, 3) - 1]]->setChecked(true);
}

// Which of the grid's edits the size mode lets the user change.
void CAlignorDlg::EnableSizeEdits() {
    // Each mode disables one group: with kPixelsLinesAndBounds the pixel sizes are off while
    // counts and corners stay editable, kPixelsLinesAndResolution turns the corners off, and
    // kBoundsAndResolution turns the counts off.
    const int mode = m_sizeMode->currentIndex();
    const bool counts = mode != alignor::kBoundsAndResolution;
    const bool sizes = mode != alignor::kPixelsLinesAndBounds;
    const bool corners = mode != alignor::kPixelsLinesAndResolution;
    m_edits[IDC_PIXELS]->setEnabled(counts);
    m_edits[IDC_LINES]->setEnabled(counts);
    m_edits[IDC_SIZE_X]->setEnabled(sizes);
    m_edits[IDC_SIZE_Y]->setEnabled(sizes);
    for (int id : {IDC_UL_EAST, IDC_UL_NORTH, IDC_LR_EAST, IDC_LR_NORTH}) m_edits[id]->setEnabled(corners);
}

// m_shownUnits is the last accepted index of the bounds-units box; 1 is its second entry,
// "Geographic".
bool CAlignorDlg::Geographic() const { return m_shownUnits == 1; }

bool CAlignorDlg::UpdateData(bool saveAndValidate) {
    using platform::qs;
    // Starts from the stored map-unit corners; each direction then overwrites this copy.
    alignor::Corners shown{m_grid.ulE, m_grid.ulN, m_grid.lrE, m_grid.lrN};
    if (!saveAndValidate) {
        m_edits[IDC_GCP_FILE]->setText(qs(m_gcpName));
        m_edits[IDC_MOSAIC]->setText(qs(m_mosaicName));
        m_edits[IDC_INPUT]->setText(qs(m_inputPath));
        m_edits[IDC_REFERENCE]->setText(qs(m_referencePath));
        m_edits[IDC_OUTPUT]->setText(qs(m_outputPath));
        m_edits[IDC_PIXELS]->setText(QString::number(m_grid.pixels));
        m_edits[IDC_LINES]->setText(QString::number(m_grid.lines));
        m_edits[IDC_SIZE_X]->setText(qs(m_grid.sizeX));
        m_edits[IDC_SIZE_Y]->setText(qs(m_grid.sizeY));
        m_unit->setText(qs(m_unitLabel));
        // Only the displayed copy is converted; m_grid keeps map units, so switching the display
        // never changes the stored bounds.
        if (Geographic()) shown = alignor::ToGeographic(m_projection, shown);
        m_edits[IDC_UL_EAST]->setText(qs(DoubleText(shown.ulE)));
        m_edits[IDC_UL_NORTH]->setText(qs(DoubleText(shown.ulN)));
        m_edits[IDC_LR_EAST]->setText(qs(DoubleText(shown.lrE)));
        m_edits[IDC_LR_NORTH]->setText(qs(DoubleText(shown.lrN)));
        return true;
    }
    // Validation runs before any state is written: counts first, then corners. The first failure
    // shows one message and returns false with m_grid untouched.
    std::optional<std::int32_t> counts[2] = {alignor::ParseInteger(Trimmed(m_edits[IDC_PIXELS])),
                                             alignor::ParseInteger(Trimmed(m_edits[IDC_LINES]))};
    for (int k = 0; k < 2; ++k)
        if (!counts[k]) {
            platform::AfxMessageBox("Please enter an integer.", platform::MB_OK | platform::MB_ICONEXCLAMATION);
            return false;
        }
    double corners[4];
    const int ids[4] = {IDC_UL_EAST, IDC_UL_NORTH, IDC_LR_EAST, IDC_LR_NORTH};
    for (int k = 0; k < 4; ++k) {
        const auto v = alignor::ParseReal(Trimmed(m_edits[ids[k]]));
        if (!v) {
            platform::AfxMessageBox("Please enter a number.", platform::MB_OK | platform::MB_ICONEXCLAMATION);
            return false;
        }
        corners[k] = *v;
    }
    shown = {corners[0], corners[1], corners[2], corners[3]};
    // Geographic corners are kept in map units, as the working bounds are.
    if (Geographic()) shown = alignor::ToGeocoded(m_projection, shown);
    m_grid.ulE = shown.ulE, m_grid.ulN = shown.ulN, m_grid.lrE = shown.lrE, m_grid.lrN = shown.lrN;
    m_grid.pixels = *counts[0];
    m_grid.lines = *counts[1];
    // Pixel sizes are stored as their trimmed text without being parsed, so any text is accepted
    // here.
    m_grid.sizeX = Trimmed(m_edits[IDC_SIZE_X]);
    m_grid.sizeY = Trimmed(m_edits[IDC_SIZE_Y]);
    return true;
}

bool CAlignorDlg::eventFilter(QObject* watched, QEvent* event) {
    // A focus loss on a writable edit runs its rule; the event still goes on to the base filter,
    // so focus handling proceeds normally.
    if (event->type() == QEvent::FocusOut) {
        for (const auto& [id, e] : m_edits)
            if (e == watched && !e->isReadOnly()) OnKillFocus(id);
    }
    return QDialog::eventFilter(watched, event);
}

void CAlignorDlg::OnKillFocus(int controlId) {
    using alignor::GridEdit;
    // A message box of the exchange takes the focus away again: one at a time.
    if (m_inKillFocus) return;
    // The guard is set before the exchange and cleared at the end, so the next focus-out runs
    // again.
    m_inKillFocus = true;
    // Maps each writable grid edit to the field its rule is applied for; an id not in the map does
    // nothing.
    static const std::map<int, GridEdit> edits = {
        {IDC_PIXELS, GridEdit::Pixels},         {IDC_LINES, GridEdit::Lines},
        {IDC_SIZE_X, GridEdit::SizeX},          {IDC_SIZE_Y, GridEdit::SizeY},
        {IDC_UL_EAST, GridEdit::UpperLeftE},    {IDC_UL_NORTH, GridEdit::UpperLeftN},
        {IDC_LR_EAST, GridEdit::LowerRightE},   {IDC_LR_NORTH, GridEdit::LowerRightN}};
    const auto edit = edits.find(controlId);
    // If any count or corner fails to parse, the rule is skipped and the screen keeps what was
    // typed; otherwise m_grid is recomputed from the edited field and the size mode, and the
    // result is shown.
    if (edit != edits.end() && UpdateData(true)) {
        alignor::ApplyKillFocus(m_grid, edit->second, m_sizeMode->currentIndex());
        UpdateData(false);
    }
    m_inKillFocus = false;
}

// Only enablement changes; the grid values are not recomputed on a mode change.
void CAlignorDlg::OnSelChangeSizeMode() { EnableSizeEdits(); }

void CAlignorDlg::OnSelChangeBoundsUnits() {
    // Without a GCP table the choice is undone by resetting the box to the units still shown.
    if (m_gcpName.empty()) {
        m_boundsUnits->setCurrentIndex(m_shownUnits);
        return;
    }
    // The corners are taken in the units shown so far, then shown in the new ones.
    if (!UpdateData(true)) {
        m_boundsUnits->setCurrentIndex(m_shownUnits);
        return;
    }
    // Example: corners shown in geographic units are taken back to map units while m_shownUnits is
    // still 1, then the new index 0 shows them in map units.
    m_shownUnits = m_boundsUnits->currentIndex();
    UpdateData(false);
}

void CAlignorDlg::contextMenuEvent(QContextMenuEvent* event) {
    // A menu on the stack, shown modally at the click point, holding only the About entry after a
    // separator.
    QMenu menu(this);
    menu.addSeparator();
    menu.addAction("&About Alignor...", this, [this] { OnAbout(); });
    menu.exec(event->globalPos());
}

void CAlignorDlg::OnAbout() {
    // Modal and owned by this stack frame, so it is gone when OnAbout returns.
    CAboutDlg about(this);
    about.exec();
}
