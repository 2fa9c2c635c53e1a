#pragma once
// The classifier's three small dialogs: the name, value and colour of a new class,
// one line of text for a grid edit, and the raw band values around a clicked pixel.
#include "platform/core/Geometry.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class GridControl;
}

// Why a class value is refused: another class holds it.
std::string ValueHeldBy(int value, const std::string& className);

class CClassAttributesDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 147 };
    explicit CClassAttributesDlg(QWidget* parent = nullptr);

    int DoModal();
    void OnInitDialog();
    void OnColor();
    void OnOK();
    void OnCancel();

    std::string m_name;
    std::int16_t m_value = -1;
    platform::COLORREF m_color = 0;  // kept from one showing to the next
    bool m_ok = false;
    // The class that already holds a value, to refuse it by name; empty when none.
    std::function<std::optional<std::string>(int value)> m_classHolding;

protected:
    void reject() override { OnCancel(); }

private:
    void ShowSwatch();
    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_valueEdit = nullptr;
    QPushButton* m_swatch = nullptr;
};

class CInputDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 148 };
    explicit CInputDlg(QWidget* parent = nullptr);

    int DoModal();
    void OnInitDialog();
    void OnOK();
    void OnCancel();

    std::string m_text;  // empty: no input

protected:
    void reject() override { OnCancel(); }

private:
    QLineEdit* m_edit = nullptr;
};

class CNumericValueDisplayDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 163 };
    static constexpr int kCells = 7;
    // The widest value a cell shows, and the room beside it, in pixels.
    static constexpr const char* kWidestValue = "65535";
    static constexpr int kCellPadding = 8;

    CNumericValueDisplayDlg();

    // The modeless window over the given parent, hidden.
    void Create(QWidget* parent);
    void OnInitDialog();
    // The centre cell of each grid in its band's colour.
    void MarkCentres();

    platform::GridControl* Grid(int i) const { return m_grids[i]; }
    QLabel* Label(int i) const { return m_labels[i]; }

public slots:
    void accept() override { hide(); }

private:
    std::array<platform::GridControl*, 3> m_grids{};
    std::array<QLabel*, 3> m_labels{};
};
