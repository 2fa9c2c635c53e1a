/*
 * Builds and drives the dialog that sets up a classification or its training preview. The public
 * members are its data: OnInitDialog copies them into the controls, the handlers change them as
 * the user adds or removes bands, ticks options or picks files, and OnOK copies the edit fields
 * back through UpdateData before checking them. m_bands, read up to m_bandCount, holds the chosen
 * zero-based band numbers in the order added. Output and report paths go through MayWrite, which
 * refuses any file the run reads and asks before replacing an existing one; paths confirmed are
 * kept in m_replaceConfirmed until the next OnInitDialog.
 */
#include "BandsSelectionDlg.h"

#include "classifier/core/PathRules.h"
#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"
#include "platform/gui/ListRanges.h"
#include "raster/core/SafeReplace.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Shows the text "V" and the style's down-arrow icon, and is fixed at 36 pixels wide; LayOut
// reserves the same width on the row that has no button.
QPushButton* ArrowButton(QWidget* parent, const char* id) {
    auto* b = new QPushButton("V", parent);
    b->setObjectName(id);
    b->setIcon(parent->style()->standardIcon(QStyle::SP_ArrowDown));
    b->setFixedWidth(36);
    return b;
}

QLineEdit* PathEdit(QWidget* parent, const char* id) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(id);
    e->setMinimumWidth(300);
    return e;
}

// Converts the field's current text to a std::string; it is read live, not taken from the members.
std::string Text(const QLineEdit* e) { return e->text().toStdString(); }

}  // namespace

// The controls must exist before the connections are made. Add, Remove and Cancel have no member
// and are found by their object names, so a name changed in CreateControls would leave that button
// unconnected.
CBandsSelectionDlg::CBandsSelectionDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Bands Selection");
    CreateControls();
    LayOut();
    connect(findChild<QPushButton*>("1056"), &QPushButton::clicked, this, &CBandsSelectionDlg::OnAdd);
    connect(findChild<QPushButton*>("1052"), &QPushButton::clicked, this, &CBandsSelectionDlg::OnRemove);
    connect(m_withNullBox, &QCheckBox::clicked, this, &CBandsSelectionDlg::OnWithNull);
    connect(m_useMaskBox, &QCheckBox::clicked, this, &CBandsSelectionDlg::OnUseMask);
    connect(m_outputBrowse, &QPushButton::clicked, this, &CBandsSelectionDlg::OnBrowseOutput);
    connect(m_reportBrowse, &QPushButton::clicked, this, &CBandsSelectionDlg::OnBrowseReport);
    connect(m_ok, &QPushButton::clicked, this, &CBandsSelectionDlg::OnOK);
    connect(findChild<QPushButton*>("2"), &QPushButton::clicked, this, &CBandsSelectionDlg::OnCancel);
}

void CBandsSelectionDlg::CreateControls() {
    m_info = new QLineEdit(this);
    m_info->setObjectName("1050");
    m_info->setReadOnly(true);
    m_imageBands = new QListWidget(this);
    m_imageBands->setObjectName("1045");
    // In MultiSelection mode a plain click toggles one band and keeps the others selected.
    m_imageBands->setSelectionMode(QAbstractItemView::MultiSelection);
    // Adds Shift+click ranges to the image list; the tests show a range reaching from the band
    // clicked last, with nothing toggled off.
    platform::takeShiftClickRanges(m_imageBands);
    m_classBands = new QListWidget(this);
    m_classBands->setObjectName("1046");
    (new QPushButton("Add", this))->setObjectName("1056");
    (new QPushButton("Remove", this))->setObjectName("1052");
    m_algorithms = new QGroupBox("Algorithm", this);
    auto* algorithmLayout = new QVBoxLayout(m_algorithms);
    const char* names[3] = {"Minimum Distance", "Parallelopiped", "MaxLikelyhood"};
    const char* ids[3] = {"1047", "1048", "1049"};
    // Button index i stands for algorithm i + 1; OnInitDialog maps m_algorithm back to a button
    // the same way.
    for (int i = 0; i < 3; ++i) {
        m_algorithmButtons[i] = new QRadioButton(names[i], m_algorithms);
        m_algorithmButtons[i]->setObjectName(ids[i]);
        algorithmLayout->addWidget(m_algorithmButtons[i]);
        connect(m_algorithmButtons[i], &QRadioButton::clicked, this, [this, i] { m_algorithm = std::uint8_t(i + 1); });
    }
    m_withNullBox = new QCheckBox("With Null Class", this);
    m_withNullBox->setObjectName("1060");
    m_useMaskBox = new QCheckBox("Use Mask", this);
    m_useMaskBox->setObjectName("1072");

    m_inputEdit = PathEdit(this, "1058");
    m_outputEdit = PathEdit(this, "1059");
    m_reportEdit = PathEdit(this, "1127");
    m_outputBrowse = ArrowButton(this, "1061");
    m_reportBrowse = ArrowButton(this, "1062");
    m_ok = new QPushButton("Perform Classification", this);
    m_ok->setObjectName("1");
    m_ok->setDefault(true);
    (new QPushButton("Cancel", this))->setObjectName("2");
}

