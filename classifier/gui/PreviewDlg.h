#pragma once
// The classification preview window: its owners draw the preview bitmap, copy it
// (or a zoomed part of it) into the window, place it and mark a point on it.
#include <QDialog>
#include <QImage>

#include <cstdint>
#include <string>

// The classified image chosen for the preview; emptied whenever a preview window is
// constructed.
extern std::string g_previewSourcePath;

class CPreviewDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 149 };

    explicit CPreviewDlg(QWidget* parent = nullptr);

    // Places the window at m_left, m_top with m_width x m_height.
    void Place();
    // Copies the whole preview bitmap into the window, or the part given, stretched
    // over the window.
    void CopyBitmap();
    void CopyBitmap(const QRect& source);
    // What the window shows.
    const QImage& Shown() const { return m_shown; }

    std::int32_t m_markY = 0;
    std::int32_t m_markX = 0;
    bool m_pointMarked = false;
    QImage m_bitmap;
    std::int16_t m_width = 300;
    std::int16_t m_height = 300;
    std::int16_t m_left = 0;
    std::int16_t m_top = 0;

public slots:
    // Enter leaves the window open.
    void accept() override {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_shown;
};
