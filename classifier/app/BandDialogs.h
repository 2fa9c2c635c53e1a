#pragma once
// The two dialogs that choose the bands shown as red, green and blue: Open Image
// (a GeoTIFF and its bands) and Change Bands (new bands for the open scene). Clicks
// in the band list fill red, then green, then blue; "Clear" starts over; a band
// number may also be typed into its box. Bands are counted from 1.
#include <QDialog>

#include <cstdint>
#include <string>

class QLineEdit;
class QListWidget;

// The dialogs' chosen bands (one-based, 0 = none) and the count of clicks so far.
struct BandChoice {
    std::uint32_t red = 0, green = 0, blue = 0;
    std::int16_t counter = 0;
};

// What is wrong with a choice of bands of an image of `bands` bands (0: not known):
// the first colour whose band the image does not have, e.g. "Red: band 7; the image
// has 6 bands". Empty when every chosen band is there (0 is no choice, told apart).
std::string BandBeyondImage(const BandChoice& choice, unsigned bands);

// The band list and the three band boxes of a dialog, working on its BandChoice.
class CBandPicker : public QObject {
    Q_OBJECT
public:
    CBandPicker(QDialog* dialog, BandChoice& choice, QListWidget* list, QLineEdit* boxes[3]);

    void FillList(int bands);
    void OnSelectBand(int index);
    void OnClear();
    void ShowBands();
    // The bands as the boxes show them.
    void ReadBoxes();

private:
    BandChoice& m_choice;
    QListWidget* m_list;
    QLineEdit* m_boxes[3];
};

class COpenImageDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 152 };
    explicit COpenImageDlg(QWidget* parent = nullptr);

    int DoModal();
    void OnBrowse();
    // Takes a file as browsing to it does: its size and bands shown, the default bands
    // picked. False, with the file's message shown and nothing changed, when its
    // header cannot be read.
    bool ChooseFile(const std::string& path);
    void OnSelectBand(int index) { m_picker->OnSelectBand(index); }
    void OnClear() { m_picker->OnClear(); }
    void OnOK();
    void OnCancel();

    std::string m_filePath;
    std::uint32_t m_bandCount = 0;  // bands of the file browsed to (0: none browsed)
    std::uint32_t m_reduction = 5;
    std::uint32_t m_pixels = 0;
    std::uint32_t m_lines = 0;
    BandChoice m_bands;  // red, green, blue and the selection counter
    bool m_fit = false;
    bool m_accepted = false;

protected:
    void reject() override { OnCancel(); }

private:
    void ShowValues();
    std::string m_browsedPath;  // the file m_bandCount belongs to
    CBandPicker* m_picker;
    QLineEdit* m_pathEdit;
    QLineEdit* m_message;
    QLineEdit* m_linesBox;
    QLineEdit* m_pixelsBox;
    QLineEdit* m_reductionEdit;
};

class CChangeBandsDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 167 };
    explicit CChangeBandsDlg(QWidget* parent = nullptr);

    int DoModal();
    void OnInitDialog();
    void OnSelectBand(int index) { m_picker->OnSelectBand(index); }
    void OnClear() { m_picker->OnClear(); }
    void OnOK();
    void OnCancel();

    std::uint8_t m_bandCount = 0;
    BandChoice m_bands;  // kept with the view: the counter survives from one use to the next
    bool m_accepted = false;

protected:
    void reject() override { OnCancel(); }

private:
    CBandPicker* m_picker;
};
