#pragma once
// The stretch sheet of Tessmark's engine: the main program's sheet in its Tessmark
// variant (sliders 1083 and 1086, Apply 1022, trails 1030 and 1102, n-th root 1, a
// "Save Lut" button that runs the engine's SaveLut), owned by the window that
// stretches.
#include "platform/core/MessageWindow.h"
#include "tessmark/core/TessmarkStretch.h"

class QWidget;

tessmark::CHistoWorking::SheetFactory TessmarkSheetFactory(platform::IMessageWindow* owner, QWidget* parent);
