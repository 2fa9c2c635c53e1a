/*
 * Implements the legend window. myframe builds a top-level window holding one myview, and Open
 * keeps that window only when the view could read both the colour table and the ".wdg" value file.
 * The view reads both files once, in OnInitialUpdate. It then reparses the two texts on every
 * paint and every size query, pairing table colours with values row by row. A colour picked for a
 * row is stored in m_customColors and flagged in m_bEdited, and it overrides the table colour on
 * each paint. OnDraw records how many rows it drew so that clicks can be mapped to rows.
 */
#include "LegendWindow.h"

#include "platform/core/Messages.h"
#include "platform/core/System.h"
#include "platform/gui/Desktop.h"
#include "skyloom/products/LegendTable.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {
const char* const kHeading = "COLOR       VALUE        FREQUENCY  ";
}

// The object name holds the pane id as decimal text.
myview::myview() { setObjectName(QString::number(kPaneId)); }

myview::~myview() = default;

void myview::OnInitialUpdate() {
    platform::CScrollView::OnInitialUpdate();
    // The table's path is built from the TQMDP environment variable (null when unset) and the
    // executable's folder.
    const std::string tablePath = products::StandardLutPath(std::getenv("TQMDP"), platform::executableDir());
    auto table = products::ReadLegendFile(tablePath);
    auto values = products::ReadLegendFile(m_strFileName);
    m_haveTable = table.has_value();
    m_haveValues = values.has_value();
    // An unreadable file leaves its text empty. The two flags, not the texts, decide whether
    // anything is drawn.
    m_table = table.value_or(std::string());
    m_values = values.value_or(std::string());
    // Without either file the legend stays blank: say which one it lacks.
    std::string missing;
    if (!m_haveValues) missing = m_strFileName + ": the legend's values (\".wdg\") cannot be read";
    if (!m_haveTable) missing += (missing.empty() ? "" : "\n") + tablePath + ": the colour table cannot be read";
    // When both files are lacking, both are named in one message, each on its own line.
    if (!missing.empty()) platform::AfxMessageBox("The legend cannot be drawn: a file it needs is missing.", platform::MB_OK, missing);
    Invalidate();
}

void myview::OnDraw(QPainter& dc) {
    // Reset first, so a paint that draws nothing leaves no row clickable.
    m_rowsDrawn = 0;
    if (!m_haveValues || !m_haveTable) return;
    const auto colours = products::ParseStandardLut(m_table);
    const auto values = products::ParseLegendValues(m_values);
    dc.setPen(Qt::black);
    dc.drawText(QRect(2, 5, 600, 20), Qt::AlignLeft | Qt::AlignTop, kHeading);
    dc.drawLine(0, 20, 450, 20);
    int y = products::kLegendFirstRowY;
    // The row count is the smallest of the table's colours, the file's values and kLegendRows.
    const std::size_t rows = std::min({colours.size(), values.size(), products::kLegendRows});
    for (std::size_t r = 0; r < rows; ++r) {
        m_red[r] = colours[r].red, m_green[r] = colours[r].green, m_blue[r] = colours[r].blue;
        // A row's picked colour replaces the table's. m_red, m_green and m_blue keep the colour
        // last drawn for each row.
        if (m_bEdited[r]) {
            const platform::COLORREF c = m_customColors[r];
            m_red[r] = int(platform::GetRValue(c)), m_green[r] = int(platform::GetGValue(c)), m_blue[r] = int(platform::GetBValue(c));
        }
        const platform::COLORREF fill = platform::RGB(unsigned(m_red[r]), unsigned(m_green[r]), unsigned(m_blue[r]));
        dc.setBrush(QColor(int(platform::GetRValue(fill)), int(platform::GetGValue(fill)), int(platform::GetBValue(fill))));
        dc.drawRect(QRect(QPoint(2, y), QPoint(29, y + 14)));
        dc.setBrush(Qt::NoBrush);
        dc.drawText(QRect(70, y, 600, 20), Qt::AlignLeft | Qt::AlignTop,
                    QString::fromStdString(products::FormatLegendRow(values[r].value, values[r].frequency)));
        // The separator sits 3 pixels above the next row's top.
        y += products::kLegendRowHeight;
        dc.drawLine(0, y - 3, 400, y - 3);
    }
    // Column rules at x 53 and 150 run the full height drawn.
    dc.drawLine(53, 0, 53, y);
    dc.drawLine(150, 0, 150, y);
    m_rowsDrawn = static_cast<int>(rows);
    // Setting the sizes repaints: only when they change.
    if (GetTotalSize() != QSize(0, y)) SetScrollSizes(QSize(0, y));
}

