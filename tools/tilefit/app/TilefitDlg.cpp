// The dialog's controls and their places; the commands are in TilefitCommands.cpp.
#include "TilefitDlg.h"

#include "platform/gui/Desktop.h"

#include "TilefitCanvas.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Controls are named by their decimal ids, so code can find them with findChild, as the tests do
// with "1004".
QString IdName(int id) { return QString::number(id); }

// The About box: no data and no handlers of its own.
class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent) : QDialog(parent) {
        setObjectName("100");
        setWindowTitle("About Tilefit");
        auto* layout = new QVBoxLayout(this);
        auto* ok = new QPushButton("OK", this);
        ok->setObjectName("1");
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        layout->addWidget(new QLabel("Tilefit Version 1.0", this));
        layout->addWidget(ok);
    }
};

}  // namespace

CTilefitDlg::CTilefitDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(IdName(IDD));
    setWindowTitle("Image Registration using GCP Chips");
    setWindowIcon(style()->standardIcon(QStyle::SP_DesktopIcon));
    // The controls must exist before OnInitDialog sets them.
    BuildControls();
    OnInitDialog();
}

CTilefitDlg::~CTilefitDlg() = default;

void CTilefitDlg::BuildControls() {
    // The page is as wide as the window can be on this screen, frame included, down to its
    // least: the right-hand column (progress, list, RMS, the last buttons) gives up width
    // on a narrow screen rather than running off it.
    const QSize frame = platform::frameRect(this).size() - size();
    m_pageWidth = std::clamp(platform::availableArea(this).width() - frame.width(), kLeastPageWidth, kPageSize.width());
    const int right = m_pageWidth - kRightMargin;  // the right-hand column's right edge
    m_canvas = new CTilefitCanvas(this);
    // The canvas starts at the page's origin, so its press points serve directly as the dialog's
    // coordinates.
    m_canvas->onLeftButton = [this](QPoint p) { OnLButtonDown(p); };

    // Auto-default is off so Enter presses no button; each button is also kept in m_buttons under
    // its id.
    auto button = [this](int id, const char* text, QRect place, void (CTilefitDlg::*handler)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(IdName(id));
        b->setAutoDefault(false);
        b->setGeometry(place);
        connect(b, &QPushButton::clicked, this, handler);
        m_buttons[id] = b;
        return b;
    };
    button(IDC_OPEN_IMAGE, "Open Image", {15, 12, 95, 28}, &CTilefitDlg::OnOpenImage);
    button(IDC_GCPL_FOLDER, "GCPL Folder..", {117, 12, 95, 28}, &CTilefitDlg::OnGcplFolder);
    button(IDC_QUERY_GCPL, "Querry GCPL", {219, 12, 95, 28}, &CTilefitDlg::OnQueryGcpl);
    button(IDC_CURSOR_COLOUR, "Cursor Colour", {321, 12, 95, 28}, &CTilefitDlg::OnCursorColour);
    auto* progressLabel = new QLabel("Progress", this);
    progressLabel->setGeometry(600, 12, 60, 28);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(IdName(IDC_PROGRESS));
    m_progress->setTextVisible(false);
    // The bar stretches from x 665 to the right-hand column's edge.
    m_progress->setGeometry(665, 17, right - 665, 18);

    auto combo = [this](int id, QRect place) {
        auto* c = new QComboBox(this);
        c->setObjectName(IdName(id));
        // The item indices 0 to 2 are passed as tilefit::Contrast values.
        c->addItems({"None", "Linear", "Equal"});
        c->setGeometry(place);
        return c;
    };
    button(IDC_RAW_ZOOM_IN, "Z+", {425, 186, 40, 26}, &CTilefitDlg::OnZoomInRawChip);
    button(IDC_RAW_ZOOM_OUT, "Z-", {469, 186, 40, 26}, &CTilefitDlg::OnZoomOutRawChip);
    m_rawContrast = combo(IDC_RAW_CONTRAST, {425, 216, 84, 26});
    button(IDC_REF_ZOOM_IN, "Z+", {425, 258, 40, 26}, &CTilefitDlg::OnZoomInReferenceChip);
    button(IDC_REF_ZOOM_OUT, "Z-", {469, 258, 40, 26}, &CTilefitDlg::OnZoomOutReferenceChip);
    m_referenceContrast = combo(IDC_REF_CONTRAST, {425, 288, 84, 26});
    // A raw contrast change redraws the chip and then the cursor over it.
    connect(m_rawContrast, &QComboBox::currentIndexChanged, this, [this] { RefreshRawChip(); DrawCursor(m_cursor); });
    connect(m_referenceContrast, &QComboBox::currentIndexChanged, this, [this] { RefreshReferenceChip(); });

    m_list = new QListWidget(this);
    m_list->setObjectName(IdName(IDC_GCP_LIST));
    m_list->setGeometry(570, 50, right - 570, 300);
    // The fixed font, smaller where it must be, so a whole line fits: the positions at
    // its end are what the user checks.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The room is the list's inner width, less its scroll bar and 12 more pixels.
    const int room = m_list->width() - 2 * m_list->frameWidth() -
                     m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 12;
    // The test string is the heading's length plus two eights. The font shrinks in 0.5 pt steps
    // while the string is too wide, stopping at 6 pt; a 12 pt font needing three steps ends at
    // 10.5.
    const QString widest(int(std::string(tilefit::kListHeading).size()) + 2, QChar('8'));
    while (fixed.pointSizeF() > 6.0 && QFontMetrics(fixed).horizontalAdvance(widest) > room)
        fixed.setPointSizeF(fixed.pointSizeF() - 0.5);
    m_list->setFont(fixed);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // After the selection has moved: a mouse press makes the line current before it
    // selects it, and the chips are of the selected line.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { OnSelChangeGcpList(); });

    button(IDC_ACCEPT, "Accept As GCP", {570, 358, 120, 28}, &CTilefitDlg::OnAccept);
    button(IDC_DELETE, "Delete", {700, 358, 90, 28}, &CTilefitDlg::OnDelete);

    auto* orderBox = new QGroupBox("Polynomial Order", this);
    orderBox->setGeometry(570, 392, 160, 55);
    m_first = new QRadioButton("1st", orderBox);
    m_first->setObjectName(IdName(IDC_FIRST_ORDER));
    m_second = new QRadioButton("2nd", orderBox);
    m_second->setObjectName(IdName(IDC_SECOND_ORDER));
    auto* orderLayout = new QHBoxLayout(orderBox);
    orderLayout->addWidget(m_first);
    orderLayout->addWidget(m_second);
    connect(m_first, &QRadioButton::clicked, this, &CTilefitDlg::OnFirstOrder);
    connect(m_second, &QRadioButton::clicked, this, &CTilefitDlg::OnSecondOrder);

    auto* rmsBox = new QGroupBox("Overall RMS", this);
    rmsBox->setGeometry(740, 392, right - 740, 55);
    m_rms = new QLabel(rmsBox);
    m_rms->setObjectName(IdName(IDC_RMS));
    m_rms->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    (new QHBoxLayout(rmsBox))->addWidget(m_rms);

    button(IDC_SAVE_GCP, "Save GCP", {570, 458, 120, 28}, &CTilefitDlg::OnSaveGcp);
    button(IDC_PERFORM, "Perofrm Registration", {700, 458, 170, 28}, &CTilefitDlg::OnOK);
    button(IDC_QUIT, "Quit", {880, 458, right - 880, 28}, &CTilefitDlg::reject);
    // This must come last: it moves every child built so far onto the scrolled page.
    ShowOnScrolledPage();
}

