#pragma once
// The scene the classifier has open: the input GeoTIFF, its reduced display image
// with the display statistics and stretches, the windows that work on it (Bands
// Selection, Numeric Value Display, progress), its sample file and the classifiers.
//
// CSceneImage is the interface with do-nothing defaults; CGeoTiffScene implements it
// for GeoTIFF scenes. The draw operations render into the display bitmap and ask the
// widget given as their target to repaint; Paint draws the bitmap.
#include "classifier/core/Buffer.h"
#include "classifier/core/ClassifyRules.h"
#include "classifier/core/GeoTiffFile.h"
#include "classifier/core/SampleFile.h"
#include "classifier/core/SceneDisplay.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace classifier {
class CReportFile;
}
class CBandsSelectionDlg;
class CNumericValueDisplayDlg;
class CPreviewDlg;
class CProgressBarDlg;
class QPainter;
class QWidget;

class CSceneImage {
public:
    CSceneImage();
    virtual ~CSceneImage();
    CSceneImage(const CSceneImage&) = delete;
    CSceneImage& operator=(const CSceneImage&) = delete;

    virtual bool IsPalette() { return false; }
    virtual void ComputeDisplayStatistics() {}
    virtual void SetCurrentSample(std::uint8_t) {}
    virtual std::uint8_t GetPlaneCount() { return 1; }
    virtual std::uint8_t GetPlanarConfig() { return 1; }
    virtual std::uint16_t GetRows() { return 1; }
    virtual std::string GetFilePath() { return {}; }
    virtual void Redraw(QWidget*) {}
    virtual void FillNumericValuesAt(std::uint32_t, std::uint32_t, std::uint8_t, std::uint8_t, std::uint8_t) {}
    virtual void ShowNumericValues(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint8_t,
                                   std::uint8_t, std::uint8_t) {}
    virtual void DrawPalette(QWidget*) {}
    virtual void WriteStatisticsReport() {}
    virtual void PreviewClassified(const std::string&, CPreviewDlg*, int, int) {}
    virtual std::uint32_t GetColumns() { return 0; }
    virtual std::uint8_t Touch(std::uint8_t) { return 0; }
    virtual void ReadLine(void*, std::uint32_t) {}
    virtual std::uint8_t GetBandCount() { return 0; }
    virtual std::string GetStatusText(std::uint32_t, std::uint32_t) { return {}; }
    virtual void Reserved(int) {}
    virtual void DrawLinear(QWidget*) {}
    virtual void DrawLogarithmic(QWidget*) {}
    virtual void DrawRaw(QWidget*) {}
    virtual void DrawEqualized(QWidget*) {}
    virtual void CustomEnhancement(QWidget*) {}
    virtual void Paint(QPainter&) {}
    virtual void LoadImagery(QWidget*) {}
    virtual bool IsNullPixel(const std::uint16_t*) { return false; }
    virtual bool IsZeroIntVector(const std::int32_t*) { return false; }
    virtual bool IsZeroVector(const double*, int) { return false; }
    virtual void ClassifyMinimumDistance() {}
    virtual void ClassifyParallelepiped() {}
    virtual void ClassifyMaximumLikelihood() {}
    virtual void ClassifyMaximumLikelihoodNull() {}

