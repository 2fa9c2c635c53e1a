#pragma once
// How the small tools run their modal dialogs: exec() by default; tests install a
// runner that works the dialog and returns its result.
#include <functional>

class QDialog;

namespace tools {

int RunModal(QDialog& dialog);
// Null restores exec().
void SetModalRunner(std::function<int(QDialog&)> runner);

}  // namespace tools
