/*
 * A Qt dialog for choosing a subset of a file's bands, with two flags: a mask file and "with
 * null". The caller sets the band count, the chosen indices and their count, and both flags.
 * DoModal then lets OnInitDialog clamp those fields and fill the widgets from them before running
 * the modal loop. Add and Remove keep the first m_chosenCount entries of m_chosen in step with the
 * rows of the right-hand list. Proceed closes the dialog only when at least one band is chosen and
 * records the result in m_proceed.
 */
#include "BandSelectionDlg.h"

#include "ModalRunner.h"
#include "ToolDialog.h"

#include "platform/core/Messages.h"
#include "platform/gui/ListRanges.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

// Only widgets, layout and signal links are built here. Their contents come from OnInitDialog, so
// they reflect the fields as set just before each DoModal.
CBandSelectionDlg::CBandSelectionDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("131");
    setWindowTitle("Bands Selection");
    m_available = new QListWidget(this);
    m_available->setObjectName("1009");
    m_available->setSelectionMode(QAbstractItemView::MultiSelection);
    platform::takeShiftClickRanges(m_available);
    m_chosenList = new QListWidget(this);
    m_chosenList->setObjectName("1010");
    m_count = new QLineEdit(this);
    m_count->setObjectName("1013");
    m_count->setReadOnly(true);
    m_count->setFixedWidth(40);
    m_maskBox = new QCheckBox("Use Mask", this);
    m_maskBox->setObjectName("1004");
    m_nullBox = new QCheckBox("With Null ", this);
    m_nullBox->setObjectName("1015");

    auto* grid = new QGridLayout(this);
    auto* info = new QHBoxLayout;
    info->addWidget(new QLabel("There are ", this));
    info->addWidget(m_count);
    info->addWidget(new QLabel("bands in file, Select out of them for zeredivud", this));
    info->addStretch();
    grid->addLayout(info, 0, 0, 1, 3);
    grid->addWidget(m_available, 1, 0, 3, 1);
    auto* add = tools::IdButton(this, "Add", "1011");
    auto* remove = tools::IdButton(this, "Remove", "1012");
    grid->addWidget(add, 1, 1);
    grid->addWidget(remove, 2, 1);
    grid->addWidget(m_chosenList, 1, 2, 3, 1);
    grid->addWidget(m_maskBox, 4, 0);
    grid->addWidget(m_nullBox, 4, 2);
    auto* proceed = tools::IdButton(this, "Proceed", "1");
    proceed->setDefault(true);
    auto* cancel = tools::IdButton(this, "Cancel", "2");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(proceed);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 5, 0, 1, 3);

    connect(add, &QPushButton::clicked, this, &CBandSelectionDlg::OnAdd);
    connect(remove, &QPushButton::clicked, this, &CBandSelectionDlg::OnRemove);
    connect(proceed, &QPushButton::clicked, this, &CBandSelectionDlg::OnProceed);
    connect(cancel, &QPushButton::clicked, this, &CBandSelectionDlg::OnCancel);
    connect(m_maskBox, &QCheckBox::clicked, this, &CBandSelectionDlg::OnUseMask);
    connect(m_nullBox, &QCheckBox::clicked, this, &CBandSelectionDlg::OnWithNull);
}

int CBandSelectionDlg::DoModal() {
    OnInitDialog();
    return tools::RunModal(*this);
}

void CBandSelectionDlg::OnInitDialog() {
    m_proceed = false;
    // A negative band count becomes 0, which gives empty lists. m_chosen grows to at least the
    // band count so OnAdd's writes stay in range. The chosen count is clamped to [0, bandCount];
    // for example, 9 with 5 bands becomes 5.
    m_bandCount = std::max<std::int16_t>(m_bandCount, 0);
    if (m_chosen.size() < std::size_t(m_bandCount)) m_chosen.resize(m_bandCount);
    m_chosenCount = std::clamp<std::int16_t>(m_chosenCount, 0, m_bandCount);
    m_count->setText(QString::number(m_bandCount));
    m_available->clear();
    for (int i = 0; i < m_bandCount; ++i) m_available->addItem(QString("Band%1").arg(i + 1));
    // The list opens on its first band, shown highlighted: it is chosen, so that Add
    // takes what the user sees.
    if (m_bandCount > 0) {
        m_available->setCurrentRow(0);
        m_available->item(0)->setSelected(true);
    }
    m_chosenList->clear();
    for (int i = 0; i < m_chosenCount; ++i) m_chosenList->addItem(QString("Band%1").arg(m_chosen[i] + 1));
    m_maskBox->setChecked(m_useMask);
    m_nullBox->setChecked(m_withNull);
}

// Walks the available list in order and appends each selected band not already among the first
// m_chosenCount entries. It stops once every band is chosen. m_current ends at the last band
// added.
void CBandSelectionDlg::OnAdd() {
    for (int i = 0; i < m_available->count() && m_chosenCount < m_bandCount; ++i) {
        if (!m_available->item(i)->isSelected()) continue;
        const auto end = m_chosen.begin() + m_chosenCount;
        if (std::find(m_chosen.begin(), end, std::int16_t(i)) != end) continue;
        m_chosenList->insertItem(m_chosenCount, m_available->item(i)->text());
        m_chosen[m_chosenCount++] = std::int16_t(i);
        m_current = std::int16_t(i);
    }
}

// Removes the chosen list's current row and shifts the later indices left so the prefix stays
// contiguous. For example, {0,3,4} with row 1 removed becomes {0,4}; the element past the new
// count is left but no longer read.
void CBandSelectionDlg::OnRemove() {
    const int s = m_chosenList->currentRow();
    if (s < 0 || s >= m_chosenCount) return;
    delete m_chosenList->takeItem(s);
    std::copy(m_chosen.begin() + s + 1, m_chosen.begin() + m_chosenCount, m_chosen.begin() + s);
    --m_chosenCount;
}

// With nothing chosen the dialog stays open after the message.
void CBandSelectionDlg::OnProceed() {
    if (m_chosenCount == 0) {
        m_proceed = false;
        platform::AfxMessageBox("Bands not selected");
        return;
    }
    m_proceed = true;
    done(QDialog::Accepted);
}

void CBandSelectionDlg::OnCancel() {
    m_proceed = false;
    done(QDialog::Rejected);
}

// Checking the box asks for a .mas file, and an empty path, such as from a cancelled dialog,
// unchecks it again. Unchecking only clears the flag and leaves m_maskPath as it was.
void CBandSelectionDlg::OnUseMask() {
    m_useMask = m_maskBox->isChecked();
    if (!m_useMask) return;
    platform::FileDialogRequest request;
    request.filter = "Data Files (*.mas) | *.mas|";
    m_maskPath = platform::GetOpenFileName(request).value_or("");
    if (m_maskPath.empty()) {
        platform::MessageBox("Mask file is null", "", platform::MB_OK);
        m_useMask = false;
        m_maskBox->setChecked(false);
    }
}

void CBandSelectionDlg::OnWithNull() { m_withNull = m_nullBox->isChecked(); }
