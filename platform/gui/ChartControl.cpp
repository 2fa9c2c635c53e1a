/*
 * Keeps a row-major table of doubles with row and column labels and draws it as a line chart. Each
 * setter stores its change and calls scheduleRefresh, which posts one zero-delay refresh for a
 * whole burst of changes. refresh rebuilds the chart from scratch: a category x axis of thinned
 * row labels, a value y axis over all cells, and one line series per column. A resize schedules
 * another refresh, because the number of labels that fit depends on the width. Only
 * createChartControl makes one, and it answers null while setChartControlUnavailable(true) holds.
 */
#include "ChartControl.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFontMetrics>
#include <QLineSeries>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Read by createChartControl; set only through setChartControlUnavailable.
bool g_unavailable = false;

// At most this many position labels on the x axis, and no more than fit the chart's
// width whole (a label too long for its room would be cut to "..."); the others are
// left out.
constexpr int kMaxAxisLabels = 12;
// Room a label takes beyond its text, and the width beside the plot that the value
// axis and the margins take.
constexpr int kLabelGap = 16;
constexpr int kBesidePlot = 90;
// Up to this many positions each is drawn as a point too, so a chart of one
// position still shows.
constexpr int kMaxMarkedPositions = 40;

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

ChartControl::ChartControl(QWidget* parent) : QWidget(parent), m_view(new QChartView(new QChart, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setRenderHint(QPainter::Antialiasing);
    refresh();
}

ChartControl::~ChartControl() = default;

QChart* ChartControl::chart() const { return m_view->chart(); }

void ChartControl::resizeTable(int rows, int cols) {
    rows = std::max(0, rows);
    cols = std::max(0, cols);
    // value() still reads the old table here, since m_rows and m_cols change only after the copy.
    // Cells inside both sizes keep their values: 2x3 to 3x2 keeps the first two columns of the
    // first two rows.
    std::vector<double> values(std::size_t(rows) * std::size_t(cols), 0.0);
    for (int r = 0; r < std::min(rows, m_rows); ++r)
        for (int c = 0; c < std::min(cols, m_cols); ++c) values[std::size_t(r) * cols + c] = value(r, c);
    m_values = std::move(values);
    m_rows = rows;
    m_cols = cols;
    // Only new rows and columns get default labels numbered from 1; labels that already exist
    // survive a resize.
    for (int r = int(m_rowLabels.size()); r < rows; ++r) m_rowLabels.push_back("R" + std::to_string(r + 1));
    for (int c = int(m_colLabels.size()); c < cols; ++c) m_colLabels.push_back("C" + std::to_string(c + 1));
    m_rowLabels.resize(rows);
    m_colLabels.resize(cols);
    scheduleRefresh();
}

void ChartControl::setChartData(const std::vector<std::vector<double>>& data) {
    std::size_t cols = 0;
    for (const auto& row : data) cols = std::max(cols, row.size());
    // Zeroing sizes and labels first makes resizeTable copy no old cells and give every label its
    // default.
    m_rows = m_cols = 0;
    m_rowLabels.clear();
    m_colLabels.clear();
    resizeTable(int(data.size()), int(cols));
    for (std::size_t r = 0; r < data.size(); ++r)
        std::copy(data[r].begin(), data[r].end(), m_values.begin() + std::ptrdiff_t(r * cols));
}

double ChartControl::value(int row, int col) const {
    if (row < 0 || row >= m_rows || col < 0 || col >= m_cols) return 0.0;
    return m_values[std::size_t(row) * m_cols + col];
}

void ChartControl::setRowCount(int rows) { resizeTable(rows, m_cols); }
void ChartControl::setColumnCount(int cols) { resizeTable(m_rows, cols); }

void ChartControl::setTitle(const std::string& title) {
    m_title = title;
    scheduleRefresh();
}

std::string ChartControl::rowLabel(int row) const {
    return row >= 0 && row < m_rows ? m_rowLabels[row] : std::string();
}

void ChartControl::setRowLabel(int row, const std::string& label) {
    if (row < 0 || row >= m_rows) return;
    m_rowLabels[row] = label;
    scheduleRefresh();
}

std::string ChartControl::columnLabel(int col) const {
    return col >= 0 && col < m_cols ? m_colLabels[col] : std::string();
}

void ChartControl::setColumnLabel(int col, const std::string& label) {
    if (col < 0 || col >= m_cols) return;
    m_colLabels[col] = label;
    scheduleRefresh();
}

void ChartControl::setShowLegend(bool show) {
    m_showLegend = show;
    scheduleRefresh();
}

// Callers set data, title and every label in a row: draw once afterwards.
void ChartControl::scheduleRefresh() {
    if (m_refreshPending) return;
    m_refreshPending = true;
    // The flag is checked again because a direct refresh() in between clears it, leaving nothing
    // to draw.
    QTimer::singleShot(0, this, [this] {
        if (m_refreshPending) refresh();
    });
}

void ChartControl::refresh() {
    m_refreshPending = false;
    QChart* c = chart();
    c->removeAllSeries();
    // removeAxis only detaches an axis from the chart, so each one is deleted here.
    for (QAbstractAxis* axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }
    c->setTitle(qs(m_title));
    c->legend()->setVisible(m_showLegend);
    // An empty table shows only the title and the legend.
    if (m_rows == 0 || m_cols == 0) return;

    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The range is 0..rows-1, but at least 0..1, so a single-row chart still has a nonzero span.
    x->setRange(0, std::max(1, m_rows - 1));
    // Every step-th row gets a label. With 100 rows and 12 labels that fit, the step is
    // ceil(100/12) = 9, giving labels at rows 0, 9, ..., 99, which is 12 labels.
    const int step = std::max(1, int(std::ceil(double(m_rows) / AxisLabelsThatFit())));
    for (int r = 0; r < m_rows; r += step)
        if (!m_rowLabels[r].empty() && !x->categoriesLabels().contains(qs(m_rowLabels[r])))
            x->append(qs(m_rowLabels[r]), r);
    auto* y = new QValueAxis;
    auto [lo, hi] = std::minmax_element(m_values.begin(), m_values.end());
    // The table is non-empty here, so both iterators point at cells; an infinite or NaN extreme
    // becomes 0.
    double low = std::isfinite(*lo) ? *lo : 0.0, high = std::isfinite(*hi) ? *hi : 0.0;
    // Flat data gets a span of 2, so all 5s draw on 4..6.
    if (low == high) {
        low -= 1;
        high += 1;
    }
    y->setRange(low, high);
    y->applyNiceNumbers();
    c->addAxis(x, Qt::AlignBottom);
    c->addAxis(y, Qt::AlignLeft);

    for (int col = 0; col < m_cols; ++col) {
        auto* series = new QLineSeries;
        series->setName(qs(m_colLabels[col]));
        QList<QPointF> points;
        points.reserve(m_rows);
        for (int r = 0; r < m_rows; ++r) points.append(QPointF(r, value(r, col)));
        series->replace(points);
        // Points are marked only up to 40 rows, so a one-row chart still shows a dot.
        series->setPointsVisible(m_rows <= kMaxMarkedPositions);
        c->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    }
}

int ChartControl::AxisLabelsThatFit() const {
    const QFontMetrics metrics(chart()->font());
    int widest = 1;
    for (const std::string& label : m_rowLabels) widest = std::max(widest, metrics.horizontalAdvance(qs(label)));
    const int room = std::max(0, width() - kBesidePlot);
    // A width of 500 leaves 410 of room; with a widest label of 40 that is 410 / 56 = 7 labels.
    // The result is always between 2 and 12.
    return std::clamp(room / (widest + kLabelGap), 2, kMaxAxisLabels);
}

// A new width holds another number of labels.
void ChartControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // An empty table draws no axis, so its look does not depend on the width.
    if (m_rows > 0) scheduleRefresh();
}

ChartControl* createChartControl(QWidget* parent) {
    if (g_unavailable) return nullptr;
    return new ChartControl(parent);
}

void setChartControlUnavailable(bool unavailable) { g_unavailable = unavailable; }

}  // namespace platform
