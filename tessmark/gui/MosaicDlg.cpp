/*
 * Runs the modeless mosaic dialog: Create builds its widgets once, and ShowFor shows it, first
 * placing it clear of the rectangle from m_clearOf. The handlers change the polygon held in
 * m_state through the tessmark functions, rebuild the list from m_state, and send hints through
 * m_updateEveryDocument. Preview alone goes only to the views of m_pDoc. Most buttons do nothing
 * until m_state.fitReady is set. m_add is null until Create, so OnInitDialog and OnAdd need it to
 * have run.
 */
#include "tessmark/gui/MosaicDlg.h"

#include "platform/core/Messages.h"
#include "platform/gui/Desktop.h"
#include "tessmark/core/MosaicPolygon.h"
#include "tessmark/core/RectifyFiles.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The object name is the control id, which the tests use with findChild; with autoDefault off,
// Enter does not click a focused button.
QPushButton* Button(const char* text, int id, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    return b;
}

}  // namespace

CMosaicDlg::CMosaicDlg(tessmark::TessmarkState& state, QWidget* parent) : QDialog(parent), m_state(state) {
    setObjectName(QString::number(IDD));
    setWindowTitle("MOSAIC");
    setModal(false);
}

CMosaicDlg::~CMosaicDlg() = default;

bool CMosaicDlg::Create() {
    // Repeat calls return at once, so the widgets and connections are made only one time.
    if (m_created) return true;
    auto* layout = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    QMenu* file = menu->addMenu("File");
    QAction* load = file->addAction("Load Mosaic");
    load->setObjectName(QString::number(ID_LOAD_MOSAIC));
    QAction* save = file->addAction("Save Mosaic");
    save->setObjectName(QString::number(ID_SAVE_MOSAIC));
    connect(load, &QAction::triggered, this, [this] { OnLoadMosaic(); });
    connect(save, &QAction::triggered, this, [this] { OnSaveMosaic(); });
    layout->setMenuBar(menu);

    auto* body = new QHBoxLayout;
    m_list = new QListWidget(this);
    m_list->setObjectName(QString::number(IDC_VERTICES));
    m_list->setFont(QFont("Monospace"));
    m_list->setMinimumWidth(110);
    body->addWidget(m_list, 1);
    auto* buttons = new QVBoxLayout;
    m_add = Button("ADD", IDC_ADD, this);
    m_add->setCheckable(true);
    QPushButton* finish = Button("FINISH", IDC_FINISH, this);
    QPushButton* del = Button("DEL MOSAIC", IDC_DEL_MOSAIC, this);
    QPushButton* line = Button("DELETE LINE", IDC_DELETE_LINE, this);
    m_preview = Button("PREVIEW", IDC_PREVIEW, this);
    QPushButton* close = Button("CLOSE", IDC_CLOSE, this);
    for (QPushButton* b : {m_add, finish, del, line, m_preview, close}) buttons->addWidget(b);
    buttons->addStretch(1);
    body->addLayout(buttons);
    layout->addLayout(body);
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(finish, &QPushButton::clicked, this, [this] { OnFinish(); });
    connect(del, &QPushButton::clicked, this, [this] { OnDelMosaic(); });
    connect(line, &QPushButton::clicked, this, [this] { OnDeleteLine(); });
    connect(m_preview, &QPushButton::clicked, this, [this] { OnPreview(); });
    connect(close, &QPushButton::clicked, this, [this] { OnOK(); });
    m_created = true;
    // Starts with ADD off and the list filled from the current state.
    OnInitDialog();
    return true;
}

// The document is recorded only when the window is first made; later calls keep that first
// document even if they pass another one or null.
void CMosaicDlg::ShowFor(platform::CDocument* doc) {
    if (!m_created) {
        Create();
        m_pDoc = doc;
    }
    // Placement happens only while the window is hidden and only when m_clearOf gives a non-empty
    // rectangle; otherwise the window stays where it was.
    if (!isVisible() && m_clearOf) {
        if (const QRect avoid = m_clearOf(); !avoid.isEmpty()) {
            // A window never shown takes its layout's size when it first shows: take it now.
            if (!testAttribute(Qt::WA_Resized)) adjustSize();
            QRect preferred = platform::frameRect(this);
            // Where it would open by itself: over the middle of the main window.
            if (!testAttribute(Qt::WA_Moved) && parentWidget())
                preferred.moveCenter(parentWidget()->window()->frameGeometry().center());
            move(platform::placeClear(preferred, avoid, platform::availableArea(this)).topLeft());
        }
    }
    platform::showToolWindow(this);
}

void CMosaicDlg::OnInitDialog() {
    m_addMode = false;
    m_add->setChecked(false);
    RefreshList();
}

void CMosaicDlg::Broadcast(long hint) {
    if (m_updateEveryDocument) m_updateEveryDocument(hint);
}

