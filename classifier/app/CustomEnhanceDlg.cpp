/*
 * Runs the custom linear-stretch dialog: three histogram boxes the dialog paints itself, six limit
 * boxes and a tail-trim list. The caller fills the public histograms, peaks, limits and pixel
 * count, picks an owner with SetSceneOwner or SetToolOwner, and calls DoModal, whose OnInitDialog
 * takes the current limits as the applied ones. Drags, trims and accepted typed limits change
 * m_minima and m_maxima and reach the owner through Apply, which also records them as applied. A
 * refused typed limit is replaced by its channel's applied values.
 */
#include "CustomEnhanceDlg.h"

#include "FullResToolDlg.h"
#include "SceneImage.h"
#include "SortwellServices.h"

#include "platform/core/Messages.h"
#include "platform/gui/Desktop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

// A histogram box: painted by the dialog, mouse events go to the dialog.
class HistogramBox : public QWidget {
public:
    HistogramBox(CCustomEnhanceDlg* dlg, int channel, const char* id) : QWidget(dlg), m_dlg(dlg), m_channel(channel) {
        setObjectName(id);
        // Mouse events pass through to the dialog, which hit-tests the markers itself after
        // mapping the point into box coordinates.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(280, 90);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        m_dlg->PaintBox(m_channel, painter);
    }

private:
    CCustomEnhanceDlg* m_dlg;
    int m_channel;
};

const QColor kChannelPens[3] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
const QColor kStretchedPen(60, 100, 100);
const char* const kChannelNames[3] = {"Red", "Green", "Blue"};

// A limit as typed: a whole number from 1 to 255, else nothing.
std::optional<std::uint32_t> TypedLimit(const QString& text) {
    // Surrounding spaces are allowed: " 42 " gives 42, while "0", "256", "" and "4.5" give
    // nothing.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 1 || value > 255) return std::nullopt;
    return std::uint32_t(value);
}

}  // namespace

CCustomEnhanceDlg::CCustomEnhanceDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Custom Enhancement");
    setFixedSize(470, 400);
    const char* boxIds[3] = {"1000", "1001", "1002"};
    const char* names[3] = {"Red", "Green", "Blue"};
    const char* limitIds[6] = {"1035", "1036", "1037", "1038", "1039", "1040"};
    // Channel c's limit boxes sit at index 2c (minimum) and 2c+1 (maximum), the order Limit and
    // TakeTypedLimit rely on.
    for (int c = 0; c < 3; ++c) {
        m_boxes[c] = new HistogramBox(this, c, boxIds[c]);
        m_boxes[c]->move(15, 20 + c * 115);
        auto* name = new QLabel(names[c], this);
        name->move(305, 34 + c * 115);
        for (int k = 0; k < 2; ++k) {
            auto* caption = new QLabel(k == 0 ? "Min" : "Max", this);
            caption->setGeometry(352 + k * 55, 8 + c * 115, 48, 18);
            auto* edit = new QLineEdit(this);
            edit->setObjectName(limitIds[2 * c + k]);
            edit->setGeometry(350 + k * 55, 30 + c * 115, 48, 24);
            m_limitEdits[2 * c + k] = edit;
            const int index = 2 * c + k;
            edit->installEventFilter(this);
            // textEdited fires only on typing, not on setText, so ShowLimits rewriting the boxes
            // does not call back into OnLimitEdited.
            connect(edit, &QLineEdit::textEdited, this, [this, index] { OnLimitEdited(index); });
            connect(edit, &QLineEdit::editingFinished, this, [this, index] { TakeTypedLimit(index); });
        }
    }
    auto* label = new QLabel("Tail Triming By :", this);
    label->move(20, 365);
    m_trim = new QComboBox(this);
    m_trim->setObjectName("1114");
    m_trim->setGeometry(130, 360, 60, 26);
    m_trail = new QCheckBox("Trail", this);
    m_trail->setObjectName("1115");
    m_trail->move(200, 362);
    m_trail->hide();
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("2");
    ok->setDefault(true);
    ok->setGeometry(370, 360, 80, 28);
    auto* show = new QPushButton("Show", this);
    show->setObjectName("1");
    show->hide();
    // OK closes through reject and therefore through the overridden done. Every change has already
    // reached the owner, so the result code carries nothing.
    connect(ok, &QPushButton::clicked, this, &QDialog::reject);
    connect(show, &QPushButton::clicked, this, [this] { RedrawBoxes(); });
    connect(m_trail, &QCheckBox::toggled, this, [this](bool on) { m_trimming = on; });
    // activated fires only on a user's choice, so refilling the list in OnInitDialog does not
    // trim.
    connect(m_trim, &QComboBox::activated, this, &CCustomEnhanceDlg::OnTailTrim);
}

