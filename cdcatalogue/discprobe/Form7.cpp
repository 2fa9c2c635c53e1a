/*
 * Builds the information window and runs its reading. load() resets InfoLoaded and calls
 * ShowProductInfo, which places the window and lets the Dialog pick a root. It then copies
 * PRODUCT1's file paths into the path fields and hands them to fillProductInfo, and showFill
 * writes the resulting texts into boxes found by object name and refills the three lists. m_dialog
 * is made once and kept, and its TerminateFlag is read both after locating and on each activation.
 * The buttons and the close box all end in done(Accepted); only CLOSE empties FileImage first, and
 * FileImage is what the caller reads afterwards.
 */
#include "Form7.h"

#include "Form7Tabs.h"
#include "Texts.h"

#include "cdcatalogue/gridlocus/FormLayout.h"
#include "platform/core/Messages.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

namespace discprobe {

using gridlocus::twips;
using gridlocus::twipsRect;

namespace {

QPushButton* formButton(QWidget* parent, const char* name, const char* text, QRect place) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFont(gridlocus::formFont("Times New Roman", 12, true));
    button->setGeometry(place);
    return button;
}

}  // namespace

Form7::Form7(const DriveProvider& provider, std::string databasePath, QWidget* parent)
    : QDialog(parent), m_provider(provider), m_databasePath(std::move(databasePath)) {
    setObjectName("Form7");
    setWindowTitle("QRV Satellite Data Information ");
    setFixedSize(twips(14250), twips(8460));
    setFont(gridlocus::defaultFormFont());

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName("SSTab1");
    SSTab1->setGeometry(twipsRect(0, 0, 14175, 7935));
    SSTab1->addTab(buildCdInfoTab(), "VIEW CD INFORMATION");
    SSTab1->addTab(buildHeaderTab(), "VIEW HEADER INFORMATION");
    SSTab1->addTab(buildSheetTab(&List3, &List1, &List2), "TOPO SHEET INDEX");
    // Opens on TOPO SHEET INDEX, the third tab added.
    SSTab1->setCurrentIndex(2);

    LoadData = formButton(this, "LoadData", "LOAD DATA", twipsRect(4200, 7980, 2100, 450));
    Close = formButton(this, "Close", "CLOSE", twipsRect(7950, 7980, 2100, 450));
    connect(LoadData, &QPushButton::clicked, this, &Form7::LoadData_Click);
    connect(Close, &QPushButton::clicked, this, &Form7::Close_Click);
}

Form7::~Form7() = default;

bool Form7::load() {
    InfoLoaded = "False";
    return ShowProductInfo();
}

QLineEdit* Form7::textBox(const QString& name) const {
    return findChild<QLineEdit*>(name);
}

void Form7::placeOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    // Places the window a quarter of the spare space in from the top-left, not centred. For
    // example, a screen 1920 wide and a window 950 wide give left + 242.
    move(area.left() + (area.width() - width()) / 4, area.top() + (area.height() - height()) / 4);
}

bool Form7::LocateProductCd() {
    // Made once as a child of this window and kept, so later calls reuse it and ShowProductInfo
    // can read its TerminateFlag.
    if (!m_dialog) m_dialog = new Dialog(m_provider, this);
    m_dialog->load();
    // A terminated load or an empty list ends locating before any dialog is shown.
    if (m_dialog->TerminateFlag != 0 || m_dialog->driveCount() == 0) return false;
    for (;;) {
        // With a single entry the dialog is not shown and that entry is used.
        if (m_dialog->driveCount() > 1) {
            m_dialog->exec();
            if (m_dialog->TerminateFlag != 0) return false;
        }
        const auto root = m_dialog->chosenRoot();
        // An empty answer from chosenRoot ends locating; GlobalMainPath keeps its earlier value.
        if (!root) return false;
        GlobalMainPath = *root;
        if (productFolderExists(GlobalMainPath)) {
            m_product = locateProduct(GlobalMainPath);
            // The message is given and the window hidden here. ShowProductInfo then fails on the
            // same result without a second message.
            if (m_product.result == ProductFolder::VolumeIsFolder) {
                platform::MessageBox(kNoQrvCd, kCaption, platform::MB_OK, volumeIsFolder(GlobalMainPath));
                hide();
                return false;
            }
            CdInfoPath = m_product.cdInfoPath;
            FileImage = m_product.fileImage;
            LeaderPath = m_product.leaderPath;
            VolumePath = m_product.volumePath;
            return true;
        }
        // On Retry the loop goes round again. With a single entry, chosenRoot is asked again
        // without the dialog being shown.
        if (platform::MessageBox(kInsertQrvCd, kCaption, platform::MB_RETRYCANCEL, noProductFolder(GlobalMainPath)) !=
            platform::IDRETRY)
            return false;
    }
}

