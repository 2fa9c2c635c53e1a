#pragma once
// Values the classifier's view, scene and task windows share for the whole run.
#include "classifier/core/SceneDisplay.h"

#include <cstdint>
#include <string>

// Step between full-resolution and displayed pixels, set when a scene is opened.
extern std::uint8_t g_displayStep;
// The program's own path; its folder holds the companion programs.
extern std::string g_programPath;
// The full-resolution box, in view coordinates, and its size in displayed pixels.
extern std::int16_t g_boxLeft, g_boxTop, g_boxRight, g_boxBottom;
extern std::int16_t g_boxWidth, g_boxHeight;
extern bool g_boxShown, g_boxDragging;
// The box of a block of width x height, its corner at the place on the display
// nearest to (x, y).
void SetBox(const classifier::FullResBox& box, std::int64_t x, std::int64_t y, std::uint32_t blockWidth,
            std::uint32_t blockHeight);
// The view's size when the last scene was opened with "Fit To window".
extern std::uint16_t g_viewWidth, g_viewHeight;
// Largest sample value of the displayed pixels of the last scene loaded.
extern std::uint32_t g_maxSampleValue;

// The zoom state the full-resolution tool strip publishes for the classification preview.
struct PublishedZoom {
    std::uint8_t zoom = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::int32_t originX = 0;
    std::int32_t originY = 0;
};
extern PublishedZoom g_publishedZoom;
// The training dialog's classification preview window is showing.
extern bool g_previewShowing;
// Full-resolution display is on (the view has shown the training window).
extern bool g_fullResolutionOn;

// Everything back to its value at start-up.
void ResetSortwellGlobals();
