#pragma once
// The collection in and out as CSV: UTF-8, one header line of field names,
// quoting as RFC 4180 has it. No widget here: the command line uses it
// without a display, the windows around it show what it reports.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace transfer::csv {

// Told how far the work is (done of total, total 0 when not known); false
// stops it: nothing is written then.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// The fields written and read, in the collection's order: every field of an
// entry except its object.
QStringList fieldNames();

// Writes every entry of the collection file, in ID order, to csvFile (through
// a temporary file, so that a file cut short never takes the place of
// another). A field without a value is written empty, an empty text as "".
// The collection is only read, and left as it was; a csvFile that an export
// must not replace (store::exportTargetProblem) is refused before anything
// is read. Returns the number of entries; throws store::StoreError naming
// the cause.
// False from progress: nothing is written, and -1 is returned.
qint64 exportFile(const QString& entriesFile, const QString& csvFile, const Progress& progress = {});

// Where a column of the file goes.
struct Column {
    QString header;
    QString field; // empty: not imported
    QString note;  // why it is not imported
};

struct Rejected {
    qint64 row; // line of the file's rows, the header being row 0
    QString field;
    QString reason;
};

struct Plan {
    QList<Column> columns;
    QList<QStringList> preview; // the first rows as the file has them
    QString refusal;            // the file cannot be imported at all
};

// Reads the header and the first rows. A header names a field by its name
// or by the caption the main window shows beside its box, case ignored.
Plan readPlan(const QString& csvFile, int previewRows = 5);

struct Outcome {
    qint64 rows = 0;  // rows read
    qint64 added = 0; // rows written (0 unless the whole was written)
    QList<Rejected> rejected;
    qint64 rejectedRows = 0;
    qint64 newIds = 0;   // rows whose ID was taken and that got a new one
    qint64 formulas = 0; // cells that a spreadsheet would take for a formula
    QStringList ignored; // headers that name no field
    QString refusal;     // why nothing was written
    bool cancelled = false;
};

// Checks every row of csvFile against the field table and adds the accepted
// ones to the collection in one transaction. confirm is asked, with the
// outcome so far, before the transaction is committed; false (or a refusal,
// or progress saying stop) writes nothing. Never throws for the file's
// content; throws store::StoreError when the collection cannot be written.
Outcome importFile(const QString& entriesFile, const QString& csvFile, const Progress& progress = {},
                   const std::function<bool(const Outcome&)>& confirm = {});

// The report of an outcome, for a message box or the terminal: what was
// added, then one line per rejected row (the first maxLines).
QString describe(const Outcome& outcome, int maxLines = 50);

} // namespace transfer::csv
