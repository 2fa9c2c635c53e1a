#pragma once
// The modeless "FILTERS" dialog: previews a spatial filter on the displayed rows
// through its engine and applies the filter of the last preview to the whole image
// file, writing a new ".mrz" file or GeoTIFF. "User Defined" edits a kernel in the
// modal "Custom Filter" dialog; "Reload" has the views read the image again.
#include "skyloom/enhance/FileFilter.h"
#include "skyloom/enhance/ImageFilter.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class CSkyloomDoc;
class QComboBox;
class QLineEdit;
class QTextEdit;

class CFilterDialog : public QDialog {
public:
    enum { IDD = 157 };
    enum ControlId {
        IDC_FILTER = 1066,
        IDC_THRESHOLD = 1007,
        IDC_DIVISION = 2000,
        IDC_COEFFICIENTS = 2001,
        IDC_DIMENSION = 2002,
        IDC_USER_DEFINED = 2013,
        IDC_PREVIEW = 1052,
        IDC_APPLY = 1053,
        IDC_RELOAD = 2,
        IDC_QUIT = 1,
    };

    explicit CFilterDialog(QWidget* parent = nullptr);
    ~CFilterDialog() override;

    // Builds the window (once) and fills it; hidden until shown.
    bool Create();
    bool HasWindow() const { return m_created; }
    void OnInitDialog();
    // Data exchange of the edits and the combo box: false (after the range message)
    // when an edit holds no acceptable integer.
    bool UpdateData(bool save);

    void OnShowWindow();
    void OnDropDownFilter();
    void OnSelChangeFilter();
    void OnPreview();
    void PreviewFilter();
    void OnApply();
    void OnUserDefined();
    void OnReload();
    void OnOK();

    // The file filter of the last preview: window size; 0 after "Incorrect
    // Dimensions" for a dimension other than 3 or 5, when nothing may be written.
    int SetKernel();
    void ApplyToMrz();
    void ApplyToGeoTiff();

    // The full-resolution window's square of rows, which Preview filters besides the
    // document's display; asked for at each preview, since the window reallocates its
    // rows when it reads a new area. Empty when the dialog belongs to the overview.
    struct AoiRows {
        std::uint8_t* const* rows = nullptr;
        int size = 0;
    };
    std::function<AoiRows()> m_ppAoiRows;

    float m_fOffset = 0.0f;
    filefilter::FileKernel m_fileKernel;
    std::int32_t m_nUserSize = 3;
    std::int32_t m_nWindow = 3;
    std::int32_t m_nDivisor = 1;
    CSkyloomDoc* m_pDoc = nullptr;
    std::string m_strCoefficients;
    std::string m_strFilter;
    CImageFilter m_engine;
    std::int32_t m_nThreshold = 20;
    std::int32_t m_nDivision = 9;
    std::string m_strCombo;
    std::int32_t m_nDimension = 0;

    QComboBox* m_comboFilter = nullptr;
    QLineEdit* m_editThreshold = nullptr;
    QLineEdit* m_editDivision = nullptr;
    QLineEdit* m_editDimension = nullptr;
    QTextEdit* m_editCoefficients = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override { OnOK(); }

private:
    // The output's path when Apply may write from the document's image; empty after a
    // message (the source refused) or when the user cancels.
    std::string ReadableSource(const char* ext);
    std::string AskOutput(const char* ext);
    void Finished(int result, const std::string& output);
    bool m_created = false;
};
