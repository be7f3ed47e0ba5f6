#pragma once
// The pick-list window: the standard values of one category, one of which
// the user chooses for a box of the main window.

#include "store/picklisttable.h"
#include "store/recordset.h"

#include <QDialog>

class QLabel;
class QListWidget;

namespace ui {
class EntryHost;
}

namespace picklists {

class PickListWindow : public QDialog {
    Q_OBJECT
public:
    // Opens its record set over the whole of data_tbl; throws StoreError when
    // the pick-list file cannot be read.
    // target: the pick list it shows, whose field a choice fills.
    PickListWindow(ui::EntryHost& host, const store::PickList& target, QWidget* parent = nullptr);

    store::RecordSet& listValues() { return m_listValues; }
    QLabel* heading() const { return m_heading; }
    QListWidget* list() const { return m_list; }

    // Text of the selected row; empty when no row is selected.
    QString selectedText() const;

    // Writes the selected value into the main window's box of the list's field.
    void fillTargetField();

    // OK and a click on the list: fill and close, or ask for a choice.
    void choose();
    void editList();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void fillList();

    ui::EntryHost& m_host;
    const store::PickList m_target;
    store::RecordSet m_listValues;
    QLabel* m_heading;
    QListWidget* m_list;
};

// The record source that holds one category's values, in value order.
QString categorySource(const QString& category);

} // namespace picklists
