#pragma once
// "GCP Information": the modeless window of the GCP collection. It shows the point
// being picked (map position of the reference point, column and line of the
// uncorrected one) and the id the next GCP takes, accepts and deletes GCPs, chooses
// the polynomial order and the grid's order, shows the GCP table with each GCP's
// error and the RMS error, and carries the GCP file menu. It works on the program's
// GCP list; the views fill its fields as points are picked.
#include "platform/core/CommandTarget.h"

#include <QDialog>

#include <optional>
#include <vector>

class CTessmarkApp;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace platform {
class GridControl;
}
namespace tessmark {
struct CGcpData;
struct TessmarkState;
class IImageFile;
}

class CPointInfoDlg : public QDialog, public platform::CCmdTarget {
    Q_OBJECT
public:
    enum ControlId {
        IDC_ACCEPT = 1022,
        IDC_DELETE = 1023,
        IDC_GCP_ID = 1025,
        IDC_CHECK_POINT = 1026,
        IDC_FIRST_ORDER = 1028,
        IDC_GEO_E = 1029,
        IDC_UNCORR_L = 1030,
        IDC_GEO_N = 1031,
        IDC_UNCORR_P = 1033,
        IDC_SECOND_ORDER = 1034,
        IDC_ORDER_WORST = 1040,
        IDC_ORDER_BY_ID = 1041,
        IDC_HELP = 1042,
        IDC_RMS = 1047,
        IDC_GRID = 1103,
    };

    explicit CPointInfoDlg(CTessmarkApp& app, QWidget* parent = nullptr);
    ~CPointInfoDlg() override;

    // Shows the window (refilling the grid from the list).
    void ShowWindow();
    bool IsShown() const { return isVisible(); }

    // The table of the GCPs that are not check points, in list order.
    void RefreshGrid();
    // The hidden lists of GCPs (1021) and check points (1024), refilled.
    void FillHiddenLists();

    // Fields written by the views and the commands.
    void SetGeoRef(double east, double north);
    void ClearGeoRef();
    // "L" the line, "P" the pixel (column).
    void SetUncorrected(int column, int line);
    void ClearUncorrected();
    // The GCP being picked: Geo Ref from its reference point on the master's grid,
    // Uncorrected from its uncorrected point, each only once picked (or predicted).
    void ShowPick(const tessmark::TessmarkState& state, const tessmark::IImageFile* master);
    void SetNextId(int id);
    void SetRms(const std::string& text);
    // The "2 nd" radio loses its pushed look once 6 GCPs exist.
    void SetSecondOrderAvailable(bool available);
    void SetFirstOrderAvailable(bool available);
    // A check point selected in its list moves to the GCP list: its id; nothing when
    // none is selected.
    std::optional<int> TakeSelectedCheckPoint();

    // Controls.
    void OnAcceptAsGcp();
    void OnDelete();
    void OnFirstOrder();
    void OnSecondOrder();
    void OnOrderWorst();
    void OnOrderById();
    void OnOK();

    QLineEdit* Edit(int id) const;
    QRadioButton* Radio(int id) const;
    QPushButton* Button(int id) const;
    platform::GridControl& Grid() const { return *m_grid; }
    QListWidget* GcpList() const { return m_gcpList; }
    QListWidget* CheckList() const { return m_checkList; }

protected:
    void reject() override;
    void hideEvent(QHideEvent* event) override;

private:
    void SetupGrid();
    void FillGrid(const std::vector<const tessmark::CGcpData*>& rows);
    void Refit();
    void BuildControls();
    // The first showing: beside the image windows of the master and the uncorrected
    // image where the screen has the room, else where it covers the least of them.
    void PlaceClearOfImages();

    CTessmarkApp& m_app;
    platform::GridControl* m_grid = nullptr;
    QListWidget* m_gcpList = nullptr;
    QListWidget* m_checkList = nullptr;
    int m_ordering = 1;
    // Where the user left the window; it opens there again.
    std::optional<QPoint> m_lastPos;
};
