/*
 * Builds and runs the modeless FILTERS dialog. Create lays the widgets out once and wires each
 * button to its handler, and UpdateData moves the member fields to and from the widgets. Preview
 * copies the dimension, name, threshold and divisor into the engine, then filters the document's
 * display rows and the AOI window's rows. Apply turns the name of the last Preview or User Defined
 * into a file kernel through SetKernel, checks the source, and asks for an output name. It then
 * filters the ".mrz" or GeoTIFF file and announces the written file.
 */
#include "FilterDialog.h"

#include "UserFilter.h"

#include "platform/core/Document.h"
#include "platform/core/Messages.h"
#include "platform/gui/DataExchange.h"
#include "skyloom/app/Hints.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// Object names are the numeric control ids, so each widget can be found by its id.
QString IdName(int id) { return QString::number(id); }

// An editable combo box that reports the opening of its list first.
class DropDownCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Runs before the list opens, so the handler can change the items and the selection before
    // they are shown.
    std::function<void()> onDropDown;
    void showPopup() override {
        if (onDropDown) onDropDown();
        QComboBox::showPopup();
    }
};

QLineEdit* Edit(int id, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(IdName(id));
    edit->setMaximumWidth(60);
    return edit;
}

QPushButton* Button(const char* text, int id, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(IdName(id));
    b->setAutoDefault(false);
    return b;
}

// These strings reach the engine's RunByName as text, so changing one changes which filter a
// preview asks for; index 0 is the default that several handlers select.
const char* const kFilterNames[] = {"Mean",     "Median",  "EdgeSharpen", "Emboss",     "Guassian",  "Maximum",
                                    "Minimum",  "SimpleEdge", "EdgeDetect", "SobelEdge", "Perwitt", "UserDefined"};

}  // namespace

CFilterDialog::CFilterDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(IdName(IDD));
    setWindowTitle("FILTERS");
    setModal(false);
}

// The combo box may report while the widgets are taken down: no longer to this dialog.
CFilterDialog::~CFilterDialog() {
    if (m_comboFilter) m_comboFilter->disconnect(this);
}

