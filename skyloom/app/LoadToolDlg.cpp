/*
 * Implements the Load Tool, a modeless dialog where bands are chosen for red, green and blue
 * before a load is hinted to the document's views. ShowLoadTool builds it once per document from
 * the display record and the first image record, filling the channel list and the size labels;
 * later calls only show it again. UpdateData keeps the integer members and the widgets in step.
 * With false it copies members into widgets; with true it reads the edits and checks their range.
 * LOAD and LOAD && CLOSE check the choice against the band count, then send HINT_LOAD_BANDS
 * through the document.
 */
#include "LoadToolDlg.h"

#include "platform/core/Messages.h"
#include "platform/gui/DataExchange.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/GuiServices.h"
#include "skyloom/app/Hints.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The band edits accept 1 to 500, and the same bounds check the document's band count.
constexpr int kMinBand = 1;
constexpr int kMaxBand = 500;

QString IdName(int id) { return QString::number(id); }

bool TakeBand(QLineEdit* edit, int& member) { return platform::TakeInteger(edit, member, kMinBand, kMaxBand); }

}  // namespace

CLoadToolDlg::CLoadToolDlg() : QDialog(nullptr) {
    setObjectName(IdName(IDD));
    setWindowTitle("Load Tool");
}

CLoadToolDlg::~CLoadToolDlg() = default;

bool CLoadToolDlg::Create() {
    // Widgets are built only once. A Create after DestroyWindow reuses them and only reruns
    // OnInitDialog.
    if (!m_bBuilt) BuildControls();
    m_bCreated = true;
    OnInitDialog();
    return true;
}

// Only hides the dialog and marks it uncreated; the widgets survive.
void CLoadToolDlg::DestroyWindow() {
    hide();
    m_bCreated = false;
}

void CLoadToolDlg::ShowWindow(bool show) {
    // Showing does nothing before Create, and a false flag always hides.
    if (show && m_bCreated) {
        platform::showToolWindow(this);
        // On opening, the tool shows before the image's window does: once that window
        // is on screen the tool moves clear of it.
        QTimer::singleShot(0, this, [this] {
            // The check skips the move when the tool was hidden before the queued call ran.
            if (isVisible()) platform::placeToolWindowClear(this);
        });
    } else {
        hide();
    }
}

void CLoadToolDlg::BuildControls() {
    m_listChannels = new QListWidget(this);
    m_listChannels->setObjectName(IdName(IDC_CHANNEL_LIST));
    auto edit = [this](int id) {
        auto* e = new QLineEdit(this);
        e->setObjectName(IdName(id));
        // Typing in any edit rereads the edits at once.
        connect(e, &QLineEdit::textEdited, this, [this] { OnChangeChannel(); });
        return e;
    };
    m_editRed = edit(IDC_RED);
    m_editGreen = edit(IDC_GREEN);
    m_editBlue = edit(IDC_BLUE);
    auto label = [this](int id) {
        auto* l = new QLabel(this);
        l->setObjectName(IdName(id));
        return l;
    };
    m_labelRows = label(IDC_ROWS);
    m_labelCols = label(IDC_COLS);
    m_labelBands = label(IDC_BANDS);
    m_checkFullRes = new QCheckBox("Full Res", this);
    m_checkFullRes->setObjectName(IdName(IDC_FULL_RES));
    auto button = [this](int id, const char* text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(IdName(id));
        // With auto-default off, no button becomes the default that Enter presses.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* load = button(IDC_LOAD, "LOAD");
    QPushButton* def = button(IDC_DEFAULT, "Default");
    // The doubled ampersand shows one "&", since a single one marks a mnemonic.
    QPushButton* ok = button(IDC_OK, "LOAD && CLOSE");
    QPushButton* cancel = button(IDC_CANCEL, "CLOSE");
    connect(load, &QPushButton::clicked, this, [this] { OnLoad(); });
    connect(def, &QPushButton::clicked, this, [this] { OnDefault(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_listChannels, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OnChannelDblClk(m_listChannels->row(item)); });

    auto* bands = new QGridLayout;
    const char* names[3] = {"1", "2", "3"};
    QLineEdit* edits[3] = {m_editRed, m_editGreen, m_editBlue};
    for (int i = 0; i < 3; ++i) {
        bands->addWidget(new QLabel(names[i], this), i, 0);
        bands->addWidget(edits[i], i, 1);
    }
    auto* info = new QVBoxLayout;
    info->addWidget(m_labelRows);
    info->addWidget(m_labelCols);
    info->addWidget(m_labelBands);
    info->addLayout(bands);
    info->addWidget(m_checkFullRes);
    auto* top = new QHBoxLayout;
    top->addWidget(m_listChannels, 1);
    top->addLayout(info);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {load, def, ok, cancel}) buttons->addWidget(b);
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(top);
    whole->addLayout(buttons);
    m_bBuilt = true;
}

void CLoadToolDlg::OnInitDialog() {
    // Resetting the click counter makes the next double-click fill red first.
    m_nClicks = 0;
    m_bShown = 1;
    m_nRed = 1;
    m_nGreen = 2;
    m_nBlue = 3;
    m_strRows = "No of Rows  :";
    m_strCols = "No of Cols  :";
    m_strBands = "No of Bands :";
    // The labels get back their bare prefixes; ShowLoadTool appends the counts after Create.
    ClearChannels();
    UpdateData(false);
}

bool CLoadToolDlg::UpdateData(bool saveAndValidate) {
    // Before BuildControls there are no widgets to exchange with.
    if (!m_bBuilt) return false;
    if (!saveAndValidate) {
        m_editRed->setText(QString::number(m_nRed));
        m_editGreen->setText(QString::number(m_nGreen));
        m_editBlue->setText(QString::number(m_nBlue));
        m_labelRows->setText(platform::qs(m_strRows));
        m_labelCols->setText(platform::qs(m_strCols));
        m_labelBands->setText(platform::qs(m_strBands));
        m_checkFullRes->setChecked(m_bFullRes != 0);
        return true;
    }
    // The edits are read red, green, blue, stopping at the first refused one; the check box is
    // then left unread.
    if (!TakeBand(m_editRed, m_nRed) || !TakeBand(m_editGreen, m_nGreen) || !TakeBand(m_editBlue, m_nBlue))
        return false;
    m_bFullRes = m_checkFullRes->isChecked() ? 1 : 0;
    return true;
}

void CLoadToolDlg::AddChannel(const std::string& line) {
    if (m_listChannels) m_listChannels->addItem(platform::qs(line));
}

void CLoadToolDlg::ClearChannels() {
    if (m_listChannels) m_listChannels->clear();
}

int CLoadToolDlg::ChannelCount() const { return m_listChannels ? m_listChannels->count() : 0; }

void CLoadToolDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    UpdateData(false);
}

