#pragma once
// The Print Options window: the report, one or two conditions on the
// entries, the field they are ordered by and where the report goes. Print
// hands these to the report engine; the window stays open for more reports.

#include "reports/engine.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace ui {
class EntryHost;
}

namespace reports {

class Prints : public QDialog {
    Q_OBJECT
public:
    Prints(ui::EntryHost& host, QWidget* parent = nullptr);

    // Report1: the engine the Print command drives.
    ReportEngine& report() { return m_report; }
    // Command1: produce the report chosen, as the boxes say.
    void print();
    // SSCommand1: the user-defined reports window.
    void chooseUserReport();

private:
    ui::EntryHost& m_host;
    ReportEngine m_report;
    QComboBox* m_combo1;
    QComboBox* m_combo2;
    QComboBox* m_combo3;
    QComboBox* m_combo4;
    QComboBox* m_combo5;
    QComboBox* m_combo6;
    QComboBox* m_combo7;
    QComboBox* m_combo8;
    QLineEdit* m_find1;
    QLineEdit* m_find2;
};

} // namespace reports
