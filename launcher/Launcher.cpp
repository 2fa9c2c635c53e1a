#include "Launcher.h"

#include "LauncherArt.h"

#include "platform/core/Geometry.h"
#include "platform/core/System.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/GuiServices.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QToolBar>

#include <algorithm>
#include <vector>
#include <QToolButton>
#include <QVBoxLayout>

namespace launcher {

namespace {

using platform::qs;
using platform::twipsToPixels;

// Title and close button only: the Part's windows without minimise or maximise box.
constexpr Qt::WindowFlags kNoMinMax =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

QFont ArialFont(double points, bool bold = false) {
    QFont font("Arial");
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QPushButton* MakeButton(const GroupFormDef& def, const FormButton& b, QWidget* parent) {
    auto* button = new QPushButton(qs(b.caption), parent);
    button->setObjectName(qs(b.name));
    button->setFont(ArialFont(kButtonPoints));
    button->setFixedSize(twipsToPixels(def.buttonWidthTwips), twipsToPixels(kButtonHeightTwips));
    return button;
}

QGroupBox* MakeFrame(const FormFrame& frame, QWidget* parent) {
    auto* box = new QGroupBox(qs(frame.caption), parent);
    box->setFont(ArialFont(frame.points, frame.bold));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(3, 2, 3, 3);
    layout->setSpacing(4);
    layout->setAlignment(Qt::AlignHCenter);
    return box;
}

// The frame that holds button i, or null.
const FormFrame* FrameOf(const GroupFormDef& def, int i) {
    for (const auto& frame : def.frames)
        if (i >= frame.first && i < frame.first + frame.count) return &frame;
    return nullptr;
}

}  // namespace

CMainForm::CMainForm(std::function<void(const std::string& key)> buttonClick) : QWidget(nullptr, kNoMinMax) {
    setObjectName("main");
    setWindowTitle(kStripCaption);
    setWindowIcon(LauncherIcon());
    setFixedSize(twipsToPixels(kStripWidthTwips), twipsToPixels(kStripHeightTwips));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName("Toolbar1");
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(kPictureWidth, kPictureHeight));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolBar->setStyleSheet("QToolBar { spacing: 0px; padding: 0px; border: 0px; }");
    m_toolBar->setGeometry(0, 0, width(), twipsToPixels(kToolBarHeightTwips));
    const auto& buttons = StripButtons();
    // Every button gets an equal share of the strip, so none falls into an overflow menu.
    const int buttonWidth = width() / int(buttons.size());
    for (const auto& b : buttons) {
        QAction* action = m_toolBar->addAction(QIcon(ButtonPicture(b.key)), qs(b.key));
        action->setObjectName(qs(b.key));
        action->setToolTip(qs(b.toolTip));
        m_toolBar->widgetForAction(action)->setFixedSize(buttonWidth, m_toolBar->height());
        const std::string key = b.key;
        connect(action, &QAction::triggered, this, [buttonClick, key] { buttonClick(key); });
    }
}

void CMainForm::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closing();
}

CGroupForm::CGroupForm(const GroupFormDef& def, std::function<void(const Action&, CGroupForm&)> pressed)
    : QWidget(nullptr, def.sizable ? Qt::WindowFlags(Qt::Window) : kNoMinMax), m_def(def) {
    setObjectName(qs(def.name));
    setWindowTitle(qs(def.caption));
    setWindowIcon(LauncherIcon());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->setAlignment(Qt::AlignHCenter);
    QGroupBox* box = nullptr;
    const FormFrame* boxFrame = nullptr;
    for (int i = 0; i < int(def.buttons.size()); ++i) {
        const FormFrame* frame = FrameOf(def, i);
        if (frame && frame != boxFrame) {
            box = MakeFrame(*frame, this);
            boxFrame = frame;
            layout->addWidget(box);
        }
        const FormButton& b = def.buttons[i];
        QWidget* parent = frame ? static_cast<QWidget*>(box) : this;
        QPushButton* button = MakeButton(def, b, parent);
        (frame ? box->layout() : layout)->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, pressed, &b] { pressed(b.action, *this); });
    }
    m_templateSize = QSize(std::max(twipsToPixels(def.widthTwips), platform::titleBarWidth(windowTitle())),
                           twipsToPixels(def.heightTwips));
    SetHeight(m_templateSize.height());
}

