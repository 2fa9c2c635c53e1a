/*
 * Shows a modeless window with two sliders whose committed values live in m_nBrightness and
 * m_nContrast; the owner reads those fields after each notification. Create builds the widgets
 * once and routes slider moves to OnReleasedBrightness and OnReleasedContrast. Each of these
 * copies the slider value into its field, posts WM_BRIGHT_CONTRAST and sets the sliders from the
 * fields again. RESET sets the neutral pair first and posts after. The fields may be set before
 * Create, because OnInitDialog at the end of Create puts them on the sliders.
 */
#include "BrightContrast.h"

#include "platform/gui/SliderMoves.h"
#include "skyloom/app/Hints.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

QString IdName(int id) { return QString::number(id); }

// Range is 0..top with a tick every tenth, by integer division: a top of 255 gives ticks every 25,
// a top of 200 every 20. The control id becomes the object name.
QSlider* Trackbar(int id, int top, QWidget* parent) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(IdName(id));
    slider->setRange(0, top);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(top / 10);
    slider->setMinimumWidth(200);
    return slider;
}

}  // namespace

// The owner is kept only as the message target, not as the Qt parent, so the dialog is a top-level
// window.
CBrightContrast::CBrightContrast(platform::IMessageWindow* parent) : QDialog(nullptr), m_pOwner(parent) {
    setObjectName(IdName(IDD));
    setWindowTitle("Brightness and Contrast Dialog");
    setModal(false);
}

CBrightContrast::~CBrightContrast() = default;

bool CBrightContrast::Create() {
    // A second call returns at once, so widgets and connections are never made twice.
    if (m_created) return true;
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_sliderBrightness = Trackbar(IDC_BRIGHTNESS, 255, this);
    m_sliderContrast = Trackbar(IDC_CONTRAST, 200, this);
    grid->addWidget(new QLabel("Brightness", this), 0, 0);
    grid->addWidget(m_sliderBrightness, 0, 1);
    grid->addWidget(new QLabel("Contrast", this), 1, 0);
    grid->addWidget(m_sliderContrast, 1, 1);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* reset = new QPushButton("RESET", this);
    reset->setObjectName(IdName(IDC_RESET));
    auto* close = new QPushButton("CLOSE", this);
    close->setObjectName(IdName(IDC_CLOSE));
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName(IdName(IDC_OK));
    // The OK button exists but is hidden; only RESET and CLOSE are shown.
    ok->setVisible(false);
    // With auto-default off, a focused button does not become the default one that Enter presses.
    for (QPushButton* b : {reset, close, ok}) b->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(reset);
    buttons->addWidget(close);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // The getter hands over the stored value, not the slider's, and the action commits and posts.
    platform::TakeSliderMoves(m_sliderBrightness, [this] { return m_nBrightness; }, [this] { OnReleasedBrightness(); });
    platform::TakeSliderMoves(m_sliderContrast, [this] { return m_nContrast; }, [this] { OnReleasedContrast(); });
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    // CLOSE and OK end the dialog the framework's way: it is hidden, the values stay.
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    m_created = true;
    // Runs only after the sliders exist, since OnInitDialog dereferences them.
    OnInitDialog();
    return true;
}

void CBrightContrast::OnInitDialog() {
    m_sliderBrightness->setValue(m_nBrightness);
    m_sliderContrast->setValue(m_nContrast);
}

void CBrightContrast::PostToOwner() {
    // With no owner nothing is posted, but the stored values still change.
    if (m_pOwner) m_pOwner->PostMessage(WM_BRIGHT_CONTRAST, 0, 0);
}

void CBrightContrast::OnReleasedBrightness() {
    m_nBrightness = m_sliderBrightness->value();
    PostToOwner();
    OnInitDialog();
}

void CBrightContrast::OnReleasedContrast() {
    m_nContrast = m_sliderContrast->value();
    PostToOwner();
    OnInitDialog();
}

void CBrightContrast::OnReset() {
    m_nBrightness = 127;
    m_nContrast = 100;
    // Sliders are set to 127 and 100 before the post, so the owner reads the neutral values.
    OnInitDialog();
    PostToOwner();
}