void CCustomEnhanceDlg::SetSceneOwner(CSceneImage* scene, QWidget* target) {
    m_sceneOwner = true;
    m_scene = scene;
    m_target = target;
}

void CCustomEnhanceDlg::SetToolOwner(CFullResToolDlg* tool) {
    m_sceneOwner = false;
    m_tool = tool;
}

int CCustomEnhanceDlg::DoModal() {
    OnInitDialog();
    // Beside the picture it changes, so that every change is seen while it is open.
    const QWidget* owner = m_sceneOwner ? m_target : static_cast<const QWidget*>(m_tool);
    if (owner) {
        // A top-level owner is measured with its frame, and a child widget by its global
        // rectangle. The dialog's wanted rectangle starts one pixel to the right of that.
        // placeClear receives the area to stay off (the picture for a scene, or the tool's whole
        // window) and the available screen area.
        const QRect picture = owner->isWindow() ? platform::frameRect(owner)
                                                : QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
        const QRect own(picture.topRight() + QPoint(1, 0), platform::frameRect(this).size());
        const QRect place = platform::placeClear(own, m_sceneOwner ? picture : platform::frameRect(owner->window()),
                                                 platform::availableArea(owner));
        move(pos() + place.topLeft() - platform::frameRect(this).topLeft());
    }
    return sortwell::RunModal(*this);
}

void CCustomEnhanceDlg::OnInitDialog() {
    m_trim->clear();
    for (const char* entry : {"1", "2", "3", "4", "5"}) m_trim->addItem(entry);
    // The stored trim is selected again; a value outside 0..4 falls back to the first entry.
    m_trim->setCurrentIndex(m_tailTrim < 5 ? m_tailTrim : 0);
    m_trail->setChecked(true);
    m_trimming = true;
    m_appliedMinima = m_minima;
    m_appliedMaxima = m_maxima;
    ShowLimits();
    RedrawBoxes();
}

void CCustomEnhanceDlg::ShowLimits() {
    for (int c = 0; c < 3; ++c) {
        m_limitEdits[2 * c]->setText(QString::number(m_minima[c]));
        m_limitEdits[2 * c + 1]->setText(QString::number(m_maxima[c]));
    }
}

void CCustomEnhanceDlg::RedrawBoxes() {
    for (QWidget* box : m_boxes) box->update();
}

void CCustomEnhanceDlg::PaintBox(int channel, QPainter& painter) const {
    DrawAxes(channel, painter);
    DrawHistograms(channel, painter);
}

void CCustomEnhanceDlg::DrawAxes(int channel, QPainter& painter) const {
    painter.fillRect(QRect(0, 0, 266, 76), Qt::white);
    painter.setPen(Qt::black);
    painter.drawLine(kOriginX, kAxisY, 265, kAxisY);
    painter.drawLine(kOriginX, kAxisY, kOriginX, 0);
    for (const QRect& marker : {MinimumMarker(channel), MaximumMarker(channel)}) {
        painter.drawRect(marker.adjusted(0, 0, -1, -1));
        // Each marker is a 6x6 square below the axis (y 68 to 73) with stems at offsets 2 to 4
        // reaching up to the axis. A marker's left edge is at v + 7, so its middle stem lands on x
        // = 10 + v, the bar of value v.
        for (int dx = 2; dx <= 4; ++dx) painter.drawLine(marker.left() + dx, marker.top(), marker.left() + dx, kAxisY);
    }
}

