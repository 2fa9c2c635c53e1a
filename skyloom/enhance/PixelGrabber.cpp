/*
 * A modeless grabber window whose grid keeps a heading row, then the grabbed rows, then one empty
 * row at the end that the next grab fills. Clicks on the image reach it through the free
 * AddGrabbedPixel, which appends a row only after Create has built the window and the Grab toggle
 * is on. The toggle buttons flip int flags, and ShowToggles mirrors those flags on the buttons.
 * Clearing, or ticking the class box, rebuilds the empty grid through InitGrid. Save reads the
 * filled rows back through GrabbedRows and writes them with pgb::FormatPgb.
 */
#include "PixelGrabber.h"

#include "platform/core/Messages.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/GridControl.h"
#include "raster/core/TiffHandles.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/enhance/ClassNameDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

struct Heading {
    const char* text;
    int twips;
};
// Widths are in twips, and their sum, 4150, sets the grid's minimum width in Create.
constexpr Heading kHeadings[] = {{"S.No", 450}, {" X ", 700}, {" Y ", 700}, {"Rem", 500},
                                 {"R", 600},    {"G", 600},   {"B", 600}};
constexpr int kCentred = 4;

QToolButton* Toggle(QWidget* parent, int id, const char* text, const char* tip) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::number(id));
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

}  // namespace

CPixelGrabber::CPixelGrabber() : QDialog(nullptr) {
    setObjectName(QString::number(IDD));
    setWindowTitle("Pixel Grabber");
    setModal(false);
}

CPixelGrabber::~CPixelGrabber() = default;

bool CPixelGrabber::Create() {
    // A second call keeps the widgets already built and does not run OnInitDialog again.
    if (m_created) return true;
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    m_btnGrab = Toggle(this, IDC_GRAB, "Grab", "Grabbing on/off");
    m_btnClear = Toggle(this, IDC_CLEAR, "Clear", "Clear the grid");
    m_btnDeleteMode = Toggle(this, IDC_DELETE_MODE, "Delete", "Delete rows by clicking them");
    m_btnSave = Toggle(this, IDC_SAVE, "Save", "Save as a pixel-grabber file");
    for (QToolButton* b : {m_btnGrab, m_btnClear, m_btnDeleteMode, m_btnSave}) tools->addWidget(b);
    tools->addStretch(1);
    layout->addLayout(tools);
    auto* classes = new QHBoxLayout;
    m_checkClass = new QCheckBox("TASSELED CAP TRANF", this);
    m_checkClass->setObjectName(QString::number(IDC_CLASS_CHECK));
    m_comboClass = new QComboBox(this);
    m_comboClass->setObjectName(QString::number(IDC_CLASS_COMBO));
    classes->addWidget(m_checkClass);
    classes->addWidget(m_comboClass, 1);
    layout->addLayout(classes);
    m_grid = new platform::GridControl(this);
    m_grid->setObjectName(QString::number(IDC_GRID));
    // The headings' 4150 twips at 15 twips to a pixel, plus 24 pixels of margin.
    m_grid->setMinimumSize(4150 / 15 + 24, 160);
    layout->addWidget(m_grid, 1);
    auto* quit = new QPushButton("QUIT", this);
    quit->setObjectName(QString::number(IDC_QUIT));
    quit->setAutoDefault(false);
    layout->addWidget(quit);
    connect(m_btnGrab, &QToolButton::clicked, this, [this] { OnGrab(); });
    connect(m_btnClear, &QToolButton::clicked, this, [this] { OnClear(); });
    connect(m_btnDeleteMode, &QToolButton::clicked, this, [this] { OnDeleteMode(); });
    connect(m_btnSave, &QToolButton::clicked, this, [this] { SaveGrabbedPixels(); });
    connect(m_checkClass, &QCheckBox::clicked, this, [this] { OnClassCheck(); });
    connect(m_grid, &platform::GridControl::clicked, this, [this] { OnGridClick(); });
    connect(m_grid, &platform::GridControl::dblClick, this, [this] { OnGridDblClick(); });
    connect(quit, &QPushButton::clicked, this, [this] { hide(); });
    m_created = true;
    // Runs last, once the grid and the combo exist, because InitGrid writes to both.
    OnInitDialog();
    return true;
}

