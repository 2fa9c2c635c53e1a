#pragma once
// "Brightness and Contrast Dialog": a modeless window with a brightness slider
// (0..255, neutral 127) and a contrast slider in percent (0..200, neutral 100). Every
// slider release, every move by key, wheel or click beside the handle, and RESET post
// 1087 to the owner view, which reads the two values and renders with them; the dialog
// itself computes nothing. CLOSE hides it.
#include "platform/core/MessageWindow.h"

#include <QDialog>

class QSlider;

class CBrightContrast : public QDialog {
public:
    enum { IDD = 172 };
    enum ControlId {
        IDC_BRIGHTNESS = 1058,
        IDC_CONTRAST = 1059,
        IDC_RESET = 1148,
        IDC_OK = 1,
        IDC_CLOSE = 2,
    };

    explicit CBrightContrast(platform::IMessageWindow* parent = nullptr);
    ~CBrightContrast() override;

    // Builds the window (no parent window), hidden until the owner shows it.
    bool Create();
    bool HasWindow() const { return m_created; }
    void OnInitDialog();
    void OnReleasedBrightness();
    void OnReleasedContrast();
    void OnReset();

    int m_nContrast = 100;
    int m_nBrightness = 127;
    platform::IMessageWindow* m_pOwner = nullptr;
    QSlider* m_sliderContrast = nullptr;
    QSlider* m_sliderBrightness = nullptr;

private:
    void PostToOwner();
    bool m_created = false;
};
