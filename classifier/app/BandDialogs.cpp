/*
 * Builds and runs the two band-choosing dialogs, Open Image and Change Bands, and the CBandPicker
 * they share, which ties a band list and three Red/Green/Blue boxes to a BandChoice the dialog
 * owns. List clicks go through OnSelectBand into the choice and out to the boxes through
 * ShowBands. Typed box values come back only when ReadBoxes runs, which each OK handler does
 * first, so typed values override clicks. Open Image learns the band count and size from a GeoTIFF
 * header in ChooseFile, then checks the path, reduction, bands and output size; Change Bands
 * checks only the bands against m_bandCount.
 */
#include "BandDialogs.h"

#include "SortwellServices.h"

#include "classifier/core/GeoTiffFile.h"
#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QLineEdit* Box(const char* id, QWidget* parent, bool readOnly = true) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(id);
    e->setReadOnly(readOnly);
    return e;
}

// Auto-default is off so that a focused button does not take Enter; only the button given
// setDefault, OK, answers it.
QPushButton* Button(const QString& text, const char* id, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(id);
    b->setAutoDefault(false);
    return b;
}

QListWidget* BandList(QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName("1045");
    list->setMinimumHeight(120);
    return list;
}

// "Red", "Green" and "Blue" beside their boxes.
QGridLayout* ColourBoxes(QWidget* parent, QLineEdit* boxes[3]) {
    // Row i holds the label and box of colour i, so boxes must come in red, green, blue order; the
    // grid has no parent and belongs to the layout that adds it.
    auto* grid = new QGridLayout;
    const char* names[3] = {"Red", "Green", "Blue"};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(names[i], parent), i, 0);
        boxes[i]->setFixedWidth(60);
        grid->addWidget(boxes[i], i, 1);
    }
    return grid;
}

// Text that is not an unsigned number, such as "", "x" or "-2", reads as 0, which every check
// treats as no band chosen.
std::uint32_t BoxNumber(const QLineEdit* box) { return box->text().trimmed().toUInt(); }

}  // namespace

// A count of 0 means the band total is unknown, so nothing is checked. Colours are tried red,
// green, blue, and only the first band past the end is reported; band 0 never exceeds the count.
// Example: red 2, green 7, blue 9 with 6 bands gives "Green: band 7; the image has 6 bands".
std::string BandBeyondImage(const BandChoice& choice, unsigned bands) {
    if (bands == 0) return {};
    const std::pair<const char*, std::uint32_t> chosen[] = {
        {"Red", choice.red}, {"Green", choice.green}, {"Blue", choice.blue}};
    for (const auto& [colour, band] : chosen)
        if (band > bands)
            return std::string(colour) + ": band " + std::to_string(band) + "; the image has " +
                   std::to_string(bands) + " bands";
    return {};
}

// ------------------------------------------------------------------ band picking

CBandPicker::CBandPicker(QDialog* dialog, BandChoice& choice, QListWidget* list, QLineEdit* boxes[3])
    : QObject(dialog), m_choice(choice), m_list(list), m_boxes{boxes[0], boxes[1], boxes[2]} {
    // Every click counts, also one on the band already selected.
    connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { OnSelectBand(m_list->row(item)); });
}

// Row r is labelled "Band r+1", the mapping OnSelectBand relies on; a count of 0 or less leaves
// the list empty.
void CBandPicker::FillList(int bands) {
    m_list->clear();
    for (int b = 1; b <= bands; ++b) m_list->addItem(QString("%1 %2").arg("Band").arg(b));
}

// The counter picks the colour: the first click sets red, the second green, the third blue. Later
// clicks change nothing but still count, capped at 32767 so the 16-bit counter cannot wrap and
// restart at red. Example: clicks on rows 3, 0, 1 give red 4, green 1, blue 2 and counter 3. A row
// below 0 (no item) is ignored.
void CBandPicker::OnSelectBand(int index) {
    if (index < 0) return;
    const auto band = std::uint32_t(index + 1);
    if (m_choice.counter == 0) m_choice.red = band;
    else if (m_choice.counter == 1) m_choice.green = band;
    else if (m_choice.counter == 2) m_choice.blue = band;
    if (m_choice.counter < 32767) ++m_choice.counter;
    ShowBands();
}

// Restarts the click order and zeroes all three bands by writing "0" into the boxes and reading
// them back, so the boxes and the choice agree.
void CBandPicker::OnClear() {
    m_choice.counter = 0;
    for (QLineEdit* box : m_boxes) box->setText("0");
    ReadBoxes();
}

// Anything typed and not yet read by ReadBoxes is overwritten here.
void CBandPicker::ShowBands() {
    m_boxes[0]->setText(QString::number(m_choice.red));
    m_boxes[1]->setText(QString::number(m_choice.green));
    m_boxes[2]->setText(QString::number(m_choice.blue));
}

