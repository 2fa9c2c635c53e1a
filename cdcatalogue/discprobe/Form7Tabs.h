#pragma once
// The three pages of the information window. Every text box and list carries its
// name as object name, which is how the reading's texts find their box.
class QListWidget;
class QWidget;

namespace discprobe {

// "VIEW CD INFORMATION": the frame "CD Information" with the eight CDINFO boxes.
QWidget* buildCdInfoTab();
// "VIEW HEADER INFORMATION": the imagery, leader and volume fields.
QWidget* buildHeaderTab();
// "TOPO SHEET INDEX": states (List3), 1:50,000 (List1) and 1:250,000 (List2) sheets.
QWidget* buildSheetTab(QListWidget** list3, QListWidget** list1, QListWidget** list2);

}  // namespace discprobe