// The grid has three columns: the image list, the Add/Remove column and the chosen list. The path
// rows start at row 4 and span all three columns, and the OK/Cancel row comes last.
void CBandsSelectionDlg::LayOut() {
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_info, 0, 0, 1, 3);
    grid->addWidget(new QLabel("Image Bands", this), 1, 0);
    grid->addWidget(new QLabel("Classification Bands", this), 1, 2);
    grid->addWidget(m_imageBands, 2, 0);
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(findChild<QPushButton*>("1056"));
    moves->addWidget(findChild<QPushButton*>("1052"));
    moves->addStretch();
    grid->addLayout(moves, 2, 1);
    grid->addWidget(m_classBands, 2, 2);
    auto* options = new QVBoxLayout;
    options->addWidget(m_withNullBox);
    options->addWidget(m_useMaskBox);
    options->addStretch();
    grid->addWidget(m_algorithms, 3, 0);
    grid->addLayout(options, 3, 2);
    const struct {
        const char* label;
        QLineEdit* edit;
        QPushButton* browse;
    } paths[] = {{"File Input", m_inputEdit, nullptr},
                 {"File Output", m_outputEdit, m_outputBrowse},
                 {"Report File", m_reportEdit, m_reportBrowse}};
    int row = 4;
    for (const auto& p : paths) {
        auto* line = new QHBoxLayout;
        auto* label = new QLabel(p.label, this);
        label->setMinimumWidth(80);
        line->addWidget(label);
        line->addWidget(p.edit, 1);
        if (p.browse) line->addWidget(p.browse);
        else line->addSpacing(36 + line->spacing());
        grid->addLayout(line, row++, 0, 1, 3);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(findChild<QPushButton*>("2"));
    grid->addLayout(buttons, row, 0, 1, 3);
}

// Runs OnInitDialog before exec so that every use shows the members as they are now; returns
// exec's Accepted or Rejected.
int CBandsSelectionDlg::DoModal() {
    OnInitDialog();
    return exec();
}

