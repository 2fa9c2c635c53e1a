// Razaradurova, the signature statistics and separability of a sample file.
#include "StatisticsDlg.h"

#include "tools/common/SampleReader.h"

#include "platform/core/DialogFolders.h"
#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"

#include <QApplication>

int main(int argc, char** argv) {
    // The command tail is read before QApplication is built, because QApplication removes the
    // options it recognises from argv.
    const std::string path = tools::CommandTail(argc, argv);
    QApplication app(argc, argv);
    QApplication::setOrganizationName("VANTOREL");
    QApplication::setApplicationName("Razaradurova");
    platform::installGuiServices();
    platform::setApplicationCaption("Razaradurova");

    CStatisticsDlg dialog(path);
    platform::setMainWindow(&dialog);
    // The lambda reads dialog.m_path, so the source is reset to nullptr after exec and before the
    // dialog is destroyed.
    platform::setDocumentPathSource([&dialog] { return dialog.m_path; });
    // The dialog's result is ignored; the program always returns 0.
    dialog.exec();
    platform::setDocumentPathSource(nullptr);
    return 0;
}
