/*
 * Shows a classification preview in a resizable window. Owners fill m_bitmap, copy all of it or a
 * stretched part of it into m_shown with CopyBitmap, and paintEvent draws m_shown with an optional
 * cross at the marked point.
 */
#include "PreviewDlg.h"

#include <QPainter>

std::string g_previewSourcePath;

CPreviewDlg::CPreviewDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint) {
    // Each new preview window forgets the classified image chosen for the previous one.
    g_previewSourcePath.clear();
    setWindowTitle("Classification Preview");
    // 301 x 238 dialog units at (500, 0).
    resize(301 * 3 / 2, 238 * 13 / 8);
    move(500 * 3 / 2, 0);
}

void CPreviewDlg::Place() { setGeometry(m_left, m_top, m_width, m_height); }

void CPreviewDlg::CopyBitmap() {
    m_shown = m_bitmap.copy();
    update();
}

void CPreviewDlg::CopyBitmap(const QRect& source) {
    // The part is stretched to the window size, ignoring the aspect ratio and without smoothing,
    // so zoomed pixels stay sharp blocks.
    m_shown = m_bitmap.copy(source).scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    update();
}

void CPreviewDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!m_shown.isNull()) painter.drawImage(0, 0, m_shown);
    if (!m_pointMarked) return;
    // A small cross at the marked point, in the inverse of the colour under it.
    const QRgb under = m_shown.valid(m_markX, m_markY) ? m_shown.pixel(m_markX, m_markY) : qRgb(0, 0, 0);
    painter.setPen(QColor(255 - qRed(under), 255 - qGreen(under), 255 - qBlue(under)));
    // Each arm reaches 8 pixels either side of the point.
    painter.drawLine(m_markX - 8, m_markY, m_markX + 8, m_markY);
    painter.drawLine(m_markX, m_markY - 8, m_markX, m_markY + 8);
}
