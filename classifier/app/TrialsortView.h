#pragma once
// The classifier's one view: the reduced image of the open scene with the
// full-resolution box, the cross-hair and the training samples over it, and every
// image command. It owns the scene and creates the task windows (training window
// with its tool strip, Training Collection Tools, classification preview) once.
//
// What the view shows is state painted in OnDraw: the scene's bitmap, then the
// samples, the box outline and the cross-hair, as the presentation says.
#include "BandDialogs.h"

#include "platform/core/Document.h"
#include "platform/gui/ScrollView.h"

#include <QColor>
#include <QPoint>

#include <memory>
#include <vector>

class CFullResToolDlg;
class CFullResWnd;
class CGeoTiffScene;
class CPreviewDlg;
class CTrainingToolsDlg;
class QLabel;
class QPrinter;
class QStatusBar;

// The document holds nothing; its title is the scene's path.
class CTrialsortDoc : public platform::CDocument, public platform::CCmdTarget {};

class CTrialsortView : public platform::CScrollView {
    Q_OBJECT
public:
    // What the view shows over its image area.
    enum class Presentation {
        Normal,          // image, samples when shown, box outline, cross-hair
        SamplesOnBlack,  // the samples alone on black (right click)
        ImageOnly,       // the image without anything over it
    };

    CTrialsortView();
    ~CTrialsortView() override;

    void OnInitialUpdate() override;
    void OnDraw(QPainter& dc) override;
    // The first paint of a scene: load and draw it (asked for once a scene).
    void DrawScene();

    // Commands.
    // File Open; a path (the command line's) is taken as the browse button takes one,
    // and the dialog asks its bands. A file that cannot be read opens nothing: its
    // message says why.
    void OnFileOpen(const std::string& path = {});
    void OnEnableFullResolution();
    void OnDisableFullResolution();
    void OnRaw();
    void OnLinear();
    void OnRoot();
    void OnEqualized();
    void OnCustom();
    void OnShowSamples();
    void OnShowTaskWindows();
    void OnDadovidedMatrix();
    void OnChangeBands();
    void OnShowValues();
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();
    void OnPrint(QPrinter& printer);

    // Mouse, in view coordinates.
    void OnLButtonDown(QPoint point);
    void OnMouseMove(QPoint point);
    void OnLButtonUp(QPoint point);
    void OnRButtonDown(QPoint point);

    // Helpers of the handlers.
    void DrawOverlays();
    void PlotSamples();
    void LayOutTaskWindows(int gap = 2);

    CTrialsortDoc* GetDocument() const;
    CGeoTiffScene* Scene() const { return m_scene.get(); }
    CFullResWnd* FullResWindow() const { return m_fullResWindow; }
    CFullResToolDlg* ToolStrip() const;
    CTrainingToolsDlg* TrainingDialog() const { return m_trainingDlg; }
    CPreviewDlg* PreviewWindow() const { return m_previewDlg; }
    QStatusBar* StatusBar() const { return m_statusBar; }
    QLabel* StatusPane() const { return m_statusPane; }
    Presentation CurrentPresentation() const { return m_presentation; }
    // The view's client area in screen coordinates.
    QRect ScreenRect() const;
    // The main window's status bar on the screen (the position read-out); empty
    // without one.
    QRect StatusBarRect() const;

    std::unique_ptr<CGeoTiffScene> m_scene;
    bool m_loaded = false;
    bool m_drawn = false;
    bool m_crossShown = false;
    QPoint m_crossPoint;
    bool m_samplesShown = false;
    bool m_imageShown = true;
    bool m_tasksLaidOut = false;
    CChangeBandsDlg m_changeBands;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct SamplePixel {
        QPoint at;
        QRgb color;
    };
    bool Ready() const { return m_loaded && m_drawn; }
    void CreateTaskWindows();
    void CreateStatusBar();
    void Stretch(void (CGeoTiffScene::*draw)(QWidget*));
    // Hands the scene to every window and hides and resets them.
    void AttachScene();
    void PlaceTrainingTools(const QRect& view);
    void UpdateBoxSize();
    // The view scrolls over the displayed image, and the frame grows to show it whole
    // where the screen has room.
    void FitToScene();
    bool InsideBox(QPoint point) const;
    void PrintImage(QPainter& dc);

    CFullResWnd* m_fullResWindow = nullptr;
    CTrainingToolsDlg* m_trainingDlg = nullptr;
    CPreviewDlg* m_previewDlg = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QLabel* m_statusPane = nullptr;
    Presentation m_presentation = Presentation::Normal;
    std::vector<SamplePixel> m_samplePixels;
    // The scene's first draw was asked for: once for each scene, whatever it gives, so
    // a draw that declines is never asked for again by the repaint it brings.
    bool m_firstDrawAsked = false;
};
