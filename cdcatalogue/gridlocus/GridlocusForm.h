#pragma once
// The sheet index window "Gridlocus": the user types the bottom-left and top-right
// corners of an extent and presses "Get Info"; the states, 1:250,000 sheets and
// 1:50,000 sheets that overlap it are listed in three grids.
#include "Dms2DdForm.h"
#include "GridlocusRules.h"
#include "cdcatalogue/core/SheetIndex.h"

#include <QPointer>
#include <QWidget>

#include <string>

class QPushButton;

namespace platform {
class GridControl;
}

namespace gridlocus {

class ExtentEdit;

inline constexpr int kBottomMarginTwips = 150;

class GridlocusForm : public QWidget {
    Q_OBJECT
public:
    // Opens the sheet database at the path, read-only; a database that cannot be
    // opened is reported and the window opens all the same.
    explicit GridlocusForm(const std::string& databasePath, QWidget* parent = nullptr);
    ~GridlocusForm() override;

    // The database's place beside the program.
    static std::string defaultDatabasePath();

    void GetData_Click();
    void Command1_Click();
    void Exit_Click();

    ExtentEdit* blLat() const { return m_blLat; }
    ExtentEdit* trLat() const { return m_trLat; }
    ExtentEdit* blLon() const { return m_blLon; }
    ExtentEdit* trLon() const { return m_trLon; }
    platform::GridControl* stateGrid() const { return m_stateG; }
    platform::GridControl* soi250Grid() const { return m_soi250G; }
    platform::GridControl* soi50Grid() const { return m_soi50G; }
    Dms2DdForm* converter() const { return m_dms; }
    const QueryExtent& queryBand() const { return m_query; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Query { Ran, NotPrepared };

    void buildControls();
    void load(const std::string& databasePath);
    bool Check(const TypedExtent& typed);
    void GetStates();
    Query Get250();
    Query Get50();
    Query runQuery(cdcatalogue::SheetTable table, platform::GridControl* grid, const char* noRowsMessage);

    cdcatalogue::SheetIndex m_db;
    QueryExtent m_query{0, 0, 0, 0};

    std::string m_empty;  // the no-rows texts of one Get Info
    ExtentEdit* m_blLat = nullptr;
    ExtentEdit* m_trLat = nullptr;
    ExtentEdit* m_blLon = nullptr;
    ExtentEdit* m_trLon = nullptr;
    platform::GridControl* m_stateG = nullptr;
    platform::GridControl* m_soi250G = nullptr;
    platform::GridControl* m_soi50G = nullptr;
    QPushButton* m_command1 = nullptr;
    QPushButton* m_getData = nullptr;
    QPushButton* m_exit = nullptr;
    QPointer<Dms2DdForm> m_dms;
};

}  // namespace gridlocus
