#pragma once
// "Image Registration using GCP Chips", Tilefit's main dialog. The user opens a
// product scene, queries a chip library, compares each candidate's raw chip with its
// library chip, accepts or deletes candidates, saves the GCP table and starts Alignor.
// Controls are named by their ids (QObject::objectName).
#include "tools/tilefit/core/Candidates.h"
#include "tools/tilefit/core/Chips.h"
#include "tools/tilefit/core/ProductImage.h"

#include "platform/core/Geometry.h"

#include <QDialog>
#include <QSize>

#include <map>
#include <optional>
#include <string>
#include <vector>

class CTilefitCanvas;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

class CTilefitDlg : public QDialog {
public:
    enum { IDD = 102 };
    enum ControlId {
        IDC_OPEN_IMAGE = 1000,
        IDC_QUERY_GCPL = 1001,
        IDC_GCPL_FOLDER = 1002,
        IDC_PROGRESS = 1004,
        IDC_GCP_LIST = 1005,
        IDC_ACCEPT = 1006,
        IDC_DELETE = 1007,
        IDC_FIRST_ORDER = 1008,
        IDC_SECOND_ORDER = 1009,
        IDC_RAW_ZOOM_IN = 1010,
        IDC_RAW_ZOOM_OUT = 1011,
        IDC_RAW_CONTRAST = 1012,
        IDC_REF_ZOOM_IN = 1013,
        IDC_REF_ZOOM_OUT = 1014,
        IDC_REF_CONTRAST = 1015,
        IDC_RMS = 1016,
        IDC_SAVE_GCP = 1017,
        IDC_CURSOR_COLOUR = 1018,
        IDC_PERFORM = 1,
        IDC_QUIT = 2,
    };

    explicit CTilefitDlg(QWidget* parent = nullptr);
    ~CTilefitDlg() override;

    // Commands, in the order of the controls.
    void OnOpenImage();
    void OnGcplFolder();
    void OnQueryGcpl();
    void OnCursorColour();
    void OnSelChangeGcpList();
    void OnAccept();
    void OnDelete();
    void OnFirstOrder();
    void OnSecondOrder();
    void OnZoomInRawChip();
    void OnZoomOutRawChip();
    void OnZoomInReferenceChip();
    void OnZoomOutReferenceChip();
    void OnSaveGcp();
    void OnOK();
    void OnAbout();
    void OnLButtonDown(QPoint point);

    // Steps.
    void LoadOverview(const std::string& path);
    void DrawOverview();
    void RefreshRawChip();
    void RefreshReferenceChip();
    void DrawCursor(QPoint point);
    void ComputeInitialModel();
    void RefitModel(int order);

    // State (the controls show it).
    std::optional<tilefit::ProductImage> m_image;
    bool m_imageLoaded = false, m_overviewShown = false, m_modelComputed = false;
    std::string m_libraryFolder;
    std::vector<tilefit::Candidate> m_candidates;
    int m_order = 1;
    tilefit::ChipPlanes m_rawSource{}, m_referenceSource{};
    tilefit::ChipZoom m_rawZoom, m_referenceZoom;
    QPoint m_cursor{tilefit::kRawCursorX, tilefit::kRawCursorY};
    platform::COLORREF m_cursorColour = platform::RGB(255, 255, 0);

    CTilefitCanvas* canvas() const { return m_canvas; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    static constexpr QSize kPageSize{1030, 500};
    static constexpr int kLeastPageWidth = 980;
    static constexpr int kRightMargin = 15;
    void BuildControls();
    void ShowOnScrolledPage();
    void OnInitDialog();
    void RenderList(int selectCandidate);
    int SelectedCandidate() const;  // -1: none or the heading
    void AfterEdit();
    void CheckOrder();

    CTilefitCanvas* m_canvas = nullptr;
    std::map<int, QPushButton*> m_buttons;
    QRadioButton* m_first = nullptr;
    QRadioButton* m_second = nullptr;
    QComboBox* m_rawContrast = nullptr;
    QComboBox* m_referenceContrast = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_rms = nullptr;
    QProgressBar* m_progress = nullptr;
    std::vector<int> m_rowCandidate;  // list row -> candidate index; -1 for the heading
    int m_pageWidth = kPageSize.width();
};
