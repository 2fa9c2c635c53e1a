/*
 * Builds the tool strip of the full-resolution window and does its image work. LoadFullRes reads
 * the block under the box into the scene buffer's FR block and gathers a histogram, minimum and
 * maximum for each band. The draw modes turn that block into m_picture; the linear, logarithmic
 * and equalised modes also write each pixel's output into the taskBMP block, which Redraw later
 * replays without stretching again. Present crops and scales the picture for the zoom into
 * m_shown, advances the generation and asks the parent to repaint. LoadFullRes must run for the
 * current width and height before anything draws, because BlockReady compares m_loaded with them;
 * m_busy blocks stretching, zooming and spinning.
 */
#include "FullResToolDlg.h"

#include "CustomEnhanceDlg.h"
#include "SceneImage.h"
#include "SortwellArt.h"
#include "SortwellGlobals.h"

#include "classifier/gui/PreviewDlg.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Icon-only button: the text reaches only the accessible name, and with auto-default off and no
// focus policy a click leaves the keyboard focus where it was.
QPushButton* PictureButton(QWidget* parent, const char* id, int bitmap, const char* text) {
    auto* b = new QPushButton(parent);
    b->setObjectName(id);
    b->setAccessibleName(text);
    b->setIcon(sortwell::StripIcon(bitmap));
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(30, 30);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Small arrow button; two of them stacked form one channel's spin control.
QToolButton* Arrow(QWidget* parent, Qt::ArrowType type) {
    auto* b = new QToolButton(parent);
    b->setArrowType(type);
    b->setFixedSize(16, 14);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Text colours of the red, green and blue band-number boxes, in channel order.
const QColor kBandColours[3] = {QColor(255, 0, 0), QColor(0, 180, 0), QColor(0, 0, 255)};

}  // namespace

CFullResToolDlg::CFullResToolDlg(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    // Each entry gives a button's object name, strip icon index, accessible text and slot. Table
    // order is the left-to-right order on the strip.
    const struct {
        const char* id;
        int bitmap;
        const char* text;
        void (CFullResToolDlg::*handler)();
    } buttons[] = {{"1010", 179, "Raw", &CFullResToolDlg::ShowRaw},
                   {"1007", 180, "Linear", &CFullResToolDlg::StretchLinear},
                   {"1008", 181, "Logarithmic", &CFullResToolDlg::StretchLog},
                   {"1009", 182, "Equalized", &CFullResToolDlg::Equalize},
                   {"1017", 183, "Custom", &CFullResToolDlg::OnCustom},
                   {"1012", 174, "+", &CFullResToolDlg::ZoomIn},
                   {"1013", 175, "-", &CFullResToolDlg::ZoomOut},
                   {"1116", 185, "-", &CFullResToolDlg::ToggleSamples}};
    for (const auto& b : buttons) {
        QPushButton* button = PictureButton(this, b.id, b.bitmap, b.text);
        connect(button, &QPushButton::clicked, this, b.handler);
        layout->addWidget(button);
    }
    layout->addSpacing(6);
    // For each channel the strip gets a read-only number box and an up/down pair. It also gets a
    // hidden partner edit that ShowBandNumbers fills with the same number, unpadded.
    const char* boxIds[3] = {"1118", "1119", "1120"};
    const char* spinIds[3] = {"1122", "1123", "1124"};
    const char* partnerIds[3] = {"1067", "1068", "1069"};
    for (int c = 0; c < 3; ++c) {
        m_bandBoxes[c] = new QLineEdit(this);
        m_bandBoxes[c]->setObjectName(boxIds[c]);
        m_bandBoxes[c]->setReadOnly(true);
        m_bandBoxes[c]->setFixedSize(34, 24);
        m_bandBoxes[c]->setFocusPolicy(Qt::NoFocus);
        QPalette palette = m_bandBoxes[c]->palette();
        palette.setColor(QPalette::Text, kBandColours[c]);
        palette.setColor(QPalette::Base, QColor(200, 200, 200));
        m_bandBoxes[c]->setPalette(palette);
        auto* spin = new QWidget(this);
        spin->setObjectName(spinIds[c]);
        auto* arrows = new QVBoxLayout(spin);
        arrows->setContentsMargins(0, 0, 0, 0);
        arrows->setSpacing(0);
        QToolButton* up = Arrow(spin, Qt::UpArrow);
        QToolButton* down = Arrow(spin, Qt::DownArrow);
        up->setObjectName("up");
        down->setObjectName("down");
        arrows->addWidget(up);
        arrows->addWidget(down);
        // The channel is captured by value, so each arrow pair moves only its own band: up passes
        // +1, down passes -1.
        connect(up, &QToolButton::clicked, this, [this, c] { OnSpin(c, +1); });
        connect(down, &QToolButton::clicked, this, [this, c] { OnSpin(c, -1); });
        m_partners[c] = new QLineEdit(this);
        m_partners[c]->setObjectName(partnerIds[c]);
        m_partners[c]->hide();
        layout->addWidget(m_bandBoxes[c]);
        layout->addWidget(spin);
    }
    layout->addStretch();
    // Fills the boxes from the default bands (2, 1, 0), which show as 3, 2 and 1.
    ShowBandNumbers();
}

void CFullResToolDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Paints the whole strip in the window colour of its palette.
    painter.fillRect(rect(), palette().window());
}

