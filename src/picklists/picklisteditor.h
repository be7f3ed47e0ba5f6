#pragma once
// The list editor: the values of one pick-list category, one at a time, to
// add, change, browse and delete.

#include "store/recordset.h"

#include <QDialog>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;

namespace picklists {

class PickListEditor : public QDialog {
    Q_OBJECT
public:
    // Opens its record set over the whole of data_tbl on the first row;
    // throws StoreError when the pick-list file cannot be read.
    explicit PickListEditor(QWidget* parent = nullptr);
    ~PickListEditor() override;

    // Narrows the editor to one category: its heading, the longest value the
    // category's field takes, and the pick list's record source.
    void openCategory(const QString& heading, int maxLength, const QString& recordSource);

    store::RecordSet& listValues() { return m_listValues; }
    QLineEdit* valueBox() const { return m_value; }       // Data
    QLineEdit* categoryBox() const { return m_category; } // List_Update, hidden
    QLabel* heading() const { return m_heading; }

    // The commands; fromButton says whether the toolbar gave it, as only the
    // toolbar turns an empty value into "None" before it acts.
    void exitAndSave();
    void addEntry(bool fromButton);
    void firstEntry(bool fromButton);
    void previousEntry(bool fromButton);
    void nextEntry(bool fromButton);
    void lastEntry(bool fromButton);
    void deleteEntry(bool fromButton);

public slots:
    // Every way of closing ends here and stores the entry in hand.
    void reject() override;

private:
    void buildMenus();
    void emptyValueRule();
    void updateState();
    template <class F> void run(F&& f);

    store::RecordSet m_listValues;
    QLineEdit* m_value;
    QLineEdit* m_category;
    QLabel* m_heading;
    int m_maxLength = 40;
    std::vector<std::unique_ptr<store::FieldBinding>> m_bindings;
    bool m_unloaded = false;
};

} // namespace picklists
