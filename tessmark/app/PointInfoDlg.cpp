/*
 * Builds and drives the GCP information window. The constructor lays out its controls, finds them
 * again later by object names set to their numeric ids, and hooks the shared state's RMS callback,
 * which the destructor clears. Every field and the grid read the application's shared state
 * (m_app.m_state). The handlers change its gcpList, firstOrder and nextGcpId, refit through
 * RefitChosenOrder, and refill the grid in the ordering last chosen (m_ordering). On its first
 * showing the window is placed beside the image windows by the helpers in the anonymous namespace;
 * after that it reopens where it was last hidden.
 */
#include "tessmark/app/PointInfoDlg.h"

#include "tessmark/app/MainFrm.h"
#include "tessmark/app/Tessmark.h"
#include "tessmark/app/TessmarkCommands.h"
#include "tessmark/app/TessmarkDoc.h"
#include "tessmark/app/TessmarkIds.h"

#include "platform/core/Messages.h"
#include "platform/gui/CommandActions.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/GridControl.h"
#include "platform/gui/MenuBuilder.h"
#include "tessmark/core/ImageFile.h"
#include "tessmark/core/PolyFit.h"
#include "tessmark/core/TessmarkConstants.h"

#include <QGridLayout>
#include <QHideEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

using namespace tessmark::app;

namespace {

constexpr const char* kNothingToDelete = "No GCP Point to delete";
constexpr const char* kNothingSelected = "No Item is currently selected";
// The id column's width, in twips, and the pixels its text needs beside the digits.
constexpr int kIdColumnTwips = 220;
constexpr int kIdColumnMargin = 12;

// Formats one double with a printf-style format; with "%f" the value 1.5 gives "1.500000".
QString Number(const char* format, double v) { return QString::asprintf(format, v); }

// The exclusive radio group allows no state with neither radio checked; the order
// radios need one while the list is too short.
void Uncheck(QRadioButton* radio) {
    // Exclusivity is turned off first so that setChecked(false) takes effect, and turned back on
    // so that clicks still switch between the radios.
    radio->setAutoExclusive(false);
    radio->setChecked(false);
    radio->setAutoExclusive(true);
}

// Where a window of `preferred`'s size covers none of `windows` (preferred first,
// then beside one of them), else where it covers the least of them, nearest to
// `preferred`; within `area`.
QRect PlaceCoveringLeast(const QRect& preferred, const std::vector<QRect>& windows, const QRect& area) {
    // A spot clear of every window wins outright; only otherwise is the area scanned.
    if (const auto clear = platform::placeClearOfAll(preferred, windows, area)) return *clear;
    // The search starts from preferred kept inside area. Its coverage is the one to beat, and its
    // distance is 0, so a candidate that covers the same amount never displaces it.
    const QRect first = platform::keptInside(preferred, area);
    // Sums the pixel area r shares with each window. Where two windows overlap each other, a spot
    // over both counts that part twice.
    const auto covered = [&windows](const QRect& r) {
        qint64 sum = 0;
        for (const QRect& w : windows) {
            const QRect both = r.intersected(w);
            if (!both.isEmpty()) sum += qint64(both.width()) * both.height();
        }
        return sum;
    };
    QRect best = first;
    qint64 least = covered(first);
    qint64 nearest = 0;
    // Candidates lie on a 4-pixel grid starting at area's top-left corner. For example, a window
    // 40 wide in an area 100 wide tries x = left, left+4, and so on, while x+39 ≤ right. The
    // result can therefore sit up to 3 pixels away from a spot that covers less.
    constexpr int kStep = 4;
    for (int y = area.top(); y + first.height() - 1 <= area.bottom(); y += kStep)
        for (int x = area.left(); x + first.width() - 1 <= area.right(); x += kStep) {
            const QRect c(QPoint(x, y), first.size());
            const qint64 amount = covered(c);
            const qint64 distance = qint64(x - first.x()) * (x - first.x()) + qint64(y - first.y()) * (y - first.y());
            // Strict comparisons keep the first one scanned among equal candidates, scanning top
            // rows first and then left to right.
            if (amount < least || (amount == least && distance < nearest)) {
                best = c;
                least = amount;
                nearest = distance;
            }
        }
    return best;
}

// A window of `size` (narrowed, never below `least`) beside `shown`, level with its
// top or left edge: right of it, below, left, above, the first side with the room.
std::optional<QRect> PlaceBeside(const QRect& shown, const QRect& area, const QSize& size, const QSize& least) {
    // The four strips of area beyond shown's right, bottom, left and top edges, each spanning the
    // whole area in the other direction.
    const QRect bands[] = {QRect(QPoint(shown.right() + 1, area.top()), area.bottomRight()),
                           QRect(QPoint(area.left(), shown.bottom() + 1), area.bottomRight()),
                           QRect(area.topLeft(), QPoint(shown.left() - 1, area.bottom())),
                           QRect(area.topLeft(), QPoint(area.right(), shown.top() - 1))};
    // The window's top-left corner on each side: right of shown and level with its top; below and
    // level with its left; left with its right edge touching shown; above with its bottom touching
    // shown.
    const QPoint corners[] = {{shown.right() + 1, shown.top()},
                              {shown.left(), shown.bottom() + 1},
                              {shown.left() - size.width(), shown.top()},
                              {shown.left(), shown.top() - size.height()}};
    for (int i = 0; i < 4; ++i) {
        const QRect& band = bands[i];
        // A side is skipped when its strip cannot hold the least size. For example, with least
        // 300×200 and only 250 pixels right of shown, the right side is skipped and the side below
        // is tried.
        if (band.width() < least.width() || band.height() < least.height()) continue;
        // The size is first narrowed to the strip, then the rectangle is kept inside the strip, so
        // it may slide along shown but never overlaps it.
        return platform::keptInside(QRect(corners[i], size.boundedTo(band.size())), band);
    }
    // None of the four strips can hold the least size.
    return std::nullopt;
}

}  // namespace

