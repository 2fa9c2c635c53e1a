/*
 * Defines the run-wide shared values with their start-up defaults, places the full-resolution box
 * from a position and a block size, and puts every value back to its default.
 */
#include "SortwellGlobals.h"

std::uint8_t g_displayStep = 1;
std::string g_programPath;
std::int16_t g_boxLeft = 0, g_boxTop = 0, g_boxRight = 0, g_boxBottom = 0;
std::int16_t g_boxWidth = 0, g_boxHeight = 0;
bool g_boxShown = false, g_boxDragging = false;
std::uint16_t g_viewWidth = 0, g_viewHeight = 0;
std::uint32_t g_maxSampleValue = 0;
PublishedZoom g_publishedZoom;
bool g_previewShowing = false;
bool g_fullResolutionOn = false;

void SetBox(const classifier::FullResBox& box, std::int64_t x, std::int64_t y, std::uint32_t blockWidth,
            std::uint32_t blockHeight) {
    // Width and height come from the box's size for the block, and the corner from its nearest
    // display place to (x, y); right and bottom are corner plus size, all narrowed to 16 bits.
    const classifier::DisplaySize size = box.BoxSize(blockWidth, blockHeight);
    g_boxWidth = static_cast<std::int16_t>(size.width);
    g_boxHeight = static_cast<std::int16_t>(size.height);
    g_boxLeft = static_cast<std::int16_t>(box.PlaceX(x, blockWidth));
    g_boxTop = static_cast<std::int16_t>(box.PlaceY(y, blockHeight));
    g_boxRight = static_cast<std::int16_t>(g_boxLeft + g_boxWidth);
    g_boxBottom = static_cast<std::int16_t>(g_boxTop + g_boxHeight);
}

void ResetSortwellGlobals() {
    g_displayStep = 1;
    g_programPath.clear();
    g_boxLeft = g_boxTop = g_boxRight = g_boxBottom = 0;
    g_boxWidth = g_boxHeight = 0;
    g_boxShown = g_boxDragging = false;
    g_viewWidth = g_viewHeight = 0;
    g_maxSampleValue = 0;
    // Assigning {} returns every zoom field to its member default of zero.
    g_publishedZoom = {};
    g_previewShowing = false;
    g_fullResolutionOn = false;
}
