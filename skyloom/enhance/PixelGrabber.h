#pragma once
// "Pixel Grabber": while grabbing is on, every click on the image appends a row
// (serial number, image column and row, remark, the three displayed bands' values)
// to the grid; the grid can be cleared, rows deleted, a row's class named, and the
// grid saved as a ".pgb" file.
#include "skyloom/enhance/PgbFile.h"

#include <QDialog>

#include <string>
#include <vector>

class CSkyloomDoc;
class QCheckBox;
class QComboBox;
class QToolButton;
namespace platform {
class GridControl;
}

class CPixelGrabber : public QDialog {
public:
    enum { IDD = 315 };
    enum ControlId {
        IDC_SAVE = 1162,
        IDC_GRAB = 1219,
        IDC_DELETE_MODE = 1161,
        IDC_CLEAR = 1160,
        IDC_CLASS_COMBO = 1224,
        IDC_CLASS_CHECK = 1223,
        IDC_GRID = 1127,
        IDC_QUIT = 1,
    };

    CPixelGrabber();
    ~CPixelGrabber() override;

    bool Create();
    bool HasWindow() const { return m_created; }
    void OnInitDialog();
    void InitGrid();
    void OnClear();
    void OnDeleteMode();
    void OnGrab();
    void SaveGrabbedPixels();
    void OnClassCheck();
    void OnGridClick();
    void OnGridDblClick();

    // Appends one row for image pixel (x, y) while the window exists and grabbing is
    // on; bits is the image's sample width. False when nothing was appended.
    bool AddGrabbedPixel(int x, int y, const float values[3], int bits);
    // The filled rows (all but the heading and the last, empty one).
    std::vector<pgb::GrabbedRow> GrabbedRows() const;

    std::string m_strImagePath;
    unsigned char m_bFloatValues = 0;
    int m_bGrabbing = 0;
    int m_bDeleteMode = 0;
    QToolButton* m_btnSave = nullptr;
    QToolButton* m_btnGrab = nullptr;
    QToolButton* m_btnDeleteMode = nullptr;
    QToolButton* m_btnClear = nullptr;
    QComboBox* m_comboClass = nullptr;
    QCheckBox* m_checkClass = nullptr;
    platform::GridControl* m_grid = nullptr;

private:
    void ShowToggles();
    void WidenToColumns();
    bool m_created = false;
};

// The document's grabber records the clicked pixel (the document's click point) with
// its three displayed values while its window exists and grabbing is on.
bool AddGrabbedPixel(CSkyloomDoc& doc, float red, float green, float blue);
// The "Pixel Grabber" command: the window on first use (grabbing off), the image path
// given, shown.
void ShowPixelGrabber(CSkyloomDoc& doc);