CPointInfoDlg::CPointInfoDlg(CTessmarkApp& app, QWidget* parent) : QDialog(parent), m_app(app) {
    setObjectName("CPointInfoDlg");
    setWindowTitle("GCP Information");
    BuildControls();
    // The menu's exit entry does what Close does.
    MapCommand(ID_GCP_EXIT, [this] { OnOK(); });
    // "Load From Text File..." is in the menu but has no action: shown greyed.
    MapUpdate(ID_LOAD_GCP_TEXT, [](platform::CCmdUI& ui) { ui.Enable(false); });
    // Lets shared code write the RMS field. The destructor resets the callback so that no call
    // reaches a destroyed dialog.
    m_app.m_state.showRms = [this](const std::string& text) { SetRms(text); };
    // Runs after BuildControls because it needs m_grid.
    SetupGrid();
}

CPointInfoDlg::~CPointInfoDlg() { m_app.m_state.showRms = nullptr; }

void CPointInfoDlg::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    // The menu bar is built only when the main frame exists, because its actions come from the
    // frame's CommandActions; without a frame the window has no menu.
    if (CMainFrame* frame = m_app.m_pMainWnd) {
        auto* bar = new QMenuBar(this);
        for (const auto& popup : PopupMenus(IDR_GCP_MENU)) bar->addMenu(platform::BuildMenu(popup, frame->Commands(), bar));
        layout->setMenuBar(bar);
    }
    // Each edit's object name is its id, which is how Edit(id) finds it with findChild.
    const auto edit = [this](int id) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::number(id));
        e->setReadOnly(true);
        return e;
    };
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel("GCP ID :", this), 0, 0);
    fields->addWidget(edit(IDC_GCP_ID), 0, 1);
    fields->addWidget(new QLabel("Geo Ref :", this), 1, 0);
    fields->addWidget(new QLabel("N :", this), 1, 1);
    fields->addWidget(edit(IDC_GEO_N), 1, 2);
    fields->addWidget(new QLabel("E :", this), 1, 3);
    fields->addWidget(edit(IDC_GEO_E), 1, 4);
    fields->addWidget(new QLabel("Uncorrected :", this), 2, 0);
    fields->addWidget(new QLabel("L :", this), 2, 1);
    fields->addWidget(edit(IDC_UNCORR_L), 2, 2);
    fields->addWidget(new QLabel("P :", this), 2, 3);
    fields->addWidget(edit(IDC_UNCORR_P), 2, 4);
    layout->addLayout(fields);

    const auto button = [this](int id, const char* text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::number(id));
        // A focused button does not become the default button for Enter.
        b->setAutoDefault(false);
        return b;
    };
    auto* buttons = new QHBoxLayout;
    QPushButton* accept = button(IDC_ACCEPT, "&Accept As GCP");
    QPushButton* check = button(IDC_CHECK_POINT, "Use As &Check Pt");
    // The check-point button is created disabled and hidden, so only Accept and Delete act from
    // this row.
    check->setEnabled(false);
    check->hide();
    QPushButton* remove = button(IDC_DELETE, "&Delete");
    buttons->addWidget(accept);
    buttons->addWidget(check);
    buttons->addWidget(remove);
    layout->addLayout(buttons);
    connect(accept, &QPushButton::clicked, this, &CPointInfoDlg::OnAcceptAsGcp);
    connect(remove, &QPushButton::clicked, this, &CPointInfoDlg::OnDelete);

    const auto radio = [](int id, const char* text, QWidget* parent) {
        auto* r = new QRadioButton(text, parent);
        r->setObjectName(QString::number(id));
        return r;
    };
    auto* orderBox = new QGroupBox("Order", this);
    auto* orderRow = new QHBoxLayout(orderBox);
    QRadioButton* first = radio(IDC_FIRST_ORDER, "1st", orderBox);
    QRadioButton* second = radio(IDC_SECOND_ORDER, "2 nd", orderBox);
    orderRow->addWidget(first);
    orderRow->addWidget(second);
    // The three higher orders get consecutive ids counting up from this value and stay disabled;
    // only the 1st and 2nd radios have handlers.
    int higher = 1035;
    for (const char* text : {"3 rd", "4 th", "5 th"}) {
        QRadioButton* r = radio(higher++, text, orderBox);
        r->setEnabled(false);
        orderRow->addWidget(r);
    }
    connect(first, &QRadioButton::clicked, this, &CPointInfoDlg::OnFirstOrder);
    connect(second, &QRadioButton::clicked, this, &CPointInfoDlg::OnSecondOrder);
    auto* sortBox = new QGroupBox("GCP Ordering ", this);
    auto* sortRow = new QHBoxLayout(sortBox);
    QRadioButton* worst = radio(IDC_ORDER_WORST, "Worst", sortBox);
    QRadioButton* byId = radio(IDC_ORDER_BY_ID, "By ID", sortBox);
    sortRow->addWidget(worst);
    sortRow->addWidget(byId);
    connect(worst, &QRadioButton::clicked, this, &CPointInfoDlg::OnOrderWorst);
    connect(byId, &QRadioButton::clicked, this, &CPointInfoDlg::OnOrderById);
    auto* choices = new QHBoxLayout;
    choices->addWidget(orderBox);
    choices->addWidget(sortBox);
    layout->addLayout(choices);

    m_grid = new platform::GridControl(this);
    m_grid->setObjectName(QString::number(IDC_GRID));
    m_grid->setMinimumSize(420, 180);
    layout->addWidget(m_grid, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel("RMS Err X/Y", this));
    bottom->addWidget(edit(IDC_RMS));
    QPushButton* help = button(IDC_HELP, "&Help");
    QPushButton* close = button(1, "&Close");
    bottom->addWidget(help);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    connect(close, &QPushButton::clicked, this, &CPointInfoDlg::OnOK);

    // Hidden lists holding the text lines FillHiddenLists writes. TakeSelectedCheckPoint reads the
    // id from the start of a check-point line.
    m_gcpList = new QListWidget(this);
    m_gcpList->setObjectName("1021");
    m_gcpList->hide();
    m_checkList = new QListWidget(this);
    m_checkList->setObjectName("1024");
    m_checkList->hide();

    // Initial choices: grid by id, order 1, with "2 nd" pushed until 6 GCPs exist.
    byId->setChecked(true);
    first->setChecked(true);
    second->setDown(true);
}

