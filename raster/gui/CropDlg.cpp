#include "CropDlg.h"

#include "platform/core/Messages.h"
#include "platform/gui/DataExchange.h"
#include "platform/gui/GuiServices.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <cstdio>

namespace {

// Dialog units of the template ("MS Sans Serif" 8) to screen pixels.
QRect dlu(int x, int y, int w, int h) {
    auto px = [](int v) { return v * 3 / 2; };
    auto py = [](int v) { return v * 13 / 8; };
    return QRect(px(x), py(y), px(w), py(h));
}

std::string format(const char* pattern, int a, int b) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

void setTextIfChanged(QLineEdit* e, const QString& text) {
    if (e->text() != text) e->setText(text);  // no change, no notification
}

}  // namespace

CCropDlg::CCropDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Subset Image  :");
    setFixedSize(dlu(0, 0, 206, 97).size());
    auto* frame = new QGroupBox(this);
    frame->setGeometry(dlu(1, 1, 203, 94));
    m_mainLabel = new QLabel("Main Image :", this);
    m_mainLabel->setObjectName(QString::number(IDC_MAIN_TEXT));
    m_mainLabel->setGeometry(dlu(7, 11, 188, 9));
    (new QLabel("Upper Left ( x , y ) :", this))->setGeometry(dlu(7, 28, 60, 11));
    (new QLabel("Lower Right ( x , y ) :", this))->setGeometry(dlu(7, 46, 65, 11));
    const QRect places[4] = {dlu(74, 25, 56, 16), dlu(137, 25, 56, 16), dlu(74, 44, 56, 16), dlu(137, 44, 56, 16)};
    for (int i = 0; i < 4; ++i) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::number(IDC_LEFT + i));
        e->setGeometry(places[i]);
        e->setAlignment(Qt::AlignCenter);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
        m_edits[i] = e;
    }
    connect(m_edits[0], &QLineEdit::textEdited, this, [this] { OnChangeLeft(); });
    connect(m_edits[1], &QLineEdit::textEdited, this, [this] { OnChangeTop(); });
    connect(m_edits[2], &QLineEdit::textEdited, this, [this] { OnChangeRight(); });
    connect(m_edits[3], &QLineEdit::textEdited, this, [this] { OnChangeBottom(); });
    m_subsetLabel = new QLabel("Subset Image :", this);
    m_subsetLabel->setObjectName(QString::number(IDC_SUBSET_TEXT));
    m_subsetLabel->setGeometry(dlu(7, 64, 188, 9));
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName(QString::number(IDC_OK));
    ok->setGeometry(dlu(49, 79, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName(QString::number(IDC_CANCEL));
    cancel->setGeometry(dlu(103, 79, 50, 14));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CCropDlg::~CCropDlg() = default;

QLineEdit* CCropDlg::edit(int id) const {
    return id >= IDC_LEFT && id <= IDC_BOTTOM ? m_edits[id - IDC_LEFT] : nullptr;
}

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
    return ExchangeEdit(IDC_LEFT, m_left, 0, m_cols - 1, save) && ExchangeEdit(IDC_TOP, m_top, 0, m_rows - 1, save) &&
           ExchangeEdit(IDC_RIGHT, m_right, 1, m_cols, save) && ExchangeEdit(IDC_BOTTOM, m_bottom, 1, m_rows, save);
}

void CCropDlg::UpdateTexts() {
    m_left = m_rect.left;
    m_top = m_rect.top;
    m_right = m_rect.right;
    m_bottom = m_rect.bottom;
    m_mainText = format("Total   Rows :%d   Cols : %d ", m_rows, m_cols);
    m_subsetText = format("Subset Image  Rows : %d   Cols : %d ", m_bottom - m_top, m_right - m_left);
    DoDataExchange(false);
}

void CCropDlg::OnChangeCorner() {
    DoDataExchange(true);  // a refused value keeps its member; the texts follow the rest
    m_rect = {m_left, m_top, m_right, m_bottom};
    UpdateTexts();
}

void CCropDlg::OnChangeLeft() { OnChangeCorner(); }
void CCropDlg::OnChangeTop() { OnChangeCorner(); }
void CCropDlg::OnChangeRight() { OnChangeCorner(); }
void CCropDlg::OnChangeBottom() { OnChangeCorner(); }

void CCropDlg::OnOK() {
    if (!DoDataExchange(true)) return;
    if (m_left >= m_right || m_top >= m_bottom) {
        platform::AfxMessageBox("AOI is Invalid");
        return;
    }
    m_rect = {m_left, m_top, m_right, m_bottom};
    accept();
}
