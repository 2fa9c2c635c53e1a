#include "VectorAttributes.h"

#include <QPlainTextEdit>

namespace {

// Dialog units of the template ("MS Sans Serif" 8) to screen pixels.
QRect dlu(int x, int y, int w, int h) {
    auto px = [](int v) { return v * 3 / 2; };
    auto py = [](int v) { return v * 13 / 8; };
    return QRect(px(x), py(y), px(w), py(h));
}

}  // namespace

CVectorAttributes::CVectorAttributes(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Vector Attributes  :");
    setModal(false);
    const QRect frame = dlu(400, 300, 124, 114);
    setGeometry(frame);
    setFixedSize(frame.size());
    m_editText = new QPlainTextEdit(this);
    m_editText->setObjectName(QString::number(IDC_TEXT));
    m_editText->setReadOnly(true);
    m_editText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editText->setGeometry(dlu(3, 1, 116, 110));
}

CVectorAttributes::~CVectorAttributes() = default;

void CVectorAttributes::CreateWindow() { m_bCreated = true; }

void CVectorAttributes::SetText(const std::string& text) {
    // The text's lines end in "\r\n"; the box shows one break for each.
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    shown.replace("\r\n", "\n");
    m_editText->setPlainText(shown);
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
