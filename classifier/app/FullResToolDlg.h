#pragma once
// The tool strip of the training window: it owns the full-resolution statistics of
// the block under the box (a histogram, a minimum and a maximum per band), draws the
// block in one of four modes, zooms around the last clicked point, overlays the
// training samples and opens the Custom Enhancement dialog for the displayed bands.
//
// What it draws is kept as the picture the training window paints (Shown()); every
// new picture wipes what was drawn over the old one (samples, filled areas, the
// click mark), as a copy onto the window did.
#include "classifier/core/DisplayStretch.h"
#include "classifier/core/SceneDisplay.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

class CPreviewDlg;
class CSceneImage;
class QLineEdit;
class QPushButton;

class CFullResToolDlg : public QWidget {
    Q_OBJECT
public:
    enum { IDD = 143 };
    static constexpr int kHeight = 36;  // pixels of the strip

    explicit CFullResToolDlg(QWidget* parent = nullptr);

    // Operations of the view and the training window.
    void InitBands();
    void FreeStatistics();
    void ResetZoom();
    void LoadFullRes();
    void ShowRaw();
    void StretchLinear();
    void StretchLog();
    void Equalize();
    void Redraw();
    void ZoomIn();
    void ZoomOut();
    void DrawSamples();
    void ToggleSamples();
    void OnCustom();
    // A spin notification of the red (0), green (1) or blue (2) band: position + delta.
    void OnSpin(int channel, int delta);
    // New bands (zero-based) for red, green and blue, chosen for the whole scene: the
    // numbers and a picture already drawn follow.
    void SetBands(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    // The Custom Enhancement dialog's limits for the three displayed bands.
    void ApplyCustomLimits(const std::array<std::uint32_t, 3>& minima, const std::array<std::uint32_t, 3>& maxima);
    // Draws the picture in the current mode (mode 0 through ShowRaw).
    void DrawMode();

    // The picture the training window shows (width x height), and its generation:
    // a number that changes with every new picture.
    const QImage& Shown() const { return m_shown; }
    unsigned Generation() const { return m_generation; }
    // The whole picture before zooming.
    const QImage& Picture() const { return m_picture; }
    // Sample marks drawn over the current picture (empty when none are).
    struct SampleMark {
        QRect rect;
        QColor color;
    };
    const std::vector<SampleMark>& SampleMarks() const { return m_sampleMarks; }
    // Size of the block the FR block holds since the last LoadFullRes (empty before).
    QSize LoadedSize() const { return m_loaded; }
    // Origin of the block in full-resolution pixels.
    std::uint32_t BlockColumn() const;
    std::uint32_t BlockRow() const;

    std::uint8_t m_bandCount = 0;
    std::uint8_t m_red = 2, m_green = 1, m_blue = 0;
    std::uint16_t m_width = 600, m_height = 400;
    std::vector<classifier::Histogram> m_histograms;
    std::vector<std::uint16_t> m_minima, m_maxima;
    bool m_statisticsAllocated = false;
    std::array<std::uint32_t, 3> m_peaks{};
    std::uint8_t m_mode = 0;  // 0 raw, 1 linear, 2 logarithmic, 3 equalised
    std::uint8_t m_zoom = 0;  // 0 or 2, 4, 6 ...
    std::int32_t m_zoomCentreX = 0, m_zoomCentreY = 0;
    std::int32_t m_viewOriginX = 0, m_viewOriginY = 0;
    std::int32_t m_lastOriginX = 0, m_lastOriginY = 0;
    bool m_busy = false;
    bool m_centreMarked = false;
    bool m_showSamples = false;
    CSceneImage* m_scene = nullptr;
    CPreviewDlg* m_preview = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int Factor() const { return m_zoom ? m_zoom : 1; }
    // The FR block (and the taskBMP block) hold a picture of the strip's size.
    bool BlockReady() const;
    bool TaskBlockReady() const;
    void UpdateOrigin();
    // Stretches every pixel of the FR block into the taskBMP block and the picture.
    template <class Stretch>
    void DrawStretched(Stretch stretch);
    void DrawRaw();
    void DrawDisplayBlock();
    // The picture (or its visible part, stretched) becomes what the window shows.
    void Present();
    void PublishZoom();
    void RefreshPreview();
    void ShowBandNumbers();
    std::array<int, 3> Bands() const;

    QImage m_picture;
    QImage m_shown;
    QSize m_loaded;
    QSize m_taskSize;
    unsigned m_generation = 0;
    std::vector<SampleMark> m_sampleMarks;
    std::array<QLineEdit*, 3> m_bandBoxes{};
    std::array<QLineEdit*, 3> m_partners{};
};
