/*
 * Keeps an extent box to the shape of a number being typed by checking each change after it has
 * happened and putting back the last accepted text when the check fails. Text set through
 * setProgramText passes unchecked and still becomes the accepted text.
 */
#include "ExtentEdit.h"

#include <QToolTip>

namespace gridlocus {

bool isExtentShape(const QString& text) {
    if (text.size() > kExtentLength) return false;
    int points = 0, decimals = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '-' && i == 0) continue;
        // Only the first point is let through; a second falls to the digit test and fails, as in
        // "1.2.3".
        if (c == '.' && ++points == 1) continue;
        if (c < '0' || c > '9') return false;
        // Digits after the point are counted, so "12.123456" fails at its sixth decimal.
        if (points == 1 && ++decimals > kExtentDecimals) return false;
    }
    return true;
}

ExtentEdit::ExtentEdit(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(kExtentLength);
    setToolTip(kExtentRule);
    connect(this, &QLineEdit::textChanged, this, &ExtentEdit::onTextChanged);
}

void ExtentEdit::setProgramText(const QString& text) {
    m_settingByProgram = true;
    setText(text);
    m_settingByProgram = false;
}

void ExtentEdit::onTextChanged() {
    if (!m_settingByProgram && !isExtentShape(text())) {
        // The cursor steps back one, to where the refused character went in, and is kept within
        // the restored text.
        const int cursor = std::max(0, cursorPosition() - 1);
        setText(m_lastAccepted);  // raises one more change, of an accepted text
        setCursorPosition(std::min(cursor, int(m_lastAccepted.size())));
        if (isVisible()) QToolTip::showText(mapToGlobal(QPoint(0, height())), kExtentRule, this);
        return;
    }
    m_lastAccepted = text();
}

}  // namespace gridlocus
