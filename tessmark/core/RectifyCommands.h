#pragma once
// The cores of the Rectify (Ctrl+Shift+T) and Register (Ctrl+Shift+R) commands: the
// program finds the uncorrected image (role 2) and the master (role 1) and hands
// them here. Both refit the chosen order, map the uncorrected image's corners
// forward and take their bounding rectangle on the master's grid; Rectify then runs
// the image's CreateBlank (output dialog, header, resampling), Register its
// RegisterImage into the master file and rebuilds the master's displays.
#include "tessmark/core/ImageFile.h"
#include "tessmark/core/Resample.h"
#include "tessmark/core/TessmarkState.h"

namespace tessmark {

// The output rectangle of the current fit for the uncorrected image, after refitting
// the chosen order (method 2); nothing when the fit does not stand.
std::optional<CornerRecord> FitAndMapCorners(TessmarkState& state, const IImageFile& uncorrected);

// "! GCPs Not Collected !", with why the list fixes no fit.
void NotCollected(const TessmarkState& state);

// Both refuse, before any window, question or file, a source they cannot read and a
// turn whose source (or, mapped forward, output) lines that one line reaches do not
// fit what reading one file may hold (IImageFile::MappingFits); the fit comes first.
// Rectify: without a fit shows "! GCPs Not Collected !". The master, when given,
// lends its map grid to the output. True when an output was written.
bool RunRectify(TessmarkState& state, IImageFile& uncorrected, const IImageFile* master);

// Register: without a fit does nothing. With no master open nothing is written and no
// window stays. True when the master file was written; its image object has then read
// its file again and rebuilt its image and overview (no loading window left open), and
// the program sends update hint 103 to the master's views.
bool RunRegister(TessmarkState& state, IImageFile& uncorrected, IImageFile* master);

}  // namespace tessmark