bool CFilterDialog::Create() {
    // Create is idempotent: a second call neither rebuilds the widgets nor runs OnInitDialog
    // again.
    if (m_created) return true;
    auto* grid = new QGridLayout(this);
    auto* combo = new DropDownCombo(this);
    combo->setObjectName(IdName(IDC_FILTER));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // This is the same limit as the left(20) in UpdateData, so a typed name never exceeds 20
    // characters.
    combo->lineEdit()->setMaxLength(20);
    combo->onDropDown = [this] { OnDropDownFilter(); };
    m_comboFilter = combo;
    m_editThreshold = Edit(IDC_THRESHOLD, this);
    m_editDivision = Edit(IDC_DIVISION, this);
    m_editDimension = Edit(IDC_DIMENSION, this);
    m_editCoefficients = new QTextEdit(this);
    m_editCoefficients->setObjectName(IdName(IDC_COEFFICIENTS));
    // Only User Defined fills this box, through m_strCoefficients.
    m_editCoefficients->setReadOnly(true);
    m_editCoefficients->setMaximumHeight(90);
    grid->addWidget(new QLabel("Filter", this), 0, 0);
    grid->addWidget(combo, 0, 1, 1, 3);
    grid->addWidget(new QLabel("Threshold", this), 1, 0);
    grid->addWidget(m_editThreshold, 1, 1);
    grid->addWidget(new QLabel("Division Factor", this), 1, 2);
    grid->addWidget(m_editDivision, 1, 3);
    grid->addWidget(new QLabel("Dimension", this), 2, 0);
    grid->addWidget(m_editDimension, 2, 1);
    grid->addWidget(new QLabel("Filter Coefficients", this), 3, 0, 1, 4);
    grid->addWidget(m_editCoefficients, 4, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    QPushButton* user = Button("User Defined", IDC_USER_DEFINED, this);
    QPushButton* preview = Button("Preview", IDC_PREVIEW, this);
    preview->setDefault(true);
    QPushButton* apply = Button("Apply", IDC_APPLY, this);
    QPushButton* reload = Button("Reload", IDC_RELOAD, this);
    QPushButton* quit = Button("Quit", IDC_QUIT, this);
    for (QPushButton* b : {user, preview, apply, reload, quit}) buttons->addWidget(b);
    grid->addLayout(buttons, 5, 0, 1, 4);
    // activated is emitted only when the user picks an item, not after setCurrentIndex, so the
    // handlers that reselect item 0 do not reset the numbers to defaults.
    connect(combo, &QComboBox::activated, this, [this](int) { OnSelChangeFilter(); });
    connect(user, &QPushButton::clicked, this, [this] { OnUserDefined(); });
    connect(preview, &QPushButton::clicked, this, [this] { OnPreview(); });
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(reload, &QPushButton::clicked, this, [this] { OnReload(); });
    // Quit and Escape (reject) both hide the dialog, so its fields survive until the next show.
    connect(quit, &QPushButton::clicked, this, [this] { OnOK(); });
    m_created = true;
    // m_created must be set first, because UpdateData does nothing until it is.
    OnInitDialog();
    return true;
}

void CFilterDialog::OnInitDialog() {
    for (const char* name : kFilterNames) m_comboFilter->addItem(name);
    m_nUserSize = 3;
    m_nDimension = 3;
    m_comboFilter->setCurrentIndex(0);
    m_strCombo = m_comboFilter->currentText().toStdString();
    // The engine gets the image path only if the document was set before Create.
    if (m_pDoc) m_engine.m_strImagePath = m_pDoc->m_strImagePath;
    UpdateData(false);
}

bool CFilterDialog::UpdateData(bool save) {
    if (!m_created) return false;
    if (!save) {
        m_comboFilter->setEditText(QString::fromStdString(m_strCombo));
        m_editThreshold->setText(QString::number(m_nThreshold));
        m_editDivision->setText(QString::number(m_nDivision));
        m_editDimension->setText(QString::number(m_nDimension));
        QString coefficients = QString::fromStdString(m_strCoefficients);
        // User Defined builds the coefficients with CRLF line ends; QTextEdit wants plain
        // newlines.
        m_editCoefficients->setPlainText(coefficients.replace("\r\n", "\n"));
        return true;
    }
    m_strCombo = m_comboFilter->currentText().left(20).toStdString();
    // The && stops at the first edit that fails. For example, Threshold 300 fails, and Division
    // and Dimension are then not read. Dimension accepts 3 to 7 here, although Preview keeps only
    // 3 or 5.
    return platform::TakeInteger(m_editThreshold, m_nThreshold, 0, 255) &&
           platform::TakeInteger(m_editDivision, m_nDivision, 1, 20) &&
           platform::TakeInteger(m_editDimension, m_nDimension, 3, 7);
}

void CFilterDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    OnShowWindow();
}

void CFilterDialog::OnShowWindow() {
    UpdateData(false);
    // For an editable combo this also sets the edit text to the first name. The save that follows
    // then takes that name while keeping the numbers just written out.
    m_comboFilter->setCurrentIndex(0);
    UpdateData(true);
}

void CFilterDialog::OnDropDownFilter() {
    // The list starts with 12 names and User Defined appends one per click. Each opening removes
    // at most one item, the fifteenth, and only when there are more than 14.
    if (m_comboFilter->count() > 14) m_comboFilter->removeItem(14);
    m_comboFilter->setCurrentIndex(0);
    m_strCombo = m_comboFilter->itemText(0).toStdString();
    UpdateData(true);
    UpdateData(false);
}

// A new choice starts from the default settings.
void CFilterDialog::OnSelChangeFilter() {
    m_nUserSize = 3;
    m_nDimension = 3;
    m_nThreshold = 20;
    // The same divisor Preview corrects to.
    m_nDivision = 9;
    m_strCombo = m_comboFilter->currentText().toStdString();
    UpdateData(false);
}

