// The commands of the main dialog: the GCP table and what it names, the mosaic, the
// output, the projection parameters, the model, the order and resampling radios,
// and Perform.
#include "AlignorDlg.h"
#include "ProjectionDlgs.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "platform/core/System.h"
#include "tools/alignor/core/MosaicFile.h"
#include "tools/alignor/core/RegistrationEngine.h"
#include "tools/alignor/core/TextNumbers.h"
#include "tools/common/ToolDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QProgressBar>
#include <QRadioButton>

namespace {

// The dialog's progress bar as the engines' progress.
class BarProgress : public platform::NullProgress {
public:
    explicit BarProgress(QProgressBar* bar) : m_bar(bar) {}
    // The upper bound is raised to at least the lower, so SetRange(10, 3) gives the bar 10..10.
    void SetRange(int lower, int upper) override { m_bar->setRange(lower, std::max(lower, upper)); }
    // SetPos returns the previous bar value. Events are processed only at positions divisible by
    // 16, such as 0, 16 and 32. User input is excluded so the dialog cannot be driven during the
    // registration.
    int SetPos(int pos) override {
        const int old = m_bar->value();
        m_bar->setValue(pos);
        // Repaint now and then: the registration runs on this thread.
        if (pos % 16 == 0) QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return old;
    }

private:
    QProgressBar* m_bar;
};

}  // namespace

void CAlignorDlg::Tell(const std::string& text, const std::string& detail, unsigned flags) {
    platform::MessageBox(text, {}, flags, detail);
}

