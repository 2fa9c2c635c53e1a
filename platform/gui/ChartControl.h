#pragma once
// The suite's one chart control: a line chart of a table of doubles, on Qt Charts.
// Rows are the positions along the chart (the x axis), columns the series (one
// line each). Rows and columns have labels; the chart has a title and a legend
// that can be switched off.
//
// Made through createChartControl, which answers null when the charting component
// cannot be made; callers then show "Required component/dll is not present". Tests
// make it fail with setChartControlUnavailable(true).
//
//     platform::ChartControl* chart = platform::createChartControl(this);  // owned by this
//     if (!chart) { platform::MessageBox("Required component/dll is not present", ...); return false; }
//     chart->setChartData(values);              // values[position][series]
//     chart->setTitle(" HORIZONTAL DATA PROFILE ");
//     chart->setColumnLabel(0, "Band(R) : 1");
//     for (int i = 0; i < chart->rowCount(); ++i) chart->setRowLabel(i, " Col " + std::to_string(i));
//
// Changes are drawn once control returns to the event loop, or at once by refresh()
// (Qt Charts then lays out axes, title and legend on its next pass of the loop).
#include <QWidget>

#include <string>
#include <vector>

class QChart;
class QChartView;

namespace platform {

class ChartControl : public QWidget {
    Q_OBJECT
public:
    ~ChartControl() override;

    // Replaces the table: data[row][col]; short rows are padded with 0. Labels
    // return to their defaults "R1".. and "C1"...
    void setChartData(const std::vector<std::vector<double>>& data);
    double value(int row, int col) const;  // 0 outside the table

    int rowCount() const { return m_rows; }
    int columnCount() const { return m_cols; }
    // Resizes the table; new cells hold 0 and new labels their defaults.
    void setRowCount(int rows);
    void setColumnCount(int cols);

    std::string title() const { return m_title; }
    void setTitle(const std::string& title);
    // Labels of positions (rows) and series (columns); ignored outside the table.
    std::string rowLabel(int row) const;
    void setRowLabel(int row, const std::string& label);
    std::string columnLabel(int col) const;
    void setColumnLabel(int col, const std::string& label);

    bool showLegend() const { return m_showLegend; }
    void setShowLegend(bool show);

    // Draws the current state now.
    void refresh();

    QChartView* view() const { return m_view; }
    QChart* chart() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend ChartControl* createChartControl(QWidget* parent);
    explicit ChartControl(QWidget* parent);
    // How many position labels the chart's width holds whole.
    int AxisLabelsThatFit() const;
    void resizeTable(int rows, int cols);
    void scheduleRefresh();

    QChartView* m_view = nullptr;
    int m_rows = 0, m_cols = 0;
    std::vector<double> m_values;  // row-major, m_rows x m_cols
    std::vector<std::string> m_rowLabels, m_colLabels;
    std::string m_title;
    bool m_showLegend = true;
    bool m_refreshPending = false;
};

// A new chart control owned by its parent as every Qt child is (by the caller when
// it has none), or null when none can be made.
ChartControl* createChartControl(QWidget* parent);
// Tests: true makes createChartControl answer null until set back to false.
void setChartControlUnavailable(bool unavailable);

}  // namespace platform
