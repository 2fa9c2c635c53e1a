#pragma once
// The information window "QRV Satellite Data Information ": three tabs showing what
// the product CD holds (its CDINFO values; the imagery, leader and volume fields; the
// states and sheets the scene falls into), "LOAD DATA" and "CLOSE". Loading it runs
// the drive choice and the whole reading; a window whose reading did not finish, or
// whose drive choice was given up, closes itself when it becomes active.
#include "DriveDialog.h"
#include "ProductChain.h"

#include <QDialog>

#include <memory>
#include <string>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace discprobe {

class Form7 : public QDialog {
    Q_OBJECT
public:
    // The sheet database is read from databasePath.
    Form7(const DriveProvider& provider, std::string databasePath, QWidget* parent = nullptr);
    ~Form7() override;

    // The form's load: InfoLoaded = "False", then ShowProductInfo. False when nothing
    // of a CD was read (no drive, the choice given up, no product, CDINFO not opened),
    // which fails the component's call.
    bool load();

    void LoadData_Click();
    void Close_Click();

    // The text box of that name on any tab, or null.
    QLineEdit* textBox(const QString& name) const;
    Dialog* dialog() const { return m_dialog; }

    std::string GlobalMainPath;  // the chosen root, ending in "/"
    std::string FileImage;       // what the component hands back
    std::string LeaderPath;
    std::string VolumePath;
    std::string CdInfoPath;
    QString InfoLoaded = QStringLiteral("False");

    QTabWidget* SSTab1 = nullptr;
    QListWidget* List1 = nullptr;  // 1:50,000 sheets
    QListWidget* List2 = nullptr;  // 1:250,000 sheets
    QListWidget* List3 = nullptr;  // states
    QPushButton* LoadData = nullptr;
    QPushButton* Close = nullptr;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;  // the close box: as "LOAD DATA"
    void reject() override;                        // Esc does nothing

private:
    bool ShowProductInfo();
    bool LocateProductCd();
    void placeOnScreen();
    void showFill(const ProductFill& fill);
    void applyFocusRule();
    void unload();

    const DriveProvider& m_provider;
    std::string m_databasePath;
    LocatedProduct m_product;
    Dialog* m_dialog = nullptr;  // a child, made by the first use of the drive list
};

}  // namespace discprobe
