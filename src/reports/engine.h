#pragma once
// The report engine: six settings and a start. Setting start to 1 reads the
// template, selects the entries of the collection that meet the selection
// formula (and the template's own filter), sorts them and hands the report to
// its output: a preview window, the printer, or whatever a test puts there.

#include "reports/reportdocument.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace reports {

class ReportEngine {
public:
    // Each setting as it changes, by name ("ReportFileName", "ReportTitle",
    // "SelectionFormula", "SortFields(0)", "Destination", "Start").
    using SettingObserver = std::function<void(const QString& setting, const QVariant& value)>;
    // Shows or prints a prepared report; destination 0 is the screen, 1 the printer.
    using Output = std::function<void(ReportDocument& report, qint32 destination)>;
    // Told how reading, selecting and sorting the entries comes on, from the
    // first moment: the report's title, the number of entries in the
    // collection (-1 while it is not known) and how far, in thousandths.
    // Returning false stops the report. Told -1 thousandths when it is over.
    using Preparing = std::function<bool(const QString& title, qint64 entries, int permille)>;

    ReportEngine();

    void setReportFileName(const QString& path);
    void setReportTitle(const QString& title);
    void setSelectionFormula(const QString& formula);
    void setSortFields(int index, const QString& field);
    void setDestination(qint32 destination);
    // 1 produces the report now, through the output. Throws ReportError with
    // the reason when it cannot be produced.
    void setStart(qint16 start);

    const QString& reportFileName() const { return m_fileName; }
    const QString& reportTitle() const { return m_title; }
    const QString& selectionFormula() const { return m_formula; }
    QString sortFields(int index) const { return m_sortFields.value(index); }
    qint32 destination() const { return m_destination; }

    // Reads the template and the collection: the report as it would be
    // produced. Throws ReportStopped when progress stopped it.
    ReportDocument prepare(const Preparing& progress = {}) const;

    SettingObserver settingChanged;
    Output output;
    Preparing preparing; // the windows' progress; a report stopped here is not output
    QDate printedOn;     // the date the report shows; today when not set

private:
    void changed(const char* setting, const QVariant& value);

    QString m_fileName;
    QString m_title;
    QString m_formula;
    QStringList m_sortFields;
    qint32 m_destination = 0;
    qint16 m_start = 0;
};

// Thrown by prepare when its progress callback stopped it.
struct ReportStopped {};

// What every new engine starts with. The windows leave it alone; tests set
// it to watch the settings and to take the report without any dialog.
struct EngineHooks {
    ReportEngine::SettingObserver settingChanged;
    ReportEngine::Output output;
};
EngineHooks& engineHooks();

} // namespace reports
