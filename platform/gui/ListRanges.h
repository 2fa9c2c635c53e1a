#pragma once
// Shift+click in a list whose clicks toggle single entries (multiple selection):
// selects every entry from the one clicked last to the one clicked, as list boxes do.
// The entries selected before stay selected.
//
//     m_bands->setSelectionMode(QAbstractItemView::MultiSelection);
//     platform::takeShiftClickRanges(m_bands);
class QAbstractItemView;

namespace platform {

void takeShiftClickRanges(QAbstractItemView* list);

}  // namespace platform
