/*
 * A modeless find dialog over one shape layer: the user picks a field, chooses or types a value,
 * and the matching records are highlighted on the layer. The lists are filled by OnInitDialog at
 * Create and by CollectValues on a field change. OnFind stores up to kMaxFound matching record
 * numbers in m_found. OnShow hands the layer a pointer into that list, its count and the current
 * record, then redraws. The spin box steps m_nCurrent through the found records, where 0 means
 * all. Because the layer points into m_found, DestroyWindow, ForgetLayer and the destructor clear
 * the layer's copy first.
 */
#include "FindShp.h"

#include "VectorArt.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "platform/gui/Desktop.h"
#include "skyloom/vector/Shape.h"
#include "skyloom/vector/ShapeFind.h"

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

namespace {

QRect dlu(int x, int y, int w, int h) {
    // Dialog units are scaled at fixed ratios: dlu(6, 8, 34, 9) gives QRect(9, 13, 51, 14).
    auto px = [](int v) { return v * 3 / 2; };
    auto py = [](int v) { return v * 13 / 8; };
    return QRect(px(x), py(y), px(w), py(h));
}

QLabel* Label(QWidget* parent, const char* text, QRect at) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setGeometry(at);
    return l;
}

// The order of a sorted list box: the user's locale's, letter case aside, so "Évora"
// stands with the E's. The C locale names no language: the common order of letters.
QCollator ListCollator() {
    const QLocale locale;
    QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

}  // namespace

CFindShp::CFindShp(bool askManyRecords, QWidget* parent) : QDialog(parent), m_bAskManyRecords(askManyRecords) {
    setWindowTitle("Find Records  ?");
    setModal(false);
    BuildControls();
}

CFindShp::~CFindShp() {
    // The layer must not keep pointing into the found list.
    if (m_pLayer && m_bCreated) {
        m_pLayer->m_nFound = 0;
        m_pLayer->m_pFound = nullptr;
    }
}

void CFindShp::BuildControls() {
    const QRect frame = dlu(0, 0, 156, 124);
    resize(frame.size());
    setFixedSize(frame.size());
    Label(this, "Field    :", dlu(6, 8, 34, 9));
    m_cbField = new QComboBox(this);
    m_cbField->setObjectName(QString::number(IDC_FIELD));
    m_cbField->setEditable(true);
    m_cbField->setGeometry(dlu(42, 6, 108, 13));
    connect(m_cbField, &QComboBox::activated, this, [this] { OnFieldChanged(); });
    Label(this, "Value  :", dlu(6, 24, 34, 9));
    m_cbValue = new QComboBox(this);
    m_cbValue->setObjectName(QString::number(IDC_VALUE));
    m_cbValue->setEditable(true);
    m_cbValue->setInsertPolicy(QComboBox::NoInsert);
    m_cbValue->lineEdit()->setMaxLength(255);
    m_cbValue->setGeometry(dlu(42, 22, 108, 13));

    Label(this, "Total  :", dlu(6, 42, 72, 9));
    m_lblTotal = Label(this, "", dlu(80, 42, 40, 9));
    m_lblTotal->setObjectName(QString::number(IDC_TOTAL));
    Label(this, "Records Found   : ", dlu(6, 54, 72, 9));
    m_lblFound = Label(this, "", dlu(80, 54, 40, 9));
    m_lblFound->setObjectName(QString::number(IDC_FOUND));
    Label(this, "Present Record   :", dlu(6, 68, 72, 9));
    m_spin = new QSpinBox(this);
    m_spin->setObjectName(QString::number(IDC_SPIN));
    // The range goes one past kMaxFound, so a step beyond the last found record reaches OnSpin's
    // past-end branch.
    m_spin->setRange(0, kMaxFound + 1);
    m_spin->setGeometry(dlu(80, 66, 36, 13));
    Label(this, "U      D", dlu(120, 68, 30, 9));
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int v) {
        // m_bFilling ignores values set in code. The step is measured from the last recorded
        // position, so OnSpin gets the old position and the change.
        if (m_bFilling) return;
        const int change = v - m_nSpinPos;
        m_nSpinPos = v;
        OnSpin(v - change, change);
    });
    m_chkAutoShow = new QCheckBox("Auto Show", this);
    m_chkAutoShow->setObjectName(QString::number(IDC_AUTO_SHOW));
    m_chkAutoShow->setGeometry(dlu(6, 82, 60, 10));
    auto* colour = new QToolButton(this);
    colour->setObjectName(QString::number(IDC_COLOUR));
    colour->setIcon(vector_art::Icon(vector_art::kOutlineColour));
    colour->setIconSize(QSize(20, 20));
    colour->setGeometry(dlu(130, 80, 18, 16));
    connect(colour, &QToolButton::clicked, this, [this] { OnColour(); });
    m_lblStatus = new QLabel(this);
    m_lblStatus->setObjectName(QString::number(IDC_STATUS));
    m_lblStatus->setFrameShape(QFrame::Box);
    m_lblStatus->setGeometry(dlu(6, 96, 144, 10));

    auto button = [this](const char* text, int id, int x) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::number(id));
        b->setGeometry(dlu(x, 108, 44, 13));
        return b;
    };
    QPushButton* find = button("Find", IDC_FIND, 6);
    find->setDefault(true);
    connect(find, &QPushButton::clicked, this, [this] { OnFind(); });
    connect(button("Show", IDC_SHOW, 56), &QPushButton::clicked, this, [this] { OnShow(); });
    connect(button("Close", IDC_CLOSE, 106), &QPushButton::clicked, this, [this] { OnClose(); });
}

