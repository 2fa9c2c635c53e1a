/*
 * Builds and runs the two projection-parameter dialogs, which share one CProjectionEdits block of
 * seven labelled number edits placed in their grid layouts from row 2, with Done at row 9. The
 * block's Exchange either writes parameters into the edits or reads them back, checking all seven
 * before it changes any. The image dialog loads its parameters from the keys of m_path each time
 * exec is called, names the projection and hides the rows that projection does not use. The state
 * dialog initialises in its constructor and recomputes its parameters from the values currently
 * typed whenever the state or projection changes. Both close only when every edit holds a number.
 */
#include "ProjectionDlgs.h"

#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"
#include "tools/alignor/core/TextNumbers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <charconv>

namespace {

// Object names are the decimal control id.
QString IdName(int id) { return QString::number(id); }

// DDX's text of a double: "%.15g".
QString DoubleText(double v) {
    char buf[64];
    // Same %.15g text as the main dialog; a failed conversion shows "0".
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    return ec == std::errc() ? QString::fromLatin1(buf, int(ptr - buf)) : QString("0");
}

// Done gets object name "1" and is the default button, so Enter in an edit presses it and runs the
// dialog's OnOK validation.
QPushButton* DoneButton(QDialog* owner) {
    auto* done = new QPushButton("Done", owner);
    done->setObjectName("1");
    done->setDefault(true);
    return done;
}

}  // namespace

void CProjectionEdits::Build(QDialog* owner, QGridLayout* layout, int firstRow) {
    const struct {
        int edit, label;
        const char* text;
    } rows[] = {{IDC_FALSE_EASTING, 0, "False Easting"},
                {IDC_FALSE_NORTHING, 0, "False Northing"},
                {IDC_PARALLEL_1, IDC_PARALLEL_1_LABEL, "Standard Parallel I"},
                {IDC_PARALLEL_2, IDC_PARALLEL_2_LABEL, "Standard Parallel II"},
                {IDC_ORIGIN_LONGITUDE, 0, "Longitude of Origin"},
                {IDC_ORIGIN_LATITUDE, 0, "Latitude of Origin"},
                {IDC_SCALE_FACTOR, IDC_SCALE_LABEL, "Central Scale Factor"}};
    // One row per parameter from firstRow down; with firstRow 2 they fill rows 2 to 8, which
    // leaves row 9 for Done.
    int row = firstRow;
    for (const auto& r : rows) {
        auto* label = new QLabel(r.text, owner);
        // Only labels with an id are kept, the ones ShowParallels and ShowScale hide; the rest
        // have no lookup.
        if (r.label) {
            label->setObjectName(IdName(r.label));
            m_labels[r.label] = label;
        }
        auto* edit = new QLineEdit(owner);
        edit->setObjectName(IdName(r.edit));
        m_edits[r.edit] = edit;
        layout->addWidget(label, row, 0);
        layout->addWidget(edit, row++, 1);
    }
}

bool CProjectionEdits::Exchange(alignor::ProjectionParams& p, bool saveAndValidate) {
    // values and ids are parallel: entry k of each must name the same parameter.
    double* values[] = {&p.falseEasting,     &p.falseNorthing,  &p.stdParallel1, &p.stdParallel2,
                        &p.originLongitude, &p.originLatitude, &p.scaleFactor};
    const int ids[] = {IDC_FALSE_EASTING,    IDC_FALSE_NORTHING,  IDC_PARALLEL_1,  IDC_PARALLEL_2,
                       IDC_ORIGIN_LONGITUDE, IDC_ORIGIN_LATITUDE, IDC_SCALE_FACTOR};
    if (!saveAndValidate) {
        for (int k = 0; k < 7; ++k) m_edits[ids[k]]->setText(DoubleText(*values[k]));
        return true;
    }
    // Values are collected first, so a bad seventh field leaves all of p unchanged; the message
    // names no field, but focus moves to the bad edit.
    double taken[7];
    for (int k = 0; k < 7; ++k) {
        const auto v = alignor::ParseReal(m_edits[ids[k]]->text().trimmed().toStdString());
        if (!v) {
            platform::AfxMessageBox("Please enter a number.", platform::MB_OK | platform::MB_ICONEXCLAMATION);
            m_edits[ids[k]]->setFocus();
            return false;
        }
        taken[k] = *v;
    }
    for (int k = 0; k < 7; ++k) *values[k] = taken[k];
    return true;
}

void CProjectionEdits::ShowParallels(bool show) {
    // Edits and their labels are hidden or shown together.
    for (int id : {IDC_PARALLEL_1, IDC_PARALLEL_2}) m_edits[id]->setVisible(show);
    for (int id : {IDC_PARALLEL_1_LABEL, IDC_PARALLEL_2_LABEL}) m_labels[id]->setVisible(show);
}

void CProjectionEdits::ShowScale(bool show) {
    m_edits[IDC_SCALE_FACTOR]->setVisible(show);
    m_labels[IDC_SCALE_LABEL]->setVisible(show);
}

