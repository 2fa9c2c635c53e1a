#include "ExtentEdit.h"

#include <QKeyEvent>

namespace gridlocus {

int filterKeyCode(int qtKey, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return (keypad ? 96 : 48) + (qtKey - Qt::Key_0);
    if (keypad) {
        // Some layouts give the keypad's point as a comma.
        return qtKey == Qt::Key_Period || qtKey == Qt::Key_Comma ? 110 : 0;
    }
    switch (qtKey) {
    case Qt::Key_Period:
    case Qt::Key_Greater: return 190;
    case Qt::Key_ParenRight: return 48;
    case Qt::Key_Exclam: return 49;
    case Qt::Key_At: return 50;
    case Qt::Key_NumberSign: return 51;
    case Qt::Key_Dollar: return 52;
    case Qt::Key_Percent: return 53;
    case Qt::Key_AsciiCircum: return 54;
    case Qt::Key_Ampersand: return 55;
    case Qt::Key_Asterisk: return 56;
    case Qt::Key_ParenLeft: return 57;
    default: return 0;
    }
}

bool isExtentKey(int keyCode) {
    return (keyCode >= 48 && keyCode <= 57) || (keyCode >= 96 && keyCode <= 105) || keyCode == 190 ||
           keyCode == 110;
}

ExtentEdit::ExtentEdit(bool* sharedFlag, QWidget* parent) : QLineEdit(parent), m_notAllowed(sharedFlag) {
    setMaxLength(5);
    connect(this, &QLineEdit::textChanged, this, &ExtentEdit::onTextChanged);
}

void ExtentEdit::setProgramText(const QString& text) {
    *m_notAllowed = false;
    setText(text);
}

void ExtentEdit::keyPressEvent(QKeyEvent* event) {
    *m_notAllowed = !isExtentKey(filterKeyCode(event->key(), event->modifiers()));
    QLineEdit::keyPressEvent(event);
}

void ExtentEdit::onTextChanged() {
    if (*m_notAllowed && !text().isEmpty()) {
        *m_notAllowed = false;
        setText(m_lastAccepted);  // raises one more change, with the flag clear
    }
    m_lastAccepted = text();
}

}  // namespace gridlocus
