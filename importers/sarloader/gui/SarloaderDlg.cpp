/*
 * Builds the Sarloader import dialog. It has a read-only data path, a list of the TIFF files in
 * the folder of the chosen file, a read-only output path, a progress bar, and Remove, Import and
 * Exit buttons. OnBrowseData fills the list. OnBrowseOutput stores an output name ending in .tif
 * and asks before an existing file is taken. OnImport gathers the selected lines, checks them and
 * hands them to StackBands, which reports percentages to the bar. m_replaceAgreed links the two: a
 * Yes given when browsing spares the question at the next Import, and a successful import clears
 * it.
 */
#include "SarloaderDlg.h"

#include "importers/sarloader/core/StackBands.h"
#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "platform/gui/GuiServices.h"
#include "raster/core/SafeReplace.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

#include <filesystem>

using namespace sarloader;

namespace {

// Passed unchanged as the filter of both the open and the save request, so both dialogs offer the
// same patterns.
constexpr const char* kFilter = "Data Files (*.tif;*.TIF)|*.tif; *.TIF||";

// The numeric id becomes the object name, so callers and tests find the button with findChild.
// Auto-default is off so that a focused button does not take Enter; only a button set with
// setDefault does.
QPushButton* Button(QWidget* parent, const QString& text, int id) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::number(id));
    button->setAutoDefault(false);
    return button;
}

// The browse buttons show a folder (bitmap 129).
QPushButton* BrowseButton(QWidget* parent, int id) {
    // The text stays empty; the standard folder icon and the tooltip stand in for it.
    QPushButton* button = Button(parent, QString(), id);
    button->setIcon(QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon));
    button->setToolTip("Browse");
    return button;
}

}  // namespace

// One row holds the icon, the version text and OK. OK is the default and accepts the dialog, so
// Enter closes it.
CSarloaderAboutDlg::CSarloaderAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About Sarloader");
    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    auto* ok = Button(this, "OK", 1);
    ok->setDefault(true);
    auto* row = new QHBoxLayout(this);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(new QLabel("Sarloader Version 1.0", this));
    row->addWidget(ok, 0, Qt::AlignTop);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Controls get their ids as object names, are placed in a five-row grid and are wired to the
// handlers. Exit rejects the dialog. Import is the default button, and accept is overridden to run
// OnImport, so Enter imports rather than closing the dialog.
CSarloaderDlg::CSarloaderDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("RadarsatSat-2 (Tiff)  Import");
    setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
    m_dataEdit = new QLineEdit(this);
    m_dataEdit->setObjectName("1003");
    m_outputEdit = new QLineEdit(this);
    m_outputEdit->setObjectName("1002");
    // Both paths are shown read-only: they change only through the browse buttons and Refresh.
    for (QLineEdit* edit : {m_dataEdit, m_outputEdit}) {
        edit->setReadOnly(true);
        edit->setMinimumWidth(360);
    }
    m_list = new QListWidget(this);
    m_list->setObjectName("1001");
    // An import needs at least two selected lines, so shift and control clicks extend the
    // selection.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setMinimumHeight(180);
    m_list->installEventFilter(this);  // Delete removes the selected lines
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("1006");
    // The range matches the percentages that StackBands passes to the callback in OnImport.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    auto* import = Button(this, "Import", 1);
    import->setDefault(true);
    auto* exit = Button(this, "Exit", 2);
    // Shown, so that a line picked by mistake can be taken out again.
    auto* remove = Button(this, "Remove", 1000);
    remove->setToolTip("Remove the selected files from the list (Delete)");
    auto* browseData = BrowseButton(this, 1004);
    auto* browseOutput = BrowseButton(this, 1005);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Data Path", this), 0, 0);
    grid->addWidget(m_dataEdit, 0, 1);
    grid->addWidget(browseData, 0, 2);
    grid->addWidget(m_list, 1, 0, 1, 3);
    grid->addWidget(new QLabel("Output File", this), 2, 0);
    grid->addWidget(m_outputEdit, 2, 1);
    grid->addWidget(browseOutput, 2, 2);
    grid->addWidget(m_progress, 3, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(import);
    buttons->addWidget(exit);
    grid->addLayout(buttons, 4, 0, 1, 3);

    connect(browseData, &QPushButton::clicked, this, &CSarloaderDlg::OnBrowseData);
    connect(browseOutput, &QPushButton::clicked, this, &CSarloaderDlg::OnBrowseOutput);
    connect(import, &QPushButton::clicked, this, &CSarloaderDlg::OnImport);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(remove, &QPushButton::clicked, this, &CSarloaderDlg::OnRemove);
}

// Copies the stored paths into the read-only edits. It must follow every change to m_dataPath or
// m_outputPath, or the edits show stale text.
void CSarloaderDlg::Refresh() {
    m_dataEdit->setText(platform::qs(m_dataPath));
    m_outputEdit->setText(platform::qs(m_outputPath));
}

// The chosen file stands for its folder: m_folder is derived from it, and every path ListTiffFiles
// returns for that folder is offered.
void CSarloaderDlg::OnBrowseData() {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.filter = kFilter;
    const auto chosen = platform::GetOpenFileName(request);
    // Cancel (no value) and an empty answer both leave the path, the folder and the list as they
    // were.
    if (!chosen || chosen->empty()) return;
    m_dataPath = *chosen;
    m_folder = FolderOf(m_dataPath);
    Refresh();
    // A folder browsed again adds only the files not listed yet.
    for (const auto& path : ListTiffFiles(m_folder))
        if (m_list->findItems(platform::qs(path), Qt::MatchExactly).isEmpty()) m_list->addItem(platform::qs(path));
}

