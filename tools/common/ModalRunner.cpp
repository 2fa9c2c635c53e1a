/*
 * Runs a dialog through the installed runner when one is set, otherwise through exec(); the runner
 * lives in one static.
 */
#include "ModalRunner.h"

#include <QDialog>

namespace tools {

namespace {
std::function<int(QDialog&)>& Runner() {
    static std::function<int(QDialog&)> runner;
    return runner;
}
}  // namespace

int RunModal(QDialog& dialog) { return Runner() ? Runner()(dialog) : dialog.exec(); }

void SetModalRunner(std::function<int(QDialog&)> runner) { Runner() = std::move(runner); }

}  // namespace tools