// Callers use the result unchecked, so only ids given to a control in BuildControls may be passed.
QLineEdit* CPointInfoDlg::Edit(int id) const { return findChild<QLineEdit*>(QString::number(id)); }
QRadioButton* CPointInfoDlg::Radio(int id) const { return findChild<QRadioButton*>(QString::number(id)); }
QPushButton* CPointInfoDlg::Button(int id) const { return findChild<QPushButton*>(QString::number(id)); }

void CPointInfoDlg::ShowWindow() {
    // A dialog shown again is centred on its owner unless it is placed first.
    if (m_lastPos) move(*m_lastPos);
    else if (!isVisible()) PlaceClearOfImages();
    platform::showToolWindow(this);
    // Refills the grid in the current ordering, so a reopened window shows the list as it is now.
    RefreshGrid();
}

void CPointInfoDlg::PlaceClearOfImages() {
    const std::vector<QRect> windows = m_app.WindowsOf({CTessmarkDoc::kCorrected, CTessmarkDoc::kUncorrected});
    // With no image windows the dialog keeps its default placement.
    if (windows.empty()) return;
    // Polishing and activating the layout first make the size hints reflect the built controls
    // before they are measured.
    ensurePolished();
    if (layout()) layout()->activate();
    // Never shown yet: the size its first show would give it.
    if (!testAttribute(Qt::WA_Resized)) adjustSize();
    QRect shown;
    // shown becomes the bounding rectangle of all the image windows together.
    for (const QRect& w : windows) shown |= w;
    // Beside the image windows, at their top, where the screen has the room.
    QRect preferred = platform::frameRect(this);
    // The frame's size beyond the client size (title bar and borders). Placement works with framed
    // sizes, and resize gets this amount taken back off.
    const QSize extra = preferred.size() - size();
    preferred.moveTopLeft(QPoint(shown.right() + 1, shown.top()));
    QRect area = platform::availableArea(this);
    // While the main window is visible, the placement stays within it.
    if (const QWidget* main = m_app.m_pMainWnd; main && main->isVisible()) area = area.intersected(main->geometry());
    // The smallest framed size the layout allows.
    const QSize least = minimumSizeHint().expandedTo(minimumSize()) + extra;
    // Narrowed into the room beside them if need be; with too little room, at its
    // least size where it covers the least of them.
    const auto beside = PlaceBeside(shown, area, preferred.size(), least);
    const QRect placed = beside ? *beside : PlaceCoveringLeast(QRect(preferred.topLeft(), least), windows, area);
    if (placed.size() != preferred.size()) resize(placed.size() - extra);
    // A window not framed yet is moved by its inner corner; its frame goes round it.
    const bool framed = frameGeometry() != geometry();
    move(placed.topLeft() + (framed ? QPoint() : geometry().topLeft() - platform::frameRect(this).topLeft()));
}

