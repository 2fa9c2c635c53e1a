/*
 * Builds the three pages of the information window from widgets given fixed positions and sizes,
 * in the units twipsRect takes, with no layouts. Each helper creates its widget as a child of the
 * page or frame passed in. Every text box gets its name as object name, so Form7 and the reading's
 * texts can find it with findChild. The sheet page hands its three lists back through
 * out-parameters so the window can refill them. Captions are 330 high and sit 30 units below the
 * top of their 390-high box.
 */
#include "Form7Tabs.h"

#include "cdcatalogue/gridlocus/FormLayout.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace discprobe {

using gridlocus::formFont;
using gridlocus::twips;
using gridlocus::twipsRect;

namespace {

// One row of a page: the caption shown, the box's object name, and whether the user is kept from
// editing it.
struct Box {
    const char* caption;
    const char* name;
    bool readOnly;
};

QFont captionFont() {
    return formFont("Times New Roman", 11.25, true);
}

QFont boxFont() {
    return formFont("Times New Roman", 12, false);
}

QLabel* caption(QWidget* parent, const char* text, QRect place) {
    auto* label = new QLabel(text, parent);
    label->setFont(captionFont());
    label->setGeometry(place);
    return label;
}

// A box starts holding one blank unless another initial text is given.
QLineEdit* textBox(QWidget* parent, const char* name, bool readOnly, QRect place, const QString& initial = " ") {
    auto* box = new QLineEdit(initial, parent);
    box->setObjectName(name);
    box->setFont(boxFont());
    box->setReadOnly(readOnly);
    box->setGeometry(place);
    return box;
}

QGroupBox* frame(QWidget* parent, const char* title, const QFont& font, QRect place) {
    auto* box = new QGroupBox(title, parent);
    box->setFont(font);
    box->setGeometry(place);
    return box;
}

// A column of captions with their boxes, one row every `pitch` twips.
void boxColumn(QWidget* parent, std::initializer_list<Box> boxes, int left, int top, int captionWidth, int boxWidth,
               int pitch) {
    int y = top;
    for (const Box& b : boxes) {
        caption(parent, b.caption, twipsRect(left, y + 30, captionWidth, 330));
        // The box starts 60 units right of the caption's end. For example, left 240 with a caption
        // width of 3420 puts the box at 3720.
        textBox(parent, b.name, b.readOnly, twipsRect(left + captionWidth + 60, y, boxWidth, 390));
        // Rows follow one another by the pitch; with 630 from top 300, they fall at 300, 930, 1560
        // and so on.
        y += pitch;
    }
}

}  // namespace

QWidget* buildCdInfoTab() {
    auto* page = new QWidget;
    page->setObjectName("CdInformationTab");
    QGroupBox* info = frame(page, "CD Information", formFont("Times New Roman", 14.25, true),
                            twipsRect(2400, 360, 9300, 6720));
    // Rows lie 720 apart from 720, so the eighth, Quad, sits at 5760 inside the frame, which is
    // 6720 high.
    int y = 720;
    for (const Box& b : {Box{"Product Number", "Prdnum", true}, Box{"Satellite ID", "Satid", true},
                         Box{"Sensor", "sensor", true}, Box{"Path-Row", "Path", true},
                         Box{"Date of Pass", "Dop", true}, Box{"Product Code", "Prdcod", true},
                         Box{"Layout", "Layout", false}, Box{"Quadrant", "Quad", false}}) {
        caption(info, b.caption, twipsRect(720, y + 30, 2700, 330));
        // Layout alone starts empty; the others hold one blank.
        textBox(info, b.name, b.readOnly, twipsRect(3600, y, 4920, 390),
                QString(b.name) == "Layout" ? QString() : QStringLiteral(" "));
        y += 720;
    }
    return page;
}

