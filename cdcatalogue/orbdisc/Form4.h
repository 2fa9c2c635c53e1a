#pragma once
// The coverage window Form4 ("FIND SCENE COVERAGE."): the 1:250,000 sheets and then
// the 1:50,000 sheets that the scene of Form2's corner boxes covers, from the sheet
// tables of the catalogue database. Each check lists its own findings afresh.
#include "cdcatalogue/orbdisc/core/Coverage.h"

#include <QWidget>

#include <optional>
#include <string>

class QListWidget;
class QProgressBar;

namespace orbdisc {

class Form2;

class Form4 : public QWidget {
    Q_OBJECT
public:
    explicit Form4(Form2* form2);

    void Command1_Click();  // "Check 2,50,000"
    void Command2_Click();  // "Check 50,000"

    QListWidget* list5() const { return m_list5; }
    QListWidget* list3() const { return m_list3; }
    QProgressBar* progressBar() const { return m_progress; }

private:
    std::optional<CoverageScene> sceneValues() const;
    std::optional<SheetTable> openTable(SheetScale scale);
    std::optional<CoverageResult> run(SheetScale scale, const std::function<CoverageResult(const SheetTable&,
                                                                                           const CoverageScene&,
                                                                                           const CoverageProgress&)>& check);

    Form2* m_form2;
    QListWidget* m_list5 = nullptr;
    QListWidget* m_list3 = nullptr;
    QProgressBar* m_progress = nullptr;
};

}  // namespace orbdisc