void CLoadToolDlg::OnChannelDblClk(int line) {
    if (line < 0) return;
    // List rows are 0-based and bands 1-based, so row 0 is band 1.
    const int band = line + 1;
    if (band > m_nBands) {
        platform::AfxMessageBox("Channel does not Exist");
        return;
    }
    int* targets[3] = {&m_nRed, &m_nGreen, &m_nBlue};
    *targets[m_nClicks % 3] = band;
    ++m_nClicks;
    UpdateData(false);
}

void CLoadToolDlg::OnChangeChannel() { UpdateData(true); }

void CLoadToolDlg::OnDefault() {
    m_nRed = 1;
    m_nGreen = 2;
    m_nBlue = 3;
    UpdateData(false);
}

bool CLoadToolDlg::ChosenBandsValid() {
    // A band below 1 never reaches the views either.
    for (int band : {m_nRed, m_nGreen, m_nBlue}) {
        // Each band must lie between 1 and the image's band count; with 2 bands, for example, a
        // blue of 3 is refused.
        if (band > m_nBands || band < kMinBand) {
            platform::AfxMessageBox("Channel does not Exist");
            return false;
        }
    }
    if (m_nBands > kMaxBand || m_nBands < kMinBand) {
        char text[64];
        std::snprintf(text, sizeof text, "Invalid No of bands : %d", m_nBands);
        platform::AfxMessageBox(text);
        return false;
    }
    return true;
}

void CLoadToolDlg::SendLoadHint() {
    // With no document set yet there is no one to tell.
    if (m_pDoc) m_pDoc->UpdateAllViews(nullptr, HINT_LOAD_BANDS);
}

// The bands as the edits show them: an entry refused while typing stops the load,
// rather than loading the band the member kept from before.
void CLoadToolDlg::OnLoad() {
    if (UpdateData(true) && ChosenBandsValid()) SendLoadHint();
}

void CLoadToolDlg::OnOK() {
    // The window closes only after a valid load has been hinted.
    if (!UpdateData(true) || !ChosenBandsValid()) return;
    SendLoadHint();
    OnCancel();
}

void CLoadToolDlg::OnCancel() {
    // m_bShown drops to 0 whenever the tool closes, whatever path closed it.
    m_bShown = 0;
    hide();
}

// Escape and the title-bar close both come here, so the dialog is only hidden and never ends.
void CLoadToolDlg::reject() { OnCancel(); }

void ShowLoadTool(CSkyloomDoc& doc) {
    CLoadToolDlg* tool = doc.m_pLoadTool.get();
    // The document owns the tool; without one there is nothing to show.
    if (!tool) return;
    if (!tool->HasWindow()) {
        tool->Create();
        tool->m_bShown = 1;
        tool->m_nRed = 1;
        tool->m_nGreen = 2;
        tool->m_nBlue = 3;
        tool->m_pDoc = &doc;
        const CDisplayImageInfo& d = doc.m_display;
        // Appended to the prefixes OnInitDialog just set, for example "No of Rows  :" followed by
        // 1024.
        tool->m_strRows += std::to_string(d.rows);
        tool->m_strCols += std::to_string(d.cols);
        tool->m_strBands += std::to_string(d.bands);
        tool->m_nBands = d.bands;
        const CImageInfo& info = doc.m_image[0];
        // At most MRZ_MAX_BANDS list lines, since the first image record's descriptions are
        // indexed up to that count.
        const int lines = std::min<int>(d.bands, MRZ_MAX_BANDS);
        for (int i = 1; i <= lines; ++i) {
            const char* text = info.m_bandDescription[i - 1];
            // strnlen caps the read at MRZ_DESCRIPTION_LENGTH, so a description that fills its
            // field without a terminator is still read within it.
            const std::string description(text, strnlen(text, MRZ_DESCRIPTION_LENGTH));
            tool->AddChannel("[ " + std::to_string(i) + " ] :" + description);
        }
        // With fewer than three bands the missing colours repeat band 1: 2 bands give 1,2,1 and
        // one band gives 1,1,1.
        if (d.bands < 3) tool->m_nBlue = tool->m_nRed;
        if (d.bands < 2) tool->m_nGreen = tool->m_nRed;
        tool->UpdateData(false);
    }
    // Shown on every call, including when the tool was already built.
    tool->ShowWindow(true);
}
