#pragma once
// The painted part of Tilefit's window: the overview, the two chips and their frames
// from QImages, and the chip cursor and reference mark drawn over them on every
// paint (never XOR-ed into the pictures). Its coordinates are the dialog's.
#include <QColor>
#include <QImage>
#include <QWidget>

#include <functional>

class CTilefitCanvas : public QWidget {
public:
    explicit CTilefitCanvas(QWidget* parent);

    QImage overview, rawChip, referenceChip;
    bool shown = false;  // the overview and chips are drawn once an overview was shown
    QPoint cursor;
    QColor cursorColour{255, 255, 0};
    std::function<void(QPoint)> onLeftButton;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
