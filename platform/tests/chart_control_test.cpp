/*
 * Tests the chart control from the factory: a table of values by row and column with labels, one
 * line series per column drawn on refresh, refreshes queued to the event loop, x-axis labels
 * thinned to the chart's width, and real painting. The helpers read the line series and category
 * labels back out of the underlying Qt chart.
 */
#include "platform/gui/ChartControl.h"

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFontMetrics>
#include <QLegend>
#include <QLineSeries>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::ChartControl;

// Wrapping the factory's result gives each test ownership; with a null parent nothing else deletes
// the chart.
std::unique_ptr<ChartControl> makeChart() { return std::unique_ptr<ChartControl>(platform::createChartControl(nullptr)); }

QList<QLineSeries*> lines(ChartControl& chart) {
    QList<QLineSeries*> out;
    // qobject_cast gives null for a series that is not a line series, so the list keeps one entry
    // per series, in chart order.
    for (QAbstractSeries* s : chart.chart()->series()) out.append(qobject_cast<QLineSeries*>(s));
    return out;
}

QStringList xLabels(ChartControl& chart) {
    // Only the first category axis among the horizontal axes is read; an empty list means there
    // was none.
    for (QAbstractAxis* axis : chart.chart()->axes(Qt::Horizontal))
        if (auto* categories = qobject_cast<QCategoryAxis*>(axis)) return categories->categoriesLabels();
    return {};
}

TEST(ChartControl, FactoryCanBeMadeToFail) {
    // The switch is global, so it is turned back off before the next factory call; otherwise later
    // tests would get null.
    platform::setChartControlUnavailable(true);
    EXPECT_EQ(platform::createChartControl(nullptr), nullptr);
    platform::setChartControlUnavailable(false);
    QWidget parent;
    ChartControl* chart = platform::createChartControl(&parent);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->parent(), &parent);  // the parent owns it
}

TEST(ChartControl, TableOfPositionsBySeries) {
    auto chart = makeChart();
    EXPECT_EQ(chart->rowCount(), 0);
    // Four rows of three columns: the widest row sets columnCount, and the short row {4,5} reads 0
    // in its third column.
    chart->setChartData({{1, 2, 3}, {4, 5}, {7, 8, 9}, {10, 11, 12}});
    EXPECT_EQ(chart->rowCount(), 4);
    EXPECT_EQ(chart->columnCount(), 3);
    EXPECT_EQ(chart->value(1, 1), 5);
    EXPECT_EQ(chart->value(1, 2), 0);  // short row padded
    // Reads past the last row give 0 and an empty label, and setting a label there is ignored.
    EXPECT_EQ(chart->value(4, 0), 0);
    EXPECT_EQ(chart->rowLabel(0), "R1");
    EXPECT_EQ(chart->columnLabel(2), "C3");
    chart->setColumnLabel(0, "Band(R) : 4");
    chart->setRowLabel(3, " Col 9");
    chart->setRowLabel(4, "ignored");
    EXPECT_EQ(chart->columnLabel(0), "Band(R) : 4");
    EXPECT_EQ(chart->rowLabel(3), " Col 9");
    EXPECT_EQ(chart->rowLabel(4), "");

    // Shrinking to two rows and growing back to three brings row 2 back as zeros with the default
    // label "R3", not its old {7,8,9}.
    chart->setRowCount(2);
    EXPECT_EQ(chart->value(1, 0), 4);
    chart->setRowCount(3);
    EXPECT_EQ(chart->value(2, 0), 0);
    EXPECT_EQ(chart->rowLabel(2), "R3");
    EXPECT_EQ(chart->columnLabel(0), "Band(R) : 4");  // resizing keeps labels

    chart->setChartData({{5}});  // new data: default labels again
    EXPECT_EQ(chart->columnLabel(0), "C1");
    // An empty table must still refresh and leave no series.
    chart->setRowCount(0);
    chart->setColumnCount(0);
    chart->refresh();
    EXPECT_TRUE(chart->chart()->series().isEmpty());
}