void CPointInfoDlg::hideEvent(QHideEvent* event) {
    // Recorded on every hide, so that ShowWindow moves the window back there instead of placing it
    // again.
    m_lastPos = pos();
    QDialog::hideEvent(event);
}

void CPointInfoDlg::SetupGrid() {
    // Resets the grid to a single header row over six columns before any data row is added.
    m_grid->clearCells();
    m_grid->setFixedCols(0);
    m_grid->setRows(1);
    m_grid->setCols(6);
    m_grid->setFixedRows(1);
    const char* headers[] = {"ID", "X1", "Y1", "X2", "Y2", "RMS"};
    for (int c = 0; c < 6; ++c) {
        m_grid->setTextMatrix(0, c, headers[c]);
        m_grid->setCellAlignment(0, c, platform::AlignCenterCenter);
    }
    // Wide enough for the IDs of a long session, never narrower than the template's.
    const int idPixels = m_grid->fontMetrics().horizontalAdvance("9999") + 10;
    m_grid->setColWidth(0, std::max(kIdColumnTwips, platform::pixelsToTwips(idPixels)));
}

void CPointInfoDlg::FillGrid(const std::vector<const tessmark::CGcpData*>& rows) {
    SetupGrid();
    int n = 0;
    // Counts the non-check points; the grid gets that many rows plus the header.
    for (const auto* g : rows) n += g->m_checkPoint != 1 ? 1 : 0;
    m_grid->setRows(n + 1);
    // The field shows the id the next accepted GCP gets: after the last one in list
    // order, whatever order the grid shows.
    const auto& list = m_app.m_state.gcpList;
    if (!list.empty()) Edit(IDC_GCP_ID)->setText(QString::number(list.back().m_id + 1));
    int row = 1;
    // Without a fit there are no errors to show: no column of zeros as if fitted.
    const bool fitted = m_app.m_state.fitReady;
    // Never narrower than the IDs of a long session.
    int widest = m_grid->table()->fontMetrics().horizontalAdvance("9999");
    for (const auto* g : rows) {
        if (g->m_checkPoint == 1) continue;
        widest = std::max(widest, m_grid->table()->fontMetrics().horizontalAdvance(QString::number(g->m_id)));
        // X1/Y1 come from the reference point and X2/Y2 from the uncorrected one. "%3d" pads to
        // three characters, so 7 becomes "  7".
        const QString cells[] = {QString::number(g->m_id),          QString::asprintf("%3d", g->m_reference.x),
                                 QString::asprintf("%3d", g->m_reference.y), QString::asprintf("%3d", g->m_uncorrected.x),
                                 QString::asprintf("%3d", g->m_uncorrected.y),
                                 fitted ? Number("%f", g->m_error) : QString()};
        // Data rows fill from row 1 in the order given, which is the order the caller sorted.
        for (int c = 0; c < 6; ++c) m_grid->setTextMatrix(row, c, cells[c].toStdString());
        ++row;
    }
    // Wide enough for the longest id with the cell's margins.
    m_grid->setColWidth(0, std::max(kIdColumnTwips, platform::pixelsToTwips(widest + kIdColumnMargin)));
}

