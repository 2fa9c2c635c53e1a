/*
 * Reads integer and real fields out of line edits for dialogs. The text is trimmed and parsed. On
 * a refusal a warning box is shown, the edit gets the focus back, false is returned and the member
 * keeps its value. The member is written only on success.
 */
#include "DataExchange.h"

#include "platform/core/Messages.h"

#include <QLineEdit>

#include <cmath>
#include <string>

namespace platform {

bool TakeInteger(QLineEdit* edit, int& member, int lowest, int highest) {
    bool isInt = false;
    // Text outside int's range also fails to parse, so it gets the "integer" message rather than
    // the range one.
    const int value = edit->text().trimmed().toInt(&isInt);
    if (!isInt) {
        AfxMessageBox("Please enter an integer.", MB_OK | MB_ICONEXCLAMATION);
        edit->setFocus();
        return false;
    }
    // Both bounds are inclusive: with 1 and 49, the values 1 and 49 pass and 50 is refused.
    if (value < lowest || value > highest) {
        AfxMessageBox("Please enter an integer between " + std::to_string(lowest) + " and " + std::to_string(highest) +
                          ".",
                      MB_OK | MB_ICONEXCLAMATION);
        edit->setFocus();
        return false;
    }
    member = value;
    return true;
}

bool TakeFloat(QLineEdit* edit, float& member) {
    bool isNumber = false;
    const float value = edit->text().trimmed().toFloat(&isNumber);
    // "nan" and "inf" read as numbers, but no field of the suite can use them.
    if (!isNumber || !std::isfinite(value)) {
        AfxMessageBox("Please enter a number.", MB_OK | MB_ICONEXCLAMATION);
        edit->setFocus();
        return false;
    }
    member = value;
    return true;
}

}  // namespace platform
