/*
 * A dialog for checking and editing a crop rectangle. The constructor lays out two caption labels,
 * four digit-only edits and OK/Cancel. DoModal runs OnInitDialog, and UpdateTexts then copies
 * m_rect into the four corner members, rebuilds both captions and writes everything to the
 * controls. Each user keystroke goes through OnChangeCorner, which reads the edits back, rebuilds
 * m_rect and refreshes the texts. OnOK repeats the range checks and also requires left < right and
 * top < bottom before it stores m_rect and accepts.
 */
#include "CropDlg.h"

#include "platform/core/Messages.h"
#include "platform/gui/DataExchange.h"
#include "platform/gui/GuiServices.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Output longer than 127 characters is cut short. For example, ("Total   Rows :%d   Cols : %d ",
// 512, 640) gives "Total   Rows :512   Cols : 640 ".
std::string format(const char* pattern, int a, int b) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

void setTextIfChanged(QLineEdit* e, const QString& text) {
    if (e->text() != text) e->setText(text);  // no change, no notification
}

}  // namespace

// The template's arrangement in a layout, so that every caption shows whole in the
// font the desktop gives (fixed places cut "Upper Left ( x , y ) :" short).
CCropDlg::CCropDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Subset Image  :");
    auto* frame = new QGroupBox(this);
    auto* grid = new QGridLayout(frame);
    m_mainLabel = new QLabel("Main Image :", frame);
    m_mainLabel->setObjectName(QString::number(IDC_MAIN_TEXT));
    grid->addWidget(m_mainLabel, 0, 0, 1, 3);
    grid->addWidget(new QLabel("Upper Left ( x , y ) :", frame), 1, 0);
    grid->addWidget(new QLabel("Lower Right ( x , y ) :", frame), 2, 0);
    // Edits of the template's 56 dialog units: 14 average characters.
    const int editWidth = fontMetrics().averageCharWidth() * 14;
    // The slot is chosen by i / 2 for the row and i % 2 for the column: left and top go in the
    // upper-left row, right and bottom in the lower-right row. The object names rely on
    // IDC_LEFT..IDC_BOTTOM being consecutive, as edit() does.
    for (int i = 0; i < 4; ++i) {
        auto* e = new QLineEdit(frame);
        e->setObjectName(QString::number(IDC_LEFT + i));
        e->setMinimumWidth(editWidth);
        e->setAlignment(Qt::AlignCenter);
        // Only digits can be typed, so negative values never appear. Empty text still passes the
        // validator and is left to DoDataExchange.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
        grid->addWidget(e, 1 + i / 2, 1 + i % 2);
        m_edits[i] = e;
    }
    // textEdited fires only on user edits, not on setText, so UpdateTexts writing back into the
    // edits does not re-enter these handlers.
    connect(m_edits[0], &QLineEdit::textEdited, this, [this] { OnChangeLeft(); });
    connect(m_edits[1], &QLineEdit::textEdited, this, [this] { OnChangeTop(); });
    connect(m_edits[2], &QLineEdit::textEdited, this, [this] { OnChangeRight(); });
    connect(m_edits[3], &QLineEdit::textEdited, this, [this] { OnChangeBottom(); });
    m_subsetLabel = new QLabel("Subset Image :", frame);
    m_subsetLabel->setObjectName(QString::number(IDC_SUBSET_TEXT));
    grid->addWidget(m_subsetLabel, 3, 0, 1, 3);
    auto* ok = new QPushButton("OK", frame);
    ok->setObjectName(QString::number(IDC_OK));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    auto* cancel = new QPushButton("Cancel", frame);
    cancel->setObjectName(QString::number(IDC_CANCEL));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    grid->addLayout(buttons, 4, 0, 1, 3);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->addWidget(frame);
    // A modal frame of its contents' size: the texts it is given widen it as needed.
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

CCropDlg::~CCropDlg() = default;

// Any id outside the four edits gives nullptr.
QLineEdit* CCropDlg::edit(int id) const {
    return id >= IDC_LEFT && id <= IDC_BOTTOM ? m_edits[id - IDC_LEFT] : nullptr;
}

// OnInitDialog runs before exec so that the edits show the m_rect the caller set.
int CCropDlg::DoModal() {
    OnInitDialog();
    return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void CCropDlg::OnInitDialog() { UpdateTexts(); }

bool CCropDlg::ExchangeEdit(int id, int& member, int lowest, int highest, bool save) {
    QLineEdit* e = edit(id);
    if (!save) {
        setTextIfChanged(e, QString::number(member));
        return true;
    }
    return platform::TakeInteger(e, member, lowest, highest);
}

// Right and bottom are exclusive, so they may reach the column and row counts.
bool CCropDlg::DoDataExchange(bool save) {
    if (!save) {
        m_mainLabel->setText(platform::qs(m_mainText));
        m_subsetLabel->setText(platform::qs(m_subsetText));
    }
    // The && chain stops at the first refused edit, in the order left, top, right, bottom. With
    // m_cols 640, left may be 0..639 and right 1..640.
    return ExchangeEdit(IDC_LEFT, m_left, 0, m_cols - 1, save) && ExchangeEdit(IDC_TOP, m_top, 0, m_rows - 1, save) &&
           ExchangeEdit(IDC_RIGHT, m_right, 1, m_cols, save) && ExchangeEdit(IDC_BOTTOM, m_bottom, 1, m_rows, save);
}

void CCropDlg::UpdateTexts() {
    m_left = m_rect.left;
    m_top = m_rect.top;
    m_right = m_rect.right;
    m_bottom = m_rect.bottom;
    m_mainText = format("Total   Rows :%d   Cols : %d ", m_rows, m_cols);
    // The subset size is right minus left and bottom minus top. For example, the rectangle (10,
    // 20, 110, 70) gives Rows 50 and Cols 100.
    m_subsetText = format("Subset Image  Rows : %d   Cols : %d ", m_bottom - m_top, m_right - m_left);
    DoDataExchange(false);
}

void CCropDlg::OnChangeCorner() {
    DoDataExchange(true);  // a refused value keeps its member; the texts follow the rest
    m_rect = {m_left, m_top, m_right, m_bottom};
    // This writes the members back into all four edits, so an edit whose value was refused shows
    // the kept value again.
    UpdateTexts();
}

void CCropDlg::OnChangeLeft() { OnChangeCorner(); }
void CCropDlg::OnChangeTop() { OnChangeCorner(); }
void CCropDlg::OnChangeRight() { OnChangeCorner(); }
void CCropDlg::OnChangeBottom() { OnChangeCorner(); }

void CCropDlg::OnOK() {
    if (!DoDataExchange(true)) return;
    // The per-edit ranges alone still allow left 100 with right 100, which is caught here.
    if (m_left >= m_right || m_top >= m_bottom) {
        platform::AfxMessageBox("AOI is Invalid");
        return;
    }
    m_rect = {m_left, m_top, m_right, m_bottom};
    accept();
}