bool Form7::ShowProductInfo() {
    placeOnScreen();
    LocateProductCd();  // its answer is not used: the checks below decide
    // No drive, the choice given up, or no product on it: nothing of a CD is read, so
    // the call fails rather than show an empty window.
    if (m_dialog->TerminateFlag != 0) return false;
    // Checked again here, since LocateProductCd's answer is dropped. GlobalMainPath may hold a
    // root without PRODUCT1 when Retry was declined.
    if (GlobalMainPath.empty() || !productFolderExists(GlobalMainPath)) return false;
    if (m_product.result == ProductFolder::VolumeIsFolder) return false;  // said while locating

    LocatedProduct paths;
    paths.cdInfoPath = CdInfoPath;
    paths.fileImage = FileImage;
    paths.leaderPath = LeaderPath;
    paths.volumePath = VolumePath;
    // The paths go in as located; fillProductInfo reports how far the chain got.
    const ProductFill fill = fillProductInfo(paths, m_databasePath);
    if (!fill.cdInfoOpened) {
        // Without a path PRODUCT1 holds no volume file, so no CDINFO was looked for.
        if (CdInfoPath.empty())
            platform::MessageBox(kNoQrvCd, kCaption, platform::MB_OK | platform::MB_ICONSTOP, noVolumeFile(GlobalMainPath));
        else
            platform::MessageBox(noCdInfo(CdInfoPath), kCaption, platform::MB_OK | platform::MB_ICONSTOP);
        return false;
    }
    showFill(fill);
    // The database warning comes only once the sheet search was reached; the window still opens
    // with the lists empty.
    if (fill.listsReached && !fill.lists.databaseOpened)
        platform::MessageBox(noSheetDatabase(m_databasePath), kCaption, platform::MB_OK | platform::MB_ICONWARNING);
    // InfoLoaded stays "False" when any reader stopped. The window then opens with what was read,
    // and applyFocusRule closes it on its first activation.
    if (fill.infoLoaded) InfoLoaded = "True";
    return true;
}

void Form7::showFill(const ProductFill& fill) {
    // Texts whose control has no box of that name are skipped. A later text for the same box
    // overwrites an earlier one.
    for (const auto& shown : fill.texts)
        if (QLineEdit* box = textBox(QString::fromLatin1(shown.control)))
            box->setText(QString::fromLatin1(shown.text.data(), static_cast<qsizetype>(shown.text.size())));
    if (!fill.listsReached) return;
    // Pairs each list widget with its names, matching the sheet tab's captions.
    const std::pair<QListWidget*, const std::vector<std::string>*> lists[] = {
        {List3, &fill.lists.states}, {List2, &fill.lists.sheets250}, {List1, &fill.lists.sheets50}};
    for (const auto& [list, names] : lists) {
        list->clear();
        for (const auto& name : *names)
            list->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    }
}

bool Form7::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) applyFocusRule();
    return QDialog::event(event);
}

void Form7::applyFocusRule() {
    if (InfoLoaded != "True" || (m_dialog && m_dialog->TerminateFlag != 0))
        QMetaObject::invokeMethod(this, &Form7::unload, Qt::QueuedConnection);
}

void Form7::unload() {
    done(QDialog::Accepted);
}

void Form7::LoadData_Click() {
    unload();  // FileImage keeps the located path
}

void Form7::Close_Click() {
    // Emptied so that the component hands back no path after CLOSE.
    FileImage.clear();
    unload();
}

void Form7::closeEvent(QCloseEvent* event) {
    // Accepted like LOAD DATA, keeping FileImage.
    event->accept();
    unload();
}

// Left empty, so Esc and any other reject leave the window open.
void Form7::reject() {}

}  // namespace discprobe