void CBandPicker::ReadBoxes() {
    m_choice.red = BoxNumber(m_boxes[0]);
    m_choice.green = BoxNumber(m_boxes[1]);
    m_choice.blue = BoxNumber(m_boxes[2]);
}

// ------------------------------------------------------------------ Open Image

COpenImageDlg::COpenImageDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Open Image");
    m_pathEdit = Box("1058", this, false);
    m_pathEdit->setMinimumWidth(260);
    auto* browse = Button("V", "1061", this);
    browse->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    browse->setFixedWidth(36);
    auto* list = BandList(this);
    m_message = Box("1050", this);
    m_message->hide();
    QLineEdit* boxes[3] = {Box("1067", this, false), Box("1068", this, false), Box("1069", this, false)};
    auto* clear = Button("Clear", "1001", this);
    m_linesBox = Box("1066", this);
    m_pixelsBox = Box("1065", this);
    m_reductionEdit = Box("1064", this, false);
    auto* reduceLabel = new QLabel("Reduce By", this);
    auto* percent = new QLabel("%", this);
    auto* fit = new QCheckBox("Fit To window", this);
    fit->setObjectName("1111");
    // These widgets are created but hidden. ShowValues still writes m_reduction into the hidden
    // box and OnOK reads it back, so callers set the reduction through m_reduction.
    for (QWidget* hidden : {static_cast<QWidget*>(m_reductionEdit), static_cast<QWidget*>(reduceLabel),
                            static_cast<QWidget*>(percent), static_cast<QWidget*>(fit)})
        hidden->hide();
    auto* ok = Button("Load && Close", "1", this);
    ok->setDefault(true);
    auto* cancel = Button("Cancel", "2", this);
    // The picker must exist before the ShowValues call below, which uses it; it binds to m_bands,
    // which lives as long as the dialog.
    m_picker = new CBandPicker(this, m_bands, list, boxes);

    auto* layout = new QGridLayout(this);
    auto* file = new QHBoxLayout;
    file->addWidget(new QLabel("File Name:", this));
    file->addWidget(m_pathEdit, 1);
    file->addWidget(browse);
    layout->addLayout(file, 0, 0, 1, 2);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Select Image Bands", this));
    left->addWidget(list);
    layout->addLayout(left, 1, 0);
    auto* right = new QVBoxLayout;
    right->addLayout(ColourBoxes(this, boxes));
    right->addWidget(clear);
    auto* size = new QGridLayout;
    size->addWidget(new QLabel("Lines", this), 0, 0);
    size->addWidget(m_linesBox, 0, 1);
    size->addWidget(new QLabel("Pixels", this), 1, 0);
    size->addWidget(m_pixelsBox, 1, 1);
    right->addLayout(size);
    right->addStretch();
    layout->addLayout(right, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 2, 0, 1, 2);

    connect(browse, &QPushButton::clicked, this, &COpenImageDlg::OnBrowse);
    connect(clear, &QPushButton::clicked, this, &COpenImageDlg::OnClear);
    connect(ok, &QPushButton::clicked, this, &COpenImageDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &COpenImageDlg::OnCancel);
    ShowValues();
}

int COpenImageDlg::DoModal() {
    // Callers may have set the public fields since construction, so the widgets are refreshed
    // before the dialog opens.
    ShowValues();
    return sortwell::RunModal(*this);
}

void COpenImageDlg::ShowValues() {
    m_pathEdit->setText(platform::qs(m_filePath));
    m_linesBox->setText(QString::number(m_lines));
    m_pixelsBox->setText(QString::number(m_pixels));
    m_reductionEdit->setText(QString::number(m_reduction));
    findChild<QCheckBox*>("1111")->setChecked(m_fit);
    m_picker->ShowBands();
}

void COpenImageDlg::OnBrowse() {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.filter = "Data Files (*.tif;*.TIF)|*.tif; *.TIF|";
    const auto path = platform::GetOpenFileName(request);
    // A cancelled dialog leaves everything as it was.
    if (path && !path->empty()) ChooseFile(*path);
}

// A failed open or header read returns before anything changes. m_browsedPath records which file
// m_bandCount describes, so OnOK checks band numbers only while the path box still names that
// file.
bool COpenImageDlg::ChooseFile(const std::string& path) {
    CGeoTiffFile file;
    file.m_path = path;
    if (!file.Open() || !file.ReadHeader()) return false;
    m_filePath = m_browsedPath = path;
    m_bandCount = file.m_samplesPerPixel;
    m_lines = file.m_rows;
    m_pixels = file.m_columns;
    const int bands = file.m_samplesPerPixel;
    m_message->setText(QString("%1 %2 %3")
                           .arg("There are ")
                           .arg(bands)
                           .arg(" Bands in source image, Select from list for Display "));
    m_picker->FillList(bands);
    // One band is shown as grey (1,1,1) and three or more as 1,2,3. With two bands the choice is
    // cleared further down, leaving the pick to the user; with zero bands the previous choice
    // stays.
    if (bands == 1) m_bands.red = m_bands.green = m_bands.blue = 1;
    else if (bands >= 3) m_bands.red = 1, m_bands.green = 2, m_bands.blue = 3;
    file.Close();
    ShowValues();
    if (bands == 2) OnClear();
    return true;
}

