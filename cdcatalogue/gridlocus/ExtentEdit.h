#pragma once
// An extent box: decimal degrees as a user types them. Every change that leaves the
// text the shape of a number being written (a leading minus for the south and the
// west, digits, one point) stands, whatever key made it, so Backspace, Delete, the
// arrows, selections and pasting work as in any box; any other change puts back the
// box's last accepted text, and the box says its rule beside it. A degree takes at
// most five decimals (about a metre); ten characters hold "-180.12345".
#include "GridlocusRules.h"

#include <QLineEdit>

namespace gridlocus {

inline constexpr int kExtentLength = 10;
// The rule, as the box says it when it refuses a change.
inline constexpr const char* kExtentRule =
    "Decimal degrees: digits and one point, up to five decimals; a minus first for the south or the west.";

// Whether a box may hold this text while it is being typed ("", "-", "12.", ".5" ...).
bool isExtentShape(const QString& text);

class ExtentEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ExtentEdit(QWidget* parent);

    // Text set by the program (at load); the check never undoes it.
    void setProgramText(const QString& text);
    const QString& lastAccepted() const { return m_lastAccepted; }

private:
    void onTextChanged();

    bool m_settingByProgram = false;
    QString m_lastAccepted;
};

}  // namespace gridlocus
