#pragma once
// "Vector Attributes  :": the small modeless window that shows the attribute values
// of the shape the user clicked. It only displays the text its layer gives it.
#include "skyloom/vector/AttributesWindow.h"

#include <QDialog>

class QPlainTextEdit;

class CVectorAttributes : public QDialog, public IAttributesWindow {
public:
    enum { IDD = 262, IDC_TEXT = 2000 };

    explicit CVectorAttributes(QWidget* parent = nullptr);
    ~CVectorAttributes() override;

    bool HasWindow() const override { return m_bCreated; }
    void CreateWindow() override;
    void SetText(const std::string& text) override;
    std::string Text() const override;
    void ShowWindow() override;
    void HideWindow() override;
    void DestroyWindow() override;

    QPlainTextEdit* m_editText = nullptr;

private:
    QSize WantedSize() const;

    bool m_bCreated = false;
};
