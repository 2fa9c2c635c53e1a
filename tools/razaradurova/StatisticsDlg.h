#pragma once
// "Statistics": the classes of a sample file with their points and colours, the
// band means, standard deviations and covariances of the clicked class, the
// statistics report and the separability measures dialog.
#include "RazaradurovaDlg.h"
#include "SignatureStatistics.h"

#include <QDialog>

#include <string>

namespace platform {
class GridControl;
}

class CStatisticsDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 102 };

    // path: the command-line tail.
    explicit CStatisticsDlg(const std::string& path, QWidget* parent = nullptr);

    void OnInitDialog();
    void FillStatistics();
    void OnClickSites();
    void OnSaveStatistics();
    void OnRazaradurova();
    void OnExit();
    void OnAbout();

    platform::GridControl* Grid(int id) const;

    std::string m_path;
    CClassStatistics m_statistics;
    CRazaradurovaDlg m_razaradurova;

private:
    void CreateControls();
    void FillClassGrid();
    void FillBandGrids();

    platform::GridControl* m_sites = nullptr;
    platform::GridControl* m_bands = nullptr;
    platform::GridControl* m_covariance = nullptr;
};