void CPointInfoDlg::RefreshGrid() {
    // The order the radios show, after every change of the list.
    if (m_ordering == 0) OnOrderWorst();
    else OnOrderById();
}

void CPointInfoDlg::FillHiddenLists() {
    m_gcpList->clear();
    m_checkList->clear();
    for (const auto& g : m_app.m_state.gcpList) {
        const bool check = g.m_checkPoint == 1;
        // The two formats differ only in the spaces before the error.
        const QString line = QString::asprintf(check ? "%d    %4d    %4d      %4d    %4d            %f"
                                                     : "%d    %4d    %4d      %4d    %4d           %f",
                                               g.m_id, g.m_reference.x, g.m_reference.y, g.m_uncorrected.x,
                                               g.m_uncorrected.y, double(g.m_error));
        (check ? m_checkList : m_gcpList)->addItem(line);
    }
}

void CPointInfoDlg::SetGeoRef(double east, double north) {
    Edit(IDC_GEO_E)->setText(Number("%f", east));
    Edit(IDC_GEO_N)->setText(Number("%f", north));
}

void CPointInfoDlg::ClearGeoRef() {
    Edit(IDC_GEO_E)->clear();
    Edit(IDC_GEO_N)->clear();
}

void CPointInfoDlg::SetUncorrected(int column, int line) {
    Edit(IDC_UNCORR_L)->setText(QString::number(line));
    Edit(IDC_UNCORR_P)->setText(QString::number(column));
}

void CPointInfoDlg::ClearUncorrected() {
    Edit(IDC_UNCORR_L)->clear();
    Edit(IDC_UNCORR_P)->clear();
}

void CPointInfoDlg::ShowPick(const tessmark::TessmarkState& state, const tessmark::IImageFile* master) {
    const auto& gcp = state.currentGcp;
    // East is the upper-left X plus the column times the X pixel size. North falls as rows go
    // down, so the row times the Y pixel size is subtracted. For example, upperLeftY 4000000, row
    // 20 and pixel size 30 give 3999400.
    if (gcp && state.referencePicked && master)
        SetGeoRef(master->m_upperLeftX + gcp->m_reference.x * master->m_pixelSizeX,
                  master->m_upperLeftY - gcp->m_reference.y * master->m_pixelSizeY);
    else ClearGeoRef();
    if (gcp && state.uncorrectedPicked) SetUncorrected(gcp->m_uncorrected.x, gcp->m_uncorrected.y);
    else ClearUncorrected();
}

void CPointInfoDlg::SetNextId(int id) { Edit(IDC_GCP_ID)->setText(QString::number(id)); }

void CPointInfoDlg::SetRms(const std::string& text) { Edit(IDC_RMS)->setText(QString::fromStdString(text)); }

// A pushed look (setDown) marks the order as not yet available; it is not a check.
void CPointInfoDlg::SetSecondOrderAvailable(bool available) { Radio(IDC_SECOND_ORDER)->setDown(!available); }

void CPointInfoDlg::SetFirstOrderAvailable(bool available) { Radio(IDC_FIRST_ORDER)->setDown(!available); }

std::optional<int> CPointInfoDlg::TakeSelectedCheckPoint() {
    QListWidgetItem* item = m_checkList->currentItem();
    // An item can be current without being selected, so both are required.
    if (!item || !item->isSelected()) return std::nullopt;
    const QString text = item->text();
    // The item is moved from one list to the other, so it leaves the check list even when its id
    // does not parse.
    m_gcpList->addItem(m_checkList->takeItem(m_checkList->row(item)));
    bool ok = false;
    // The id is the text before the first space, which is where FillHiddenLists writes it. A
    // failed parse gives nothing.
    const int id = text.section(' ', 0, 0).toInt(&ok);
    return ok ? std::optional<int>(id) : std::nullopt;
}

void CPointInfoDlg::OnAcceptAsGcp() {
    // Sent as the command itself: a selected check point is taken back even while no
    // new pair is picked.
    if (CMainFrame* frame = m_app.m_pMainWnd) frame->GetCommandRoute().Execute(ID_ACCEPT_GCP);
}

