/*
 * Loads and draws the reduced display image of a GeoTIFF scene. Its values also feed the numeric
 * readout, the classified preview and classification. LoadImagery fills the shared buffer and the
 * three channel statistics, and the linear and logarithmic draws depend on those statistics. Every
 * draw walks the buffer's BMP values one display pixel at a time in row order and writes each
 * pixel to m_bitmap through a per-channel stretch. Paint draws the bitmap afterwards, and Redraw
 * repeats the draw last recorded in m_stretchMode. ShowNumericValues and PreviewClassified read
 * full-resolution rows straight from the files, around a clicked point or under the
 * full-resolution box.
 */
#include "SceneImage.h"

#include "CustomEnhanceDlg.h"
#include "SmallDialogs.h"
#include "SortwellGlobals.h"

#include "classifier/core/Classification.h"
#include "classifier/gui/BandsSelectionDlg.h"
#include "classifier/gui/PreviewDlg.h"
#include "classifier/gui/ProgressBarDlg.h"
#include "platform/gui/GridControl.h"

#include <QLabel>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <vector>

using classifier::ChannelStatistics;

CSceneImage::CSceneImage()
    : m_progress(std::make_unique<CProgressBarDlg>()),
      m_numericDlg(std::make_unique<CNumericValueDisplayDlg>()),
      m_bandsDlg(std::make_unique<CBandsSelectionDlg>()) {}

CSceneImage::~CSceneImage() = default;

classifier::DisplaySize CSceneImage::Display() const {
    return classifier::DisplaySizeOf(m_columns, m_rows, g_displayStep);
}

classifier::FullResBox CSceneImage::Box() const { return {m_columns, m_rows, g_displayStep}; }

classifier::FullResBlock CSceneImage::BoxBlock(std::uint32_t width, std::uint32_t height) const {
    // The block's position comes from m_boxX and m_boxY, so it matches the block the training
    // window shows for the same width and height.
    return Box().BlockAt(m_boxX, m_boxY, width, height);
}

CGeoTiffScene::CGeoTiffScene() = default;

CGeoTiffScene::~CGeoTiffScene() { m_input.Close(); }

namespace {

// A band index that the pixel holds: bands beyond the scene's show its first band.
int BandIndex(std::uint8_t band, int bands) { return band < bands ? band : 0; }

// Passes one per cent of the pixel count to each channel. Integer division means 1,000,000 display
// pixels give 10000, and fewer than 100 pixels give 0.
void Clip(std::array<ChannelStatistics, 3>& channels, std::uint64_t pixels) {
    for (ChannelStatistics& channel : channels) channel.Clip(pixels / 100);
}

}  // namespace

// Loads the display block into *m_buffer, builds the bitmap and counts statistics from
// m_displayBands. A read error is reported, but the pixels that were loaded are still drawn and
// counted.
void CGeoTiffScene::LoadImagery(QWidget* target) {
    m_progress->SetCaption("Loading Imagery");
    m_progress->SetRange(0, 100);
    m_progress->SetPos(0);
    m_progress->Show();
    m_channels = {};
    const classifier::DisplaySize size = Display();
    m_bitmap = QImage(int(size.width), int(size.height), QImage::Format_RGB32);
    m_bitmapMade = true;
    const classifier::DisplayLoad load = classifier::LoadDisplayBlock(m_input.m_path, g_displayStep, *m_buffer,
                                                                      m_progress.get());
    g_maxSampleValue = load.maxValue;
    if (load.readError) m_input.TellUnreadable("some of its rows cannot be read: " + load.reason);
    const int bands = m_buffer->m_values;
    // At least one element, so band index 0 (the BandIndex fallback) stays valid even when the
    // buffer reports no bands.
    std::vector<unsigned short> v(std::max(bands, 1), 0);
    const int red = BandIndex(m_displayBands[0], bands), green = BandIndex(m_displayBands[1], bands),
              blue = BandIndex(m_displayBands[2], bands);
    // After this call, each pixel is read with GetValBMP and advanced with MoveBMP. The nested
    // loops therefore consume the buffer top row first, left to right.
    m_buffer->GetBufferAddressBMP();
    for (std::uint32_t y = 0; y < size.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_bitmap.scanLine(int(y)));
        for (std::uint32_t x = 0; x < size.width; ++x) {
            m_buffer->GetValBMP(v.data());
            // Only the low byte is shown, so a 16-bit value of 300 appears as 44. The statistics
            // below count the full value, not the masked one.
            line[x] = qRgb(v[red] & 0xFF, v[green] & 0xFF, v[blue] & 0xFF);
            m_channels[0].Count(v[red]);
            m_channels[1].Count(v[green]);
            m_channels[2].Count(v[blue]);
            m_buffer->MoveBMP();
        }
    }
    m_progress->Hide();
    // Clipping runs only after every pixel has been counted, because it needs the complete
    // histograms.
    Clip(m_channels, size.Pixels());
    m_statisticsReady = true;
    if (target) target->update();
}

