#include "ProgDlg.h"

#include "platform/gui/GuiServices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>

CProgressDlg::CProgressDlg() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    // Dialog units of the template, about 1.5 screen pixels each.
    setFixedSize(279, 95);
    m_status = new QLabel(this);
    m_status->setObjectName("1005");
    m_status->setGeometry(19, 10, 237, 16);
    m_percent = new QLabel(" 0 %", this);
    m_percent->setObjectName("1004");
    m_percent->setGeometry(120, 33, 40, 12);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName("1003");
    m_bar->setGeometry(24, 51, 231, 20);
    m_bar->setTextVisible(false);
}

CProgressDlg::~CProgressDlg() {
    if (m_created) DestroyWindow();
}

bool CProgressDlg::Create() { return Create(nullptr); }

bool CProgressDlg::Create(QWidget* parent) {
    QWidget* owner = parent ? parent->window() : platform::ownerWindow();
    if (owner == this) owner = nullptr;
    m_owner = owner;
    if (owner && owner->isEnabled()) {
        m_ownerFocus = owner->focusWidget();
        owner->setEnabled(false);
        m_ownerDisabled = true;
    }
    m_created = true;
    m_refreshes = 0;
    OnInitDialog();
    show();
    PumpMessages();
    m_sinceRefresh.start();
    return true;
}

void CProgressDlg::OnInitDialog() {
    m_bar->setRange(m_lower, m_upper > m_lower ? m_upper : m_lower);
    m_bar->setValue(m_lower);
    m_pos = m_lower;
    setWindowTitle(QString::fromStdString(m_caption));
}

void CProgressDlg::SetStatus(const std::string& text) { m_status->setText(QString::fromStdString(text)); }

void CProgressDlg::SetRange(int lower, int upper) {
    // The bar takes the whole int range: rows of tall images do not fit 16 bits.
    m_lower = lower;
    m_upper = upper;
    m_bar->setRange(lower, upper > lower ? upper : lower);
}

void CProgressDlg::SetStep(int step) { m_step = step; }

int CProgressDlg::SetPos(int pos) {
    int old = m_pos;
    m_pos = pos;
    Refresh(pos, pos);
    return old;
}

int CProgressDlg::StepIt() {
    int old = m_pos;
    m_pos = old + m_step;
    // Like the system bar, it starts again from the beginning when stepped past its end.
    int span = m_upper - m_lower;
    int shown = m_pos;
    if (span > 0 && shown > m_upper) shown = m_lower + (shown - m_lower) % span;
    Refresh(shown, m_pos);
    return old;
}

void CProgressDlg::Refresh(int shown, int pos) {
    const QString text = QString::fromStdString(PercentText(m_lower, m_upper, pos));
    const bool due = !m_sinceRefresh.isValid() || m_sinceRefresh.elapsed() >= 50;
    if (text == m_percent->text() && !due) return;
    m_bar->setValue(shown);
    UpdatePercent(pos);
    ++m_refreshes;
    m_sinceRefresh.restart();
    // Last: the events it runs may close this window's document, and the window with it.
    PumpMessages();
}

std::string CProgressDlg::PercentText(int lower, int upper, int pos) {
    long long divisor = static_cast<long long>(upper) - lower;
    long long dividend = static_cast<long long>(pos) - lower;
    long long percent = 0;
    // An empty range or a position before its start shows 0%.
    if (divisor > 0 && dividend >= 0) {
        percent = dividend * 100 / divisor;
        if (percent != 100) percent %= 100;
    }
    return std::to_string(percent) + "%";
}

void CProgressDlg::UpdatePercent(int newPos) {
    QString text = QString::fromStdString(PercentText(m_lower, m_upper, newPos));
    if (m_percent->text() != text) m_percent->setText(text);
}

void CProgressDlg::PumpMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void CProgressDlg::ReEnableOwner() {
    if (m_ownerDisabled && m_owner) {
        m_owner->setEnabled(true);
        // Else a window with child windows activates its first one, not the one in use.
        if (m_ownerFocus) m_ownerFocus->setFocus(Qt::OtherFocusReason);
    }
    m_ownerDisabled = false;
    m_ownerFocus = nullptr;
}

bool CProgressDlg::DestroyWindow() {
    ReEnableOwner();
    m_created = false;
    hide();
    m_percent->setText(" 0 %");
    return true;
}

QString CProgressDlg::percentText() const { return m_percent->text(); }
QString CProgressDlg::statusText() const { return m_status->text(); }
int CProgressDlg::barValue() const { return m_bar->value(); }

void CProgressDlg::keyPressEvent(QKeyEvent* event) {
    // Enter and Esc leave the window open.
    event->accept();
}

void CProgressDlg::closeEvent(QCloseEvent* event) { event->ignore(); }

void installProgressDialogs() {
    platform::setProgressFactory([] { return std::make_unique<CProgressDlg>(); });
}