QWidget* buildHeaderTab() {
    auto* page = new QWidget;
    page->setObjectName("HeaderInformationTab");
    // Left column: eleven rows from 300 to 6600, 630 apart, with boxes starting at 3720.
    boxColumn(page,
              {{"Satellite-ID", "Satid1", false},
               {"Date of Pass", "Dop1", false},
               {"Number of Bands", "Numbnd", true},
               {"Number of Image Records", "Imgrec", true},
               {"Image Record Length", "REclen", true},
               {"Image Pixels Per Line", "Pixpl", true},
               {"Image Data Bytes.", "Text20", false},
               {"Prefix Data Bytes", "Text19", false},
               {"Suffix Data Bytes", "Text21", false},
               {"No. of Pixels Per Data Group", "Text26", true},
               {"Max. Data Range of Pixels", "Text16", false}},
              240, 300, 3420, 1500, 630);
    boxColumn(page,
              {{"Sensor", "Sensor1", false},
               {"Path", "Path1", false},
               {"Mode of Data Acquisition", "Mode", false},
               {"Band Interleaving", "bndil", false}},
              5520, 300, 2880, 2400, 630);
    // Right column at 11220: captions 1680 wide and boxes from 12960 to 14040, inside the
    // 14175-wide tab widget.
    boxColumn(page, {{"Row", "Row1", false}, {"Quadrant", "Quad1", false}, {"Number of Bits", "Nbits", true}}, 11220,
              300, 1680, 1080, 630);

    // Untitled frame for the scene coordinates; the boxes inside are placed relative to it, not to
    // the page.
    QGroupBox* scene = frame(page, "", captionFont(), twipsRect(5460, 2880, 8520, 4320));
    boxColumn(scene, {{"Scene Centre Latitude", "Clat", false}, {"Scene Centre Longitude", "Clon", false}}, 240, 240,
              3240, 2040, 540);
    // Column headings over the two corner columns, with the same left and width as the boxes
    // beneath.
    caption(scene, "(DD)", twipsRect(3540, 1380, 2040, 330))->setAlignment(Qt::AlignCenter);
    caption(scene, "(DMS)", twipsRect(5700, 1380, 2580, 330))->setAlignment(Qt::AlignCenter);
    struct Corner {
        const char* caption;
        const char* dd;
        const char* dms;
    };
    // Corner rows start at 1740, below the headings at 1380, and go 600 apart to 3540, ending
    // within the 4320-high frame.
    int y = 1740;
    // The DD names Tllat, Tllon, Brlat and Brlon are also the texts from which the sheet search
    // takes the scene's corners.
    for (const Corner& c : {Corner{"Top Left Latitude", "Tllat", "Tllatd"}, Corner{"Top Left Longitude", "Tllon", "Tllond"},
                            Corner{"Bottom Right Latitude", "Brlat", "brlatdms"},
                            Corner{"Bottom Right Longitude", "Brlon", "brlondms"}}) {
        caption(scene, c.caption, twipsRect(240, y + 30, 3240, 330));
        textBox(scene, c.dd, false, twipsRect(3540, y, 2040, 390));
        textBox(scene, c.dms, false, twipsRect(5700, y, 2580, 390));
        y += 600;
    }
    return page;
}

QWidget* buildSheetTab(QListWidget** list3, QListWidget** list1, QListWidget** list2) {
    auto* page = new QWidget;
    page->setObjectName("TopoSheetIndexTab");
    QGroupBox* falls = frame(page, " SCENE FALLS INTO ", formFont("Times New Roman", 14.25, true),
                             twipsRect(600, 360, 12900, 6720));
    // Makes a list inside the frame with the box font; the caller stores it through the
    // out-parameter.
    auto list = [&](const char* name, QRect place) {
        auto* l = new QListWidget(falls);
        l->setObjectName(name);
        l->setFont(boxFont());
        l->setGeometry(place);
        return l;
    };
    caption(falls, "STATE / STATES  :", twipsRect(480, 600, 3600, 330));
    *list3 = list("List3", twipsRect(480, 1320, 3600, 5040));
    // Heading centred across both sheet columns, which together span 4800 to 12420.
    caption(falls, "COVERS TOPO SHEETS :", twipsRect(4800, 600, 7620, 330))->setAlignment(Qt::AlignCenter);
    caption(falls, "( 1:50,000 ) :", twipsRect(4800, 960, 3600, 330));
    *list1 = list("List1", twipsRect(4800, 1320, 3600, 5040));
    caption(falls, "( 1:250,000 ) :", twipsRect(8820, 960, 3600, 330));
    *list2 = list("List2", twipsRect(8820, 1320, 3600, 5040));
    return page;
}

}  // namespace discprobe
