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

class PrintWindow : public QDialog {
    Q_OBJECT
public:
    PrintWindow(ui::EntryHost& host, QWidget* parent = nullptr);

    // The engine the Print command drives.
    ReportEngine& report() { return m_report; }
    // OK: produce the report chosen, as the boxes say.
    void print();
    // The button beside the report list: the user-defined reports window.
    void chooseUserReport();
    QToolButton* userReportsButton() const { return m_userReports; }

private:
    ui::EntryHost& m_host;
    ReportEngine m_report;
    QComboBox* m_operator1;
    QComboBox* m_field1;
    QComboBox* m_joiner;
    QComboBox* m_operator2;
    QComboBox* m_field2;
    QComboBox* m_reportChoice;
    QComboBox* m_sortField;
    QComboBox* m_destination;
    QLineEdit* m_text1;
    QLineEdit* m_text2;
    QToolButton* m_userReports;
};

} // namespace reports
