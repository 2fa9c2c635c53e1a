#pragma once
// What a shape layer needs of its attribute window: the window shows the text of the
// last query and nothing else. The program supplies the real window; a layer without
// one simply shows nothing.
#include <string>

class IAttributesWindow {
public:
    virtual ~IAttributesWindow() = default;
    virtual bool HasWindow() const = 0;
    // Creates the window, with no parent.
    virtual void CreateWindow() = 0;
    // UTF-8 text: the layer has decoded its table's values.
    virtual void SetText(const std::string& text) = 0;
    virtual std::string Text() const = 0;
    // Shows the window in its normal state, updated.
    virtual void ShowWindow() = 0;
    virtual void HideWindow() = 0;
    virtual void DestroyWindow() = 0;
};
