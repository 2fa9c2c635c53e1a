#pragma once
// "Subset Image": shows the area of interest of a crop for checking and editing. The
// caller sets the image size and the rectangle (right and bottom exclusive), runs the
// dialog and, on OK, reads m_rect. The subset size follows every keystroke.
#include "platform/core/Geometry.h"

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class CCropDlg : public QDialog {
public:
    enum { IDD = 309 };
    enum ControlId {
        IDC_MAIN_TEXT = 1194,
        IDC_SUBSET_TEXT = 1220,
        IDC_LEFT = 2000,
        IDC_TOP = 2001,
        IDC_RIGHT = 2002,
        IDC_BOTTOM = 2003,
        IDC_OK = 1,
        IDC_CANCEL = 2,
    };

    explicit CCropDlg(QWidget* parent = nullptr);
    ~CCropDlg() override;

    // Runs modally: platform::IDOK or platform::IDCANCEL.
    int DoModal();

    // Controls <-> members. Taking the controls in stops at the first edit whose value
    // is not an integer in its range, after the message -> false.
    bool DoDataExchange(bool saveAndValidate);
    void OnInitDialog();
    void UpdateTexts();
    void OnChangeLeft();
    void OnChangeTop();
    void OnChangeRight();
    void OnChangeBottom();
    void OnOK();

    QLineEdit* edit(int id) const;

    platform::CRect m_rect;
    int m_rows = 1;
    int m_cols = 1;
    int m_bands = 0;
    std::string m_mainText;
    std::string m_subsetText;
    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;

private:
    void OnChangeCorner();
    bool ExchangeEdit(int id, int& member, int lowest, int highest, bool save);

    QLabel* m_mainLabel = nullptr;
    QLabel* m_subsetLabel = nullptr;
    QLineEdit* m_edits[4] = {};
};
