#pragma once
// The converter window "DMS To DD Converter": degrees, minutes and seconds typed in
// three boxes, the decimal degrees shown below for the user to copy by hand. Every
// change of a box recomputes; a bad box is set to "0", which recomputes again.
#include "DmsRules.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace gridlocus {

class Dms2DdForm : public QWidget {
    Q_OBJECT
public:
    explicit Dms2DdForm(QWidget* parent = nullptr);

    QLineEdit* dg() const { return m_dg; }
    QLineEdit* mn() const { return m_mn; }
    QLineEdit* sc() const { return m_sc; }
    QLabel* result() const { return m_result; }
    double lastValue() const { return m_value; }

private:
    void Compute();
    QLineEdit* box(DmsBox which) const;

    QLineEdit* m_dg;
    QLineEdit* m_mn;
    QLineEdit* m_sc;
    QLabel* m_result;
    double m_value = 0;
};

}  // namespace gridlocus