void CCustomEnhanceDlg::DrawHistograms(int channel, QPainter& painter) const {
    const classifier::Histogram& h = m_histograms[channel];
    painter.setPen(kChannelPens[channel]);
    for (int j = 0; j < 255; ++j) {
        const int bar = classifier::HistogramBar(h[j], m_peaks[channel]);
        if (bar > 0) painter.drawLine(kOriginX + j, kAxisY, kOriginX + j, kAxisY - bar);
    }
    painter.setPen(kStretchedPen);
    // The stretched histogram: each value k's bar is drawn again where StretchedTarget puts it
    // under the current limits, in kStretchedPen over the raw bars.
    for (int k = 0; k < 255; ++k) {
        const int x = kOriginX + classifier::StretchedTarget(k, int(m_minima[channel]), int(m_maxima[channel]));
        painter.drawLine(kOriginX, kAxisY, x, kAxisY);
        painter.drawLine(x, kAxisY, x, kAxisY - classifier::HistogramBar(h[k], m_peaks[channel]));
    }
}

void CCustomEnhanceDlg::OnTailTrim(int index) {
    // Runs only while trimming is on. The threshold is (entry + 1) per cent of the pixel count,
    // computed in 64 bits; for example, 1,000,000 pixels and entry 2 ("3") give 30,000. The result
    // is applied at once, and m_tailTrim keeps the entry for the next opening.
    if (!m_trimming || index < 0 || index > 4) return;
    m_tailTrim = static_cast<std::uint8_t>(index);
    const std::uint64_t threshold = std::uint64_t(m_pixelCount) * std::uint64_t(index + 1) / 100;
    for (int c = 0; c < 3; ++c) {
        m_minima[c] = classifier::TailTrimMinimum(m_histograms[c], m_minima[c], threshold);
        m_maxima[c] = classifier::TailTrimMaximum(m_histograms[c], m_maxima[c], threshold);
    }
    Apply();
    ShowLimits();
    RedrawBoxes();
}

void CCustomEnhanceDlg::Apply() {
    m_appliedMinima = m_minima;
    m_appliedMaxima = m_maxima;
    if (m_sceneOwner) {
        if (!m_scene) return;
        for (int c = 0; c < 3; ++c) {
            // Only the low byte of each limit goes to the scene.
            m_scene->m_channels[c].minimum = m_minima[c] & 0xFF;
            m_scene->m_channels[c].maximum = m_maxima[c] & 0xFF;
        }
        m_scene->DrawLinear(m_target);
        return;
    }
    if (m_tool) m_tool->ApplyCustomLimits(m_minima, m_maxima);
}

void CCustomEnhanceDlg::OnLButtonDown(QPoint point) {
    // Each press restarts dragging for all channels. The test is strict: a marker at value 40
    // (left 47) takes presses at x 48 to 52 and y 69 to 73. Markers close enough to overlap can
    // both be picked by one press.
    for (int c = 0; c < 3; ++c) {
        const QPoint p = m_boxes[c]->mapFrom(this, point);
        const QRect lo = MinimumMarker(c), hi = MaximumMarker(c);
        // Strictly inside: the marker's outline does not count.
        const auto inside = [&p](const QRect& r) {
            return p.x() > r.left() && p.x() < r.left() + r.width() && p.y() > r.top() && p.y() < r.top() + r.height();
        };
        m_draggingMinimum[c] = inside(lo);
        m_draggingMaximum[c] = inside(hi);
    }
}

void CCustomEnhanceDlg::OnMouseMove(QPoint point) {
    bool moved = false;
    for (int c = 0; c < 3; ++c) {
        if (!m_draggingMinimum[c] && !m_draggingMaximum[c]) continue;
        const int x = m_boxes[c]->mapFrom(this, point).x();
        // A pointer outside x 7..262 ends the whole move, including channels not yet handled.
        // Inside that range, value = x - 7 maps 7 to 0 and 262 to 255.
        if (x < 7 || x > 262) return;
        const int value = x - 7;
        const int lo = int(m_minima[c]), hi = int(m_maxima[c]);
        // Markers over each other: the drag takes the one it leads away from the other.
        if (m_draggingMinimum[c] && m_draggingMaximum[c]) {
            if (value > hi) m_draggingMinimum[c] = false;
            else if (value < lo) m_draggingMaximum[c] = false;
            else continue;
        }
        // The rule of a typed limit: the minimum stays below the maximum, so a marker
        // stops one value short of the other instead of crossing it.
        if (m_draggingMinimum[c]) m_minima[c] = std::uint32_t(std::max(std::min(value, hi - 1), 0));
        else m_maxima[c] = std::uint32_t(std::min(std::max(value, lo + 1), 255));
        moved = true;
    }
    if (!moved) return;
    for (int c = 0; c < 3; ++c) {
        // A limit of 0 is raised to 1 in every channel, matching the 1..255 rule for typed limits.
        // Changes are drawn while dragging but reach the owner only on release.
        if (m_minima[c] == 0) m_minima[c] = 1;
        if (m_maxima[c] == 0) m_maxima[c] = 1;
    }
    ShowLimits();
    RedrawBoxes();
}

