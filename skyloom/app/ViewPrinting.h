#pragma once
// The print commands both kinds of view share: the print dialog then the print, the
// print straight to the printer set up, and the preview. The view gives the drawing.
#include <functional>

class QPainter;
class QPrinter;
class QWidget;

namespace sky::printing {

using DrawOnPrinter = std::function<void(QPainter&)>;

// Opens the printer and has `draw` paint one page; false when the printer cannot be opened.
bool PrintPage(QPrinter& printer, const DrawOnPrinter& draw);
// The standard print dialog: false when the user cancels it.
bool AskPrinter(QWidget* owner, QPrinter& printer);
// The print preview window, modal, painting through `draw`.
void ShowPreview(QWidget* owner, QPrinter& printer, const DrawOnPrinter& draw);

}  // namespace sky::printing