void CPixelGrabber::OnInitDialog() {
    m_bFloatValues = 0;
    InitGrid();
    m_bGrabbing = 0;
}

void CPixelGrabber::InitGrid() {
    m_bDeleteMode = 0;
    m_bGrabbing = 0;
    m_grid->clearCells();
    m_grid->setFixedCols(0);
    m_grid->setFixedRows(1);
    m_grid->setCols(7);
    // A heading plus one empty row: each grab writes into the last row and then adds a new one.
    m_grid->setRows(2);
    for (int c = 0; c < 7; ++c) {
        m_grid->setTextMatrix(0, c, kHeadings[c].text);
        m_grid->setColWidth(c, kHeadings[c].twips);
        // Real values ("-0.179104") are wider than the columns were drawn for.
        m_grid->setColFitsText(c, true);
        m_grid->setColAlignment(c, kCentred);
        m_grid->setCellAlignment(0, c, kCentred);
    }
    ShowToggles();
    m_comboClass->clear();
    for (const char* item : {"(GV)Green Vegetation", "(YV)Yellow Vegetation", "(WS)Wet Soil", "(DS)Dry Soil"})
        m_comboClass->addItem(item);
    m_comboClass->setCurrentIndex(0);
    // The class list shows only while the class box is ticked; the remark then comes from it
    // instead of "DN".
    m_comboClass->setVisible(m_checkClass->isChecked());
}

// A toggle shows sunken (no frame raised) while its mode is on.
void CPixelGrabber::ShowToggles() {
    m_btnGrab->setCheckable(true);
    m_btnDeleteMode->setCheckable(true);
    m_btnGrab->setChecked(m_bGrabbing != 0);
    m_btnDeleteMode->setChecked(m_bDeleteMode != 0);
}

void CPixelGrabber::OnClear() { InitGrid(); }

// Ticking or unticking the class box empties the grid and shows or hides the class list.
void CPixelGrabber::OnClassCheck() { InitGrid(); }

void CPixelGrabber::OnDeleteMode() {
    m_bDeleteMode = m_bDeleteMode ? 0 : 1;
    ShowToggles();
}

void CPixelGrabber::OnGrab() {
    m_bGrabbing = m_bGrabbing ? 0 : 1;
    ShowToggles();
}

void CPixelGrabber::OnGridClick() {
    if (!m_bDeleteMode) return;
    const int row = m_grid->row();
    // Only filled rows, 1 to rows minus 2, can be removed; the heading and the trailing empty row
    // stay. Serials left in column 0 are not renumbered.
    if (row < 1 || row >= m_grid->rows() - 1) return;
    m_grid->removeItem(row);
}

void CPixelGrabber::OnGridDblClick() {
    const int row = m_grid->row();
    // A name can be typed only with the class box unticked, and it replaces column 3, the remark.
    if (m_checkClass->isChecked() || row < 1 || row >= m_grid->rows() - 1) return;
    CClassNameDlg dlg(this);
    dlg.m_strClassName = "b";
    if (dlg.DoModal() == platform::IDOK) m_grid->setTextMatrix(row, 3, dlg.m_strClassName);
}

bool CPixelGrabber::AddGrabbedPixel(int x, int y, const float values[3], int bits) {
    // Before Create the grid does not exist, so nothing is touched and false is returned.
    if (!m_created || !m_bGrabbing) return false;
    // With n rows, the empty last row n-1 takes the grab and gets serial n-1. For the first grab n
    // = 2, so the serial is 1, and the grid then grows to n+1 so that a new empty row follows.
    const int n = m_grid->rows();
    m_grid->setRow(n - 1);
    const pgb::GrabbedRow row =
        pgb::GrabRow(x, y, pgb::RemarkFor(m_checkClass->isChecked(), m_comboClass->currentIndex()), values, bits);
    // Set by every grab, so the whole saved file uses the format that matches the last grab's bit
    // depth.
    m_bFloatValues = bits > 16 ? 1 : 0;
    const std::string cells[7] = {pgb::SerialText(n - 1), row.x, row.y, row.remark, row.red, row.green, row.blue};
    for (int c = 0; c < 7; ++c) m_grid->setTextMatrix(n - 1, c, cells[c]);
    m_grid->setRows(n + 1);
    WidenToColumns();
    return true;
}