void CCustomEnhanceDlg::OnLButtonUp() {
    m_draggingMinimum = {};
    m_draggingMaximum = {};
    Apply();
}

void CCustomEnhanceDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) OnLButtonDown(event->position().toPoint());
}

void CCustomEnhanceDlg::mouseMoveEvent(QMouseEvent* event) { OnMouseMove(event->position().toPoint()); }

void CCustomEnhanceDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) OnLButtonUp();
}

// While typing, the markers and the stretched histogram follow every number that can
// be a limit; nothing is applied or told until the box is left.
void CCustomEnhanceDlg::OnLimitEdited(int k) {
    // Text that is not yet a limit, such as an empty box, leaves the last preview in place; the
    // minimum-below-maximum rule waits until the box is left.
    const auto value = TypedLimit(m_limitEdits[k]->text());
    if (!value) return;
    Limit(k) = *value;
    RedrawBoxes();
}

bool CCustomEnhanceDlg::TakeTypedLimit(int k) {
    // The restore puts back only this channel's applied limits. The refusal message names the box,
    // for example Green Max: "300".
    const int c = k / 2;
    const QString text = m_limitEdits[k]->text();
    const auto value = TypedLimit(text);
    const auto restore = [&] {
        m_minima[c] = m_appliedMinima[c];
        m_maxima[c] = m_appliedMaxima[c];
        ShowLimits();
        RedrawBoxes();
    };
    const std::string box = std::string(kChannelNames[c]) + (k % 2 ? " Max" : " Min");
    if (!value) {
        restore();
        platform::MessageBox("A limit is a whole number from 1 to 255", "Custom Enhancement", platform::MB_OK,
                             box + ": \"" + text.toStdString() + "\"");
        return false;
    }
    Limit(k) = *value;
    if (m_minima[c] >= m_maxima[c]) {
        // Built before the restore, so it shows the refused pair, for example Red: Min 200, Max
        // 180.
        const std::string detail = std::string(kChannelNames[c]) + ": Min " + std::to_string(m_minima[c]) +
                                   ", Max " + std::to_string(m_maxima[c]);
        restore();
        platform::MessageBox("Min must be less than Max", "Custom Enhancement", platform::MB_OK, detail);
        return false;
    }
    // Only a real change is applied, so leaving an unchanged box does not redraw the owner.
    if (m_minima[c] != m_appliedMinima[c] || m_maxima[c] != m_appliedMaxima[c]) {
        Apply();
        RedrawBoxes();
    }
    return true;
}

// Enter in a limit box takes the limit first; one that cannot be used keeps the
// dialog open.
bool CCustomEnhanceDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // A refused limit consumes the key, so Enter cannot also close the dialog through the
        // default OK button; an accepted one lets the key pass on.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            for (int k = 0; k < 6; ++k)
                if (watched == m_limitEdits[k] && !TakeTypedLimit(k)) return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Closing (OK, Escape, the title bar) takes a limit still being typed.
void CCustomEnhanceDlg::done(int result) {
    // A box is taken again only if its text is not a limit or differs from the applied value, for
    // example red Min showing 12 while 10 is applied. The first refusal keeps the dialog open and
    // skips the remaining boxes.
    for (int k = 0; k < 6; ++k) {
        const auto value = TypedLimit(m_limitEdits[k]->text());
        const std::uint32_t applied = k % 2 ? m_appliedMaxima[k / 2] : m_appliedMinima[k / 2];
        if ((!value || *value != applied) && !TakeTypedLimit(k)) return;
    }
    QDialog::done(result);
}
