#pragma once
// Taking an integer out of an edit control as the dialogs' data exchange does: first
// it must be an integer ("Please enter an integer."), then lie in its range ("Please
// enter an integer between 1 and 49."). On a refusal the message is shown, the member
// keeps its value and the edit gets the focus.
class QLineEdit;

namespace platform {

bool TakeInteger(QLineEdit* edit, int& member, int lowest, int highest);

// A real the same way: "Please enter a number." when the text is none.
bool TakeFloat(QLineEdit* edit, float& member);

}  // namespace platform
