#pragma once
// The LUT dialog (Create Lut): six sliders (0 to 255) give each channel an initial and
// a final level; Calculate builds the program's display tables as ramps between them
// and writes them to m_lutPath ("Tessmark.lut"); Apply mounts that file and tells the
// main window.
#include "tessmark/core/TessmarkState.h"

#include <QDialog>

#include <functional>
#include <string>

class QSlider;

class CLut : public QDialog {
public:
    enum { IDD = 151 };
    enum ControlId {
        IDC_RED_INITIAL = 1083,
        IDC_RED_FINAL = 1086,
        IDC_GREEN_INITIAL = 1087,
        IDC_GREEN_FINAL = 1088,
        IDC_BLUE_INITIAL = 1089,
        IDC_BLUE_FINAL = 1090,
        IDC_CALCULATE = 1023,
        IDC_APPLY = 1022,
    };

    explicit CLut(tessmark::TessmarkState& state, QWidget* parent = nullptr);

    void OnCalculate();
    void OnApply();

    // Posts WM_LUT_CHANGED to the main window after Apply read the tables.
    std::function<void()> m_onLutChanged;
    // Where Calculate writes the table and Apply reads it; the caller puts it beside
    // the image (empty: "Tessmark.lut" in the state's working folder).
    std::string m_lutPath;
    std::string LutPath() const;
    QSlider* m_slider[6] = {};  // red, green, blue: initial, final

private:
    tessmark::TessmarkState& m_state;
};