// Each use starts not accepted and with no replacement confirmed, so an existing output is asked
// about again.
void CBandsSelectionDlg::OnInitDialog() {
    m_accepted = false;
    m_replaceConfirmed.clear();
    // A negative band count is treated as 0, and m_bands is grown to at least one slot per source
    // band so that OnAdd can store every band. m_bandCount is then clamped to the slots available;
    // with 4 source bands and an empty m_bands there are 4 slots, and a count of 6 becomes 4.
    if (m_sourceBands < 0) m_sourceBands = 0;
    if (m_bands.size() < std::size_t(m_sourceBands)) m_bands.resize(m_sourceBands);
    m_bandCount = std::clamp<std::int16_t>(m_bandCount, 0, std::int16_t(m_bands.size()));
    m_info->setText(QString("There are %1 Bands in source image,Select for Classification ").arg(m_sourceBands));
    m_imageBands->clear();
    for (int b = 1; b <= m_sourceBands; ++b) m_imageBands->addItem(QString("Band%1").arg(b));
    // These fields and the output button are enabled only in classification mode; the preview
    // needs no files.
    for (QWidget* w : {static_cast<QWidget*>(m_outputEdit), static_cast<QWidget*>(m_inputEdit),
                       static_cast<QWidget*>(m_outputBrowse), static_cast<QWidget*>(m_reportEdit)})
        w->setEnabled(m_classifyMode);
    m_ok->setText(m_classifyMode ? "Perform Classification" : "Preview");
    // 1 picks the first button, 2 the second, and any other value picks the third.
    m_algorithmButtons[m_algorithm == 1 ? 0 : m_algorithm == 2 ? 1 : 2]->setChecked(true);
    m_withNullBox->setChecked(m_withNull);
    m_useMaskBox->setChecked(m_useMask != 0);
    m_inputEdit->setText(platform::qs(m_inputPath));
    m_outputEdit->setText(platform::qs(m_outputPath));
    m_reportEdit->setText(platform::qs(m_reportPath));
    m_classBands->clear();
    // The chosen list is rebuilt from m_bands, so bands kept from an earlier use show again, named
    // one-based: band 3 is shown as Band4.
    for (int i = 0; i < m_bandCount; ++i) m_classBands->addItem(QString("Band%1").arg(m_bands[i] + 1));
}

// Only the first m_bandCount entries count; entries beyond them are leftovers from removals or
// initialisation.
bool CBandsSelectionDlg::IsNewBand(std::uint16_t band) const {
    for (int i = 0; i < m_bandCount; ++i)
        if (m_bands[i] == band) return false;
    return true;
}

// Walks the image list from top to bottom, so bands go in in list order whatever order they were
// selected in: selecting rows 2, 0 and 1 adds 0, 1, 2. The row index is the zero-based band. Bands
// already chosen are skipped, adding stops once every slot of m_bands is used, and the selection
// is left in place, so a second Add changes nothing.
void CBandsSelectionDlg::OnAdd() {
    for (int i = 0; i < m_imageBands->count(); ++i) {
        if (!m_imageBands->item(i)->isSelected() || !IsNewBand(std::uint16_t(i))) continue;
        if (std::size_t(m_bandCount) >= m_bands.size()) break;
        m_classBands->addItem(m_imageBands->item(i)->text());
        m_bands[m_bandCount++] = std::uint16_t(i);
    }
}

void CBandsSelectionDlg::OnRemove() {
    const int row = m_classBands->currentRow();
    // The current row must also be selected, so Remove with nothing selected does nothing.
    if (row < 0 || row >= m_bandCount || !m_classBands->item(row)->isSelected()) return;
    delete m_classBands->takeItem(row);
    // Shifts the later bands down one place: {1, 3} with row 0 removed becomes {3}. m_bands keeps
    // its size; its last slot simply falls beyond the count.
    for (int i = row; i + 1 < m_bandCount; ++i) m_bands[i] = m_bands[i + 1];
    --m_bandCount;
}

void CBandsSelectionDlg::OnWithNull() { m_withNull = m_withNullBox->isChecked(); }

// Unticking only clears the flag. Ticking asks for a mask file, and a cancelled dialog unticks the
// box again with a message, so m_useMask is 1 only when a mask path has been chosen.
void CBandsSelectionDlg::OnUseMask() {
    m_useMask = m_useMaskBox->isChecked() ? 1 : 0;
    if (!m_useMask) return;
    platform::FileDialogRequest request;
    request.filter = "Data Files (*.mas) | *.mas|";
    m_maskPath = platform::GetOpenFileName(request).value_or("");
    if (!m_maskPath.empty()) return;
    platform::MessageBox("Mask file is null", "", platform::MB_OK);
    m_useMaskBox->setChecked(false);
    m_useMask = 0;
}

