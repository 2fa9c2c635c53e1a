/*
 * Builds the converter window and turns its three boxes into one decimal-degree value each time
 * any box changes. The constructor places the boxes and the result label, connects each box's
 * textChanged to Compute, and only then sets each box to "0", so a first result is shown before
 * anyone types. Compute reads all three texts and passes them to checkDms. On success it stores
 * the value in m_value and shows it through resultText. On failure it sets the refused box, which
 * box finds from the DmsBox, back to "0", and that change runs Compute again.
 */
#include "Dms2DdForm.h"

#include "FormLayout.h"

#include "platform/core/Messages.h"

#include <QLabel>
#include <QLineEdit>

namespace gridlocus {

Dms2DdForm::Dms2DdForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("DMS2DD");
    setWindowTitle("DMS To DD Converter");
    setAttribute(Qt::WA_DeleteOnClose);  // closing unloads it; the next click loads it afresh
    // The fixed size converts from twips at 15 a pixel: 3855 and 1965 twips give 257 by 131
    // pixels.
    setFixedSize(twips(3855), twips(1965));
    setFont(defaultFormFont());

    auto* heading = new QLabel("Degree        Minutes        Seconds", this);
    heading->setFont(formFont("Arial", 9.75, true));
    heading->move(twips(360), twips(240));
    heading->adjustSize();

    // Pointers to the three members let one loop create the boxes and store each in its own field.
    QLineEdit** boxes[] = {&m_dg, &m_mn, &m_sc};
    const char* names[] = {"dg", "mn", "sc"};
    // Left edges in twips, 24, 104 and 184 pixels, so the boxes sit under the words of the
    // heading.
    const int lefts[] = {360, 1560, 2760};
    for (int i = 0; i < 3; ++i) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(names[i]);
        edit->setAlignment(Qt::AlignCenter);
        edit->setGeometry(twipsRect(lefts[i], 720, 600, 400));
        *boxes[i] = edit;
    }
    // Tab goes from degrees to minutes to seconds.
    setTabOrder(m_dg, m_mn);
    setTabOrder(m_mn, m_sc);

    auto* caption = new QLabel("Degree Decimal", this);
    caption->setFont(formFont("Arial", 8.25, true));
    caption->move(twips(600), twips(1370));
    caption->adjustSize();

    m_result = new QLabel(this);
    m_result->setObjectName("result");
    m_result->setGeometry(twipsRect(2040, 1320, 1335, 375));
    m_result->setAlignment(Qt::AlignCenter);
    m_result->setFont(formFont("Arial", 12, true));
    m_result->setAutoFillBackground(true);
    QPalette colours = m_result->palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Dark));  // the button-shadow colour
    colours.setColor(QPalette::WindowText, QColor(0, 255, 0));
    m_result->setPalette(colours);

    // The connections come before the boxes are set to "0", so that setting them computes a first
    // result.
    for (QLineEdit* edit : {m_dg, m_mn, m_sc}) connect(edit, &QLineEdit::textChanged, this, &Dms2DdForm::Compute);
    // Setting degrees to "0" first finds minutes empty, so Compute resets minutes to "0" without a
    // message, and that change resets the empty seconds box the same way; the last of these
    // computes 0.
    for (QLineEdit* edit : {m_dg, m_mn, m_sc}) edit->setText("0");
}

// Maps the box that checkDms names back to its edit; the return after the switch covers a value
// outside the three cases.
QLineEdit* Dms2DdForm::box(DmsBox which) const {
    switch (which) {
    case DmsBox::Degrees: return m_dg;
    case DmsBox::Minutes: return m_mn;
    case DmsBox::Seconds: return m_sc;
    }
    return m_dg;
}

void Dms2DdForm::Compute() {
    const std::string d = m_dg->text().toStdString();
    const std::string m = m_mn->text().toStdString();
    const std::string s = m_sc->text().toStdString();
    // A minus typed first waits for its digits rather than being wiped.
    if (d == "-") return;
    // checkDms names only the first failing box, so one change resets at most one box before the
    // next Compute looks again.
    const DmsCheck check = checkDms(d, m, s);
    if (!check.ok) {
        if (check.reset) {
            QLineEdit* refused = box(*check.reset);
            // Anything typed that is refused is told; an emptied box goes back to 0.
            if (!refused->text().isEmpty())
                platform::AfxMessageBox(dmsRefusal(*check.reset, refused->text().toStdString()));
            // The reset raises a change of its own, which computes from the corrected boxes.
            refused->setText("0");
        }
        // A refused set of boxes leaves the label and m_value at the last good result.
        return;
    }
    // The three optionals all hold values here, because checkDms parsed the same strings; for
    // example 12, 30 and 45 give 12 + 0.5 + 0.0125, shown as "12.5125".
    m_value = dmsToDecimal(*parseNumeric(d), *parseNumeric(m), *parseNumeric(s));
    m_result->setText(QString::fromStdString(resultText(m_value)));
}

}  // namespace gridlocus
