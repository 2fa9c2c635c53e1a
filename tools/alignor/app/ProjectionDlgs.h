#pragma once
// The two sources of the output projection's parameters: "Image Projection
// Parameters" shows (and lets the user edit) the keys of the reference GeoTIFF, and
// "State Projection Parameters" derives them from the box of a state. Both are
// modal; the caller reads m_params after they close.
#include "tools/alignor/core/Projection.h"

#include <QDialog>

#include <map>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;

// Edits 1025 to 1031 and the labels both dialogs share.
class CProjectionEdits {
public:
    enum ControlId {
        IDC_FALSE_EASTING = 1025,
        IDC_FALSE_NORTHING = 1026,
        IDC_PARALLEL_1 = 1027,
        IDC_PARALLEL_2 = 1028,
        IDC_ORIGIN_LONGITUDE = 1029,
        IDC_ORIGIN_LATITUDE = 1030,
        IDC_SCALE_FACTOR = 1031,
        IDC_PARALLEL_1_LABEL = 1032,
        IDC_PARALLEL_2_LABEL = 1033,
        IDC_SCALE_LABEL = 1036,
    };
    void Build(QDialog* owner, class QGridLayout* layout, int firstRow);
    // Parameters <-> edits; taking them in stops at the first text that is not a number.
    bool Exchange(alignor::ProjectionParams& params, bool saveAndValidate);
    // The image dialog hides the scale factor for LCC and the parallels for TM; the
    // state dialog hides only the parallels, for TM.
    void ShowParallels(bool show);
    void ShowScale(bool show);
    QLineEdit* Edit(int id) const { return m_edits.at(id); }

private:
    std::map<int, QLineEdit*> m_edits;
    std::map<int, QLabel*> m_labels;
};

class CImageProjectionDlg : public QDialog {
public:
    enum { IDD = 138 };
    enum ControlId { IDC_PROJECTION_NAME = 1034, IDC_SPHEROID_NAME = 1035, IDC_DONE = 1 };

    explicit CImageProjectionDlg(QWidget* parent = nullptr);
    int exec() override;

    std::string m_path;                 // the reference GeoTIFF
    alignor::ProjectionParams m_params; // start at 0; the keys fill them

    void OnInitDialog();
    void OnOK();

private:
    CProjectionEdits m_editsBlock;
    QLabel* m_projectionName = nullptr;
    QLabel* m_spheroidName = nullptr;
};

class CStateProjectionDlg : public QDialog {
public:
    enum { IDD = 136 };
    enum ControlId { IDC_STATE = 1023, IDC_PROJECTION = 1024, IDC_DONE = 1 };

    explicit CStateProjectionDlg(QWidget* parent = nullptr);

    void OnInitDialog();
    void OnSelChangeState();
    void OnSelChangeProjection();
    void ComputeParameters();
    void OnOK();

    alignor::ProjectionParams m_params;
    int m_stateIndex = 0;       // on Done, the chosen rows
    int m_projectionIndex = 0;
    bool m_wholeCountry = false;

private:
    CProjectionEdits m_editsBlock;
    QComboBox* m_state = nullptr;
    QComboBox* m_projection = nullptr;
};