void CFilterDialog::OnPreview() {
    if (!UpdateData(true)) return;
    // Sizes 4, 6 and 7 pass UpdateData but are replaced by 3 here, after the message.
    if (m_nDimension != 3 && m_nDimension != 5) {
        platform::AfxMessageBox("Incorrect Dimensions");
        m_nDimension = 3;
    }
    // The chained assignment keeps the engine's window, the user size and the dimension equal.
    m_engine.m_nWindow = m_nUserSize = m_nDimension;
    m_engine.m_strFilter = m_strFilter = m_strCombo;
    m_engine.m_nThreshold = m_nThreshold;
    if (m_nDivision < 1) {
        platform::AfxMessageBox("Correcting to 9");
        m_nDivision = 9;
    }
    m_engine.m_nDivisor = m_nDivision;
    CSkyloomDoc* doc = m_pDoc;
    // The display is filtered only when the row buffer holds at least display-height rows of width
    // × 3 bytes, so the engine stays inside it.
    if (doc && doc->m_state.bImageLoaded && doc->m_displayWidth > 0 &&
        doc->m_ppRgbRows.Count() >= doc->m_displayHeight &&
        doc->m_ppRgbRows.Length() >= std::size_t(doc->m_displayWidth) * 3) {
        m_engine.m_nCols = doc->m_displayWidth;
        m_engine.m_nRows = doc->m_displayHeight;
        m_engine.m_ppRows = doc->m_ppRgbRows.data();
        PreviewFilter();
    }
    // The AOI rows are fetched anew at each preview; the area is square, so its size serves as
    // both columns and rows.
    if (const AoiRows aoi = m_ppAoiRows ? m_ppAoiRows() : AoiRows(); aoi.rows && aoi.size > 0) {
        m_engine.m_nCols = m_engine.m_nRows = aoi.size;
        m_engine.m_ppRows = aoi.rows;
        PreviewFilter();
    }
    UpdateData(false);
    // Views are redrawn even when neither set of rows was filtered.
    if (doc) doc->UpdateAllViews(nullptr, HINT_FILTERED);
}

void CFilterDialog::PreviewFilter() {
    m_engine.RunByName(m_strFilter, m_nUserSize);
    // The edit then shows the window the engine actually used.
    m_nDimension = m_engine.m_nWindow;
}

void CFilterDialog::OnUserDefined() {
    m_comboFilter->addItem("UserDefined");
    // With 13 items after the first click, index 14 does not exist yet and the selection stays.
    // The edit text is set just below either way.
    if (m_comboFilter->count() > 14) m_comboFilter->setCurrentIndex(14);
    m_strCombo = "UserDefined";
    UpdateData(false);
    UpdateData(true);
    m_strFilter = m_strCombo;
    m_engine.m_strFilter = m_strFilter;
    CUserFilter user(this);
    // On cancel the filter name stays "UserDefined", but the engine's kernel is left as it was.
    if (user.DoModal() != platform::IDOK) return;
    const int n = user.m_nSize;
    // The whole 10 × 10 kernel is cleared, so weights of an earlier larger kernel do not remain
    // outside the new n × n.
    std::memset(m_engine.m_userKernel, 0, sizeof m_engine.m_userKernel);
    m_strCoefficients.clear();
    for (int r = 0; r < n; ++r) {
        // Each row starts with CRLF, so the text opens with a line break.
        m_strCoefficients += "\r\n";
        for (int c = 0; c < n; ++c) {
            m_engine.m_userKernel[r][c] = user.Weight(r, c);
            char cell[24];
            std::snprintf(cell, sizeof cell, "  %d ", user.Weight(r, c));
            m_strCoefficients += cell;
        }
    }
    m_nUserSize = n;
    m_engine.m_nDivisor = m_nDivision = user.m_nDivisor;
    // After OK the name sent on (to the engine at Preview, to ChooseKernel at Apply) is "userdef",
    // while the combo still shows "UserDefined".
    m_strFilter = "userdef";
    UpdateData(false);
}

void CFilterDialog::OnReload() {
    if (m_pDoc) m_pDoc->UpdateAllViews(nullptr, HINT_RELOAD_IMAGE);
}

void CFilterDialog::OnOK() {
    UpdateData(false);
    hide();
}

// ---- file filtering

