#pragma once
// Linear-stretch limits of the three displayed channels set by hand: the histograms
// with what the limits make of them, a minimum and a maximum marker under each that
// the user drags, and tail trimming of 1 to 5 % at each end. Every change goes to
// the owner at once (the scene's display or the full-resolution tool strip), which
// draws again with the new limits. A limit typed into its box is taken when the box
// is left or Enter is pressed in it (the markers follow while typing); a limit outside
// 1 to 255 or a minimum not below its maximum is told and the box shows the limit
// in force again. A dragged marker obeys the same rule: it stops one value short of
// the channel's other marker.
#include "classifier/core/DisplayStretch.h"

#include <QDialog>
#include <QRect>

#include <array>
#include <cstdint>

class CFullResToolDlg;
class CSceneImage;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPainter;

class CCustomEnhanceDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 146 };
    // Box geometry, in the pixels of a histogram box.
    static constexpr int kOriginX = 10;
    static constexpr int kAxisY = 65;
    static constexpr int kBarHeight = 65;

    explicit CCustomEnhanceDlg(QWidget* parent = nullptr);

    // The owner that Apply changes: the scene (drawn linear into target) or the strip.
    void SetSceneOwner(CSceneImage* scene, QWidget* target);
    void SetToolOwner(CFullResToolDlg* tool);

    int DoModal();
    void OnInitDialog();
    // Drop-down 1114 changed to entry index (0..4 = 1..5 %).
    void OnTailTrim(int index);
    void Apply();
    // Mouse handling in dialog coordinates.
    void OnLButtonDown(QPoint point);
    void OnMouseMove(QPoint point);
    void OnLButtonUp();
    // Box k (0..5: red minimum, red maximum, green ...) typed into / left or Enter:
    // false, after the message, when its text cannot be a limit.
    void OnLimitEdited(int k);
    bool TakeTypedLimit(int k);

    // Markers in box coordinates: value v sits at x = 10 + v.
    QRect MinimumMarker(int channel) const { return {int(m_minima[channel]) + 7, 68, 6, 6}; }
    QRect MaximumMarker(int channel) const { return {int(m_maxima[channel]) + 7, 68, 6, 6}; }
    QWidget* Box(int channel) const { return m_boxes[channel]; }
    void PaintBox(int channel, QPainter& painter) const;

    std::array<classifier::Histogram, 3> m_histograms{};
    std::array<std::uint32_t, 3> m_peaks{};
    std::array<std::uint32_t, 3> m_minima{};
    std::array<std::uint32_t, 3> m_maxima{};
    std::uint32_t m_pixelCount = 0;
    std::uint8_t m_tailTrim = 0;
    bool m_trimming = true;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void ShowLimits();
    void DrawAxes(int channel, QPainter& painter) const;
    void DrawHistograms(int channel, QPainter& painter) const;
    void RedrawBoxes();

    std::uint32_t& Limit(int k) { return k % 2 ? m_maxima[k / 2] : m_minima[k / 2]; }

    // The limits the owner has, to go back to when a typed one cannot be used.
    std::array<std::uint32_t, 3> m_appliedMinima{};
    std::array<std::uint32_t, 3> m_appliedMaxima{};
    bool m_sceneOwner = false;
    CSceneImage* m_scene = nullptr;
    QWidget* m_target = nullptr;
    CFullResToolDlg* m_tool = nullptr;
    std::array<bool, 3> m_draggingMinimum{};
    std::array<bool, 3> m_draggingMaximum{};
    std::array<QWidget*, 3> m_boxes{};
    std::array<QLineEdit*, 6> m_limitEdits{};
    QComboBox* m_trim = nullptr;
    QCheckBox* m_trail = nullptr;
};