// Recounts the statistics from m_statisticsBands instead of the display bands. With no bands or no
// BMP buffer it leaves the statistics empty and does not set m_statisticsReady.
void CGeoTiffScene::ComputeDisplayStatistics() {
    m_channels = {};
    const classifier::DisplaySize size = Display();
    const int bands = m_buffer ? m_buffer->m_values : 0;
    if (bands == 0 || !m_buffer->m_allocatedBMP) return;
    std::vector<unsigned short> v(bands, 0);
    m_buffer->GetBufferAddressBMP();
    for (std::uint64_t i = 0; i < size.Pixels(); ++i) {
        m_buffer->GetValBMP(v.data());
        for (int c = 0; c < 3; ++c) m_channels[c].Count(v[BandIndex(m_statisticsBands[c], bands)]);
        m_buffer->MoveBMP();
    }
    Clip(m_channels, size.Pixels());
    m_statisticsReady = true;
}

// The bitmap is rebuilt at display size even when no buffer is present; in that case no pixel is
// written. The stretch receives the channel index (0 red, 1 green, 2 blue) and the value's low
// byte.
template <class Stretch>
void CGeoTiffScene::Render(QWidget* target, Stretch stretch) {
    const classifier::DisplaySize size = Display();
    m_bitmap = QImage(int(size.width), int(size.height), QImage::Format_RGB32);
    m_bitmapMade = true;
    const int bands = m_buffer ? m_buffer->m_values : 0;
    if (bands > 0 && m_buffer->m_allocatedBMP) {
        std::vector<unsigned short> v(bands, 0);
        int band[3];
        for (int c = 0; c < 3; ++c) band[c] = BandIndex(m_displayBands[c], bands);
        m_buffer->GetBufferAddressBMP();
        for (std::uint32_t y = 0; y < size.height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(m_bitmap.scanLine(int(y)));
            for (std::uint32_t x = 0; x < size.width; ++x) {
                m_buffer->GetValBMP(v.data());
                line[x] = qRgb(stretch(0, v[band[0]] & 0xFF), stretch(1, v[band[1]] & 0xFF),
                               stretch(2, v[band[2]] & 0xFF));
                m_buffer->MoveBMP();
            }
        }
    }
    if (target) target->update();
}

void CGeoTiffScene::DrawRaw(QWidget* target) {
    // Each draw records its mode so that Redraw can repeat it.
    m_stretchMode = 0;
    Render(target, [](int, unsigned v) { return int(v); });
}

void CGeoTiffScene::DrawLinear(QWidget* target) {
    m_stretchMode = 1;
    // The limits come from the last statistics pass or from CustomEnhancement, so this draw must
    // run after one of them.
    Render(target, [this](int c, unsigned v) {
        return int(classifier::LinearValue(v, m_channels[c].minimum, m_channels[c].maximum));
    });
}

void CGeoTiffScene::DrawLogarithmic(QWidget* target) {
    m_stretchMode = 2;
    Render(target, [this](int c, unsigned v) {
        return int(classifier::LogValue(v, m_channels[c].minimum, m_channels[c].maximum));
    });
}

// Makes two passes over the buffer. The first builds a 256-bin histogram of each display band's
// low byte, and the second lets Render map values through the equalizer built from those
// histograms and the pixel count.
void CGeoTiffScene::DrawEqualized(QWidget* target) {
    m_stretchMode = 3;
    const classifier::DisplaySize size = Display();
    const int bands = m_buffer ? m_buffer->m_values : 0;
    std::array<classifier::Histogram, 3> histograms{};
    if (bands > 0 && m_buffer->m_allocatedBMP) {
        std::vector<unsigned short> v(bands, 0);
        m_buffer->GetBufferAddressBMP();
        for (std::uint64_t i = 0; i < size.Pixels(); ++i) {
            m_buffer->GetValBMP(v.data());
            for (int c = 0; c < 3; ++c) ++histograms[c][v[BandIndex(m_displayBands[c], bands)] & 0xFF];
            m_buffer->MoveBMP();
        }
    }
    const classifier::Equalizer equalizers[3] = {{histograms[0], size.Pixels()},
                                                 {histograms[1], size.Pixels()},
                                                 {histograms[2], size.Pixels()}};
    Render(target, [&equalizers](int c, unsigned v) { return int(equalizers[c](v)); });
}

// The statistics are recounted first, so the linear and logarithmic limits follow the current
// statistics bands. Mode 1 and any unknown mode draw linear.
void CGeoTiffScene::Redraw(QWidget* target) {
    ComputeDisplayStatistics();
    switch (m_stretchMode) {
    case 0: DrawRaw(target); break;
    case 2: DrawLogarithmic(target); break;
    case 3: DrawEqualized(target); break;
    default: DrawLinear(target); break;
    }
}