QSize myview::ContentSize() const {
    const QFontMetrics fm(font());
    // Row texts start at x 70 as in OnDraw; the width is the widest of the heading and every row.
    int width = fm.horizontalAdvance(kHeading) + 2;
    int height = products::kLegendFirstRowY;
    if (m_haveValues && m_haveTable) {
        const auto colours = products::ParseStandardLut(m_table);
        const auto values = products::ParseLegendValues(m_values);
        const std::size_t rows = std::min({colours.size(), values.size(), products::kLegendRows});
        for (std::size_t r = 0; r < rows; ++r) {
            const QString text = QString::fromStdString(products::FormatLegendRow(values[r].value, values[r].frequency));
            width = std::max(width, 70 + fm.horizontalAdvance(text));
        }
        height += static_cast<int>(rows) * products::kLegendRowHeight;
    }
    // Adds the frame on both sides, the vertical scroll bar's width and 4 pixels of slack to the
    // width.
    const int frame = 2 * frameWidth();
    return {width + frame + verticalScrollBar()->sizeHint().width() + 4, height + frame};
}

void myview::OnLButtonDown(unsigned, QPoint point) {
    // Adding the scroll position turns the device point into the content coordinates OnDraw used.
    // Only rows the last paint drew can be hit.
    const QPoint logical = point + GetScrollPosition();
    const int row = products::LegendRowAt(logical.x(), logical.y(), m_rowsDrawn);
    if (row < 0) return;
    const std::optional<platform::COLORREF> chosen = platform::ChooseColor(0);
    // A cancelled colour dialog leaves the row as it was.
    if (!chosen) return;
    m_customColors[static_cast<std::size_t>(row)] = *chosen;
    m_bEdited[static_cast<std::size_t>(row)] = 1;
    Invalidate();
}

void myview::mousePressEvent(QMouseEvent* event) {
    // The click is handled before the base class sees the event.
    if (event->button() == Qt::LeftButton) OnLButtonDown(0x0001, event->position().toPoint());
    platform::CScrollView::mousePressEvent(event);
}

void myview::resizeEvent(QResizeEvent* event) {
    platform::CScrollView::resizeEvent(event);
    OnSize();
}

// Any resize sets the scroll height to 300 until the next paint sets it to the height actually
// drawn.
void myview::OnSize() { SetScrollSizes(QSize(0, 300)); }

myframe::myframe(const std::string& valueFile, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_strFileName(valueFile) {
    // Qt deletes the window on close, so a pointer to it must not be used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Widget");
    setGeometry(10, 10, 270, 140);
    // The view reads its files here in the constructor, which lets Open test CanDraw straight
    // after construction.
    CreateLegendView();
    // As large as its rows, within the screen.
    platform::fitToSize(this, m_view->ContentSize());
}

myframe* myframe::Open(const std::string& valueFile, QWidget* parent) {
    auto* frame = new myframe(valueFile, parent);
    // A frame without both files is deleted before it is ever shown; OnInitialUpdate has already
    // shown the message.
    if (!frame->View()->CanDraw()) {
        delete frame;
        return nullptr;
    }
    frame->show();
    return frame;
}

myframe::~myframe() = default;

void myframe::CreateLegendView() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new myview;
    layout->addWidget(m_view);
    // The file name must be set before OnInitialUpdate reads it.
    m_view->m_strFileName = m_strFileName;
    m_view->OnInitialUpdate();
}