TEST(ChartControl, DrawsOneLinePerSeries) {
    auto chart = makeChart();
    // Each column becomes a series and each row a point at x = row index, so column 1 gives
    // (0,10), (1,20), (2,30).
    chart->setChartData({{1, 10}, {2, 20}, {3, 30}});
    chart->setTitle(" HORIZONTAL DATA PROFILE ");
    chart->setColumnLabel(0, "Band(R) : 1");
    chart->setColumnLabel(1, "Band(G) : 2");
    for (int i = 0; i < 3; ++i) chart->setRowLabel(i, " Col " + std::to_string(3 * i));
    chart->refresh();
    auto series = lines(*chart);
    ASSERT_EQ(series.size(), 2);
    EXPECT_EQ(series[1]->name(), "Band(G) : 2");
    ASSERT_EQ(series[1]->count(), 3);
    EXPECT_EQ(series[1]->at(2), QPointF(2, 30));
    EXPECT_EQ(chart->chart()->title(), " HORIZONTAL DATA PROFILE ");
    // Row labels become the categories of the x axis, in row order.
    EXPECT_EQ(xLabels(*chart), QStringList({" Col 0", " Col 3", " Col 6"}));
    EXPECT_TRUE(chart->chart()->legend()->isVisible());
    chart->setShowLegend(false);
    chart->refresh();
    EXPECT_FALSE(chart->chart()->legend()->isVisible());
}

TEST(ChartControl, ChangesAreDrawnByTheEventLoop) {
    auto chart = makeChart();
    chart->setChartData({{1}, {2}});
    chart->setTitle("Click on the Image");
    // setChartData and setTitle do not redraw at once; the series appear only after processEvents
    // runs the queued refresh.
    EXPECT_TRUE(chart->chart()->series().isEmpty());
    QApplication::processEvents();
    EXPECT_EQ(chart->chart()->series().size(), 1);
    EXPECT_EQ(chart->chart()->title(), "Click on the Image");
}

TEST(ChartControl, LongProfilesKeepAFewAxisLabels) {
    auto chart = makeChart();
    // 3000 rows would mean 3000 axis labels; the chart keeps at most 12, starting with row 1's,
    // while each line still holds all 3000 points.
    std::vector<std::vector<double>> data(3000, std::vector<double>(12));
    for (std::size_t r = 0; r < data.size(); ++r)
        for (std::size_t c = 0; c < 12; ++c) data[r][c] = double(r * c % 97);
    chart->setChartData(data);
    for (int r = 0; r < chart->rowCount(); ++r) chart->setRowLabel(r, std::to_string(r + 1));
    chart->refresh();
    QStringList labels = xLabels(*chart);
    EXPECT_LE(labels.size(), 12);
    EXPECT_EQ(labels.front(), "1");
    EXPECT_EQ(lines(*chart).front()->count(), 3000);
    // One position still shows: as a point.
    chart->setChartData({{42}});
    chart->refresh();
    EXPECT_TRUE(lines(*chart).front()->pointsVisible());
}

// No more position labels than the width holds whole: a narrow chart shows fewer,
// never labels cut to "...".
TEST(ChartControl, AsManyAxisLabelsAsTheWidthHolds) {
    auto chart = makeChart();
    // 234 rows labelled " Col 0", " Col 6", and so on, checked at three widths.
    std::vector<std::vector<double>> data(234, std::vector<double>(3, 1.0));
    chart->setChartData(data);
    for (int r = 0; r < chart->rowCount(); ++r) chart->setRowLabel(r, " Col " + std::to_string(6 * r));
    const QFontMetrics metrics(chart->chart()->font());
    for (const int width : {440, 700, 1400}) {
        chart->resize(width, 300);
        chart->refresh();
        const QStringList labels = xLabels(*chart);
        // room is the summed text width of the labels shown; it must stay under the width less 80
        // pixels, and at 1400 the full 12 fit.
        int room = 0;
        for (const QString& l : labels) room += metrics.horizontalAdvance(l);
        EXPECT_GE(labels.size(), 2) << width;
        EXPECT_LE(labels.size(), 12) << width;
        EXPECT_LT(room, width - 80) << width << ": " << labels.join("|").toStdString();
        if (width == 1400) EXPECT_EQ(labels.size(), 12);
    }
}

TEST(ChartControl, RendersTheLines) {
    auto chart = makeChart();
    chart->resize(500, 350);
    // Column 0 goes 0, 10, 0, so its line rises and falls across the plot; column 1 stays flat at
    // 5.
    chart->setChartData({{0, 5}, {10, 5}, {0, 5}});
    chart->setColumnLabel(0, "Depth Profile");
    chart->show();
    // The window is shown and exposed before grabbing, so the grab paints a laid-out chart.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chart.get()));
    chart->refresh();
    QImage shot = chart->grab().toImage();
    const QColor first = lines(*chart).front()->color();
    int hits = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) hits += shot.pixelColor(x, y) == first;
    EXPECT_GT(hits, 50);
}

}  // namespace