    // Display size of the scene at the current display step.
    classifier::DisplaySize Display() const;
    // The full-resolution box on that display, and the block of width x height under
    // the box where the view left it (m_boxX, m_boxY).
    classifier::FullResBox Box() const;
    classifier::FullResBlock BoxBlock(std::uint32_t width, std::uint32_t height) const;
    // The stretch limits and histograms of the three display channels.
    std::array<classifier::ChannelStatistics, 3> m_channels;
    QImage m_bitmap;
    bool m_bitmapMade = false;
    std::unique_ptr<CProgressBarDlg> m_progress;
    std::uint8_t m_stretchMode = 1;  // 0 raw, 1 linear, 2 logarithmic, 3 equalised
    std::array<std::uint8_t, 3> m_statisticsBands{0, 0, 0};
    std::array<std::uint8_t, 3> m_displayBands{0, 0, 0};
    double m_originX = 0.0;
    double m_originY = 0.0;
    std::uint16_t m_bandCount = 0;
    std::uint32_t m_rows = 0;
    std::uint32_t m_columns = 0;
    bool m_statisticsReady = false;
    std::uint8_t m_tailTrim = 0;
    std::unique_ptr<CNumericValueDisplayDlg> m_numericDlg;
    std::unique_ptr<Buffer> m_buffer;          // Buffer16 for 16-bit scenes, else Buffer8
    std::unique_ptr<Buffer8> m_previewBuffer;
    std::uint64_t m_nullCount = 0;
    bool m_classified = false;      // the last classification wrote its map and table
    classifier::CReportFile* m_report = nullptr;  // the report while a classification runs
    std::unique_ptr<CBandsSelectionDlg> m_bandsDlg;
    QImage m_previewBitmap;
    CSampleFile m_sampleFile;
    std::int32_t m_boxX = 0;  // the full-resolution box's top-left corner, view coordinates
    std::int32_t m_boxY = 0;
};

class CGeoTiffScene : public CSceneImage {
public:
    CGeoTiffScene();
    ~CGeoTiffScene() override;

    bool IsPalette() override { return m_input.m_photometric == 3; }
    void ComputeDisplayStatistics() override;
    void SetCurrentSample(std::uint8_t sample) override { m_input.m_currentSample = sample; }
    std::uint8_t GetPlaneCount() override { return m_input.m_planeCount; }
    std::uint8_t GetPlanarConfig() override { return static_cast<std::uint8_t>(m_input.m_planarConfig); }
    std::uint16_t GetRows() override { return static_cast<std::uint16_t>(m_input.m_rows); }
    std::string GetFilePath() override { return m_input.m_path; }
    void Redraw(QWidget* target) override;
    void ShowNumericValues(std::uint32_t column, std::uint32_t columnOffset, std::uint32_t row,
                           std::uint32_t rowOffset, std::uint8_t band1, std::uint8_t band2,
                           std::uint8_t band3) override;
    void PreviewClassified(const std::string& path, CPreviewDlg* preview, int width, int height) override;
    std::uint32_t GetColumns() override { return m_input.m_columns; }
    void ReadLine(void* buffer, std::uint32_t row) override { m_input.ReadLine(buffer, row); }
    std::uint8_t GetBandCount() override { return m_input.m_samplesPerPixel; }
    std::string GetStatusText(std::uint32_t column, std::uint32_t row) override;
    void DrawLinear(QWidget* target) override;
    void DrawLogarithmic(QWidget* target) override;
    void DrawRaw(QWidget* target) override;
    void DrawEqualized(QWidget* target) override;
    void CustomEnhancement(QWidget* target) override;
    void Paint(QPainter& dc) override;
    void LoadImagery(QWidget* target) override;
    bool IsNullPixel(const std::uint16_t* values) override;
    bool IsZeroIntVector(const std::int32_t* values) override;
    bool IsZeroVector(const double* values, int n) override { return classifier::IsZeroVector(values, n); }
    void ClassifyMinimumDistance() override { Classify(classifier::ClassifyRule::MinimumDistance); }
    void ClassifyParallelepiped() override { Classify(classifier::ClassifyRule::Parallelepiped); }
    void ClassifyMaximumLikelihood() override { Classify(classifier::ClassifyRule::MaximumLikelihood); }
    void ClassifyMaximumLikelihoodNull() override { Classify(classifier::ClassifyRule::MaximumLikelihoodNull); }

    CGeoTiffFile m_input;
    CGeoTiffFile m_output;

private:
    // Renders every displayed pixel from its BMP values, then asks the target to repaint.
    template <class Stretch>
    void Render(QWidget* target, Stretch stretch);
    void Classify(classifier::ClassifyRule rule);
};
