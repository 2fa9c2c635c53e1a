#pragma once
// "Find Records  ?": finds the shapes of one layer whose value in a chosen field
// equals a text, and shows them all or one after the other, highlighted by the layer.
// The vector properties dialog creates it, points it at its active layer and shows it.
#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class CShape;
class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

class CFindShp : public QDialog {
public:
    enum {
        IDD = 264,
        IDC_FIELD = 1066,
        IDC_VALUE = 1067,
        IDC_FIND = 1,
        IDC_TOTAL = 1177,
        IDC_FOUND = 1163,
        IDC_SPIN = 2001,
        IDC_AUTO_SHOW = 1145,
        IDC_STATUS = 1111,
        IDC_COLOUR = 1165,
        IDC_SHOW = 3,
        IDC_CLOSE = 2,
    };
    static constexpr int kMaxFound = 10000;
    static constexpr int kMaxFields = 255;

    // askManyRecords: confirm before collecting the values of more than 10000 records.
    explicit CFindShp(bool askManyRecords = false, QWidget* parent = nullptr);
    ~CFindShp() override;

    bool HasWindow() const { return m_bCreated; }
    // Creates and initialises the window for the current layer.
    bool Create();
    void ShowWindow();
    // Releases the found list, tells the layer that nothing is found, hides the window.
    void DestroyWindow();
    // Forgets the layer (it is being removed); the window is hidden.
    void ForgetLayer(const CShape* layer);

    void OnInitDialog();
    void OnFieldChanged();
    void CollectValues();
    void OnFind();
    void OnShow();
    void OnSpin(int position, int change);
    void OnColour();
    void OnClose();

    int m_nCurrent = 0;
    int m_nFound = 0;
    std::string m_strValue;
    std::string m_strField;
    CShape* m_pLayer = nullptr;
    std::string m_fieldNames[kMaxFields];
    std::vector<std::int32_t> m_found;

    QComboBox* m_cbField = nullptr;
    QComboBox* m_cbValue = nullptr;
    QLabel* m_lblTotal = nullptr;
    QLabel* m_lblFound = nullptr;
    QSpinBox* m_spin = nullptr;
    QCheckBox* m_chkAutoShow = nullptr;
    QLabel* m_lblStatus = nullptr;

protected:
    void reject() override;

private:
    void BuildControls();
    void SetStatus(const std::string& text);

    bool m_bAskManyRecords;
    bool m_bCreated = false;
    bool m_bFilling = false;
    int m_nSpinPos = 0;
};
