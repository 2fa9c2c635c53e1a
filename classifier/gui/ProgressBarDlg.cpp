#include "ProgressBarDlg.h"

#include "platform/gui/GuiServices.h"

#include <QGroupBox>
#include <QProgressBar>

// Pixels of the template's dialog units (MS Sans Serif 8: about 1.5 across, 1.625 down).
namespace {
int Across(int units) { return units * 3 / 2; }
int Down(int units) { return units * 13 / 8; }
}  // namespace

CProgressBarDlg::CProgressBarDlg(QWidget* parent)
    : platform::CBarProgressDlg(
          parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint, "1002") {
    setWindowTitle("Progress Bar");
    setFixedSize(Across(265), Down(39));
    move(Across(300), Down(200));
    m_group = new QGroupBox(this);
    m_group->setGeometry(Across(8), Down(4), Across(248), Down(27));
    Bar()->setGeometry(Across(10), Down(10), Across(243), Down(19));
    Bar()->raise();  // over the group box made after it
}

void CProgressBarDlg::SetCaption(const std::string& caption) { setWindowTitle(platform::qs(caption)); }