// Hands the channel statistics to the modal dialog and keeps the minima and maxima it returns.
// Only their low bytes are kept, so 260 becomes 4. The bitmap is not redrawn here.
void CGeoTiffScene::CustomEnhancement(QWidget* target) {
    CCustomEnhanceDlg dlg(target);
    dlg.SetSceneOwner(this, target);
    for (int c = 0; c < 3; ++c) {
        dlg.m_histograms[c] = m_channels[c].histogram;
        dlg.m_peaks[c] = m_channels[c].peak;
        dlg.m_minima[c] = m_channels[c].minimum;
        dlg.m_maxima[c] = m_channels[c].maximum;
    }
    // The count is capped at 32 bits: a 70000 x 70000 display (4.9e9 pixels) passes 4294967295.
    dlg.m_pixelCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(Display().Pixels(), UINT32_MAX));
    dlg.m_tailTrim = m_tailTrim;
    dlg.DoModal();
    for (int c = 0; c < 3; ++c) {
        m_channels[c].minimum = dlg.m_minima[c] & 0xFF;
        m_channels[c].maximum = dlg.m_maxima[c] & 0xFF;
    }
    m_tailTrim = dlg.m_tailTrim;
}

// Draws nothing until a load or a draw has made the bitmap.
void CGeoTiffScene::Paint(QPainter& dc) {
    if (m_bitmapMade && !m_bitmap.isNull()) dc.drawImage(0, 0, m_bitmap);
}

bool CGeoTiffScene::IsNullPixel(const std::uint16_t* values) {
    return classifier::IsNullPixel(values, m_input.m_samplesPerPixel);
}

// True only when every sample of the pixel is zero.
bool CGeoTiffScene::IsZeroIntVector(const std::int32_t* values) {
    return std::all_of(values, values + m_input.m_samplesPerPixel, [](std::int32_t v) { return v == 0; });
}

std::string CGeoTiffScene::GetStatusText(std::uint32_t column, std::uint32_t row) {
    m_input.FormatPosition(column, row, 1);
    return m_input.m_positionText;
}

// Fills a 7 x 7 grid per shown band with full-resolution values centred on the clicked point. The
// display position is scaled by the step, and the offset is added as a 1-based position within the
// step: with step 4, column 10 and offset 2, the centre column is 41. Cells outside the image stay
// empty because the grids are cleared first.
void CGeoTiffScene::ShowNumericValues(std::uint32_t column, std::uint32_t columnOffset, std::uint32_t row,
                                      std::uint32_t rowOffset, std::uint8_t band1, std::uint8_t band2,
                                      std::uint8_t band3) {
    const std::uint8_t shown[3] = {band1, band2, band3};
    for (int i = 0; i < 3; ++i) m_numericDlg->Label(i)->setText(QString("%1 %2").arg("Band ").arg(shown[i] + 1));
    const int bands = m_input.m_samplesPerPixel;
    const int planes = std::max<int>(m_input.m_planeCount, 1);
    if (bands == 0 || !m_buffer) return;
    m_buffer->m_values = static_cast<std::uint8_t>(bands);
    m_buffer->m_lineCount = static_cast<std::uint8_t>(planes);
    // One full-resolution row is read per plane. Separate planes need one row of m_columns values
    // each, while interleaved samples need m_columns * bands values.
    m_buffer->Alloc(planes > 1 ? m_input.m_columns : std::size_t(m_input.m_columns) * bands);
    const std::int64_t s = g_displayStep;
    const std::int64_t centreColumn = std::int64_t(column) * s + columnOffset - 1;
    const std::int64_t centreRow = std::int64_t(row) * s + rowOffset - 1;
    for (int i = 0; i < 3; ++i) m_numericDlg->Grid(i)->clearCells();
    std::vector<unsigned short> v(bands, 0);
    for (std::int64_t r = centreRow - 3; r <= centreRow + 3; ++r) {
        if (r < 0 || r >= std::int64_t(m_input.m_rows)) continue;
        for (int j = 0; j < planes; ++j) {
            m_input.m_currentSample = static_cast<std::uint8_t>(j);
            m_input.ReadLine(m_buffer->GetBufferAddress(static_cast<short>(j)), static_cast<std::uint32_t>(r));
        }
        for (std::int64_t c = centreColumn - 3; c <= centreColumn + 3; ++c) {
            if (c < 0 || c >= std::int64_t(m_input.m_columns)) continue;
            // With interleaved samples (one plane) the offset is column * bands, so column 5 of 3
            // bands gives 15. With one plane per band it is the column itself.
            m_buffer->m_offset = static_cast<std::uint32_t>(c * (bands - planes + 1));
            m_buffer->GetValORG(v.data());
            for (int i = 0; i < 3; ++i)
                m_numericDlg->Grid(i)->setTextMatrix(int(r - centreRow + 3), int(c - centreColumn + 3),
                                                     std::to_string(v[BandIndex(shown[i], bands)]));
        }
    }
    m_buffer->Delete();
    m_numericDlg->MarkCentres();
}

