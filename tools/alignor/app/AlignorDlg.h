#pragma once
// "Image Registration", Alignor's main dialog. The user picks a GCP table (which
// names the input and the reference image), optionally a mosaic polygon and the
// output, checks the derived output grid, chooses the order and the resampling and
// presses Perform. Controls are named by their ids (QObject::objectName).
//
// A GCP table whose images cannot be used is told and the dialog stays open for
// another pick; a registration that was written ends the program with code 0.
#include "tools/alignor/core/GcpTable.h"
#include "tools/alignor/core/InputImage.h"
#include "tools/alignor/core/OutputGrid.h"
#include "tools/alignor/core/PolyModel.h"
#include "tools/alignor/core/Projection.h"

#include "platform/core/Messages.h"
#include "tools/common/OutputChecks.h"

#include <QDialog>

#include <map>
#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

class CAlignorDlg : public QDialog {
public:
    enum { IDD = 102 };
    enum ControlId {
        IDC_INPUT_BUTTON = 1000,
        IDC_INPUT = 1001,
        IDC_REFERENCE_BUTTON = 1002,
        IDC_REFERENCE = 1003,
        IDC_GCP_BUTTON = 1004,
        IDC_PIXELS = 1005,
        IDC_LINES = 1006,
        IDC_SIZE_X = 1007,
        IDC_GCP_FILE = 1008,
        IDC_SIZE_Y = 1009,
        IDC_UL_EAST = 1010,
        IDC_UL_NORTH = 1011,
        IDC_LR_EAST = 1012,
        IDC_LR_NORTH = 1013,
        IDC_HELP_BUTTON = 1014,
        IDC_BOUNDS_UNITS = 1015,
        IDC_SIZE_MODE = 1016,
        IDC_OUTPUT_BUTTON = 1017,
        IDC_OUTPUT = 1018,
        IDC_MODEL = 1019,
        IDC_PARAMETERS = 1020,
        IDC_MOSAIC = 1021,
        IDC_NEAREST = 1037,
        IDC_BILINEAR = 1038,
        IDC_CUBIC = 1039,
        IDC_PROGRESS = 1041,
        IDC_FIRST_ORDER = 1042,
        IDC_SECOND_ORDER = 1043,
        IDC_PROGRESS_LABEL = 1044,
        IDC_MOSAIC_BUTTON = 1045,
        IDC_UNIT_LABEL = 1046,
        IDC_PERFORM = 1,
        IDC_CANCEL = 2,
    };

    explicit CAlignorDlg(QWidget* parent = nullptr);
    ~CAlignorDlg() override;

    // Controls <-> state; taking the controls in stops at the first count or corner
    // that is not a number (after the framework's message) -> false.
    bool UpdateData(bool saveAndValidate = true);

    // Handlers, in the order of the controls.
    void OnGcpFile();
    void OnMosaic();
    void OnOutputFile();
    void OnReferenceParameters();
    void OnModel();
    void OnFirstOrder();
    void OnSecondOrder();
    void OnResampling(int method);
    void OnSelChangeSizeMode();
    void OnSelChangeBoundsUnits();
    void OnKillFocus(int controlId);
    void OnPerform();
    void OnAbout();

    // A picked GCP table and what its images hold, before the dialog takes it.
    struct PickedTable {
        std::string gcpName;
        alignor::GcpTable table;
        std::optional<alignor::ReferenceGeo> reference;
        alignor::InputImage input;
    };

    // The steps of the GCP command and of the grid. The two readers fill the picked
    // table, or tell why it cannot be used and return false.
    bool ReadReferenceGeoreference(PickedTable& t);
    bool ReadInputHeader(PickedTable& t);
    void TakeTable(PickedTable t);
    void ComputeGeometry();

    // State (the controls show it).
    std::string m_gcpName, m_mosaicName, m_inputPath, m_referencePath, m_outputPath;
    alignor::InputImage m_input;
    std::optional<alignor::ReferenceGeo> m_reference;
    bool m_georeferenced = false;
    bool m_mapOriented = true;
    alignor::ProjectionParams m_projection;
    bool m_projectionKnown = false;
    // The reference path ("" for none) of the table for which the user set the
    // Reference Parameters; nothing while they come from the reference's keys.
    std::optional<std::string> m_parametersSetFor;
    int m_stateIndex = 0, m_projectionIndex = 0;
    bool m_tableLoaded = false;
    std::vector<alignor::Gcp> m_gcps;  // reference columns in output units
    alignor::PolyModel m_model;        // the inverse model once the grid is computed
    alignor::GridValues m_grid;        // displayed corners kept in map units
    // The user typed into the grid: a new table or order keeps it; only a grid the
    // user has not touched is derived again.
    bool m_gridTyped = false;
    bool m_mosaicDerived = false;
    std::vector<platform::PointD> m_clip;
    std::string m_unitLabel;
    int m_order = 2;
    int m_method = 1;
    // The output picked with the save dialog, asked about there.
    tools::COutputConsent m_consent;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BuildControls();
    void OnInitDialog();
    void EnableSizeEdits();
    void CheckRadios();
    bool Geographic() const;
    bool PerformRefused();
    // The files a registration reads: input, reference, mosaic polygon, GCP files.
    std::vector<std::string> Inputs() const;
    void Finish();
    // A message with the file and the reason under it.
    static void Tell(const std::string& text, const std::string& detail,
                     unsigned flags = platform::MB_OK);

    std::map<int, QLineEdit*> m_edits;  // by control id
    std::map<int, QPushButton*> m_buttons;
    std::map<int, QRadioButton*> m_radios;
    QComboBox* m_sizeMode = nullptr;
    QComboBox* m_boundsUnits = nullptr;
    QLabel* m_unit = nullptr;
    QProgressBar* m_progress = nullptr;
    bool m_inKillFocus = false;
    int m_shownUnits = 0;  // units of the corners on screen: 0 map, 1 geographic
};
