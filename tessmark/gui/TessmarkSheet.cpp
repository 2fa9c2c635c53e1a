/*
 * Returns a factory that builds, for each engine, the Tessmark variant of the histogram sheet,
 * whose Save Lut action calls that engine's SaveLut.
 */
#include "tessmark/gui/TessmarkSheet.h"

#include "skyloom/enhance/HistoSheet.h"

tessmark::CHistoWorking::SheetFactory TessmarkSheetFactory(platform::IMessageWindow* owner, QWidget* parent) {
    return [owner, parent](const std::string& caption, tessmark::CHistoWorking& engine) -> std::unique_ptr<CHistoSheetCore> {
        return std::make_unique<CHistoSheet>(caption, owner, nullptr, parent,
                                             HistoSheetVariant::Tessmark([&engine] { engine.SaveLut(); }));
    };
}
