/*
 * Builds the Create Lut dialog: one group box per channel, each with an initial and a final
 * slider, a level label beside each slider, and a row of four buttons. The sliders go into
 * m_slider in red, green, blue order, initial before final, and OnCalculate depends on that order
 * to split them into the two triples it passes to LutRamp. Calculate puts the ramp into the state
 * and writes it to LutPath(); Apply mounts that same path and then calls m_onLutChanged.
 */
#include "tessmark/gui/Lut.h"

#include "platform/core/Messages.h"
#include "tessmark/core/DisplayLut.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>

namespace {

// The object name is the control id, so the button can be found with findChild by that number;
// with autoDefault off, a focused button does not become the dialog's default and is not clicked
// by Enter.
QPushButton* Button(const char* text, int id, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    return b;
}

}  // namespace

CLut::CLut(tessmark::TessmarkState& state, QWidget* parent) : QDialog(parent), m_state(state) {
    setObjectName(QString::number(IDD));
    // Named by the command that opens it.
    setWindowTitle("Create Lut");
    auto* layout = new QVBoxLayout(this);
    const struct {
        const char* group;
        int initial, final;
    } channels[] = {{"Red", IDC_RED_INITIAL, IDC_RED_FINAL},
                    {"Green", IDC_GREEN_INITIAL, IDC_GREEN_FINAL},
                    {"Blue", IDC_BLUE_INITIAL, IDC_BLUE_FINAL}};
    // slider counts across all three channels; text is the id of the next level label, so the six
    // labels are named 1091 to 1096 in slider order.
    int slider = 0, text = 1091;
    for (const auto& c : channels) {
        auto* box = new QGroupBox(c.group, this);
        auto* grid = new QGridLayout(box);
        int row = 0;
        for (auto [label, id] : {std::pair{"Initial", c.initial}, std::pair{"Final", c.final}}) {
            // The levels the labels show, 0 to 255; each starts at 0.
            auto* s = new QSlider(Qt::Horizontal, box);
            s->setObjectName(QString::number(id));
            s->setRange(0, 255);
            s->setMinimumWidth(220);
            // The level the slider stands at, beside it.
            auto* value = new QLabel("0", box);
            value->setObjectName(QString::number(text++));
            // Wide enough for four digits, so the label keeps its width as the level moves between
            // one and three digits.
            value->setMinimumWidth(value->fontMetrics().horizontalAdvance("2555"));
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            connect(s, &QSlider::valueChanged, value, [value](int v) { value->setText(QString::number(v)); });
            grid->addWidget(new QLabel(label, box), row, 0);
            grid->addWidget(new QLabel("0", box), row, 1);
            grid->addWidget(s, row, 2);
            grid->addWidget(new QLabel("255", box), row, 3);
            grid->addWidget(value, row, 4);
            m_slider[slider++] = s;
            ++row;
        }
        layout->addWidget(box);
    }
    auto* buttons = new QHBoxLayout;
    QPushButton* calculate = Button("Calculate", IDC_CALCULATE, this);
    QPushButton* apply = Button("Apply", IDC_APPLY, this);
    QPushButton* ok = Button("OK", 1, this);
    QPushButton* cancel = Button("Cancel", 2, this);
    for (QPushButton* b : {calculate, apply, ok, cancel}) buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(calculate, &QPushButton::clicked, this, [this] { OnCalculate(); });
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

std::string CLut::LutPath() const { return m_lutPath.empty() ? tessmark::TessmarkLutPath(m_state) : m_lutPath; }

void CLut::OnCalculate() {
    // The even slots hold the red, green and blue initial levels and the odd slots the finals.
    // With red at 20 and 60, the tests expect red entry 19 at 0, entry 40 at 128 and entry 60 at
    // 255.
    const tessmark::DisplayLut lut = tessmark::LutRamp({m_slider[0]->value(), m_slider[2]->value(), m_slider[4]->value()},
                                                       {m_slider[1]->value(), m_slider[3]->value(), m_slider[5]->value()});
    // The state takes the new tables before the write, so they stay in use even when the file
    // cannot be written.
    tessmark::SetLut(m_state, lut);
    if (!tessmark::WriteDisplayLut(LutPath(), lut))
        platform::MessageBox(tessmark::msg::kLutCreateError, tessmark::kAppTitle, platform::MB_OK,
                             LutPath() + ": " + std::strerror(errno));
}

void CLut::OnApply() {
    if (!tessmark::MountLut(m_state, LutPath())) return;
    if (m_onLutChanged) m_onLutChanged();
}