// Draws the classified map under the full-resolution box into the preview. It returns without
// drawing on an empty path, a non-positive size, an open or header failure, or a sample size other
// than 8 bits.
void CGeoTiffScene::PreviewClassified(const std::string& path, CPreviewDlg* preview, int width, int height) {
    if (path.empty() || width <= 0 || height <= 0) return;
    m_output.m_path = path;
    if (!m_output.Open() || !m_output.ReadHeader()) return;
    // A classified image has 8-bit class values; the preview buffer holds bytes.
    if (m_output.m_bitsPerSample != 8) {
        m_output.Close();
        return;
    }
    std::uint16_t* maps[3] = {nullptr, nullptr, nullptr};
    // The colour map is used only when it is reported and all three tables exist; otherwise class
    // values are shown as grey levels.
    const bool mapped = m_output.GetColorMap(&maps[0], &maps[1], &maps[2]) == 1 && maps[0] && maps[1] && maps[2];
    const int bands = m_output.m_samplesPerPixel;
    const int planes = std::max<int>(m_output.m_planeCount, 1);
    Buffer8 ownBuffer;
    // Uses the shared preview buffer when there is one, otherwise a local buffer that is released
    // when the call returns.
    Buffer& buffer = m_previewBuffer ? static_cast<Buffer&>(*m_previewBuffer) : ownBuffer;
    buffer.m_values = static_cast<std::uint8_t>(bands);
    buffer.m_lineCount = static_cast<std::uint8_t>(planes);
    buffer.Alloc(planes > 1 ? m_output.m_columns : std::size_t(m_output.m_columns) * bands);
    m_previewBitmap = QImage(width, height, QImage::Format_RGB32);
    // Black stays wherever the block runs past the classified image's last row or column.
    m_previewBitmap.fill(Qt::black);
    // The block under the training window, as the window reads it.
    const classifier::FullResBlock block = BoxBlock(std::uint32_t(width), std::uint32_t(height));
    const std::int64_t first = block.row;
    const std::int64_t left = block.column;
    std::vector<unsigned short> v(std::max(bands, 1), 0);
    for (int i = 0; i < height && first + i < std::int64_t(m_output.m_rows); ++i) {
        for (int j = 0; j < planes; ++j) {
            m_output.m_currentSample = static_cast<std::uint8_t>(j);
            m_output.ReadLine(buffer.GetBufferAddress(static_cast<short>(j)), static_cast<std::uint32_t>(first + i));
        }
        auto* line = reinterpret_cast<QRgb*>(m_previewBitmap.scanLine(i));
        for (int x = 0; x < width && left + x < std::int64_t(m_output.m_columns); ++x) {
            buffer.m_offset = static_cast<std::uint32_t>((left + x) * (bands - planes + 1));
            buffer.GetVal(v.data());
            // Only the first sample's low byte is used as the class value that indexes the colour
            // map.
            const unsigned value = v[0] & 0xFF;
            line[x] = mapped ? qRgb(maps[0][value] & 0xFF, maps[1][value] & 0xFF, maps[2][value] & 0xFF)
                             : qRgb(value, value, value);
        }
    }
    buffer.Delete();
    m_output.Close();
    if (preview) {
        preview->m_bitmap = m_previewBitmap;
        preview->CopyBitmap();
    }
}

// Classifies with the bands and output path chosen in Bands Selection, using the sample file's
// areas. The band count is clamped to the list's size, so a count of 7 over 4 listed bands uses 4.
// Afterwards the result flag and the null count are taken from the run.
void CGeoTiffScene::Classify(classifier::ClassifyRule rule) {
    classifier::ClassifySetup setup;
    setup.input = &m_input;
    setup.output = &m_output;
    const int count = std::clamp<int>(m_bandsDlg->m_bandCount, 0, int(m_bandsDlg->m_bands.size()));
    setup.bands.assign(m_bandsDlg->m_bands.begin(), m_bandsDlg->m_bands.begin() + count);
    setup.outputPath = m_bandsDlg->m_outputPath;
    setup.report = m_report;
    setup.samples = m_sampleFile.GetFile();
    setup.progress = m_progress.get();
    setup.buffer = m_buffer.get();
    classifier::CSceneClassifier run(setup);
    m_classified = run.Run(rule);
    m_nullCount = run.m_nullCount;
}
