#pragma once
// The extent boxes' typing filter. A key going down in any of the four boxes sets a
// flag they share, cleared again for the digit, keypad digit, full-stop and keypad
// point keys whatever the shift state. A change of a box's text while the flag is
// set (and the text not empty) puts back the box's last accepted text. So a key that
// is not allowed is undone at the next change: Backspace can empty a one-character
// box but not shorten a longer one.
#include <QLineEdit>

class QKeyEvent;

namespace gridlocus {

// The key code that decides, in the numbering the filter's keys are known by
// (48-57 digits, 96-105 keypad digits, 110 keypad point, 190 full stop). Shifted
// digit and full-stop keys are recognised by what they type on the US layout.
int filterKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);
bool isExtentKey(int keyCode);

class ExtentEdit : public QLineEdit {
    Q_OBJECT
public:
    ExtentEdit(bool* sharedFlag, QWidget* parent);

    // Text set by the program (at load, by the order check); the filter never undoes it.
    void setProgramText(const QString& text);
    const QString& lastAccepted() const { return m_lastAccepted; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onTextChanged();

    bool* m_notAllowed;
    QString m_lastAccepted;
};

}  // namespace gridlocus
