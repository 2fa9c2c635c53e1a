// Tilefit's commands: opening the scene, the chip library query, the chips, accept,
// delete and the models, saving the GCP table and starting Alignor.
#include "TilefitCanvas.h"
#include "TilefitDlg.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "platform/core/System.h"
#include "tools/alignor/core/GcpTable.h"
#include "tools/alignor/core/TextNumbers.h"
#include "tools/tilefit/core/ChipLibrary.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>

namespace {

// The open filter; the imagery names match in any letter case.
constexpr const char* kOpenFilter =
    "TRENSA III Files (T-3)|[Ii][Mm][Aa][Gg][Ee][Rr][Yy]*.[Tt]-3|TIFF Files (*.tif)|*.tif|All Files (*.*)|*.*||";

// The dialog's progress bar as the loader's progress.
class BarProgress : public platform::NullProgress {
public:
    // Forwards the loader's range and position to the bar; SetPos returns the bar's previous
    // value.
    explicit BarProgress(QProgressBar* bar) : m_bar(bar) {}
    void SetRange(int lower, int upper) override { m_bar->setRange(lower, upper); }
    int SetPos(int pos) override {
        const int old = m_bar->value();
        m_bar->setValue(pos);
        return old;
    }

private:
    QProgressBar* m_bar;
};

// Builds a row-major RGB32 image from three planes: plane 2 is red, 1 green, 0 blue. For example,
// size 4, row 1, column 2 reads index 1·4 + 2 = 6.
QImage ToImage(const std::uint8_t* p0, const std::uint8_t* p1, const std::uint8_t* p2, int size) {
    QImage image(size, size, QImage::Format_RGB32);
    for (int r = 0; r < size; ++r) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(r));
        for (int c = 0; c < size; ++c) {
            // The index is computed in size_t so large images don't overflow int.
            const std::size_t i = std::size_t(r) * std::size_t(size) + std::size_t(c);
            line[c] = qRgb(p2[i], p1[i], p0[i]);
        }
    }
    return image;
}

QImage ChipImage(const tilefit::ChipPlanes& planes) {
    return ToImage(planes[0].data(), planes[1].data(), planes[2].data(), tilefit::kChipSize);
}

}  // namespace

void CTilefitDlg::OnOpenImage() {
    platform::FileDialogRequest request;
    request.filter = kOpenFilter;
    const auto path = platform::GetOpenFileName(request);
    // A cancelled dialog or an empty name leaves the current image as it is.
    if (!path || path->empty()) return;
    platform::WaitCursor wait;
    LoadOverview(*path);
}

// On failure the bar is reset and the loader's message shown, and any earlier image stays. On
// success the image is replaced, drawn, and only then marked loaded.
void CTilefitDlg::LoadOverview(const std::string& path) {
    BarProgress progress(m_progress);
    tilefit::ProductImageLoad load = tilefit::LoadProductImage(path, progress);
    if (!load.image) {
        m_progress->setValue(0);
        platform::AfxMessageBox(load.message);
        return;
    }
    m_image = std::move(load.image);
    DrawOverview();
    m_imageLoaded = true;
}

void CTilefitDlg::DrawOverview() {
    const auto& o = m_image->overview;
    m_canvas->overview = ToImage(o[0].data(), o[1].data(), o[2].data(), tilefit::kOverviewSize);
    m_progress->setValue(0);
    m_overviewShown = true;
    m_canvas->shown = true;
    m_canvas->update();
}

void CTilefitDlg::OnGcplFolder() {
    // The folder changes only when the browse returns one.
    if (auto folder = platform::BrowseForFolder("Select the GCPLIB folder ", m_libraryFolder)) m_libraryFolder = *folder;
}

void CTilefitDlg::OnCursorColour() {
    if (auto colour = platform::ChooseColor(m_cursorColour)) {
        m_cursorColour = *colour;
        // The colour is kept packed for the next ChooseColor and as a QColor for the canvas's
        // cursor.
        m_canvas->cursorColour = QColor(int(platform::GetRValue(*colour)), int(platform::GetGValue(*colour)),
                                        int(platform::GetBValue(*colour)));
        m_canvas->update();
    }
}