int CFilterDialog::SetKernel() {
    // m_nDimension is the value ReadableSource has just read from the edit.
    m_nUserSize = m_nWindow = m_nDimension;
    filefilter::KernelSettings settings;
    settings.name = m_strFilter;
    settings.dimension = m_nDimension;
    // m_nDivisor and m_fOffset are what the previous SetKernel left, 1 and 0 at first, not the
    // Division edit. The engine's divisor is the one the last Preview or User Defined set.
    settings.divisor = m_nDivisor;
    settings.offset = m_fOffset;
    settings.engineDivisor = m_engine.m_nDivisor;
    settings.engineThreshold = m_engine.m_nThreshold;
    settings.userKernel = &m_engine.m_userKernel;
    const filefilter::KernelChoice choice = filefilter::ChooseKernel(settings);
    if (choice.incorrectDimensions) {
        // The same message as Preview's; but where Preview goes on with 3, a file is
        // not written at a size other than the one shown and asked for.
        platform::AfxMessageBox("Incorrect Dimensions");
        // A default FileKernel has Rule::None, so nothing earlier survives a refusal.
        m_fileKernel = filefilter::FileKernel();
        return 0;
    }
    m_fileKernel = choice.kernel;
    m_nWindow = m_fileKernel.window;
    m_nDivisor = m_fileKernel.divisor;
    m_fOffset = m_fileKernel.offset;
    m_engine.m_nThreshold = choice.engineThreshold;
    if (choice.rankWindow) m_engine.m_nWindow = 3;
    // The dimension becomes the window chosen; ReadableSource shows it with UpdateData(false).
    m_nDimension = choice.dimension;
    return m_nWindow;
}

void CFilterDialog::OnApply() {
    if (!m_pDoc) return;
    const std::string& ext = m_pDoc->m_strExtension;
    // Only these exact lowercase extensions are handled; any other does nothing.
    if (ext == "mrz") ApplyToMrz();
    else if (ext == "tif" || ext == "tiff") ApplyToGeoTiff();
}

std::string CFilterDialog::ReadableSource(const char* ext) {
    // The Dimension as the edit shows it, typed after the last Preview or not: a size
    // the file road cannot take is refused, not replaced by the one previewed.
    if (!UpdateData(true)) return {};
    const int window = SetKernel();
    // The dimension is shown before the refusal check, so the edit reflects what SetKernel decided
    // even when nothing is written.
    UpdateData(false);
    if (window == 0) return {};
    if (m_fileKernel.rule == filefilter::Rule::None) {
        platform::AfxMessageBox("No filter to apply: choose a filter and Preview it first");
        return {};
    }
    // A source the road would refuse is refused before a name is asked for.
    const std::string& path = m_pDoc->m_strImagePath;
    // The ".mrz" check uses the document's header info; the GeoTIFF check reads the file itself.
    const int usable = std::string(ext) == "mrz" ? filefilter::CheckMrzSource(path, m_pDoc->m_image[0], m_fileKernel)
                                                 : filefilter::CheckGeoTiffSource(path, m_fileKernel);
    if (usable != 1) return {};
    return AskOutput(ext);
}

std::string CFilterDialog::AskOutput(const char* ext) {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.defaultExt = ext;
    request.initialName = std::string("output.") + ext;
    // Label and pattern pairs, each ended by "|".
    request.filter = std::string("(*.") + ext + ")|*." + ext + "|(*.*)|*.*|";
    const auto chosen = platform::GetSaveFileName(request);
    if (!chosen) return {};
    // OutputName takes the title for an empty answer and forces the extension.
    return filefilter::OutputName(*chosen, m_pDoc->m_strImageTitle, ext);
}

// A file written over an open image is shown as it now is.
void CFilterDialog::Finished(int result, const std::string& output) {
    if (result == 1) platform::fileWritten(output);
}

void CFilterDialog::ApplyToMrz() {
    if (m_pDoc->m_strExtension != "mrz") {
        platform::AfxMessageBox("Cannot apply to Other formats");
        return;
    }
    // Samples other than 8-bit unsigned are refused, with the header's reason, before any kernel
    // or name is asked for.
    if (m_pDoc->m_image[0].m_dataType != MRZ_TYPE_UINT8) {
        filefilter::RefuseDataType(m_pDoc->m_strImagePath, filefilter::MrzSourceRefusal(m_pDoc->m_image[0]));
        return;
    }
    const std::string output = ReadableSource("mrz");
    if (output.empty()) return;
    // The progress object lives until FilterMrzFile returns.
    const auto progress = platform::makeProgress();
    Finished(filefilter::FilterMrzFile(m_pDoc->m_strImagePath, output, m_pDoc->m_image[0], m_fileKernel,
                                       progress.get()),
             output);
}

void CFilterDialog::ApplyToGeoTiff() {
    const std::string output = ReadableSource("tif");
    if (output.empty()) return;
    const auto progress = platform::makeProgress();
    Finished(filefilter::FilterGeoTiffFile(m_pDoc->m_strImagePath, output, m_fileKernel, progress.get()), output);
}