void CBandsSelectionDlg::OnBrowseOutput() {
    platform::FileDialogRequest request;
    request.filter = "Data Files (*.tif;*.TIF)|*.tif; *.TIF||Data Files (*.kpl;*.KPL)|*.kpl; *.KPL|";
    // Asked here for the name with its extension, not by the dialog for the name typed.
    request.callerConfirmsOverwrite = true;
    // A cancelled or refused choice keeps the path shown before.
    const std::string chosen = platform::GetSaveFileName(request).value_or("");
    if (chosen.empty()) return;
    // A name without ".tif" gets it, judged on the last path component only: the tests expect
    // "/data/out" to give "/data/out.tif", "/data/out.TIF" to stay as it is and "/data/a.tif/out"
    // to give "/data/a.tif/out.tif".
    const std::string path = classifier::ApplyTiffExtension(chosen);
    // The extended name is the one checked, so the question is about the file that will really be
    // written. On refusal, the member and the field keep their previous path.
    if (!MayWrite(path)) return;
    m_outputPath = path;
    m_outputEdit->setText(platform::qs(m_outputPath));
}

void CBandsSelectionDlg::OnBrowseReport() {
    platform::FileDialogRequest request;
    request.filter = "Data Files (*.*)|*.*||";
    request.callerConfirmsOverwrite = true;
    const std::string chosen = platform::GetSaveFileName(request).value_or("");
    // Unlike the output, the report name is used as chosen, with no extension added.
    if (chosen.empty() || !MayWrite(chosen)) return;
    m_reportPath = chosen;
    m_reportEdit->setText(platform::qs(m_reportPath));
}

// Takes File Input from the field's live text rather than from m_inputPath, so an input typed but
// not yet copied by UpdateData is still guarded.
std::vector<std::string> CBandsSelectionDlg::Inputs() const {
    std::vector<std::string> inputs = m_otherInputs;
    inputs.push_back(Text(m_inputEdit));
    return inputs;
}

std::string CBandsSelectionDlg::ReportToWrite() const {
    // With no report named, the default comes from m_inputPath; for scene.tif the tests expect
    // scene.txt.
    return m_reportPath.empty() ? classifier::ReportPath(m_inputPath) : m_reportPath;
}

bool CBandsSelectionDlg::MayWrite(const std::string& path) {
    // The refusal comes first, so a path confirmed earlier is still refused if it names an input.
    if (raster::RefuseOutputOverInput(path, Inputs())) return false;
    const auto& confirmed = m_replaceConfirmed;
    // Paths are compared as exact strings, so only the very path confirmed earlier in this use
    // skips the question.
    if (std::find(confirmed.begin(), confirmed.end(), path) != confirmed.end()) return true;
    // MayReplace asks when the file exists, and a No makes the path unusable.
    if (!raster::MayReplace(path, "Bands Selection")) return false;
    m_replaceConfirmed.push_back(path);
    return true;
}

// The mask path is not copied here; it changes only through OnUseMask.
void CBandsSelectionDlg::UpdateData() {
    m_inputPath = Text(m_inputEdit);
    m_outputPath = Text(m_outputEdit);
    m_reportPath = Text(m_reportEdit);
    m_useMask = m_useMaskBox->isChecked() ? 1 : 0;
}

void CBandsSelectionDlg::OnOK() {
    // A path typed into a field counts as much as one chosen with its button.
    UpdateData();
    // Reset first so that every failed check leaves the dialog not accepted.
    m_accepted = false;
    // One message covers a missing output and a missing input alike; the preview mode skips the
    // path checks entirely.
    if (m_classifyMode && (m_outputPath.empty() || m_inputPath.empty())) {
        platform::MessageBox("Output File", "", platform::MB_OK);
        return;
    }
    if (m_bandCount == 0) {
        platform::MessageBox("Bands not selected", "", platform::MB_OK);
        return;
    }
    // Checked last, so that a question answered leads straight to the run.
    if (m_classifyMode && (!MayWrite(m_outputPath) || !MayWrite(ReportToWrite()))) return;
    m_accepted = true;
    QDialog::accept();
}

void CBandsSelectionDlg::OnCancel() {
    // Also reached through reject, so Escape and the window's close button end here as well.
    m_accepted = false;
    QDialog::reject();
}
