/*
 * Opens one image file as a document and publishes its role in the program-wide state held in
 * `m_app.m_state`. `OnOpenDocument` runs the open in order: `ExtensionOf` and `FormatOf` pick the
 * reader, `MakeImage` builds it, then the file is opened and its header read. Z9, Mrz and Tiff
 * images ask for display bands, the image is stored under a busy indicator, and `TakeRole` claims
 * the pending role. `TakeRole` consumes the pending corrected or uncorrected request and records
 * paths and master information. `ClearRole`, called from `OnCloseDocument` and the destructor,
 * releases the role's open flags again. The constructor builds the vector layers and their
 * properties window, with callbacks that route redraws back to this document's views.
 */
#include "tessmark/app/TessmarkDoc.h"

#include "tessmark/app/MainFrm.h"
#include "tessmark/app/PointInfoDlg.h"
#include "tessmark/app/Tessmark.h"
#include "tessmark/app/TessmarkView.h"
#include "tessmark/app/TessmarkIds.h"

#include "platform/core/Messages.h"
#include "platform/core/System.h"
#include "skyloom/vector/Layers.h"
#include "skyloom/vector/gui/VectorProps.h"
#include "tessmark/core/AsciiImages.h"
#include "tessmark/core/MrzImages.h"
#include "tessmark/core/RawImages.h"
#include "tessmark/core/TessmarkConstants.h"
#include "tessmark/core/TiffImages.h"

#include <QString>

#include <algorithm>
#include <cctype>

using namespace tessmark::app;

namespace {

constexpr const char* kCouldNotOpen = "Could not open file ";
// `%1` is filled with the largest band number asked for and `%2` with the image's band count,
// through `QString::arg` in `AskDisplayBands`.
constexpr const char* kBandOutside = "Band %1 is not in this image: it has %2 bands.";

// Why a path of this extension is refused, under "Could not open file ".
std::string UnknownKind(const std::string& extension) {
    const std::string opened = "Tessmark opens images ending in .tif, .mrz, .z9, .pct and .grd";
    // For ".bmp" this ends in ", not .bmp."; an empty extension gets the sentence about having no
    // extension instead.
    return extension.empty() ? opened + "; this name has no extension." : opened + ", not " + extension + ".";
}

std::string Lower(std::string s) {
    // Each char goes through `unsigned char` first, because `std::tolower` on a negative char
    // value other than EOF is undefined behaviour.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

}  // namespace

CTessmarkDoc::CTessmarkDoc(CTessmarkApp& app) : m_app(app) {
    // Where this user may write, never the current folder or the program's.
    m_lutFileName = platform::Profile(CTessmarkApp::kProfileName).folder() + "/temp$lut.sys";
    // The layers redraw by sending `HINT_VECTORS` to every view of the document; a null document
    // is ignored.
    LayerVariant variant = LayerVariant::Tessmark();
    variant.redraw = [](platform::CDocument* doc) {
        if (doc) doc->UpdateAllViews(nullptr, tessmark::HINT_VECTORS);
    };
    m_layers = std::make_unique<CLayers>(std::move(variant));
    VectorPropsVariant props = VectorPropsVariant::Tessmark();
    // Only `WM_VECTOR_PROPS_CHANGED` is forwarded, and only to the first view when that view is a
    // `CTessmarkView`; any other message, or a document without views, is dropped.
    props.sendToFirstView = [](platform::CDocument* doc, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
        if (!doc || doc->views().empty() || message != tessmark::WM_VECTOR_PROPS_CHANGED) return;
        if (auto* view = dynamic_cast<CTessmarkView*>(doc->views().front()))
            view->OnVectorRedraw(static_cast<std::intptr_t>(wParam), lParam);
    };
    m_vectorProps = std::make_unique<CVectorProps>(std::move(props));
    // Every document starts a record to pick into when none is being picked.
    if (!m_app.m_state.currentGcp) tessmark::NewCurrentGcp(m_app.m_state);
    MapCommands();
}

// Releases the role even when `OnCloseDocument` never ran; after a close, `m_role` is already
// `kNoRole` and this does nothing.
CTessmarkDoc::~CTessmarkDoc() { ClearRole(); }

void CTessmarkDoc::MapCommands() {
    MapCommand(ID_RESET_OPEN_STATE, [this] { OnResetOpenState(); });
    MapCommand(ID_LOAD_VECTORS, [this] { OnLoadVectors(); });
    // Nothing saves over the open image: images are written by Save As and the
    // rectification commands only.
    MapUpdate(ID_FILE_SAVE, [](platform::CCmdUI& ui) { ui.Enable(false); });
}

// Only '/' separates folders, so a dot inside a folder name is ignored: "/data/v1.2/scene" gives
// "" and "/a/b.TIF" gives ".TIF", dot included.
std::string CTessmarkDoc::ExtensionOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot);
}