void CPointInfoDlg::Refit() {
    // The refit runs only when some document is open; the grid is refilled in either case.
    if (!m_app.Documents().empty()) tessmark::RefitChosenOrder(m_app.m_state);
    RefreshGrid();
}

void CPointInfoDlg::OnFirstOrder() {
    auto& state = m_app.m_state;
    // With fewer than 3 GCPs, both radios are unchecked and "1st" gets the pushed look. firstOrder
    // keeps its value and nothing is refitted.
    if (state.gcpList.size() < 3) {
        Uncheck(Radio(IDC_SECOND_ORDER));
        Radio(IDC_SECOND_ORDER)->setDown(false);
        Uncheck(Radio(IDC_FIRST_ORDER));
        Radio(IDC_FIRST_ORDER)->setDown(true);
        return;
    }
    state.firstOrder = true;
    Refit();
}

void CPointInfoDlg::OnSecondOrder() {
    auto& state = m_app.m_state;
    // With fewer than 6 GCPs, "2 nd" is unchecked and pushed. With 3 to 5 GCPs, "1st" is checked
    // and unpushed again, while firstOrder itself is left as it was.
    if (state.gcpList.size() < 6) {
        Uncheck(Radio(IDC_SECOND_ORDER));
        Radio(IDC_SECOND_ORDER)->setDown(true);
        if (state.gcpList.size() >= 3) {
            Radio(IDC_FIRST_ORDER)->setChecked(true);
            Radio(IDC_FIRST_ORDER)->setDown(false);
        }
        return;
    }
    state.firstOrder = false;
    Refit();
}

void CPointInfoDlg::OnOrderWorst() {
    m_ordering = 0;
    std::vector<const tessmark::CGcpData*> rows;
    for (const auto& g : m_app.m_state.gcpList) rows.push_back(&g);
    // Sorts by descending error. A stable sort keeps list order among equal errors.
    std::stable_sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) { return a->m_error > b->m_error; });
    FillGrid(rows);
}

void CPointInfoDlg::OnOrderById() {
    m_ordering = 1;
    std::vector<const tessmark::CGcpData*> rows;
    for (const auto& g : m_app.m_state.gcpList) rows.push_back(&g);
    // Ascending id; GCPs with equal ids keep their list order.
    std::stable_sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) { return a->m_id < b->m_id; });
    FillGrid(rows);
}

void CPointInfoDlg::OnDelete() {
    auto& state = m_app.m_state;
    if (state.gcpList.empty()) {
        platform::AfxMessageBox(kNothingToDelete);
        return;
    }
    // The grid's current row; a negative value means no row is selected.
    const int row = m_grid->row();
    if (row < 0) {
        platform::AfxMessageBox(kNothingSelected);
        return;
    }
    // The header row reads "ID", which parses as 0, so the erase is skipped unless a GCP has id 0.
    const int id = QString::fromStdString(m_grid->textMatrix(row, 0)).trimmed().toInt();
    const auto it = std::find_if(state.gcpList.begin(), state.gcpList.end(),
                                 [id](const tessmark::CGcpData& g) { return g.m_id == id; });
    if (it != state.gcpList.end()) {
        state.gcpList.erase(it);
        state.gcpsUnsaved = true;
        // The point being picked takes over the next id, now one lower.
        --state.nextGcpId;
        if (state.currentGcp) state.currentGcp->m_id = state.nextGcpId;
    }
    if (state.gcpList.size() < 6) Radio(IDC_SECOND_ORDER)->setDown(true);
    // The remaining GCPs are renumbered from 1 in list order, so ids stay consecutive: deleting 2
    // from 1, 2, 3 leaves 1, 2.
    int next = 1;
    for (auto& g : state.gcpList) g.m_id = next++;
    // An emptied list starts ids again from 0.
    if (state.gcpList.empty()) state.nextGcpId = 0;
    SetNextId(state.nextGcpId);
    Refit();
    // No fit stands for what is left: no RMS either, but why when it could.
    if (!state.fitReady) SetRms(tessmark::NoFitRms(state));
    // Every document is told that the GCP list changed.
    m_app.UpdateEveryDocument(tessmark::HINT_GCP_LIST);
}

void CPointInfoDlg::OnOK() {
    // Every document repaints before the window hides.
    m_app.UpdateEveryDocument(tessmark::HINT_REPAINT);
    hide();
}

// Escape and the close button only hide the window, so ShowWindow can show the same dialog again.
void CPointInfoDlg::reject() { hide(); }
