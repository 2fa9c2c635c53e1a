#pragma once
// The two band questions: CBands, the three bands shown as red, green and blue
// (list clicks set red, green, blue in turn, or the numbers are typed), and CBandMap
// "Cross Selection", which target band each band of an image goes to (each target
// button assigns the next band in turn). Callers fill the members, run DoModal and
// read the members after OK.
#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class CBands : public QDialog {
    Q_OBJECT
public:
    enum ControlId { IDC_RED = 1064, IDC_GREEN = 1065, IDC_BLUE = 1066, IDC_BAND_LIST = 1067 };

    explicit CBands(QWidget* parent = nullptr);

    // platform::IDOK or platform::IDCANCEL.
    int DoModal();
    void OnInitDialog();
    void OnSelectBand(int index);
    // Edits to members, with the range check and its message; false on a refusal.
    bool TakeEdits();
    void accept() override;
    void reject() override;

    QLineEdit* Edit(int id) const;
    QListWidget* List() const { return m_list; }

    std::vector<std::string> m_bandNames;
    int m_clicks = 0;
    int m_count = 0;
    int m_accepted = 0;
    int m_red = 1, m_green = 1, m_blue = 1;
    std::string m_colsText = "No of Cols   :";
    std::string m_rowsText = "No of Rows   :";
    std::string m_bandsText = "No of Bands  :";

private:
    void ShowMembers();
    QListWidget* m_list = nullptr;
    QLabel* m_texts[3] = {};
    QLineEdit* m_edits[3] = {};
};

class CBandMap : public QDialog {
    Q_OBJECT
public:
    enum ControlId { IDC_ENTRY_LIST = 1067, IDC_MAPPING_LIST = 1079, IDC_REQUIRED = 1080, IDC_ENTRY_LABEL = 1081 };
    static constexpr int kTargetButtons[8] = {1069, 1093, 1094, 1095, 1096, 1097, 1098, 1099};

    explicit CBandMap(QWidget* parent = nullptr);

    // platform::IDOK or platform::IDCANCEL; a map of no entries is refused (IDCANCEL
    // after a message).
    int DoModal();
    void OnInitDialog();
    // Target button k (1..8).
    void OnMapTo(int target);
    void accept() override;

    QPushButton* TargetButton(int target) const;
    QListWidget* EntryList() const { return m_entries; }
    QListWidget* MappingList() const { return m_mappingList; }

    int m_tiffMode = 0;
    int m_targetCount = 0;
    int m_count = 0;
    int m_current = 0;
    std::vector<std::string> m_labels;
    std::vector<std::string> m_mapping;
    int m_requiredBands = 3;

private:
    QListWidget* m_entries = nullptr;
    QListWidget* m_mappingList = nullptr;
    QLabel* m_entryLabel = nullptr;
    QLabel* m_requiredLabel = nullptr;
    QLineEdit* m_required = nullptr;
};
