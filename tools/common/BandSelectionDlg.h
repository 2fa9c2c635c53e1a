#pragma once
// "Bands Selection": the bands of a sample file over which the accuracy assessment
// classifies. The owner sets the band count, a fresh chosen list with room for every
// band and a chosen count of 0, runs DoModal and reads the list and the Proceed flag.
// The mask and with-null boxes keep their state from run to run.
#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;

class CBandSelectionDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 131 };

    explicit CBandSelectionDlg(QWidget* parent = nullptr);

    int DoModal();

    void OnInitDialog();
    void OnAdd();
    void OnRemove();
    void OnProceed();
    void OnCancel();
    void OnUseMask();
    void OnWithNull();

    std::int16_t m_bandCount = 0;
    std::vector<std::int16_t> m_chosen;  // zero-based band numbers, in the order chosen
    std::int16_t m_chosenCount = 0;
    std::int16_t m_current = 0;
    bool m_proceed = false;
    bool m_useMask = false;
    std::string m_maskPath;
    bool m_withNull = false;

protected:
    void reject() override { OnCancel(); }

private:
    QListWidget* m_available = nullptr;
    QListWidget* m_chosenList = nullptr;
    QLineEdit* m_count = nullptr;
    QCheckBox* m_maskBox = nullptr;
    QCheckBox* m_nullBox = nullptr;
};
