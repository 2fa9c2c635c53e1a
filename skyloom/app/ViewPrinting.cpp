/*
 * Thin helpers over Qt printing. PrintPage opens a painter on the printer and has the drawing
 * paint one page, returning false without drawing if begin fails. ShowPreview routes each
 * paintRequested through PrintPage, so the preview uses that same drawing.
 */
#include "ViewPrinting.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace sky::printing {

bool PrintPage(QPrinter& printer, const DrawOnPrinter& draw) {
    QPainter dc;
    if (!dc.begin(&printer)) return false;
    draw(dc);
    return dc.end();
}

bool AskPrinter(QWidget* owner, QPrinter& printer) {
    QPrintDialog dialog(&printer, owner);
    return dialog.exec() == QDialog::Accepted;
}

void ShowPreview(QWidget* owner, QPrinter& printer, const DrawOnPrinter& draw) {
    QPrintPreviewDialog preview(&printer, owner);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&draw](QPrinter* target) { PrintPage(*target, draw); });
    preview.exec();
}

}  // namespace sky::printing