// Any band index at or beyond the band count falls back to 0. With a count of 0 the limit is
// treated as 1, so all three become 0. Example: count 2 and bands (2, 1, 0) give (0, 1, 0).
// Callers index pixel vectors and per-band statistics with the result.
std::array<int, 3> CFullResToolDlg::Bands() const {
    const int bands = std::max<int>(m_bandCount, 1);
    const auto clampBand = [bands](int b) { return b < bands ? b : 0; };
    return {clampBand(m_red), clampBand(m_green), clampBand(m_blue)};
}

void CFullResToolDlg::ShowBandNumbers() {
    const std::uint8_t bands[3] = {m_red, m_green, m_blue};
    for (int c = 0; c < 3; ++c) {
        // Numbers are shown one-based: band 2 appears as " 3 " in the box and "3" in the partner.
        const QString number = QString(" %1 ").arg(bands[c] + 1);
        m_partners[c]->setText(QString::number(bands[c] + 1));
        m_bandBoxes[c]->setText(number);
    }
}

// ---------------------------------------------------------------- scene set-up

void CFullResToolDlg::InitBands() {
    // Minima start at 255 and maxima at 0, so the first value of a band replaces both.
    m_histograms.assign(m_bandCount, classifier::Histogram{});
    m_minima.assign(m_bandCount, 255);
    m_maxima.assign(m_bandCount, 0);
    m_statisticsAllocated = true;
    ShowBandNumbers();
}

void CFullResToolDlg::FreeStatistics() {
    // Both sizes are cleared even when no statistics exist, so BlockReady and TaskBlockReady fail
    // until the next load and stretch.
    m_loaded = m_taskSize = QSize();
    if (!m_statisticsAllocated) return;
    m_histograms.clear();
    m_minima.clear();
    m_maxima.clear();
    m_statisticsAllocated = false;
}

// Returns to the unzoomed view and drops busy, the cross, the sample overlay and its marks;
// nothing is redrawn here.
void CFullResToolDlg::ResetZoom() {
    m_zoom = 0;
    m_busy = false;
    m_centreMarked = false;
    m_showSamples = false;
    m_zoomCentreX = m_zoomCentreY = 0;
    m_viewOriginX = m_viewOriginY = 0;
    m_lastOriginX = m_lastOriginY = 0;
    m_sampleMarks.clear();
}

// The block origin comes from the scene's box for the current strip width and height; it is 0
// without a scene.
std::uint32_t CFullResToolDlg::BlockColumn() const { return m_scene ? m_scene->BoxBlock(m_width, m_height).column : 0; }

std::uint32_t CFullResToolDlg::BlockRow() const { return m_scene ? m_scene->BoxBlock(m_width, m_height).row : 0; }