// Columns widened for their values: the window grows so that all seven show.
void CPixelGrabber::WidenToColumns() {
    // Its rows grow past the window: room for their scroll bar too.
    const int needed = m_grid->contentSize().width() + m_grid->table()->verticalScrollBar()->sizeHint().width();
    // For example, content 420 wide plus a 17-pixel bar against a 400-pixel grid grows the window
    // by 37.
    if (needed > m_grid->width()) platform::fitToSize(this, size() + QSize(needed - m_grid->width(), 0));
}

std::vector<pgb::GrabbedRow> CPixelGrabber::GrabbedRows() const {
    std::vector<pgb::GrabbedRow> rows;
    // d runs over the filled rows only. Column 0, the serial, is left out because FormatPgb
    // numbers the rows itself.
    for (int d = 1; d <= m_grid->rows() - 2; ++d)
        rows.push_back({m_grid->textMatrix(d, 1), m_grid->textMatrix(d, 2), m_grid->textMatrix(d, 3),
                        m_grid->textMatrix(d, 4), m_grid->textMatrix(d, 5), m_grid->textMatrix(d, 6)});
    return rows;
}

void CPixelGrabber::SaveGrabbedPixels() {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.filter = "(*.pgb)|*.pgb|";
    request.defaultExt = "pgb";
    request.initialName = "output.pgb";
    const std::optional<std::string> path = platform::GetSaveFileName(request);
    if (!path || path->empty()) return;
    const std::string text = pgb::FormatPgb(m_strImagePath, GrabbedRows(), m_bFloatValues != 0);
    constexpr const char* kNotSaved = "Could not save:Check disk space / write permission";
    // Cleared so that the message reports the open's own errno.
    errno = 0;
    // Binary mode keeps each LF exactly as written.
    std::FILE* f = std::fopen(path->c_str(), "wb");
    if (!f) {
        platform::AfxMessageBox(kNotSaved, platform::MB_OK, raster::WriteFailureDetail(*path, std::strerror(errno)));
        return;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    int error = written ? 0 : errno;  // the reason of a failed write, before the close sets its own
    const bool closed = std::fclose(f) == 0;
    // After a good write, a failed close reports the close's errno instead.
    if (!closed && written) error = errno;
    if (!written || !closed)
        platform::AfxMessageBox(kNotSaved, platform::MB_OK, raster::WriteFailureDetail(*path, error, raster::TiffErrorCount()));
}

bool AddGrabbedPixel(CSkyloomDoc& doc, float red, float green, float blue) {
    CPixelGrabber* grabber = doc.m_pPixelGrabber.get();
    if (!grabber) return false;
    const float values[3] = {red, green, blue};
    // The position is the document's last click point. bits is the display's sample width, which
    // picks real or integer cells.
    return grabber->AddGrabbedPixel(doc.m_state.ptClick.x, doc.m_state.ptClick.y, values, doc.m_display.bits);
}

void ShowPixelGrabber(CSkyloomDoc& doc) {
    CPixelGrabber* grabber = doc.m_pPixelGrabber.get();
    if (!grabber) return;
    // Only the first show builds the window; later shows keep the grid and the grabbing state.
    if (!grabber->HasWindow()) {
        grabber->Create();
        grabber->m_bGrabbing = 0;
    }
    // Refreshed on each show, so a save heads the file with the document's current image path.
    grabber->m_strImagePath = doc.m_strImagePath;
    platform::showToolWindow(grabber);
}