// A table that cannot be used is told; the dialog keeps what it had, ready for
// another pick.
void CAlignorDlg::OnGcpFile() {
    // Every piece goes into the local t, so any refusal below returns with the dialog's members
    // untouched.
    platform::FileDialogRequest request;
    request.filter = "GCP Files (*.gcp)|*.gcp|All Files (*.*)|*.*||";
    const auto picked = platform::GetOpenFileName(request);
    if (!picked || picked->empty()) return;
    PickedTable t;
    t.gcpName = *picked;
    const std::string tableName = alignor::TableNameForPicked(*picked);
    alignor::GcpTableRead read = alignor::ReadGcpTable(tableName);
    if (!read.table && read.error.line == 0) {
        Tell("Check for Existance of GCP File \n" + tableName + "\nExiting",
             tableName + ": " + read.error.reason + "\nPick another GCP file.");
        return;
    }
    if (!read.table) {
        Tell(read.error.message, {}, platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return;
    }
    t.table = std::move(*read.table);
    // Both the reference and the input header must be read before the table is taken; each helper
    // reports its own failure.
    if (!ReadReferenceGeoreference(t) || !ReadInputHeader(t)) return;
    TakeTable(std::move(t));
}

bool CAlignorDlg::ReadReferenceGeoreference(PickedTable& t) {
    // An empty reference path is no error: t.reference stays empty.
    if (t.table.referencePath.empty()) return true;
    t.reference = alignor::ReadReferenceGeoreference(t.table.referencePath);
    if (t.reference) return true;
    Tell("Reference File " + t.table.referencePath + " Doesnt Exist", alignor::TiffOpenProblem(t.table.referencePath));
    return false;
}

bool CAlignorDlg::ReadInputHeader(PickedTable& t) {
    const alignor::InputHeader header = alignor::ReadInputHeader(t.table.inputPath);
    if (header.status == alignor::HeaderStatus::Ok) {
        t.input = header.image;
        return true;
    }
    const std::string& path = t.table.inputPath;
    // Ok returns early, so only the failure statuses reach this switch. Any status other than
    // CannotOpen or Unreadable gets the not-implemented text.
    switch (header.status) {
    case alignor::HeaderStatus::CannotOpen:
        Tell("File " + path + "\nDoesn't Exist Check for Existance", header.reason);
        break;
    // The words Perform would have used, before the dialog is filled in.
    case alignor::HeaderStatus::Unreadable: Tell("Unable to read the input file " + path, header.reason); break;
    default: Tell("Yet to be implemented for this input format", header.reason); break;
    }
    return false;
}

// The checked table replaces the one before. Reference Parameters the user set stay
// while the reference stays the same; otherwise a reference image brings its own.
void CAlignorDlg::TakeTable(PickedTable t) {
    m_gcpName = t.gcpName;
    m_inputPath = t.table.inputPath;
    m_referencePath = t.table.referencePath;
    m_reference = t.reference;
    m_input = t.input;
    // With no reference image, both flags are true.
    m_georeferenced = !m_reference || m_reference->HasModelType();
    m_mapOriented = !m_reference || m_reference->MapOriented();
    // The reference columns are converted through the reference, which may be empty.
    m_gcps = alignor::ConvertReferenceColumns(t.table.gcps, m_reference);
    m_tableLoaded = true;
    // The order is taken from the radio before ComputeGeometry, which may lower it.
    m_order = m_radios[IDC_SECOND_ORDER]->isChecked() ? 2 : 1;
    // Parameters survive only when they were set for this same reference path. An empty path
    // matches an empty path, so parameters typed with no reference stay for a later table that
    // also has none.
    const bool keepUsersParameters = m_parametersSetFor && *m_parametersSetFor == m_referencePath;
    if (!keepUsersParameters) {
        m_parametersSetFor.reset();
        m_projectionKnown = !m_referencePath.empty();
        if (m_projectionKnown) alignor::ReadProjectionKeys(m_referencePath, m_projection);
    }
    // This must come after the members above, since ComputeGeometry reads m_gcps, m_order,
    // m_input, m_reference and m_mapOriented.
    ComputeGeometry();
    m_boundsUnits->setEnabled(m_georeferenced);
    UpdateData(false);
}

void CAlignorDlg::ComputeGeometry() {
    alignor::GeometryInput in;
    in.gcps = m_gcps;
    in.order = m_order;
    in.inputCols = m_input.cols;
    in.inputRows = m_input.rows;
    in.mapOriented = m_mapOriented;
    if (m_reference) in.reference = *m_reference;
    if (!m_mosaicName.empty()) {
        const alignor::MosaicRead mosaic = alignor::ReadMosaicFile(m_mosaicName);
        if (mosaic.ok()) {
            in.mosaic = mosaic.vertices;
        } else {
            // Without its polygon the grid comes from the whole image, so the engines
            // always hold the inverse model of the grid shown.
            Tell(mosaic.message, mosaic.detail, platform::MB_OK | platform::MB_ICONEXCLAMATION);
            // Clearing the name means later recomputes do not read the bad file again.
            m_mosaicName.clear();
        }
    }
    const alignor::Geometry g = alignor::ComputeGeometry(in);
    // The engine's order replaces the requested one, and the radios are redrawn to match.
    m_order = g.order;
    m_radios[IDC_SECOND_ORDER]->setEnabled(g.secondOrderAllowed);
    CheckRadios();
    m_model = g.inverse;
    // A grid the user typed is kept; only an untyped grid follows the geometry.
    if (!m_gridTyped) m_grid = g.grid;
    m_mosaicDerived = g.mosaicDerived;
    // The clip polygon is kept only when the grid came from a mosaic; otherwise it is emptied.
    m_clip = g.mosaicDerived ? g.clipPolygon : std::vector<platform::PointD>{};
    m_unitLabel = g.unitLabel;
    UpdateData(false);
}

void CAlignorDlg::OnMosaic() {
    // A mosaic needs a table first, because ComputeGeometry works from its GCPs.
    if (!m_tableLoaded) {
        platform::AfxMessageBox("Select the GCP File");
        return;
    }
    platform::FileDialogRequest request;
    request.filter = "MOS Vector Files (*.mos)|*.mos|All Files (*.*)|*.*||";
    const auto picked = platform::GetOpenFileName(request);
    if (!picked || picked->empty()) return;
    m_mosaicName = *picked;
    UpdateData(false);
    // A polygon picked asks for the grid around it.
    m_gridTyped = false;
    ComputeGeometry();
}

void CAlignorDlg::OnOutputFile() {
    platform::FileDialogRequest request;
    request.filter = "TIFF Files (*.tif)|*.tif||";
    request.defaultExt = "tif";
    const auto named = [](const std::string& picked) { return platform::appendDefaultExtension(picked, "tif"); };
    // Cancel, a refusal or No leaves the name unchanged.
    const std::string path = tools::AskSavePath(request, named, Inputs());
    if (path.empty()) return;
    m_outputPath = path;
    // The consent is recorded for the picked path. Perform asks m_consent again through MayWrite
    // before writing.
    m_consent.Agree(path);
    UpdateData(false);
}

std::vector<std::string> CAlignorDlg::Inputs() const {
    // Unset paths stay in the list as empty strings. The table name derived from the GCP pick is
    // added only once a pick exists.
    std::vector<std::string> inputs = {m_inputPath, m_referencePath, m_mosaicName, m_gcpName};
    if (!m_gcpName.empty()) inputs.push_back(alignor::TableNameForPicked(m_gcpName));
    return inputs;
}

void CAlignorDlg::OnReferenceParameters() {
    if (!m_georeferenced) {
        Tell("No Reference Projection Paramaters available",
             m_tableLoaded ? m_referencePath + ": its GeoTIFF keys name no model type, so its coordinates are its "
                                               "pixels and lines, not map units"
                           : "No GCP file is picked yet");
        return;
    }
    if (!UpdateData(true)) return;
    // With a reference image, its own parameters are edited. Without one, a state and projection
    // are chosen and their indices kept.
    if (!m_referencePath.empty()) {
        CImageProjectionDlg dlg(this);
        dlg.m_path = m_referencePath;
        dlg.exec();
        m_projection = dlg.m_params;
    } else {
        CStateProjectionDlg dlg(this);
        dlg.exec();
        m_projection = dlg.m_params;
        m_stateIndex = dlg.m_stateIndex;
        m_projectionIndex = dlg.m_projectionIndex;
    }
    m_projectionKnown = true;
    // Recording the reference path lets TakeTable keep these parameters for a later table with the
    // same reference.
    m_parametersSetFor = m_referencePath;
    UpdateData(false);
}

void CAlignorDlg::OnModel() { platform::AfxMessageBox(alignor::ModelText(m_model)); }

void CAlignorDlg::OnFirstOrder() {
    m_order = 1;
    CheckRadios();
    // The recompute runs only with a table loaded, and it may put the order back, for example when
    // second order is not allowed.
    if (m_tableLoaded) ComputeGeometry();
}

void CAlignorDlg::OnSecondOrder() {
    m_order = 2;
    CheckRadios();
    if (m_tableLoaded) ComputeGeometry();
}

void CAlignorDlg::OnResampling(int method) {
    m_method = method;
    CheckRadios();
}

// The three checks of Perform, and ours: a grid needs a model.
bool CAlignorDlg::PerformRefused() {
    // The checks run in order and only the first failing one is shown. A true result means Perform
    // stops.
    const char* refusal = nullptr;
    if (m_inputPath.empty()) refusal = "Please Select the Inputs";
    else if (m_referencePath.empty() && !m_projectionKnown)
        refusal = "Please Select Either the Ref. Image or Reference Projection";
    else if (m_outputPath.empty()) refusal = "Please Select the Outut File Name";
    else if (!m_model.Computed())
        refusal = "No model can be computed from the GCPs of this table: there are fewer GCPs than the model has "
                  "terms, or they lie on one line";
    if (refusal) platform::AfxMessageBox(refusal);
    return refusal != nullptr;
}

void CAlignorDlg::OnPerform() {
    // The guards run in order: the fields are read, then the refusals, then the consent for
    // writing the output.
    if (!UpdateData(true) || PerformRefused() || !m_consent.MayWrite({m_outputPath}, Inputs())) return;
    const bool hasReference = !m_referencePath.empty();
    alignor::RegistrationJob job;
    job.engine = alignor::ChooseEngine(hasReference, m_input.bits);
    job.keys = alignor::ChooseKeys(job.engine, m_reference ? &*m_reference : nullptr, m_mapOriented);
    job.input = m_input;
    job.grid.ulx = m_grid.ulx, job.grid.uly = m_grid.uly;
    // Only the leading number of each pixel-size text is used.
    job.grid.px = alignor::LeadingReal(m_grid.sizeX), job.grid.py = alignor::LeadingReal(m_grid.sizeY);
    job.grid.pixels = m_grid.pixels, job.grid.lines = m_grid.lines;
    // The projection engine always gets a map-oriented grid; the other engines follow the
    // reference.
    job.grid.mapOriented = job.engine == alignor::EngineKind::ToProjection || m_mapOriented;
    // Cubic gives 3, bilinear 2, and anything else 1.
    job.method = m_radios[IDC_CUBIC]->isChecked() ? 3 : m_radios[IDC_BILINEAR]->isChecked() ? 2 : 1;
    job.inverse = m_model;
    job.projection = m_projection;
    // The mosaic clip is passed only for a mosaic-derived grid and never to the projection engine.
    if (m_mosaicDerived && job.engine != alignor::EngineKind::ToProjection) job.clip = m_clip;
    job.referencePath = m_referencePath;
    job.outputPath = m_outputPath;

    alignor::EngineResult result;
    {
        platform::WaitCursor wait;
        BarProgress progress(m_progress);
        result = alignor::Register(job, progress);
    }
    if (!result.ok) {
        Tell(result.message, result.detail, platform::MB_OK | platform::MB_ICONSTOP);
        return;
    }
    Finish();
}

void CAlignorDlg::Finish() {
    Tell("Image Registration Completed", m_outputPath);
    // After the completion message the program exits with status 0.
    platform::exitProgram(0);
}
