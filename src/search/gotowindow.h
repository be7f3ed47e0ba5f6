#pragma once
// The Goto ID Number window: moves the main window to the entry with the ID
// typed. A fresh window is made for every Goto.

#include <QDialog>

class QLineEdit;

namespace ui {
class EntryHost;
}

namespace search {

class GotoWindow : public QDialog {
    Q_OBJECT
public:
    explicit GotoWindow(ui::EntryHost& host, QWidget* parent = nullptr);

    // OK: find the entry; the window closes only when it was found.
    void gotoEntry();

private:
    ui::EntryHost& m_host;
    QLineEdit* m_number; // MhRealInput1
};

} // namespace search