void CTilefitDlg::OnQueryGcpl() {
    if (!m_imageLoaded || !m_image) {
        platform::AfxMessageBox("Please Open the image and Querry for the GCPs");
        return;
    }
    // The model is fitted from the leader points at the current order; without one no chip
    // position can be computed, so the query stops.
    const auto model = tilefit::FitLeaderModel(m_image->leader, m_order);
    if (!model) {
        platform::AfxMessageBox("The scene points of LEADER.T-3 in " + m_image->folder +
                                " fix no model: no chip can be placed in the scene");
        return;
    }
    const auto index = tilefit::ReadChipIndex(m_libraryFolder);
    if (!index) {
        // The message's detail gives the index path and the reason it can't be read.
        platform::MessageBox("Master GCPL File Not Avilable\nCan not Proceed Further", {}, platform::MB_OK,
                             tilefit::ChipIndexPath(m_libraryFolder) + ": " + tilefit::ChipIndexProblem(m_libraryFolder));
        return;
    }
    tilefit::ChipQuery query = tilefit::QueryChips(*index, m_libraryFolder, *model, tilefit::SceneOutline(m_image->leader),
                                                   m_image->descriptor.pixels, m_image->descriptor.lines);
    m_candidates = std::move(query.candidates);
    // The list is rebuilt with nothing selected; records skipped by the query are reported after
    // the list is shown.
    RenderList(-1);
    if (const std::string skipped = tilefit::SkippedRecordsText(query); !skipped.empty()) platform::AfxMessageBox(skipped);
}

void CTilefitDlg::OnSelChangeGcpList() {
    const int n = SelectedCandidate();
    if (n < 0) return;
    // Both chips are read and redrawn with their zoom reset before any read message is shown. The
    // raw chip is read only when an image is loaded; otherwise its planes stay default.
    const tilefit::ChipRead reference = tilefit::ReadReferenceChip(m_candidates[std::size_t(n)].chipPath);
    m_referenceSource = reference.planes;
    m_referenceZoom = {};
    RefreshReferenceChip();
    const auto& c = m_candidates[std::size_t(n)];
    tilefit::ChipRead raw;
    if (m_image) raw = tilefit::ReadRawChip(*m_image, tilefit::ShownPixel(c.pixel), tilefit::ShownPixel(c.line));
    m_rawSource = raw.planes;
    m_rawZoom = {};
    RefreshRawChip();
    // The cursor goes back to its start mark on the raw chip.
    m_cursor = {tilefit::kRawCursorX, tilefit::kRawCursorY};
    DrawCursor(m_cursor);
    if (!reference.message.empty()) platform::AfxMessageBox(reference.message);
    if (!raw.message.empty()) platform::AfxMessageBox(raw.message);
}

void CTilefitDlg::RefreshRawChip() {
    const auto contrast = tilefit::Contrast(std::max(0, m_rawContrast->currentIndex()));
    m_canvas->rawChip = ChipImage(tilefit::RenderChip(m_rawSource, m_rawZoom, contrast));
    m_canvas->update();
}

void CTilefitDlg::RefreshReferenceChip() {
    const auto contrast = tilefit::Contrast(std::max(0, m_referenceContrast->currentIndex()));
    m_canvas->referenceChip = ChipImage(tilefit::RenderChip(m_referenceSource, m_referenceZoom, contrast));
    m_canvas->update();
}

void CTilefitDlg::DrawCursor(QPoint point) {
    m_canvas->cursor = point;
    m_canvas->update();
}

void CTilefitDlg::OnLButtonDown(QPoint point) {
    // Presses are handled only in the chip column, x 426 to 552. Y 51 to 177 moves the cursor on
    // the raw chip; y 323 to 449 (the reference chip) only repaints.
    if (point.x() < 426 || point.x() >= 553) return;
    if (point.y() > 50 && point.y() < 178) {
        m_cursor = point;
        DrawCursor(m_cursor);
    } else if (point.y() > 322 && point.y() < 450) {
        m_canvas->update();  // the reference mark again
    }
}

void CTilefitDlg::OnZoomInRawChip() {
    // With no cursor there is no zoom; the zoom centres on the cursor measured from the raw chip's
    // top-left.
    if (m_cursor == QPoint(0, 0)) return;
    if (!tilefit::ZoomIn(m_rawZoom, m_cursor.x() - tilefit::kRawChipLeft, m_cursor.y() - tilefit::kRawChipTop)) return;
    RefreshRawChip();
    DrawCursor(m_cursor);
}

void CTilefitDlg::OnZoomOutRawChip() {
    if (m_cursor == QPoint(0, 0) || !tilefit::ZoomOut(m_rawZoom)) return;
    RefreshRawChip();
    DrawCursor(m_cursor);
}

void CTilefitDlg::OnZoomInReferenceChip() {
    // The reference chip always zooms about its centre.
    if (tilefit::ZoomIn(m_referenceZoom, tilefit::kChipSize / 2, tilefit::kChipSize / 2)) RefreshReferenceChip();
}

void CTilefitDlg::OnZoomOutReferenceChip() {
    if (tilefit::ZoomOut(m_referenceZoom)) RefreshReferenceChip();
}