void CFullResToolDlg::LoadFullRes() {
    // Without a scene, buffer or bands the previous statistics and m_loaded stay as they are.
    if (!m_scene || !m_scene->m_buffer || m_bandCount == 0) return;
    // The statistics are allocated again when they are missing or the band count changed since
    // InitBands.
    if (!m_statisticsAllocated || m_histograms.size() != m_bandCount) InitBands();
    std::fill(m_histograms.begin(), m_histograms.end(), classifier::Histogram{});
    std::fill(m_minima.begin(), m_minima.end(), 255);
    std::fill(m_maxima.begin(), m_maxima.end(), 0);
    m_peaks = {};
    classifier::SceneRows rows;
    rows.columns = m_scene->m_columns;
    rows.rows = m_scene->m_rows;
    rows.bands = m_scene->GetBandCount();
    rows.planes = m_scene->GetPlaneCount();
    // Each read first selects the plane and then reads the row into the given line through
    // m_scene.
    rows.read = [this](int plane, std::uint32_t row, void* line) {
        m_scene->SetCurrentSample(static_cast<std::uint8_t>(plane));
        m_scene->ReadLine(line, row);
    };
    Buffer& buffer = *m_scene->m_buffer;
    classifier::LoadFullResBlock(rows, buffer, BlockColumn(), BlockRow(), m_width, m_height);
    // From here m_loaded equals the current size, which BlockReady requires before any drawing.
    m_loaded = QSize(m_width, m_height);

    // Only bands present both in the buffer's values and in m_bandCount are counted.
    const int bands = std::min<int>(buffer.m_values, m_bandCount);
    const std::array<int, 3> shown = Bands();
    // The vector holds at least one value, so GetValFR always has storage.
    std::vector<unsigned short> v(std::max<int>(buffer.m_values, 1), 0);
    buffer.GetBufferAddressFR();
    // Width times height in 64 bits.
    const std::uint64_t pixels = std::uint64_t(m_width) * m_height;
    for (std::uint64_t i = 0; i < pixels; ++i) {
        buffer.GetValFR(v.data());
        for (int k = 0; k < bands; ++k) {
            // Only the low 8 bits are counted: a value of 300 lands in bin 44.
            const unsigned value = v[k] & 0xFF;
            const std::uint32_t count = ++m_histograms[k][value];
            m_minima[k] = std::min<std::uint16_t>(m_minima[k], std::uint16_t(value));
            m_maxima[k] = std::max<std::uint16_t>(m_maxima[k], std::uint16_t(value));
            // Each displayed channel's peak is the tallest bar of its band, leaving out value 0.
            for (int c = 0; c < 3; ++c)
                if (shown[c] == k && value != 0 && count > m_peaks[c]) m_peaks[c] = count;
        }
        buffer.MoveFR();
    }
    // The clip threshold is 1% of the pixels; a 600 x 400 block gives 2400.
    const std::uint64_t threshold = pixels / 100;
    for (int k = 0; k < bands; ++k) {
        // A band whose minimum or maximum is 0 gets 1 before clipping.
        if (m_minima[k] == 0) m_minima[k] = 1;
        if (m_maxima[k] == 0) m_maxima[k] = 1;
        unsigned lo = m_minima[k], hi = m_maxima[k];
        // ClipMinimum and ClipMaximum each run three passes, every pass starting from the previous
        // pass's result.
        for (int pass = 0; pass < 3; ++pass) lo = classifier::ClipMinimum(m_histograms[k], lo, threshold);
        for (int pass = 0; pass < 3; ++pass) hi = classifier::ClipMaximum(m_histograms[k], hi, threshold);
        m_minima[k] = std::uint16_t(lo);
        m_maxima[k] = std::uint16_t(hi);
    }
}

// ---------------------------------------------------------------- drawing

bool CFullResToolDlg::BlockReady() const {
    // Drawing is refused after a resize until LoadFullRes has read a block of the new, non-empty
    // size.
    return m_scene && m_scene->m_buffer && m_scene->m_buffer->m_allocatedFR && m_loaded == QSize(m_width, m_height) &&
           !m_loaded.isEmpty();
}

bool CFullResToolDlg::TaskBlockReady() const {
    // The taskBMP block must also have been written by DrawStretched for that same loaded size.
    return BlockReady() && m_scene->m_buffer->m_allocatedtaskBMP && m_taskSize == m_loaded;
}

// The visible part is width/f by height/f pixels, centred on the zoom centre and clamped inside
// the block. Example: width 600, zoom 4 gives 150 columns; a centre of 580 gives 505, clamped to
// 450.
void CFullResToolDlg::UpdateOrigin() {
    const int f = Factor();
    const int visibleWidth = m_width / f, visibleHeight = m_height / f;
    m_viewOriginX = std::clamp(m_zoomCentreX - visibleWidth / 2, 0, std::max(m_width - visibleWidth, 0));
    m_viewOriginY = std::clamp(m_zoomCentreY - visibleHeight / 2, 0, std::max(m_height - visibleHeight, 0));
}

