#pragma once
// "Load Tool": the document's modeless band choice. The user picks the bands shown in
// red, green and blue; LOAD checks them and sends HINT_LOAD_BANDS to every view of the
// document, whose overview then loads them. The dialog itself loads nothing.
#include <QDialog>

#include <string>

class CSkyloomDoc;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;

class CLoadToolDlg : public QDialog {
public:
    enum { IDD = 165 };
    enum ControlId {
        IDC_CHANNEL_LIST = 1022,
        IDC_GREEN = 1023,
        IDC_BLUE = 1024,
        IDC_RED = 1025,
        IDC_ROWS = 1026,
        IDC_COLS = 1027,
        IDC_BANDS = 1028,
        IDC_LOAD = 1030,
        IDC_FULL_RES = 1103,
        IDC_DEFAULT = 1114,
        IDC_OK = 1,
        IDC_CANCEL = 2,
    };

    CLoadToolDlg();
    ~CLoadToolDlg() override;

    // Builds the window and its controls; the window exists afterwards.
    bool Create();
    bool HasWindow() const { return m_bCreated; }
    // Hides the window and forgets its controls' state; Create builds it again.
    void DestroyWindow();
    void ShowWindow(bool show);

    // Controls <-> members. Taking the controls in stops at the first band edit that
    // does not hold an integer from 1 to 500 (after the framework's message) -> false.
    bool UpdateData(bool saveAndValidate = true);

    // One line of the channel list.
    void AddChannel(const std::string& line);
    void ClearChannels();
    int ChannelCount() const;

    // Handlers, in the order of the message map.
    void OnChannelDblClk(int line);
    void OnLoad();
    void OnChangeChannel();
    void OnDefault();
    void OnOK();
    void OnCancel();

    // Bound to the controls.
    QListWidget* m_listChannels = nullptr;
    int m_nRed = 1;
    int m_nGreen = 2;
    int m_nBlue = 3;
    std::string m_strRows = "No of Rows   :";
    std::string m_strCols = "No of Cols   :";
    std::string m_strBands = "No of Bands  :";
    int m_bFullRes = 0;

    int m_nBands = 0;   // band count of the document's image
    int m_nClicks = 0;  // list double-clicks since the window was created
    int m_bShown = 0;   // 1 while the tool is open
    CSkyloomDoc* m_pDoc = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void OnInitDialog();
    void BuildControls();
    bool ChosenBandsValid();
    void SendLoadHint();

    bool m_bCreated = false;
    bool m_bBuilt = false;
    QLineEdit* m_editRed = nullptr;
    QLineEdit* m_editGreen = nullptr;
    QLineEdit* m_editBlue = nullptr;
    QLabel* m_labelRows = nullptr;
    QLabel* m_labelCols = nullptr;
    QLabel* m_labelBands = nullptr;
    QCheckBox* m_checkFullRes = nullptr;
};

// The band choice of a document (its "Change Bands"): on first use the Load Tool's
// window is created and filled with the image's size and one line per band, then the
// tool is shown. Nothing happens when the document has no Load Tool.
void ShowLoadTool(CSkyloomDoc& doc);
