#include "VectorAttributes.h"

#include "platform/gui/Desktop.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Dialog units of the template ("MS Sans Serif" 8) to screen pixels.
QRect dlu(int x, int y, int w, int h) {
    auto px = [](int v) { return v * 3 / 2; };
    auto py = [](int v) { return v * 13 / 8; };
    return QRect(px(x), py(y), px(w), py(h));
}

}  // namespace

// The template's size is the least; the window grows to its text within the screen.
CVectorAttributes::CVectorAttributes(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Vector Attributes  :");
    setModal(false);
    const QRect frame = dlu(400, 300, 124, 114);
    setGeometry(frame);
    setMinimumSize(frame.size());
    m_editText = new QPlainTextEdit(this);
    m_editText->setObjectName(QString::number(IDC_TEXT));
    m_editText->setReadOnly(true);
    m_editText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editText->setLineWrapMode(QPlainTextEdit::NoWrap);
    const QRect edit = dlu(3, 1, 116, 110);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(edit.left(), edit.top(), frame.width() - edit.right() - 1,
                               frame.height() - edit.bottom() - 1);
    layout->addWidget(m_editText);
}

// The whole text, its widest line and every line, with the edit's frame, margins
// and scroll bar around it.
QSize CVectorAttributes::WantedSize() const {
    const QSize text = platform::textExtent(m_editText->font(), m_editText->toPlainText());
    const int margin = 2 * (m_editText->frameWidth() + int(m_editText->document()->documentMargin()));
    const int scrollBar = m_editText->verticalScrollBar()->sizeHint().width();
    const QMargins around = layout()->contentsMargins();
    // A little room past the widest line: the edit keeps one for its cursor.
    constexpr int kSlack = 12;
    return {text.width() + margin + scrollBar + around.left() + around.right() + kSlack,
            text.height() + margin + around.top() + around.bottom() + kSlack};
}

CVectorAttributes::~CVectorAttributes() = default;

void CVectorAttributes::CreateWindow() { m_bCreated = true; }

void CVectorAttributes::SetText(const std::string& text) {
    // The text's lines end in "\r\n"; the box shows one break for each.
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    shown.replace("\r\n", "\n");
    m_editText->setPlainText(shown);
    platform::fitToSize(this, WantedSize());
}

std::string CVectorAttributes::Text() const {
    QString text = m_editText->toPlainText();
    text.replace("\n", "\r\n");
    return text.toStdString();
}

void CVectorAttributes::ShowWindow() {
    if (!m_bCreated) return;
    show();
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    update();
}

void CVectorAttributes::HideWindow() { hide(); }

void CVectorAttributes::DestroyWindow() {
    hide();
    m_bCreated = false;
}