// The question about an existing file is asked here, for the name with its ".tif",
// not by the dialog for the name as typed.
void CSarloaderDlg::OnBrowseOutput() {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.filter = kFilter;
    request.callerConfirmsOverwrite = true;
    const auto chosen = platform::GetSaveFileName(request);
    if (!chosen) return;
    // The extension is added before the existence check. For example, a typed "stack" becomes
    // "stack.tif", and that name is the one tested, asked about and stored.
    const std::string path = WithTifExtension(*chosen);
    const bool exists = ExistsOnDisk(path);
    if (exists && !raster::MayReplace(path)) return;  // No: the earlier choice stays, as it was
    m_outputPath = path;
    // True only when the file exists and MayReplace agreed, so OnImport does not ask again. A name
    // that does not exist yet stores false.
    m_replaceAgreed = exists;
    Refresh();
}

// symlink_status examines a link itself, so a dangling symlink counts as existing. The error_code
// overload keeps a failed lookup from throwing; it yields false. An empty path is false without
// any lookup.
bool CSarloaderDlg::ExistsOnDisk(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// Checks run in this order: an output is chosen, at least two lines are selected, the output is
// none of the inputs, an existing output is agreed to, and a file selected twice is confirmed.
// Only then does StackBands run.
void CSarloaderDlg::OnImport() {
    if (m_outputPath.empty()) {
        platform::AfxMessageBox("No Output File Selected");
        return;
    }
    std::vector<std::string> inputs;
    // Lines are read in list order, not in the order they were clicked, so the inputs follow the
    // list.
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected()) inputs.push_back(m_list->item(i)->text().toStdString());
    // For example, one selected line gives this message, and nothing is written.
    if (inputs.size() < 2) {
        platform::AfxMessageBox("No Of Files Are Not Sufficient");
        return;
    }
    // Returns true when it refused; the message is shown by RefuseOutputOverInput itself.
    if (raster::RefuseOutputOverInput(m_outputPath, inputs)) return;
    // A file that appeared since the name was chosen (an earlier import's) is asked about.
    if (!m_replaceAgreed && ExistsOnDisk(m_outputPath) && !raster::MayReplace(m_outputPath)) return;
    if (!MayStackTwice(inputs)) return;
    // The lambda limits the WaitCursor to the stacking call, so the normal cursor is back before
    // either result message appears.
    const StackResult result = [&] {
        platform::WaitCursor busy;
        return StackBands(inputs, m_outputPath, [this](int percent) {
            // repaint draws the bar at once, since StackBands runs on this thread and events are
            // not processed until it returns.
            m_progress->setValue(percent);
            m_progress->repaint();
        });
    }();
    if (result.ok) {
        m_replaceAgreed = false;  // the next import would replace this one's file
        m_progress->setValue(100);
        platform::AfxMessageBox("Data Imported Succesfully");
    } else {
        // The failure text comes with the detail that StackBands supplied.
        platform::AfxMessageBox(result.message, platform::MB_OK, result.detail);
    }
    // The bar is reset after either outcome. The list keeps its lines and selection for another
    // import.
    m_progress->setValue(0);
}

// The selected lines (the current one when none is selected); select all to clear.
void CSarloaderDlg::OnRemove() {
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        // With nothing selected, the current row is removed. takeItem returns null for a row of
        // -1, as in an empty list, and deleting null does nothing.
        delete m_list->takeItem(m_list->currentRow());
        return;
    }
    // Each row is looked up at the moment of removal, because earlier removals shift the rows of
    // later items.
    for (QListWidgetItem* item : selected) delete m_list->takeItem(m_list->row(item));
}

bool CSarloaderDlg::eventFilter(QObject* watched, QEvent* event) {
    // Only Delete pressed in the list is consumed here; every other event goes on to QDialog's
    // filter.
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnRemove();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// One file picked twice (under two names, or through a link) would be stacked as two
// bands: asked first.
bool CSarloaderDlg::MayStackTwice(const std::vector<std::string>& inputs) {
    // Every pair is compared once. equivalent follows symlinks and matches hard links, so a.tif
    // and a link to it are one file, and the question names the later line as the same as the
    // earlier. Only the first matching pair is asked about, and its answer decides.
    for (std::size_t i = 0; i < inputs.size(); ++i)
        for (std::size_t j = i + 1; j < inputs.size(); ++j) {
            std::error_code ec;
            // A pair whose comparison reports an error, such as a file that has gone, is treated
            // as two different files.
            if (!std::filesystem::equivalent(inputs[i], inputs[j], ec) || ec) continue;
            const std::string text = inputs[j] + "\nis the same file as\n" + inputs[i] +
                                     "\nStack it twice, as two bands of the output?";
            return platform::AfxMessageBox(text, platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES;
        }
    return true;
}

void CSarloaderDlg::OnAbout() {
    // Modal: the main dialog waits until the About box is closed.
    CSarloaderAboutDlg dlg(this);
    dlg.exec();
}

void CSarloaderDlg::contextMenuEvent(QContextMenuEvent* event) {
    // A right click on a part of the dialog that no child handles opens a one-item menu at the
    // cursor.
    QMenu menu(this);
    menu.addAction("&About Sarloader...", this, &CSarloaderDlg::OnAbout);
    menu.exec(event->globalPos());
}
