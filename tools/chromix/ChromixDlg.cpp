/*
 * Builds the Band Arithmetic dialog in code, wires its controls, and drives the CBandExpression
 * held in m_evaluator. Browsing for an input opens it through the evaluator just long enough to
 * list its bands and show its size, then closes it again. m_shownPaths records which path those
 * labels describe. Calculator keys and band-list picks insert text into the expression at a
 * position carried in m_insertAt. Proceed copies the boxes into members, checks them, reopens the
 * inputs and parses the expression. It then asks consent to write, and writes either an 8-bit
 * output after a range pass or a float output.
 */
#include "ChromixDlg.h"

#include "ChromixRules.h"

#include "classifier/gui/ProgressBarDlg.h"
#include "platform/core/Messages.h"
#include "platform/core/System.h"
#include "platform/gui/GuiServices.h"
#include "tools/common/ToolDialog.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

using platform::qs;

namespace {

// Used as the file-dialog filter for both the inputs and the output.
constexpr const char* kFilter = "Data Files (*.tif;*.TIF)|*.tif; *.TIF|";

// The calculator keys: id and the text each inserts, in the order they are laid out.
struct Key {
    const char* id;
    const char* text;
    int row, column;
};
// row and column give each key's cell in the keypad grid built in LayOut. Row 2 column 4 and row 3
// column 2 stay empty, and Clear takes row 3 column 4. The ids are object names, which LayOut and
// Connect look up with findChild.
constexpr Key kKeys[] = {
    {"1012", "7", 0, 0}, {"1013", "8", 0, 1}, {"1014", "9", 0, 2}, {"1021", "/", 0, 3}, {"1019", "(", 0, 4},
    {"1009", "4", 1, 0}, {"1010", "5", 1, 1}, {"1011", "6", 1, 2}, {"1018", "*", 1, 3}, {"1020", ")", 1, 4},
    {"1005", "1", 2, 0}, {"1007", "2", 2, 1}, {"1008", "3", 2, 2}, {"1017", "-", 2, 3},
    {"1015", "0", 3, 0}, {"1022", ".", 3, 1}, {"1016", "+", 3, 3},
};

// Ids of the labels beside "Scan Lines:", "Pixels Per Line:" and "No of Bands:" per input.
constexpr const char* kSizeIds[2][3] = {{"1026", "1028", "1029"}, {"1031", "1032", "1033"}};

// The About box (template 100): no data and no handlers of its own.
class CAboutDlg : public QDialog {
public:
    enum { IDD = 100 };
    explicit CAboutDlg(QWidget* parent) : QDialog(parent) {
        setObjectName("100");
        setWindowTitle("About Chromix");
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel("Chromix Version 1.0", this));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        layout->addWidget(buttons);
    }
};

// The button is not kept in a member; LayOut and Connect find it later by its object name.
QPushButton* BrowseButton(QWidget* parent, const char* id, QStyle::StandardPixmap picture) {
    auto* b = new QPushButton(parent);
    b->setObjectName(id);
    b->setIcon(parent->style()->standardIcon(picture));
    b->setFixedWidth(36);
    return b;
}

QLineEdit* PathEdit(QWidget* parent, const char* id) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(id);
    e->setMinimumWidth(320);
    return e;
}

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }

}  // namespace

// CreateControls must come first, because LayOut and Connect look up the buttons it names with
// findChild. OnInitDialog runs last, once the widgets exist.
CChromixDlg::CChromixDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName("102");
    setWindowTitle("Band Arithmetic");
    CreateControls();
    LayOut();
    Connect();
    OnInitDialog();
}

// The progress dialog is a child that the QDialog base deletes after the members are gone.
// Clearing this pointer first leaves the evaluator holding nothing that points at it.
CChromixDlg::~CChromixDlg() { m_evaluator.m_progress = nullptr; }

