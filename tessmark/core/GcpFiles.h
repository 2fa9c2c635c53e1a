#pragma once
// Saving and loading the GCP list: the ".gcp" archive with its text copy beside it,
// the text copy alone, and loading an archive in place of the list. File names come
// from the file dialogs and messages go through the message seam; the GCP
// information dialog refreshes itself from the state afterwards.
#include "tessmark/core/TessmarkState.h"

#include <string>

namespace tessmark {

// Writes the text copy of the list to the path. Records are left as they are.
// False after "Error Creating GCP text file".
bool WriteGcpText(const TessmarkState& state, const std::string& path);

// Asks for a ".gcp" file (confirming before an existing file is replaced), writes the
// archive and, beside it, the text copy named with ".txt" in place of the extension,
// both or neither. False when cancelled or when either could not be written: any
// earlier pair stays as it was, and whether the list counts as saved too. Once both
// are written it does.
bool SaveGcpData(TessmarkState& state);

// Before GCPs never saved are dropped: "Save / Discard / Cancel". True when the list
// may go (nothing at risk, saved, or discarded); false on Cancel or when saving did
// not happen.
bool ConfirmDropGcps(TessmarkState& state);

// The text copy to "asdf" in the current folder.
bool SaveGcpText(const TessmarkState& state);

// Loads a ".gcp" file in place of the list. -1: no GCP session, or the GCP
// information dialog has no window; 0: cancelled, unreadable (the list is kept and
// the file's message shown) or an empty list (the list is emptied, "empty");
// 1: loaded. A list never saved is only replaced after ConfirmDropGcps. After a load the ids go on
// from the last one loaded, and with 3 GCPs or more order 1 is chosen and fitted.
int LoadGcpData(TessmarkState& state, bool infoDialogShown);

}  // namespace tessmark