void CFullResToolDlg::Present() {
    // Unzoomed, or with no picture yet, the picture is shown as it is.
    if (m_zoom == 0 || m_picture.isNull()) {
        m_shown = m_picture;
    } else {
        const int f = Factor();
        // The visible part is at least one pixel each way and is scaled back to the full strip
        // size without smoothing, so each block pixel becomes an f by f square.
        const QRect visible(m_viewOriginX, m_viewOriginY, std::max(m_width / f, 1), std::max(m_height / f, 1));
        m_shown = m_picture.copy(visible).scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    // A new generation hides fills tied to older pictures. The marks and the cross are cleared
    // because the new picture replaces them.
    ++m_generation;
    m_sampleMarks.clear();
    m_centreMarked = false;
    m_lastOriginX = m_viewOriginX;
    m_lastOriginY = m_viewOriginY;
    if (parentWidget()) parentWidget()->update();
}

template <class Stretch>
void CFullResToolDlg::DrawStretched(Stretch stretch) {
    // Stretching needs a ready block and statistics for every band, since the stretch indexes them
    // by band.
    if (!BlockReady() || m_histograms.size() < m_bandCount || m_bandCount == 0) return;
    UpdateOrigin();
    Buffer& buffer = *m_scene->m_buffer;
    const std::array<int, 3> bands = Bands();
    buffer.GetBufferAddressFR();
    // The taskBMP block is made again with three values per pixel (at least 1) before it is
    // filled.
    buffer.DeletetaskBMP();
    buffer.AlloctaskBMP(std::max<unsigned long>(1, std::uint64_t(m_width) * m_height * 3));
    m_picture = QImage(m_width, m_height, QImage::Format_RGB32);
    std::vector<unsigned short> v(std::max<int>(buffer.m_values, 1), 0);
    // The picture and the taskBMP block are filled in the same raster order as the FR block is
    // read; each pixel's three outputs go to both.
    for (int y = 0; y < m_height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_picture.scanLine(y));
        for (int x = 0; x < m_width; ++x) {
            buffer.GetValFR(v.data());
            unsigned short out[3];
            // The stretch receives the channel, its band and the band's low 8 bits.
            for (int c = 0; c < 3; ++c) out[c] = stretch(c, bands[c], unsigned(v[bands[c]] & 0xFF));
            line[x] = qRgb(out[0], out[1], out[2]);
            buffer.SetValtaskBMP(out);
            buffer.MoveFR();
            buffer.MovetaskBMP();
        }
    }
    // Marks the taskBMP block as matching the loaded block, so Redraw can replay it.
    m_taskSize = m_loaded;
    Present();
}

void CFullResToolDlg::StretchLinear() {
    // The mode is stored before drawing, so DrawMode and Redraw repeat it later.
    if (m_busy) return;
    m_mode = 1;
    DrawStretched([this](int, int band, unsigned v) {
        // The band's limits are those left by LoadFullRes, the Custom dialog or ApplyCustomLimits.
        return static_cast<unsigned short>(classifier::LinearValue(v, m_minima[band], m_maxima[band]));
    });
}

void CFullResToolDlg::StretchLog() {
    if (m_busy) return;
    m_mode = 2;
    DrawStretched([this](int, int band, unsigned v) {
        return static_cast<unsigned short>(classifier::LogValue(v, m_minima[band], m_maxima[band]));
    });
}

void CFullResToolDlg::Equalize() {
    if (m_busy) return;
    m_mode = 3;
    // Mode 3 is kept even when the block is not ready, so a later DrawMode equalises.
    if (!BlockReady()) return;
    Buffer& buffer = *m_scene->m_buffer;
    const std::array<int, 3> bands = Bands();
    // These histograms are per displayed channel over the whole block and include value 0, unlike
    // those of LoadFullRes.
    std::array<classifier::Histogram, 3> histograms{};
    std::vector<unsigned short> v(std::max<int>(buffer.m_values, 1), 0);
    const std::uint64_t pixels = std::uint64_t(m_width) * m_height;
    buffer.GetBufferAddressFR();
    for (std::uint64_t i = 0; i < pixels; ++i) {
        buffer.GetValFR(v.data());
        for (int c = 0; c < 3; ++c) ++histograms[c][v[bands[c]] & 0xFF];
        buffer.MoveFR();
    }
    // One Equalizer per channel is built from its own histogram and the pixel count. The stretch
    // picks by channel and ignores the band.
    const classifier::Equalizer equalizers[3] = {
        {histograms[0], pixels}, {histograms[1], pixels}, {histograms[2], pixels}};
    DrawStretched([&equalizers](int c, int, unsigned v) { return static_cast<unsigned short>(equalizers[c](v)); });
}

