/*
 * A fixed-size read-only report window laid out from template dialog units, with a File menu above
 * it. Create (modeless) and DoModal (modal) both fill the text box from m_text through
 * OnInitDialog. SAVE asks for a file name, converts either the bound document's text or a copy of
 * m_text, and writes it to the ".txt" path that ReportPath derives. A failed write is reported
 * with the system's error number.
 */
#include "InfoDialog.h"

#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"
#include "raster/core/TiffHandles.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cerrno>
#include <cstdio>

namespace {

// Dialog units of the template ("MS Sans Serif" 8) to screen pixels.
QRect dlu(int x, int y, int w, int h) {
    // Example: dlu(0, 0, 212, 258) gives 318 by 419 pixels, because 258 * 13 / 8 is 419.25,
    // truncated to 419.
    auto px = [](int v) { return v * 3 / 2; };
    auto py = [](int v) { return v * 13 / 8; };
    return QRect(px(x), py(y), px(w), py(h));
}

// The whole text, or false with the system's reason in `error`.
bool writeWhole(const std::string& path, const std::string& text, int& error) {
    // Cleared so that a failure which sets no errno reports 0.
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = errno;
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The first failure's errno is kept: a close error is recorded only when the write itself
    // succeeded.
    error = written ? 0 : errno;
    const bool closed = std::fclose(f) == 0;
    if (!closed && written) error = errno;
    return closed && written;
}

}  // namespace

CInfoDialog::CInfoDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("INFO");
    auto* menuBar = new QMenuBar(this);
    QMenu* file = menuBar->addMenu("File");
    m_save = file->addAction("SAVE");
    m_save->setObjectName(QString::number(ID_FILE_SAVE_REPORT));
    connect(m_save, &QAction::triggered, this, [this] { OnFileSave(); });
    const int menuHeight = menuBar->sizeHint().height();
    // The menu bar takes the top strip, so every other widget is moved down by menuHeight and the
    // fixed height adds it.
    menuBar->setGeometry(0, 0, dlu(0, 0, 212, 0).width(), menuHeight);
    QSize size = dlu(0, 0, 212, 258).size();
    setFixedSize(size.width(), size.height() + menuHeight);

    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QString::number(IDC_TEXT));
    m_edit->setReadOnly(true);
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edit->setGeometry(dlu(1, 3, 208, 230).translated(0, menuHeight));
    m_ok = new QPushButton("OK", this);
    m_ok->setObjectName(QString::number(IDC_OK));
    m_ok->setDefault(true);
    m_ok->setGeometry(dlu(82, 240, 44, 13).translated(0, menuHeight));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
}

CInfoDialog::~CInfoDialog() = default;

bool CInfoDialog::Create() {
    OnInitDialog();
    // The window is only initialised here and is not shown; HasWindow reports that it exists.
    m_created = true;
    return true;
}

int CInfoDialog::DoModal() {
    OnInitDialog();
    // The result of exec is ignored, so the return value is IDOK however the window closes.
    exec();
    return platform::IDOK;
}

void CInfoDialog::OnInitDialog() { SetText(m_text); }

void CInfoDialog::SetText(const std::string& text) {
    QString shown = platform::qs(text);
    // Reports may use "\r\n" line breaks; they are turned into "\n" before being shown.
    shown.replace("\r\n", "\n");
    m_edit->setPlainText(shown);
}

std::string CInfoDialog::Text() const { return m_edit->toPlainText().toStdString(); }

void CInfoDialog::ConvertForFile(std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "\r" is dropped only when a "\n" follows it; a lone "\r" is kept. For example,
        // "a\r\n\tb" becomes "a\n    b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\t')
            out += "    ";
        else
            out += text[i];
    }
    text.swap(out);
}

std::string CInfoDialog::ReportPath(const std::string& chosen) {
    const auto slash = chosen.find_last_of('/');
    // The name is taken after the last '/', so a dot in a folder name never counts. For example,
    // "/d/x.v1.csv" gives "/d/x.v1.txt", and "notes" gives "notes.txt".
    const std::string folder = slash == std::string::npos ? std::string() : chosen.substr(0, slash + 1);
    std::string title = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
    const auto dot = title.find_last_of('.');
    if (dot != std::string::npos) title.erase(dot);
    return folder + title + ".txt";
}

// Writes the document's header text when a document is bound, else the report shown.
void CInfoDialog::OnFileSave() {
    platform::FileDialogRequest request;
    request.defaultExt = "txt";
    request.filter = "(*.txt)|*.txt|";
    const auto chosen = platform::GetSaveFileName(request);
    if (!chosen) return;
    std::string converted = m_text;
    // With a bound document, its own string is converted in place; otherwise only a copy is
    // converted, and m_text stays as it was.
    std::string& text = m_pDocText ? *m_pDocText : converted;
    ConvertForFile(text);
    const std::string path = ReportPath(*chosen);
    if (int error = 0; !writeWhole(path, text, error))
        platform::AfxMessageBox("Could not write", platform::MB_OK, raster::WriteFailureDetail(path, error, raster::TiffErrorCount()));
}