void CTilefitDlg::OnAccept() {
    const int n = SelectedCandidate();
    if (n < 0) {
        platform::AfxMessageBox("Nothing to Accept");
        return;
    }
    tilefit::Candidate& c = m_candidates[std::size_t(n)];
    // With no cursor, the candidate is only flagged accepted: its position, the list and the model
    // are left as they are.
    if (m_cursor == QPoint(0, 0)) {
        c.accepted = true;
        return;
    }
    // The values as the line shows them: residuals rounded, the position whole pixels
    // of what it shows, which the chip is cut around.
    const auto shown = tilefit::ParseCandidateLine(tilefit::FormatCandidateLine(n + 1, c));
    // The new position comes from the shown whole-pixel position, the cursor and the current zoom.
    const tilefit::ChipPoint moved = tilefit::AcceptPosition(tilefit::ShownPixel(c.pixel), tilefit::ShownPixel(c.line),
                                                             m_cursor.x(), m_cursor.y(), m_rawZoom);
    c.pixel = moved.x, c.line = moved.y;
    // Residuals are replaced only if the formatted line parses back.
    if (shown) c.residualX = shown->residualX, c.residualY = shown->residualY;
    c.accepted = true;
    RenderList(n);
    AfterEdit();
}

void CTilefitDlg::OnDelete() {
    const int n = SelectedCandidate();
    // A count of one means only the heading row is left.
    if (m_list->count() <= 1 || n < 0) {
        platform::AfxMessageBox("Please Select a GCP Record to Delete");
        return;
    }
    m_candidates[std::size_t(n)].deleted = true;
    m_candidates[std::size_t(n)].accepted = false;
    // The rebuilt list leaves out deleted candidates and selects nothing.
    RenderList(-1);
    AfterEdit();
}

// After an accept or a delete: refit the model in force, or try the initial one.
void CTilefitDlg::AfterEdit() {
    if (m_modelComputed)
        RefitModel(m_second->isChecked() ? 2 : 1);
    else
        ComputeInitialModel();
}

void CTilefitDlg::ComputeInitialModel() {
    // The selection is read before the list is rebuilt so it can be restored. Without a fit
    // nothing changes; a fit sets order 1 and marks the model computed.
    const int selected = SelectedCandidate();
    const auto fit = tilefit::ComputeInitialModel(m_candidates);
    if (!fit) return;
    m_order = 1;
    CheckOrder();
    m_modelComputed = true;
    RenderList(selected);
    m_rms->setText(QString::fromStdString(tilefit::RmsText(fit->rms)));
}

void CTilefitDlg::RefitModel(int order) {
    if (!m_modelComputed) return;
    const int selected = SelectedCandidate();
    const auto fit = tilefit::RefitModel(m_candidates, order);
    if (!fit) {
        platform::AfxMessageBox(order == 2 ? "The GCPs left cannot fix a second-order model: it needs at least 6 GCPs, "
                                             "not all on one line or curve"
                                           : "The GCPs left cannot fix a first-order model: it needs at least 3 GCPs, "
                                             "not all on one line");
        // After a failed fit, m_order is unchanged, so this puts the radio buttons back to the
        // order still in force.
        CheckOrder();
        return;
    }
    m_order = order;
    CheckOrder();
    RenderList(selected);
    m_rms->setText(QString::fromStdString(tilefit::RmsText(fit->rms)));
}

void CTilefitDlg::OnFirstOrder() {
    // Before the initial model, the clicked radio is reset to match m_order.
    if (!m_modelComputed) {
        platform::AfxMessageBox("Initial Model Not Yet Computed\nPlease Correct Atleast 3 points");
        CheckOrder();
        return;
    }
    RefitModel(1);
}

void CTilefitDlg::OnSecondOrder() {
    if (!m_modelComputed) {
        platform::AfxMessageBox("Initial Model Not Yet Computed\nPlease Correct Atleast 3 points");
        CheckOrder();
        return;
    }
    RefitModel(2);
}

void CTilefitDlg::OnSaveGcp() {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.filter = "GCP  Files (*.gcp)|*.gcp||";
    const auto chosen = platform::GetSaveFileName(request);
    if (!chosen || chosen->empty()) return;
    // The table file is written first; the count file only after the table succeeds. The count is
    // every candidate, deleted ones included.
    const alignor::GcpFileNames names = alignor::NameGcpPair(*chosen);
    // With no image, the table gets an empty image path.
    const alignor::GcpTable table = tilefit::MakeGcpTable(m_image ? m_image->path : std::string(), m_candidates);
    std::string why;
    if (!alignor::WriteGcpTable(names.table, table, &why)) {
        platform::AfxMessageBox("Unable to write the GCP file " + names.table + ": " + why);
        return;
    }
    if (!alignor::WriteGcpCountFile(names.count, std::int32_t(m_candidates.size()), &why))
        platform::AfxMessageBox("Unable to write the GCP file " + names.count + ": " + why);
}

void CTilefitDlg::OnOK() {
    // Alignor from Tilefit's own folder, no shell, this environment; Tilefit then ends.
    if (platform::startProgram("Alignor", platform::executableDir(), platform::ProgramSearch::FolderOnly)) accept();
}
