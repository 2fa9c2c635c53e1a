#pragma once
// The training window: a block of the scene at full resolution, drawn by its tool
// strip, under the full-resolution box of the view. With both tracing modes off a
// click reads out the position and values under it and remembers the scene pixel for
// "Delete"; with a tracing mode on the mouse draws a polygon, and closing it fills it
// in the current class colour and writes the scene pixels inside it to the sample
// file as one training area.
#include "platform/core/Geometry.h"

#include <QColor>
#include <QPolygon>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <vector>

class CFullResToolDlg;
class CSceneImage;
class CTrainingToolsDlg;
class QLabel;

class CFullResWnd : public QWidget {
    Q_OBJECT
public:
    enum { IDD = 142 };
    static constexpr int kMaxVertices = 399;
    static constexpr const char* kTooManyPoints = "No of Points are out of order,Please take  another sample";
    static constexpr const char* kNoPixel = "The traced area holds no pixel of the image: nothing is stored";

    // view: the window whose full-resolution box this window follows.
    explicit CFullResWnd(QWidget* view);

    // Message handlers, in window (client) coordinates.
    void OnLButtonDown(QPoint point);
    void OnMouseMove(QPoint point);
    void OnLButtonUp(QPoint point);
    void OnRButtonDown(QPoint point);
    void OnSize(int width, int height);
    void OnKillFocus();
    void OnClose();

    // Places the tool strip along the bottom, m_margin pixels in from the edges.
    void LayOutToolStrip();
    // Size of the block: the client area above the tool strip, no wider than the
    // scene right of the box (a narrow scene's window stays as wide as its strip).
    int BlockWidth() const;
    int BlockWidthFor(int windowWidth) const;
    int BlockHeight() const;
    int BlockHeightFor(int windowHeight) const;
    // Rows of the client area below the block: the strip and the margin under it.
    int StripSpace() const;
    platform::CPoint BlockPoint(QPoint window) const;
    platform::CPoint ScenePixel(platform::CPoint block) const;
    // The part of the block the window shows, in block coordinates (zoomed: the part
    // stretched over the picture).
    QRect ShownBlock() const;
    // Keeps the preview window below this one and recomputes it while it is on.
    void FollowPreview();

    CSceneImage* m_scene = nullptr;
    CTrainingToolsDlg* m_dlg = nullptr;
    CFullResToolDlg* m_tool = nullptr;
    QLabel* m_statusBar = nullptr;  // pane 0 of the main frame's status bar
    QWidget* m_view = nullptr;
    bool m_shown = false;
    bool m_moved = false;
    std::uint16_t m_margin = 5;
    std::uint16_t m_width = 400, m_height = 400;
    std::uint16_t m_left = 650, m_top = 0;
    std::uint16_t m_vertexCount = 0;
    std::uint16_t m_sampleNumber = 0;
    std::vector<platform::CPoint> m_blockPoints;
    std::vector<platform::CPoint> m_windowPoints;
    int m_blockBox[4] = {0, 0, 0, 0};  // minimum x, minimum y, maximum x, maximum y
    int m_sceneBox[4] = {0, 0, 0, 0};
    platform::CPoint m_firstPoint, m_lastPoint;

    // Closed areas filled over the current picture of the strip, with the class value
    // and sample number that name their area in the sample file.
    struct Fill {
        QPolygon polygon;
        QColor color;
        unsigned generation;
        std::uint16_t value;
        std::uint16_t sampleNumber;
    };
    const std::vector<Fill>& Fills() const { return m_fills; }
    // After areas were deleted from the sample file: their fills and marks go, the
    // others stay.
    void DropRemovedAreas();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool Tracing() const;
    void Click(platform::CPoint block, platform::CPoint scene, QPoint point);
    void AddVertex(QPoint point);
    // Discards the polygon after too many points and switches a mode off.
    void TooManyPoints(bool tracePolygon);
    void ExtendBoxes(QPoint point);
    void ClosePolygon(bool tracePolygon);
    // Writes the pixels of the polygon inside the image as one area; false, after
    // saying why, when none is stored.
    bool WriteArea();
    bool NothingStored();
    void EndTrace();

    std::vector<Fill> m_fills;
};