void CChromixDlg::CreateControls() {
    m_expressionEdit = new QPlainTextEdit(this);
    m_expressionEdit->setObjectName("1000");
    m_expressionEdit->setFixedHeight(64);
    m_inputEdits[0] = PathEdit(this, "1001");
    m_inputEdits[1] = PathEdit(this, "1025");
    m_outputEdit = PathEdit(this, "1003");
    BrowseButton(this, "1002", QStyle::SP_DirOpenIcon);
    BrowseButton(this, "1030", QStyle::SP_DirOpenIcon);
    BrowseButton(this, "1004", QStyle::SP_DialogSaveButton);
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 3; ++i) {
            m_sizeLabels[k][i] = new QLabel(this);
            m_sizeLabels[k][i]->setObjectName(kSizeIds[k][i]);
            m_sizeLabels[k][i]->setMinimumWidth(50);
            m_sizeLabels[k][i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        }
    m_bandLists[0] = new QComboBox(this);
    m_bandLists[0]->setObjectName("1006");
    m_bandLists[1] = new QComboBox(this);
    m_bandLists[1]->setObjectName("1027");
    m_outputType = new QComboBox(this);
    m_outputType->setObjectName("1036");
    m_outputType->addItems({"8 bit unsigned", "32 bit float"});
    QFont keyFont("Arial");
    keyFont.setPixelSize(15);
    for (const Key& key : kKeys) {
        auto* b = new QPushButton(key.text, this);
        b->setObjectName(key.id);
        b->setFixedSize(40, 30);
        // Only operator and point keys, checked by their first character, get the larger font.
        if (std::string(".+-/*").find(key.text[0]) != std::string::npos) b->setFont(keyFont);
    }
    (new QPushButton("Clear", this))->setObjectName("1023");
    (new QPushButton("Proceed", this))->setObjectName("4");
    (new QPushButton("Exit", this))->setObjectName("1024");
    m_progress = new CProgressBarDlg(this);
    // The evaluator reports progress through this child dialog. The callback moves it to the
    // corner that PlaceProgress stores in m_progressRect.
    m_evaluator.m_progress = m_progress;
    m_evaluator.m_placeProgress = [this](const CBandExpression::ProgressRect& r) { m_progress->move(r.left, r.top); };
    // The about box sits where the system menu cannot be reached: the dialog's own menu.
    auto* about = new QAction("&About Chromix...", this);
    about->setObjectName("101");
    connect(about, &QAction::triggered, this, &CChromixDlg::OnAbout);
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void CChromixDlg::LayOut() {
    auto* top = new QVBoxLayout(this);
    auto* expressionBox = new QGroupBox("Input Expression", this);
    (new QVBoxLayout(expressionBox))->addWidget(m_expressionEdit);
    top->addWidget(expressionBox);

    auto* files = new QGridLayout;
    const char* names[2] = {"Input File", "Input File2\n(Optional)"};
    const char* browse[2] = {"1002", "1030"};
    const char* sizeNames[3] = {"Scan Lines:", "Pixels Per Line:", "No of Bands:"};
    for (int k = 0; k < 2; ++k) {
        files->addWidget(new QLabel(names[k], this), 2 * k, 0);
        files->addWidget(m_inputEdits[k], 2 * k, 1);
        // Relies on CreateControls having named the browse buttons "1002" and "1030".
        files->addWidget(findChild<QPushButton*>(browse[k]), 2 * k, 2);
        auto* sizes = new QHBoxLayout;
        for (int i = 0; i < 3; ++i) {
            sizes->addWidget(new QLabel(sizeNames[i], this));
            sizes->addWidget(m_sizeLabels[k][i]);
        }
        sizes->addStretch();
        files->addLayout(sizes, 2 * k + 1, 1);
    }
    files->addWidget(new QLabel("Output File", this), 4, 0);
    files->addWidget(m_outputEdit, 4, 1);
    files->addWidget(findChild<QPushButton*>("1004"), 4, 2);
    top->addLayout(files);

    auto* middle = new QHBoxLayout;
    auto* keys = new QGridLayout;
    for (const Key& key : kKeys) keys->addWidget(findChild<QPushButton*>(key.id), key.row, key.column);
    keys->addWidget(findChild<QPushButton*>("1023"), 3, 4);
    middle->addLayout(keys);
    middle->addStretch();
    auto* lists = new QGridLayout;
    const char* listNames[3] = {"Input 1", "Input 2", "Output"};
    QComboBox* boxes[3] = {m_bandLists[0], m_bandLists[1], m_outputType};
    for (int i = 0; i < 3; ++i) {
        lists->addWidget(new QLabel(listNames[i], this), i, 0);
        lists->addWidget(boxes[i], i, 1);
        boxes[i]->setMinimumWidth(130);
    }
    middle->addLayout(lists);
    top->addLayout(middle);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(findChild<QPushButton*>("4"));
    buttons->addWidget(findChild<QPushButton*>("1024"));
    top->addLayout(buttons);
}

void CChromixDlg::Connect() {
    auto button = [this](const char* id) { return findChild<QPushButton*>(id); };
    connect(button("1002"), &QPushButton::clicked, this, &CChromixDlg::OnBrowseInput);
    connect(button("1030"), &QPushButton::clicked, this, &CChromixDlg::OnBrowseInput2);
    connect(button("1004"), &QPushButton::clicked, this, &CChromixDlg::OnBrowseOutput);
    // activated fires on every user pick, including picking the same band again, so each pick
    // inserts another band reference.
    connect(m_bandLists[0], &QComboBox::activated, this, &CChromixDlg::OnSelchangeInput1);
    connect(m_bandLists[1], &QComboBox::activated, this, &CChromixDlg::OnSelchangeInput2);
    for (const Key& key : kKeys) {
        const std::string text = key.text;
        // Each key's text is captured by value, so every button inserts its own string.
        connect(button(key.id), &QPushButton::clicked, this, [this, text] { OnKey(text); });
    }
    connect(button("1023"), &QPushButton::clicked, this, &CChromixDlg::OnClear);
    connect(button("4"), &QPushButton::clicked, this, &CChromixDlg::OnProceed);
    connect(button("1024"), &QPushButton::clicked, this, &CChromixDlg::OnExit);
}

void CChromixDlg::OnInitDialog() {
    m_outputType->setCurrentIndex(0);
    // The progress dialog stays hidden until a run shows it.
    m_progress->hide();
    UpdateData(false);
}

// Nothing is validated here. true copies the boxes into the members and returns; false copies the
// members into the boxes.
void CChromixDlg::UpdateData(bool saveAndValidate) {
    if (saveAndValidate) {
        m_expression = m_expressionEdit->toPlainText().toStdString();
        m_inputPath = Text(m_inputEdits[0]);
        m_inputPath2 = Text(m_inputEdits[1]);
        m_outputPath = Text(m_outputEdit);
        return;
    }
    m_expressionEdit->setPlainText(qs(m_expression));
    m_inputEdits[0]->setText(qs(m_inputPath));
    m_inputEdits[1]->setText(qs(m_inputPath2));
    m_outputEdit->setText(qs(m_outputPath));
}

void CChromixDlg::Insert(const std::string& text) {
    // Positions are counted in UTF-16 units, the same units the Qt cursor uses.
    // InsertIntoExpression takes the selection start, or m_insertAt when the cursor is at position
    // 0.
    const chromix::Insertion result =
        chromix::InsertIntoExpression(m_expressionEdit->toPlainText().toStdU16String(),
                                      std::size_t(m_expressionEdit->textCursor().selectionStart()), m_insertAt,
                                      QString::fromStdString(text).toStdU16String());
    m_expressionEdit->setPlainText(QString::fromStdU16String(result.text));
    // After setPlainText the cursor goes to the start, so the next key falls back to m_insertAt
    // unless the user clicks elsewhere in the text first.
    m_expressionEdit->moveCursor(QTextCursor::Start);
    m_insertAt = result.insertAt;
}

void CChromixDlg::OnKey(const std::string& text) { Insert(text); }

// Picking band 3 of the first input inserts "FB3"; the second input's list inserts "SB" plus the
// band number.
void CChromixDlg::OnSelchangeInput1() { Insert("FB" + m_bandLists[0]->currentText().toStdString()); }

void CChromixDlg::OnSelchangeInput2() { Insert("SB" + m_bandLists[1]->currentText().toStdString()); }

void CChromixDlg::OnClear() {
    m_expressionEdit->clear();
    m_expression.clear();
    // With m_insertAt at 0, the next insertion appends to the end of the now empty text.
    m_insertAt = 0;
}

void CChromixDlg::ChooseInput(int k) {
    // What was typed into the boxes meanwhile is kept through the refresh below.
    UpdateData(true);
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.filter = kFilter;
    std::string& path = k == 0 ? m_inputPath : m_inputPath2;
    // A cancelled choice keeps the path chosen before.
    const std::string chosen = platform::GetOpenFileName(request).value_or("");
    if (!chosen.empty()) {
        path = chosen;
        // A file that ReadInput refuses empties the path, so its box shows nothing after the
        // refresh below.
        if (!ReadInput(k)) path.clear();
    }
    UpdateData(false);
}

bool CChromixDlg::ReadInput(int k) {
    CBandImage& image = m_evaluator.m_inputs[k];
    image.m_path = k == 0 ? m_inputPath : m_inputPath2;
    const std::string path = image.m_path;
    const bool read = k == 0 ? m_evaluator.OpenFirstInput() : m_evaluator.OpenSecondInput();
    // A refused file leaves no input: nothing is shown of the one before it either.
    m_bandLists[k]->clear();
    for (QLabel* label : m_sizeLabels[k]) label->clear();
    if (read) {
        // Bands are listed from 1. OnSelchangeInput1 and OnSelchangeInput2 put these numbers after
        // FB or SB.
        for (int b = 1; b <= image.m_bands; ++b) m_bandLists[k]->addItem(QString::number(b));
        m_bandLists[k]->setCurrentIndex(0);
        m_sizeLabels[k][0]->setText(QString::number(image.m_rows));
        m_sizeLabels[k][1]->setText(QString::number(image.m_columns));
        m_sizeLabels[k][2]->setText(QString::number(image.m_bands));
    }
    // Only a path that was read successfully is recorded, so OnProceed re-reads any typed path
    // that differs from it.
    m_shownPaths[k] = read ? path : std::string();
    // Closed straight away; OnProceed opens the inputs again for the run.
    image.Close();
    return read;
}

void CChromixDlg::OnBrowseInput() { ChooseInput(0); }

void CChromixDlg::OnBrowseInput2() { ChooseInput(1); }

void CChromixDlg::OnBrowseOutput() {
    UpdateData(true);
    platform::FileDialogRequest request;
    request.filter = kFilter;
    // Cancel, a refusal or No keeps the name chosen before.
    const std::string chosen = tools::AskSavePath(request, chromix::OutputFileName, {m_inputPath, m_inputPath2});
    if (!chosen.empty()) {
        m_outputPath = chosen;
        // Records the chosen name as agreed to; MayWrite consults this record in OnProceed.
        m_consent.Agree(chosen);
    }
    UpdateData(false);
}

void CChromixDlg::CloseInputs() {
    for (CBandImage& input : m_evaluator.m_inputs) input.Close();
}

void CChromixDlg::PlaceProgress() {
    const QPoint corner = m_expressionEdit->mapToGlobal(QPoint(0, 0));
    CBandExpression::ProgressRect& r = m_evaluator.m_progressRect;
    // Each value is clamped into the uint16 fields, so a position left of or above the screen
    // origin becomes 0.
    r.left = static_cast<std::uint16_t>(std::clamp(corner.x(), 0, 65535));
    r.top = static_cast<std::uint16_t>(std::clamp(corner.y(), 0, 65535));
    r.width = static_cast<std::uint16_t>(std::clamp(m_progress->width(), 0, 65535));
    r.height = static_cast<std::uint16_t>(std::clamp(m_progress->height(), 0, 65535));
}

void CChromixDlg::OnProceed() {
    UpdateData(true);
    // Only the first input is required; the second may stay empty.
    if (m_inputPath.empty() || m_outputPath.empty()) {
        platform::AfxMessageBox("Input / Output file name has not given", platform::MB_OK);
        return;
    }
    if (m_expression.empty()) {
        platform::AfxMessageBox("Expression has not given", platform::MB_OK);
        return;
    }
    // Typed paths are read as chosen ones: their sizes and bands are shown.
    for (int k = 0; k < 2; ++k) {
        const std::string& path = k == 0 ? m_inputPath : m_inputPath2;
        // A path equal to the shown one was already read successfully. A typed path that cannot be
        // read stops the run, after the image has told why.
        if (!path.empty() && path != m_shownPaths[k] && !ReadInput(k)) return;
    }
    CBandExpression& x = m_evaluator;
    x.m_inputs[0].m_path = m_inputPath;
    x.m_output.m_path = m_outputPath;
    x.m_expression = m_expression + "e";
    // The count stays 1 unless a second input opens and matches the first in size.
    x.m_inputCount = 1;
    // An input that no longer opens has shown its message; nothing runs on without it.
    if (!x.OpenFirstInput()) return CloseInputs();
    if (!m_inputPath2.empty()) {
        x.m_inputs[1].m_path = m_inputPath2;
        if (!x.OpenSecondInput()) return CloseInputs();
        // Column and row counts must match; the band counts may differ.
        if (x.m_inputs[0].m_columns != x.m_inputs[1].m_columns || x.m_inputs[0].m_rows != x.m_inputs[1].m_rows) {
            platform::AfxMessageBox("Files are having different extents", platform::MB_OK);
            return CloseInputs();
        }
        x.m_inputCount = 2;
    }
    // The progress rectangle is filled before parsing and writing begin.
    PlaceProgress();
    if (!x.Parse()) return CloseInputs();
    // Consent is asked only after the expression has parsed, so a bad expression fails without a
    // question.
    if (!m_consent.MayWrite({m_outputPath}, {m_inputPath, m_inputPath2})) return CloseInputs();
    // The next run asks again before it replaces what this one writes.
    m_consent.Forget();
    // Index 0 is "8 bit unsigned": nothing is written when ComputeRange fails. The float output
    // needs no range pass.
    if (m_outputType->currentIndex() == 0) {
        if (x.ComputeRange()) x.Write8Bit();
    } else {
        x.WriteFloat();
    }
}

void CChromixDlg::OnExit() { platform::exitProgram(1); }

void CChromixDlg::OnAbout() {
    CAboutDlg about(this);
    about.exec();
}