bool CFindShp::Create() {
    // OnInitDialog runs once per Create, until DestroyWindow resets m_bCreated.
    if (m_bCreated) return true;
    m_bCreated = true;
    OnInitDialog();
    return true;
}

void CFindShp::ShowWindow() {
    if (!m_bCreated) return;
    platform::showToolWindow(this);
}

void CFindShp::DestroyWindow() {
    if (!m_bCreated) return;
    m_nCurrent = 0;
    m_nFound = 0;
    // The layer's pointer is cleared before m_found is freed, so the layer never reads released
    // memory.
    if (m_pLayer) {
        m_pLayer->m_nFound = 0;
        m_pLayer->m_pFound = nullptr;
        m_pLayer->m_nSelectedFound = 0;
    }
    m_found.clear();
    // This releases the kMaxFound slots; the next Create allocates them again in OnInitDialog.
    m_found.shrink_to_fit();
    hide();
    m_bCreated = false;
}

void CFindShp::ForgetLayer(const CShape* layer) {
    if (!layer || layer != m_pLayer) return;
    DestroyWindow();
    m_pLayer = nullptr;
}

// Escape and the window's close button go through OnClose, which hides the dialog without
// destroying it.
void CFindShp::reject() { OnClose(); }

void CFindShp::SetStatus(const std::string& text) { m_lblStatus->setText(QString::fromStdString(text)); }

void CFindShp::OnInitDialog() {
    m_nCurrent = 0;
    // After this, m_found holds kMaxFound slots that OnFind copies into.
    m_found.assign(kMaxFound, 0);
    m_bFilling = true;
    m_cbField->clear();
    m_cbValue->clear();
    if (m_pLayer) {
        const int count = m_pLayer->GetFieldNames(m_fieldNames);
        const int entries = std::min(m_pLayer->GetFieldCount(), int(kMaxFields));
        for (int i = 0; i < entries; ++i)
            m_cbField->addItem(i < count ? m_pLayer->DecodeText(m_fieldNames[i]) : QString());
    }
    m_cbField->setCurrentIndex(m_cbField->count() > 0 ? 0 : -1);
    m_bFilling = false;
    CollectValues();
}

void CFindShp::OnFieldChanged() {
    m_nCurrent = 0;
    m_lblFound->setText("  ");
    CollectValues();
}

