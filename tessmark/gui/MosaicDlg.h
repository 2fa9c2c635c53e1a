#pragma once
// "MOSAIC": the modeless dialog through which the user draws, closes, deletes, saves,
// loads and previews the program's one mosaic polygon. Its window is made on the
// first Mosaic command and only hidden afterwards; the object lives as long as the
// program. The polygon itself is the state's.
#include "platform/core/Document.h"
#include "platform/core/Geometry.h"
#include "tessmark/core/TessmarkState.h"

#include <QDialog>
#include <QRect>

#include <functional>

class QListWidget;
class QPushButton;

class CMosaicDlg : public QDialog {
public:
    enum { IDD = 154, IDR_MENU = 155 };
    enum ControlId {
        IDC_VERTICES = 1021,
        IDC_ADD = 1101,
        IDC_FINISH = 1024,
        IDC_DEL_MOSAIC = 1023,
        IDC_DELETE_LINE = 1022,
        IDC_PREVIEW = 1105,
        IDC_CLOSE = 1,
    };
    enum CommandId { ID_LOAD_MOSAIC = 32834, ID_SAVE_MOSAIC = 32835 };
    enum Hint : long { HINT_DELETED = 103, HINT_CHANGED = 105, HINT_LOADED = 0, HINT_PREVIEW = 1103 };

    explicit CMosaicDlg(tessmark::TessmarkState& state, QWidget* parent = nullptr);
    ~CMosaicDlg() override;

    // Makes the window (hidden) on first use.
    bool Create();
    bool HasWindow() const { return m_created; }
    // The Mosaic command's last step: the window is made on first use, recording the
    // document whose view asked; then shown.
    void ShowFor(platform::CDocument* doc);

    // A left click on the master at a full-resolution position: while ADD and editing
    // are on it adds a vertex (a click beyond the limit is ignored) and answers true,
    // so the view does nothing else with it.
    bool TakeClick(platform::CPoint master);

    void OnInitDialog();
    void RefreshList();
    // The vertex whose line is chosen in the list; -1 when none is.
    int ChosenVertex() const;
    void OnAdd();
    void OnDeleteLine();
    void OnDelMosaic();
    void OnFinish();
    void OnPreview();
    void OnOK();
    void OnLoadMosaic();
    void OnSaveMosaic();

    bool m_addMode = false;
    platform::CDocument* m_pDoc = nullptr;
    // Sends a hint to every view of every document.
    std::function<void(long hint)> m_updateEveryDocument;
    // Where on the screen the corners are clicked: the window opens clear of it.
    std::function<QRect()> m_clearOf;
    QListWidget* m_list = nullptr;
    QPushButton* m_preview = nullptr;

protected:
    void reject() override { OnOK(); }

private:
    void Broadcast(long hint);
    QPushButton* m_add = nullptr;
    tessmark::TessmarkState& m_state;
    bool m_created = false;
};