void CGroupForm::SetHeight(int height) {
    const QSize size(m_templateSize.width(), height);
    if (m_def.sizable) resize(size);
    else setFixedSize(size);
}

CLauncher::CLauncher()
    : m_main(std::make_unique<CMainForm>([this](const std::string& key) { ButtonClick(key); })) {
    connect(m_main.get(), &CMainForm::closing, this, &CLauncher::Exit);
}

CLauncher::~CLauncher() = default;

void CLauncher::ButtonClick(const std::string& key) {
    for (const std::string& candidate : KeyOrder()) {
        if (candidate != key) continue;
        for (const auto& b : StripButtons())
            if (b.key == candidate) Perform(b.action, nullptr);
        return;
    }
}

void CLauncher::Perform(const Action& action, CGroupForm* opener) {
    switch (action.kind) {
    case Action::Kind::Start:
        platform::startProgram(action.target, platform::executableDir(), action.search);
        break;
    case Action::Kind::Show: ShowForm(action.target, opener); break;
    case Action::Kind::Hide:
        if (opener) opener->hide();
        break;
    case Action::Kind::Help: GetHelp(); break;
    case Action::Kind::Exit: Exit(); break;
    }
}

CGroupForm& CLauncher::FormToShow(const std::string& name) {
    auto& form = m_forms[name];
    if (!form) {
        const GroupFormDef* def = FindGroupForm(name);
        form = std::make_unique<CGroupForm>(*def, [this](const Action& a, CGroupForm& f) { Perform(a, &f); });
    }
    return *form;
}

// Under the strip when the strip opens it, else beside the window whose button opens
// it; placed anew on every press, also when it is showing already.
void CLauncher::ShowForm(const std::string& name, CGroupForm* opener) {
    if (!FindGroupForm(name)) return;
    CGroupForm& form = FormToShow(name);
    if (opener) {
        const QRect spot = BesideSpot(*opener, form);
        form.SetHeight(spot.height() - (platform::frameRect(&form).height() - form.height()));
        form.move(spot.topLeft());
    } else {
        const QRect strip = m_main->frameGeometry();
        form.move(CascadeSpot(QPoint(strip.x(), strip.y() + strip.height()), form));
    }
    platform::showToolWindow(&form);
}

// Under the strip, or further down and right while another group window stands there,
// so that windows opened one after the other do not hide each other.
QPoint CLauncher::CascadeSpot(QPoint under, const CGroupForm& form) const {
    for (int k = 0;; ++k) {
        const QPoint spot = under + QPoint(k, k) * kCascadeStep;
        const bool taken = std::any_of(m_forms.begin(), m_forms.end(), [&](const auto& entry) {
            const CGroupForm* other = entry.second.get();
            return other && other != &form && other->isVisible() && other->frameGeometry().topLeft() == spot;
        });
        if (!taken) return spot;
    }
}

// Right of the opener; while the strip or another group window stands there, the
// free place nearest to it, in the opener's row first. So the windows one window
// opens lie side by side, none hiding another; on a screen without room for a window
// it is made shorter, down to what its buttons need, before it covers another.
QRect CLauncher::BesideSpot(const CGroupForm& opener, const CGroupForm& form) const {
    const QRect openerFrame = opener.frameGeometry();
    std::vector<QRect> taken = {openerFrame, m_main->frameGeometry()};
    for (const auto& [name, other] : m_forms)
        if (other && other.get() != &form && other.get() != &opener && other->isVisible())
            taken.push_back(other->frameGeometry());
    const QSize frame = platform::frameRect(&form).size() - form.size();
    const QRect preferred(QPoint(openerFrame.right() + 1, openerFrame.top()), form.TemplateSize() + frame);
    const QSize least(preferred.width(), form.minimumSizeHint().height() + frame.height());
    return platform::placeAmong(preferred, taken, platform::availableArea(&opener), least);
}

CGroupForm* CLauncher::Form(const std::string& name) const {
    auto it = m_forms.find(name);
    return it == m_forms.end() ? nullptr : it->second.get();
}

// Without a browser the page cannot be shown: the launcher's own text says so, and
// beneath it where the page is, for the user to open by other means.
void CLauncher::GetHelp() { platform::openHelpPage(platform::executableDir() + "/help/start.htm", kNoBrowser); }

void CLauncher::Exit() {
    for (auto& [name, form] : m_forms) form->hide();
    m_main->hide();
    emit ended();
}

}  // namespace launcher