void CMosaicDlg::RefreshList() {
    if (!m_list) return;
    m_list->clear();
    for (int i = 0; i <= m_state.mosaicLast && i < tessmark::kMosaicVertices; ++i)
        m_list->addItem(QString::fromStdString(tessmark::MosaicListLine(m_state, i)));
    update();
}

// The row equals the vertex index, because RefreshList adds one line per vertex starting at 0. The
// result is -1 while the window is hidden or unless exactly one row is selected.
int CMosaicDlg::ChosenVertex() const {
    if (!m_list || !isVisible()) return -1;
    const QList<QListWidgetItem*> chosen = m_list->selectedItems();
    return chosen.size() == 1 ? m_list->row(chosen.front()) : -1;
}

// The answer is true whenever ADD and editing are on, even when AddMosaicVertex refuses the point.
// The view therefore swallows clicks past the limit: in the tests, 65 clicks leave kMosaicVertices
// - 1 lines.
bool CMosaicDlg::TakeClick(platform::CPoint master) {
    if (!m_addMode || !m_state.mosaicEditing) return false;
    if (tessmark::AddMosaicVertex(m_state, master)) {
        RefreshList();
        Broadcast(HINT_CHANGED);
    }
    return true;
}

void CMosaicDlg::OnAdd() {
    // A checkable button has already toggled itself when clicked; setChecked below keeps it in
    // step with m_addMode. Editing is switched on on every press, including the one that turns ADD
    // off.
    m_addMode = !m_addMode;
    m_state.mosaicEditing = true;
    Broadcast(HINT_CHANGED);
    m_add->setChecked(m_addMode);
}

void CMosaicDlg::OnDeleteLine() {
    if (!m_state.fitReady) return;
    // The line chosen in the list, else the last one.
    const int chosen = ChosenVertex();
    // RefreshList rebuilds the list, which clears the selection, so a second press without a new
    // choice removes the last vertex.
    const bool deleted =
        chosen >= 0 ? tessmark::DeleteMosaicVertexAt(m_state, chosen) : tessmark::DeleteMosaicVertex(m_state);
    if (!deleted) return;
    RefreshList();
    Broadcast(HINT_CHANGED);
}

void CMosaicDlg::OnDelMosaic() {
    if (!m_state.fitReady) return;
    tessmark::DeleteMosaic(m_state);
    RefreshList();
    Broadcast(HINT_DELETED);
}

void CMosaicDlg::OnFinish() {
    // FinishMosaic refusing, as it does with two vertices in the tests, leaves ADD on.
    if (!m_state.fitReady || !tessmark::FinishMosaic(m_state)) return;
    RefreshList();
    Broadcast(HINT_CHANGED);
    m_addMode = false;
    m_add->setChecked(false);
}

void CMosaicDlg::OnPreview() {
    if (!m_state.fitReady) return;
    if (!tessmark::MosaicClosed(m_state)) {
        platform::MessageBox(tessmark::msg::kMosaicIncomplete, tessmark::kAppTitle, platform::MB_ICONINFORMATION);
        return;
    }
    // The preview hint goes only to m_pDoc's views, and only once the polygon is defined and
    // neither ADD nor editing is on.
    if (m_state.mosaicDefined && !m_addMode && !m_state.mosaicEditing && m_pDoc)
        m_pDoc->UpdateAllViews(nullptr, HINT_PREVIEW);
}

void CMosaicDlg::OnOK() {
    // OnDelMosaic returns early without a fit, but the deleted hint below is still sent, and the
    // window hides either way. reject also comes here, so Escape behaves the same.
    OnDelMosaic();
    Broadcast(HINT_DELETED);
    hide();
}

void CMosaicDlg::OnLoadMosaic() {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.defaultExt = "mos";
    request.filter = "(*.mos)|*.mos|";
    const auto chosen = platform::GetOpenFileName(request);
    // A cancelled dialog, an empty name or a failed load leaves the list and the views untouched.
    if (!chosen || chosen->empty() || !tessmark::LoadMosaicFile(m_state, *chosen)) return;
    RefreshList();
    Broadcast(HINT_LOADED);
}

void CMosaicDlg::OnSaveMosaic() {
    // mosaicLast is the last vertex index, so three drawn vertices (mosaicLast 2) are refused.
    // FINISH adds the closing vertex, making it 3, and saving then goes ahead.
    if (m_state.mosaicLast <= 2) {
        platform::MessageBox(tessmark::msg::kMosaicTooFewToSave, tessmark::kAppTitle, platform::MB_ICONINFORMATION);
        return;
    }
    if (!tessmark::ConfirmSaveOpenMosaic(m_state)) return;
    tessmark::OutputQuestion question;
    question.request.defaultExt = "mos";
    question.request.filter = "(*.mos)|*.mos|";
    // Nothing is saved when AskOutputPath returns no path.
    if (const auto chosen = tessmark::AskOutputPath(m_state, std::move(question)))
        tessmark::SaveMosaicFile(m_state, *chosen);
}