// Reads the displayed bands straight from the FR block; it neither touches taskBMP nor calls
// Present, which Redraw does.
void CFullResToolDlg::DrawRaw() {
    if (!BlockReady()) return;
    Buffer& buffer = *m_scene->m_buffer;
    const std::array<int, 3> bands = Bands();
    m_picture = QImage(m_width, m_height, QImage::Format_RGB32);
    std::vector<unsigned short> v(std::max<int>(buffer.m_values, 1), 0);
    buffer.GetBufferAddressFR();
    for (int y = 0; y < m_height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_picture.scanLine(y));
        for (int x = 0; x < m_width; ++x) {
            buffer.GetValFR(v.data());
            line[x] = qRgb(v[bands[0]] & 0xFF, v[bands[1]] & 0xFF, v[bands[2]] & 0xFF);
            buffer.MoveFR();
        }
    }
}

// Replays the stored stretch output, so zooming does not stretch again. When the task block is
// stale, m_picture stays as it was.
void CFullResToolDlg::DrawDisplayBlock() {
    if (!TaskBlockReady()) return;
    Buffer& buffer = *m_scene->m_buffer;
    m_picture = QImage(m_width, m_height, QImage::Format_RGB32);
    buffer.GetBufferAddresstaskBMP();
    unsigned short v[3];
    for (int y = 0; y < m_height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_picture.scanLine(y));
        for (int x = 0; x < m_width; ++x) {
            buffer.GetValtaskBMP(v);
            line[x] = qRgb(v[0] & 0xFF, v[1] & 0xFF, v[2] & 0xFF);
            buffer.MovetaskBMP();
        }
    }
}

void CFullResToolDlg::ShowRaw() {
    m_mode = 0;
    Redraw();
}

// Raw mode redraws from the FR block; the other modes replay taskBMP. Both paths end in Present.
void CFullResToolDlg::Redraw() {
    if (m_mode == 0) DrawRaw();
    else DrawDisplayBlock();
    Present();
}

// Unlike Redraw, this stretches again from the statistics; unknown modes fall back to raw.
void CFullResToolDlg::DrawMode() {
    switch (m_mode) {
    case 1: StretchLinear(); break;
    case 2: StretchLog(); break;
    case 3: Equalize(); break;
    default: ShowRaw(); break;
    }
}

void CFullResToolDlg::PublishZoom() {
    // Publishes the zoom, strip size and view origin in a global shared with other parts of the
    // program.
    g_publishedZoom = {m_zoom, m_width, m_height, m_viewOriginX, m_viewOriginY};
}

// Unzoomed, the preview copies its whole bitmap; zoomed, only the rectangle now visible.
void CFullResToolDlg::RefreshPreview() {
    if (!g_previewShowing || !m_preview) return;
    if (m_zoom == 0) {
        m_preview->CopyBitmap();
        return;
    }
    const int f = Factor();
    m_preview->CopyBitmap(QRect(m_viewOriginX, m_viewOriginY, std::max(m_width / f, 1), std::max(m_height / f, 1)));
}

void CFullResToolDlg::ZoomIn() {
    // The 8-bit factor stops at its largest even value.
    if (m_busy || m_zoom >= 254) return;
    // The zoom steps by 2: 0, 2, 4 and so on.
    m_zoom = static_cast<std::uint8_t>(m_zoom + 2);
    // The origin must be updated before Redraw, since Present crops with it.
    UpdateOrigin();
    Redraw();
    // Present cleared the marks, so they are drawn again for the new view.
    if (m_showSamples) DrawSamples();
    PublishZoom();
    RefreshPreview();
}

void CFullResToolDlg::ZoomOut() {
    if (m_busy || m_zoom == 0) return;
    m_zoom = static_cast<std::uint8_t>(m_zoom - 2);
    UpdateOrigin();
    Redraw();
    if (m_showSamples) DrawSamples();
    PublishZoom();
    RefreshPreview();
}

// Turning the overlay off redraws the picture, and Present then drops the marks.
void CFullResToolDlg::ToggleSamples() {
    if (m_showSamples) {
        m_showSamples = false;
        Redraw();
        return;
    }
    m_showSamples = true;
    DrawSamples();
}

