/*
 * Builds the main window and the about box. Each task button runs a handler that creates its
 * dialog on the stack with this window as parent, moves it clear of this window and runs it
 * modally. The dialog is destroyed when exec returns, and the main window stays open. The about
 * box opens from the right-click menu.
 */
#include "ThermascanDlg.h"

#include "HeaderReportDlg.h"
#include "PanoramicDlg.h"
#include "TaskPaths.h"
#include "WeatherBandDlg.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace thermascan;

namespace {

// The style's stock computer icon as a 32 by 32 pixmap label, used by the about box.
QLabel* Icon(QWidget* parent) {
    auto* icon = new QLabel(parent);
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    return icon;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About Thermascan");
    auto* texts = new QVBoxLayout;
    texts->addWidget(new QLabel("THERMASCAN Version 1.0", this));
    texts->addWidget(new QLabel("NOAA THERMASCAN Data Processing", this));
    auto* ok = MakeButton(this, "OK", 1);
    ok->setDefault(true);
    auto* row = new QHBoxLayout(this);
    row->addWidget(Icon(this), 0, Qt::AlignTop);
    row->addLayout(texts);
    row->addWidget(ok, 0, Qt::AlignTop);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

CThermascanDlg::CThermascanDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("NOAA Thermascan Data Processing");
    setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
    // The spaces inside the labels are kept as they are; tests compare the full text.
    auto* report = MakeButton(this, "THERMASCAN (LGSWOG Format)               Header Report", 1002);
    auto* disc = MakeButton(this, "Load THERMASCAN (LGSWOG Format)  AND Compute SST", 1003);
    auto* level1b = MakeButton(this, "Load THERMASCAN (Level 1-B Format)  AND Compute SST", 1015);
    auto* panoramic = MakeButton(this, "PANORAMIC CORRECTION", 1014);
    auto* close = MakeButton(this, "Close", 2);
    auto* layout = new QVBoxLayout(this);
    // The four task buttons share a minimum height, and Close sits alone at the bottom right.
    for (QPushButton* b : {report, disc, level1b, panoramic}) {
        b->setMinimumHeight(36);
        layout->addWidget(b);
    }
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    layout->addLayout(bottom);

    connect(report, &QPushButton::clicked, this, &CThermascanDlg::OnHeaderReport);
    connect(disc, &QPushButton::clicked, this, &CThermascanDlg::OnImport);
    connect(level1b, &QPushButton::clicked, this, &CThermascanDlg::OnImport);
    connect(panoramic, &QPushButton::clicked, this, &CThermascanDlg::OnPanoramic);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Looks a button up by its id as object name; an unknown id gives null.
QPushButton* CThermascanDlg::Button(int id) const { return findChild<QPushButton*>(QString::number(id)); }

void CThermascanDlg::OnHeaderReport() {
    CHeaderReportDlg dlg(this);
    PlaceClearOf(dlg, *this);
    dlg.exec();
}

// Both import buttons: the import tells a level 1-B folder from a disc itself.
void CThermascanDlg::OnImport() {
    CWeatherBandDlg dlg(this);
    PlaceClearOf(dlg, *this);
    dlg.exec();
}

void CThermascanDlg::OnPanoramic() {
    CPanoramicDlg dlg(this);
    PlaceClearOf(dlg, *this);
    dlg.exec();
}

void CThermascanDlg::OnAbout() {
    CAboutDlg dlg(this);
    PlaceClearOf(dlg, *this);
    dlg.exec();
}

void CThermascanDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction("&About Thermascan...", this, &CThermascanDlg::OnAbout);
    // exec blocks until the menu closes, so the stack menu lives just long enough.
    menu.exec(event->globalPos());
}
