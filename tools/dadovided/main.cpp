// Dadovided, the accuracy assessment of a sample file.
#include "DadovidedDlg.h"

#include "tools/common/SampleReader.h"

#include "platform/core/DialogFolders.h"
#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"

#include <QApplication>

int main(int argc, char** argv) {
    // The tail is read before QApplication, which can take its own options out of argv.
    const std::string path = tools::CommandTail(argc, argv);
    QApplication app(argc, argv);
    QApplication::setOrganizationName("VANTOREL");
    QApplication::setApplicationName("Dadovided");
    platform::installGuiServices();
    platform::setApplicationCaption("Dadovided");

    CDadovidedDlg dialog(path);
    platform::setMainWindow(&dialog);
    // The source reads the dialog's current path whenever it is asked.
    platform::setDocumentPathSource([&dialog] { return dialog.m_path; });
    dialog.exec();
    // The source is removed before the dialog goes away, since the lambda refers to it.
    platform::setDocumentPathSource(nullptr);
    return 0;
}