CTessmarkDoc::Format CTessmarkDoc::FormatOf(const std::string& extension) {
    // The match is exact after lowering, so ".TIF" is `Tiff` but ".tiff" is `None`.
    const std::string ext = Lower(extension);
    if (ext == ".grd") return Format::Grid;
    if (ext == ".z9") return Format::Z9;
    if (ext == ".mrz") return Format::Mrz;
    if (ext == ".tif") return Format::Tiff;
    if (ext == ".pct") return Format::Pct;
    return Format::None;
}

// Each reader shares the program-wide state; `None` yields null, which `OnOpenDocument` never
// reaches because it returns first.
std::unique_ptr<tessmark::IImageFile> CTessmarkDoc::MakeImage(Format format) {
    auto& state = m_app.m_state;
    switch (format) {
    case Format::Grid: return std::make_unique<tessmark::CASCIIImages>(state);
    case Format::Z9: return std::make_unique<tessmark::CZ9Images>(state);
    case Format::Mrz: return std::make_unique<tessmark::CMrzImages>(state);
    case Format::Tiff: return std::make_unique<tessmark::CTiffImages>(state);
    case Format::Pct: return std::make_unique<tessmark::CPctImages>(state);
    case Format::None: break;
    }
    return nullptr;
}

bool CTessmarkDoc::AskDisplayBands() {
    // Requires `m_image` to be set; `OnOpenDocument` only calls this after the header is read.
    tessmark::IImageFile& image = *m_image;
    BandsRequest request;
    request.rows = image.GetRows();
    request.cols = image.GetCols();
    request.bands = image.m_bands;
    // Defaults fall back to band 1 where the image lacks a band: a 2-band image suggests green 2
    // and blue 1.
    request.green = image.m_bands < 2 ? 1 : 2;
    request.blue = image.m_bands < 3 ? 1 : 3;
    for (;;) {
        // With no band dialog installed, the request is treated as a Cancel.
        const auto answer = m_app.m_askBands ? m_app.m_askBands(request) : std::nullopt;
        if (!answer) return false;
        // The largest of the three is the band number the error message reports: asking for 5 on a
        // 4-band image shows "Band 5 ... it has 4 bands."
        const int outside = std::max({answer->red, answer->green, answer->blue});
        if (outside <= image.m_bands && std::min({answer->red, answer->green, answer->blue}) >= 1) {
            image.m_redBand = answer->red;
            image.m_greenBand = answer->green;
            image.m_blueBand = answer->blue;
            (m_format == Format::Tiff ? m_tiffBandsChosen : m_bandsChosen) = 1;
            return true;
        }
        platform::AfxMessageBox(
            QString(kBandOutside).arg(outside).arg(image.m_bands).toStdString());
        // Asked again with the user's choice, to correct rather than start over.
        request.red = answer->red;
        request.green = answer->green;
        request.blue = answer->blue;
    }
}

bool CTessmarkDoc::OnOpenDocument(const std::string& path) {
    // Cleared first so a band choice from an earlier file does not carry over if this open fails.
    m_tiffBandsChosen = 0;
    m_extension = ExtensionOf(path);
    const Format format = FormatOf(m_extension);
    m_format = format;
    if (format == Format::None) {
        platform::MessageBox(kCouldNotOpen + path, tessmark::kAppTitle, platform::MB_OK, UnknownKind(m_extension));
        return false;
    }
    m_image = MakeImage(format);
    // `m_image` is non-null here because the `None` format has already returned.
    if (!m_image->OpenImageFile(path)) {
        platform::MessageBox(kCouldNotOpen + path, tessmark::kAppTitle, platform::MB_OK, m_image->m_file.Error());
        return false;
    }
    if (!m_image->ReadHeader()) {
        // The ".mrz" and GeoTIFF readers tell their own refusal, file and reason with it:
        // a second box would only repeat it.
        if (format == Format::Mrz || format == Format::Tiff) return false;
        // The text names neither the file nor the reason: the detail does.
        platform::AfxMessageBox(tessmark::msg::kNotProperFormat, platform::MB_OK,
                                path + ": its header does not describe a " + m_extension + " image that these " +
                                    std::to_string(m_image->m_file.Size()) + " bytes hold.");
        return false;
    }
    // Grid and Pct images skip the band question and keep the reader's own bands.
    const bool bandChoice = format == Format::Z9 || format == Format::Mrz || format == Format::Tiff;
    if (bandChoice && !AskDisplayBands()) return false;
    {
        // The busy indicator lives only for the store, so it ends before the role is taken and the
        // overview is posted.
        CTessmarkApp::Busy busy(m_app);
        if (!m_image->StoreImage()) return false;
    }
    // Every failure above returns before this line, leaving the pending role flags untouched.
    TakeRole(path);
    // The opening ends with the overview it opens.
    if (m_app.m_pMainWnd) m_app.m_pMainWnd->PostMessage(tessmark::WM_OPEN_OVERVIEW, reinterpret_cast<std::intptr_t>(this));
    else m_image->EndStep();
    return true;
}