// The controls keep their places on a page 500 high; the window shows the page whole
// where the screen has room and scrolls it on a screen smaller than the page's least,
// rather than running off it.
void CTilefitDlg::ShowOnScrolledPage() {
    const QSize pageSize(m_pageWidth, kPageSize.height());
    auto* page = new QWidget;
    page->setFixedSize(pageSize);
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Top-level children such as dialogs are left where they are.
        if (w->isWindow()) continue;
        w->setParent(page);
        w->show();
    }
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    // Where the page is cut in width, the height takes its scroll bar too.
    QSize wanted = pageSize;
    const QSize frame = platform::frameRect(this).size() - size();
    // When the width is cut, a horizontal scroll bar appears, so the height grows by its extent.
    if (wanted.width() + frame.width() > platform::availableArea(this).width())
        wanted.rheight() += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    platform::fitToSize(this, wanted);
}

void CTilefitDlg::OnInitDialog() {
    m_imageLoaded = m_overviewShown = m_modelComputed = false;
    m_order = 1;
    CheckOrder();
    m_rawZoom = m_referenceZoom = {};
    RenderList(-1);
    {
        // Signals are blocked so choosing Linear doesn't redraw before the sources are reset; both
        // chips are redrawn at the end.
        const QSignalBlocker a(m_rawContrast), b(m_referenceContrast);
        m_rawContrast->setCurrentIndex(1);
        m_referenceContrast->setCurrentIndex(1);
    }
    m_cursor = {tilefit::kRawCursorX, tilefit::kRawCursorY};
    m_rawSource = m_referenceSource = {};
    m_cursorColour = platform::RGB(255, 255, 0);
    m_canvas->cursorColour = QColor(255, 255, 0);
    m_canvas->cursor = m_cursor;
    RefreshRawChip();
    RefreshReferenceChip();
}

void CTilefitDlg::CheckOrder() {
    m_first->setChecked(m_order == 1);
    m_second->setChecked(m_order == 2);
}

// Row 0 is the heading, and m_rowCandidate maps rows to candidate indices (−1 for the heading).
// Deleted candidates get no row but keep their numbers: with candidate 1 deleted, rows 1 and 2 map
// to 0 and 2 and read 1 and 3. Signals are blocked, so the rebuild and the restored selection
// don't call OnSelChangeGcpList.
void CTilefitDlg::RenderList(int selectCandidate) {
    const QSignalBlocker block(m_list);
    m_list->clear();
    m_rowCandidate = {-1};
    m_list->addItem(QString::fromStdString(tilefit::kListHeading));
    for (std::size_t i = 0; i < m_candidates.size(); ++i) {
        if (m_candidates[i].deleted) continue;
        m_rowCandidate.push_back(int(i));
        m_list->addItem(QString::fromStdString(tilefit::FormatCandidateLine(int(i) + 1, m_candidates[i])));
        if (int(i) == selectCandidate) m_list->setCurrentRow(m_list->count() - 1);
    }
}

int CTilefitDlg::SelectedCandidate() const {
    const int row = m_list->currentRow();
    // Row 0 is the heading; the current row counts only if it is also selected.
    if (row <= 0 || row >= int(m_rowCandidate.size()) || !m_list->item(row)->isSelected()) return -1;
    return m_rowCandidate[std::size_t(row)];
}

void CTilefitDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addSeparator();
    QAction* about = menu.addAction("&About Tilefit...");
    if (menu.exec(event->globalPos()) == about) OnAbout();
}

void CTilefitDlg::OnAbout() {
    CAboutDlg about(this);
    about.exec();
}