void CFindShp::CollectValues() {
    m_nCurrent = 0;
    m_cbValue->clear();
    if (!m_pLayer) return;
    m_lblTotal->setText(QString::number(m_pLayer->RecordCount()));
    const std::string field = m_pLayer->EncodeText(m_cbField->currentText());
    if (field.empty()) {
        platform::AfxMessageBox("Field is Invalid");
        return;
    }
    platform::WaitCursor wait;
    // The question is asked only when the dialog was built with askManyRecords and the layer has
    // more than kMaxFound records. Answering No leaves the value list empty.
    if (m_bAskManyRecords && m_pLayer->RecordCount() > kMaxFound &&
        platform::AfxMessageBox("No of records for processing is high \n do you want to continue ?",
                                platform::MB_YESNO) == platform::IDNO)
        return;
    std::vector<std::string> values = shape_find::DistinctValues(*m_pLayer, field, 300, [] {
        // The callback returns false only when the user answers No.
        return platform::AfxMessageBox("No of unique values is very high \n do you want to continue ?",
                                       platform::MB_YESNO) != platform::IDNO;
    });
    QStringList shown;
    for (const std::string& v : values) shown.push_back(m_pLayer->DecodeText(v));
    const QCollator collator = ListCollator();
    // The stable sort keeps values that collate as equal in the order DistinctValues gave them.
    std::stable_sort(shown.begin(), shown.end(),
                     [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    m_cbValue->addItems(shown);
    m_cbValue->setCurrentIndex(m_cbValue->count() > 0 ? 0 : -1);
}

void CFindShp::OnFind() {
    m_nCurrent = 0;
    if (!m_pLayer) return;
    // The typed or chosen text in the table's own bytes, as the records hold it.
    m_strValue = m_pLayer->EncodeText(m_cbValue->currentText());
    m_strField = m_pLayer->EncodeText(m_cbField->currentText());
    {
        platform::WaitCursor wait;
        const std::vector<std::int32_t> found = shape_find::FindRecords(*m_pLayer, m_strField, m_strValue, kMaxFound);
        // This refills the list if DestroyWindow freed it. The copy requires found to hold no more
        // than kMaxFound entries, the limit given to FindRecords.
        if (m_found.size() < std::size_t(kMaxFound)) m_found.assign(kMaxFound, 0);
        std::copy(found.begin(), found.end(), m_found.begin());
        m_nFound = static_cast<int>(found.size());
    }
    m_lblFound->setText(QString::number(m_nFound));
    OnShow();
}

void CFindShp::OnShow() {
    if (!m_pLayer) return;
    // The layer gets a pointer into m_found, not a copy. It stays valid until m_found is cleared
    // or reallocated.
    m_pLayer->m_pFound = m_found.empty() ? nullptr : m_found.data();
    m_pLayer->m_nFound = m_found.empty() ? 0 : m_nFound;
    m_pLayer->m_nSelectedFound = m_nCurrent;
    m_pLayer->RedrawView();
    // A current record of 0 shows every found record; otherwise the status text is taken from the
    // layer after its redraw.
    SetStatus(m_nCurrent == 0 ? std::string("All Records Shown") : m_pLayer->m_strStatus);
}

void CFindShp::OnSpin(int position, int change) {
    const int wanted = position + change;
    // With 5 found, stepping from 5 to 6 resets to all records and sets the spin back to 5 under
    // m_bFilling, so no second OnSpin runs. Stepping down to 0 shows all records.
    if (wanted > m_nFound) {
        m_nCurrent = 0;
        SetStatus("Past End of Records");
        m_bFilling = true;
        m_spin->setValue(m_nFound);
        m_nSpinPos = m_spin->value();
        m_bFilling = false;
    } else if (wanted < 1) {
        m_nCurrent = 0;
        SetStatus("All Records Shown");
    } else {
        m_nCurrent = wanted;
    }
    // Without Auto Show, a new position takes effect only at the next Show.
    if (m_chkAutoShow->isChecked()) OnShow();
}

void CFindShp::OnColour() {
    if (!m_pLayer) return;
    if (auto c = platform::ChooseColor(m_pLayer->m_areaStyle.m_crHighlight)) {
        m_pLayer->m_areaStyle.m_crHighlight = *c;
        OnShow();
    }
}

void CFindShp::OnClose() {
    m_nCurrent = 0;
    // Zeroing the count before OnShow clears the layer's highlight. Any exception from the redraw
    // is dropped so the dialog still hides.
    m_nFound = 0;
    try {
        OnShow();
    } catch (...) {
    }
    hide();
}