// ---- Image Projection Parameters ------------------------------------------------

CImageProjectionDlg::CImageProjectionDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(IdName(IDD));
    setWindowTitle("Image Projection Parameters");
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Projection:", this), 0, 0);
    m_projectionName = new QLabel(this);
    m_projectionName->setObjectName(IdName(IDC_PROJECTION_NAME));
    layout->addWidget(m_projectionName, 0, 1);
    layout->addWidget(new QLabel("Spheroid", this), 1, 0);
    m_spheroidName = new QLabel(this);
    m_spheroidName->setObjectName(IdName(IDC_SPHEROID_NAME));
    layout->addWidget(m_spheroidName, 1, 1);
    m_editsBlock.Build(this, layout, 2);
    QPushButton* done = DoneButton(this);
    layout->addWidget(done, 9, 1);
    connect(done, &QPushButton::clicked, this, [this] { OnOK(); });
}

int CImageProjectionDlg::exec() {
    // Initialisation runs on each exec, so m_path must be set before exec is called.
    OnInitDialog();
    return QDialog::exec();
}

void CImageProjectionDlg::OnInitDialog() {
    alignor::KeyCodes codes;
    alignor::ReadProjectionKeys(m_path, m_params, &codes);
    // One ellipsoid code sets the spheroid label to "User Defined"; any other leaves it blank.
    if (codes.ellipsoid == 32767) m_spheroidName->setText("User Defined");
    // Two transformation codes are named: the conic hides the scale row and the Mercator hides the
    // parallels; other codes leave the name blank and all rows shown.
    if (codes.coordTrans == 8) {
        m_projectionName->setText("Lambert Conformal Conic");
        m_editsBlock.ShowScale(false);
    } else if (codes.coordTrans == 1) {
        m_projectionName->setText("Tranverse Mercator");
        m_editsBlock.ShowParallels(false);
    }
    m_editsBlock.Exchange(m_params, false);
}

void CImageProjectionDlg::OnOK() {
    // The dialog stays open while any edit is not a number.
    if (m_editsBlock.Exchange(m_params, true)) accept();
}

// ---- State Projection Parameters ------------------------------------------------

CStateProjectionDlg::CStateProjectionDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(IdName(IDD));
    setWindowTitle("State Projection Parameters");
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("State", this), 0, 0);
    m_state = new QComboBox(this);
    m_state->setObjectName(IdName(IDC_STATE));
    layout->addWidget(m_state, 0, 1);
    layout->addWidget(new QLabel("Projection", this), 1, 0);
    m_projection = new QComboBox(this);
    m_projection->setObjectName(IdName(IDC_PROJECTION));
    layout->addWidget(m_projection, 1, 1);
    m_editsBlock.Build(this, layout, 2);
    QPushButton* done = DoneButton(this);
    layout->addWidget(done, 9, 1);
    connect(done, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_state, &QComboBox::activated, this, [this] { OnSelChangeState(); });
    connect(m_projection, &QComboBox::activated, this, [this] { OnSelChangeProjection(); });
    OnInitDialog();
}

void CStateProjectionDlg::OnInitDialog() {
    for (const alignor::StateBox& s : alignor::kStateTable) m_state->addItem(s.name);
    m_projection->addItems({"Lambert Conformal Conic", "Transverse Mercator"});
    m_state->setCurrentIndex(0);
    m_projection->setCurrentIndex(0);
    m_params = alignor::ProjectionParams{};
    // Both false origins start at 1000000 and feed the first computation below, because
    // ComputeParameters reads the edits back as its inputs.
    m_params.falseEasting = m_params.falseNorthing = 1000000.0;
    m_wholeCountry = false;
    m_editsBlock.Exchange(m_params, false);
    ComputeParameters();
}

void CStateProjectionDlg::OnSelChangeState() {
    // Whole-country mode is on only when the row at kWholeCountryRow is picked.
    m_wholeCountry = m_state->currentIndex() == alignor::kWholeCountryRow;
    ComputeParameters();
}

void CStateProjectionDlg::OnSelChangeProjection() {
    // The parallels show only for kLambert.
    m_editsBlock.ShowParallels(m_projection->currentIndex() == alignor::kLambert);
    ComputeParameters();
}

void CStateProjectionDlg::ComputeParameters() {
    // The typed values are the inputs: if one fails to parse, its message shows and nothing is
    // recomputed; otherwise the computed parameters replace what the edits show.
    if (!m_editsBlock.Exchange(m_params, true)) return;
    m_params = alignor::ComputeStateParameters(m_state->currentIndex(), m_projection->currentIndex(), m_params);
    m_editsBlock.Exchange(m_params, false);
}

void CStateProjectionDlg::OnOK() {
    // The indices are recorded before validation, so they hold the last choice even when the
    // dialog stays open.
    m_stateIndex = m_state->currentIndex();
    m_projectionIndex = m_projection->currentIndex();
    if (m_editsBlock.Exchange(m_params, true)) accept();
}