void CTessmarkDoc::TakeRole(const std::string& path) {
    auto& state = m_app.m_state;
    // The corrected request is checked first, so if both are pending only the corrected one is
    // consumed.
    m_role = kNoRole;
    if (state.pendingCorrected) {
        state.pendingCorrected = false;
        // A request for a role that is already open is consumed anyway, and the document stays
        // `kNoRole`, a view-only image.
        if (!state.correctedOpen) {
            m_role = kCorrected;
            state.correctedOpen = true;
        }
    } else if (state.pendingUncorrected) {
        state.pendingUncorrected = false;
        if (!state.uncorrectedOpen) {
            m_role = kUncorrected;
            state.uncorrectedOpen = true;
            state.gcpSessionOpen = true;
            // A new uncorrected image starts a new GCP collection.
            tessmark::RestartGcpCollection(state);
            tessmark::NewCurrentGcp(state);
        }
    }
    if (m_role == kCorrected) {
        state.correctedPath = path;
        const tessmark::IImageFile& image = *m_image;
        // The master's layout: interleave, band count, bytes per sample, header length, columns,
        // rows.
        state.masterImageInfo = {image.m_interleave, image.m_bands,        image.m_bytesPerSample,
                                 image.GetHeaderLength(), image.GetCols(), image.GetRows()};
    } else if (m_role == kUncorrected) {
        state.uncorrectedPath = path;
    }
    // The grid is refreshed whatever role was taken, including none.
    RefreshGcpGrid();
}

void CTessmarkDoc::ClearRole() {
    auto& state = m_app.m_state;
    if (m_role == kCorrected) {
        state.pendingCorrected = false;
        state.correctedOpen = false;
    } else if (m_role == kUncorrected) {
        state.pendingUncorrected = false;
        state.uncorrectedOpen = false;
        // The GCPs belonged to this image.
        state.currentGcp.reset();
        tessmark::RestartGcpCollection(state);
    }
    m_role = kNoRole;
}

void CTessmarkDoc::OnCloseDocument() {
    if (m_closed) return;
    m_closed = true;
    // The role is read before `ClearRole` resets it to `kNoRole`.
    const bool uncorrected = m_role == kUncorrected;
    // The GCP session and the mosaic belong to the master and the uncorrected image;
    // closing an image opened for viewing leaves them alone.
    const bool inSession = m_role == kCorrected || uncorrected;
    ClearRole();
    auto& state = m_app.m_state;
    if (inSession) {
        state.gcpSessionOpen = false;
        state.mosaicEditing = false;
        state.mosaicDefined = false;
    }
    // The properties window is destroyed before the image it may show is freed.
    if (m_vectorProps->HasWindow()) m_vectorProps->DestroyWindow();
    m_image.reset();
    if (uncorrected) {
        // The grid is refilled after the role is cleared and the current GCP dropped, so it no
        // longer lists this image's points.
        RefreshGcpGrid();
        // The master's windows no longer show the GCPs that went with this image.
        m_app.UpdateEveryDocument(tessmark::HINT_GCP_LIST);
    }
}

void CTessmarkDoc::OnResetOpenState() {
    // Only pending requests and mosaic flags are cleared; the open flags of documents already
    // holding a role stay set.
    auto& state = m_app.m_state;
    m_tiffBandsChosen = 0;
    state.pendingCorrected = false;
    state.pendingUncorrected = false;
    state.mosaicEditing = false;
    state.mosaicDefined = false;
}

void CTessmarkDoc::OnLoadVectors() {
    // The window is pointed at this document and its layers each time, created once, and shown on
    // every call.
    m_vectorProps->m_pDoc = this;
    m_vectorProps->m_pLayers = m_layers.get();
    if (!m_vectorProps->HasWindow()) m_vectorProps->Create();
    m_vectorProps->ShowWindow();
    UpdateAllViews(nullptr, tessmark::HINT_VECTORS);
}

void CTessmarkDoc::RefreshGcpGrid() {
    // Nothing is done while the GCP window is hidden.
    if (m_app.PointInfoShown()) m_app.PointInfoDlg().RefreshGrid();
}
