#pragma once
// The ocean-colour legend ("Widget"): a small top-level frame whose scroll view lists,
// one row per class, the colour of the standard ocean-colour table beside the class's
// value and pixel count from the ".wdg" file; a click on a row's swatch picks another
// colour for that row (kept while the window lives, never saved).
#include "platform/core/Geometry.h"
#include "platform/gui/ScrollView.h"

#include <QWidget>

#include <array>
#include <string>

class myview : public platform::CScrollView {
    Q_OBJECT
public:
    // The frame's first pane.
    static constexpr int kPaneId = 0xE900;

    myview();
    ~myview() override;

    // Reads the colour table and the value file.
    void OnInitialUpdate() override;
    void OnDraw(QPainter& dc) override;
    // Point in device coordinates.
    void OnLButtonDown(unsigned flags, QPoint point);

    // Rows the last drawing showed.
    int RowsDrawn() const { return m_rowsDrawn; }
    // Both files were read: there is a legend to draw.
    bool CanDraw() const { return m_haveTable && m_haveValues; }
    // The size that shows the heading and every row whole.
    QSize ContentSize() const;

    std::string m_strFileName;
    std::array<platform::COLORREF, 256> m_customColors{};
    std::array<int, 256> m_bEdited{};
    std::array<int, 256> m_red{}, m_green{}, m_blue{};

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnSize();

    std::string m_table;   // the colour table's text, empty when it cannot be read
    std::string m_values;  // the value file's text
    bool m_haveTable = false, m_haveValues = false;
    int m_rowsDrawn = 0;
};

class myframe : public QWidget {
    Q_OBJECT
public:
    // Creates the top-level "Widget" window with its view at once; it deletes itself
    // when closed. The parent only ties its lifetime to the program's main window.
    explicit myframe(const std::string& valueFile, QWidget* parent = nullptr);
    // The legend shown, or none (after the message that says which file is missing)
    // when there is nothing to draw.
    static myframe* Open(const std::string& valueFile, QWidget* parent);
    ~myframe() override;

    myview* View() const { return m_view; }

    std::string m_strFileName;

private:
    void CreateLegendView();

    myview* m_view = nullptr;
};
