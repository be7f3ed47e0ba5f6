#pragma once
// The Change Database Order window: the field by which the main window's
// entries follow each other, for moving and for finding alike.

#include <QDialog>

class QComboBox;

namespace ui {
class EntryHost;
}

namespace search {

class EntryOrderWindow : public QDialog {
    Q_OBJECT
public:
    // Opens preset to the order in force.
    EntryOrderWindow(ui::EntryHost& host, const QString& orderField, QWidget* parent = nullptr);

    // OK: the main record set reordered by the field chosen, on its first entry.
    void reorder();

private:
    ui::EntryHost& m_host;
    QComboBox* m_field; // mh3dcombo1
};

// The record source of the main window for an entry order.
QString orderQuery(const QString& field);

} // namespace search