// The widgets are read back first, then checked in order: empty path, reduction outside 1..100,
// any band 0, a band past the browsed file's count, and output over 4000 lines or pixels. Each
// failure shows a message and keeps the dialog open.
void COpenImageDlg::OnOK() {
    m_filePath = m_pathEdit->text().toStdString();
    m_reduction = m_reductionEdit->text().trimmed().toUInt();
    m_picker->ReadBoxes();
    if (m_filePath.empty()) {
        platform::AfxMessageBox("Input File");
        return;
    }
    if (m_reduction == 0 || m_reduction > 100) {
        platform::AfxMessageBox("Wrong reduction value");
        return;
    }
    if (m_bands.red == 0 || m_bands.green == 0 || m_bands.blue == 0) {
        platform::AfxMessageBox("Bands not selected");
        return;
    }
    // A typed band the file browsed to does not have (a typed path is checked on opening).
    const std::string beyond = m_filePath == m_browsedPath ? BandBeyondImage(m_bands, m_bandCount) : std::string();
    if (!beyond.empty()) {
        platform::AfxMessageBox("Bands not selected", platform::MB_OK, beyond);
        return;
    }
    // k is the sampling step, and integer division truncates it: reduction 5 gives 20, 30 gives 3,
    // and anything above 50 gives 1. Example: 90000 lines at k = 20 give 4500, over 4000, so the
    // user must change the reduction. k cannot be 0 because the reduction is at most 100.
    const std::uint32_t k = 100 / m_reduction;
    if (m_lines / k > 4000 || m_pixels / k > 4000) {
        platform::AfxMessageBox("Please reduce the Reduction value");
        return;
    }
    m_accepted = true;
    done(QDialog::Accepted);
}

// Also reached through the reject override, so Escape and closing the window end here with
// m_accepted false.
void COpenImageDlg::OnCancel() {
    m_accepted = false;
    done(QDialog::Rejected);
}

// ------------------------------------------------------------------ Change Bands

CChangeBandsDlg::CChangeBandsDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Change Bands");
    auto* list = BandList(this);
    auto* message = Box("1050", this);
    message->hide();
    QLineEdit* boxes[3] = {Box("1067", this, false), Box("1068", this, false), Box("1069", this, false)};
    auto* clear = Button("Clear", "1001", this);
    auto* ok = Button("Ok", "1", this);
    ok->setDefault(true);
    auto* cancel = Button("Cancel", "2", this);
    m_picker = new CBandPicker(this, m_bands, list, boxes);

    auto* layout = new QGridLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Select Image Bands", this));
    left->addWidget(list);
    layout->addLayout(left, 0, 0);
    auto* right = new QVBoxLayout;
    right->addLayout(ColourBoxes(this, boxes));
    right->addWidget(clear);
    right->addStretch();
    layout->addLayout(right, 0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 1, 0, 1, 2);

    connect(clear, &QPushButton::clicked, this, &CChangeBandsDlg::OnClear);
    connect(ok, &QPushButton::clicked, this, &CChangeBandsDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &CChangeBandsDlg::OnCancel);
}

int CChangeBandsDlg::DoModal() {
    // The list follows the current m_bandCount and the boxes the current m_bands on every opening.
    // The counter is not reset, so clicks continue from where the last use stopped.
    OnInitDialog();
    return sortwell::RunModal(*this);
}

void CChangeBandsDlg::OnInitDialog() {
    m_accepted = false;
    m_picker->FillList(m_bandCount);
    m_picker->ShowBands();
}

// Unlike Open Image, a bad choice does not keep this dialog open: the message is shown and the
// dialog closes as rejected. A count of 0 skips the range check, leaving only the zero-band test.
void CChangeBandsDlg::OnOK() {
    m_picker->ReadBoxes();
    const std::string beyond = BandBeyondImage(m_bands, m_bandCount);
    m_accepted = m_bands.red != 0 && m_bands.green != 0 && m_bands.blue != 0 && beyond.empty();
    if (!m_accepted) platform::AfxMessageBox("Bands not selected", platform::MB_OK, beyond);
    done(m_accepted ? QDialog::Accepted : QDialog::Rejected);
}

void CChangeBandsDlg::OnCancel() {
    m_accepted = false;
    done(QDialog::Rejected);
}