void CFullResToolDlg::DrawSamples() {
    // Marks come only from an open sample file.
    if (!m_scene || !m_scene->m_sampleFile.m_open) return;
    std::FILE* file = m_scene->m_sampleFile.GetFile();
    const std::uint16_t bands = classifier::ReadBandCount(file);
    // A band count of 0 leaves the current marks unchanged.
    if (bands == 0) return;
    const int f = Factor();
    const std::int64_t c0 = BlockColumn(), r0 = BlockRow();
    const QRect window(0, 0, m_width, m_height);
    std::vector<SampleMark> marks;
    // Every area stored in the file is walked; the callback returns true for each one, and its
    // marks take the area's record colour.
    classifier::WalkSampleAreas(file, bands, [&](const classifier::SampleArea& area) {
        const QColor colour(area.record.red & 0xFF, area.record.green & 0xFF, area.record.blue & 0xFF);
        classifier::ReadSamples(file, bands, area.record.pixelCount,
                                [&](std::uint32_t column, std::uint32_t row, const std::uint16_t*) {
                                    // One row lower than the pixel, as the marks always stood.
                                    const QRect mark(int(f * (column - c0 - m_viewOriginX)),
                                                     int(f * (row - r0 - m_viewOriginY + 1)), f, f);
                                    // Only marks that touch the strip's picture are kept. Example:
                                    // f = 4, column 110, c0 = 100 and origin 0 give a 4-pixel
                                    // square at x = 40.
                                    if (mark.intersects(window)) marks.push_back({mark, colour});
                                });
        return true;
    });
    // The new marks replace the old, and the parent repaints to show them.
    m_sampleMarks = std::move(marks);
    if (parentWidget()) parentWidget()->update();
}

void CFullResToolDlg::OnCustom() {
    // The dialog opens only when statistics exist for every band.
    if (!m_statisticsAllocated || m_histograms.size() < m_bandCount || m_bandCount == 0) return;
    CCustomEnhanceDlg dlg(this);
    dlg.SetToolOwner(this);
    const std::array<int, 3> bands = Bands();
    for (int c = 0; c < 3; ++c) {
        // The dialog gets each displayed band's histogram, minimum and maximum, along with the
        // channel's peak.
        dlg.m_histograms[c] = m_histograms[bands[c]];
        dlg.m_peaks[c] = m_peaks[c];
        dlg.m_minima[c] = m_minima[bands[c]];
        dlg.m_maxima[c] = m_maxima[bands[c]];
    }
    dlg.m_pixelCount = std::uint32_t(m_width) * m_height;
    // The limits the dialog holds when DoModal returns are copied back, and nothing is redrawn
    // here.
    dlg.DoModal();
    for (int c = 0; c < 3; ++c) {
        m_minima[bands[c]] = std::uint16_t(dlg.m_minima[c]);
        m_maxima[bands[c]] = std::uint16_t(dlg.m_maxima[c]);
    }
}

void CFullResToolDlg::ApplyCustomLimits(const std::array<std::uint32_t, 3>& minima,
                                        const std::array<std::uint32_t, 3>& maxima) {
    // This does nothing until minima exist for every band.
    if (m_minima.size() < m_bandCount || m_bandCount == 0) return;
    const std::array<int, 3> bands = Bands();
    // If two channels show the same band, the later channel wins: blue over green over red.
    for (int c = 0; c < 3; ++c) {
        m_minima[bands[c]] = std::uint16_t(minima[c]);
        m_maxima[bands[c]] = std::uint16_t(maxima[c]);
    }
    // Limits set by hand are seen: the raw and equalised pictures use none, so they
    // give way to the linear stretch.
    if (m_mode == 2) StretchLog();
    else StretchLinear();
}

void CFullResToolDlg::SetBands(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const std::uint8_t bands[3] = {red, green, blue};
    // One out-of-range band rejects all three; with a band count of 0 every call is rejected.
    for (std::uint8_t b : bands)
        if (b >= m_bandCount) return;
    m_red = red;
    m_green = green;
    m_blue = blue;
    ShowBandNumbers();
    // Redraws only when the block is ready; otherwise only the numbers change.
    if (BlockReady()) DrawMode();
}

void CFullResToolDlg::OnSpin(int channel, int delta) {
    std::uint8_t* band[3] = {&m_red, &m_green, &m_blue};
    // p is the new one-based position. Example: red on band 2 (shown 3) with +1 gives p = 4,
    // accepted only if the band count is at least 4; p = 0 means going below band 1.
    const int p = *band[channel] + 1 + delta;
    if (p == 0 || p > m_bandCount || m_busy) return;
    *band[channel] = static_cast<std::uint8_t>(p - 1);
    ShowBandNumbers();
    DrawMode();
}
