#pragma once
// The collection in and out as CSV: UTF-8, one header line of field names,
// quoting as RFC 4180 has it. No widget here: the command line uses it
// without a display, the windows around it show what it reports.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace store {
class Database;
}

namespace transfer::csv {

// Told how far the work is (done of total, total 0 when not known); false
// stops it: nothing is written then.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// The fields written and read, in the collection's order: every field of an
// entry except its object.
QStringList fieldNames();

// The one way a CSV file of ours writes a field: quoted where it must be (a
// comma, a quote or a line end in it, a space at either end), an empty text
// as "" so that it stays apart from no value (null: written as nothing).
void writeField(QByteArray& out, const QString* text);
// One record of texts with its CR LF; an empty text is written as no value.
QByteArray record(const QStringList& fields);

// Writes every entry of the collection file, in ID order, to csvFile (through
// a temporary file, so that a file cut short never takes the place of
// another). A field without a value is written empty, an empty text as "".
// The collection is only read, and left as it was; a csvFile that an export
// must not replace (store::exportTargetProblem) is refused before anything
// is read. Returns the number of entries; throws store::StoreError naming
// the cause.
// False from progress: nothing is written, and -1 is returned.
qint64 exportFile(const QString& entriesFile, const QString& csvFile, const Progress& progress = {});

// The file an import reads, read once. A regular file is read where it lies;
// anything else (standard input, a pipe, a FIFO, a device) can be read only
// once, so the whole of it is read into memory here, at most maxPipedBytes:
// before the collection is locked, so that a slow or endless writer never
// holds it. A row is named everywhere by the number a spreadsheet shows
// beside it: the first line of the file is row 1, a value over several lines
// stays in one row, and a blank line is a row of its own.
class Source {
public:
    static constexpr qint64 kMaxPipedBytes = qint64(512) << 20;
    explicit Source(const QString& path, qint64 maxPipedBytes = kMaxPipedBytes);
    const QString& path() const { return m_path; }
    // Why the file cannot be imported ("\"FILE\" cannot be imported: ..."),
    // empty when it can be read.
    const QString& refusal() const { return m_refusal; }
    bool inMemory() const { return m_inMemory; }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QString m_path;
    QString m_refusal;
    QByteArray m_bytes;
    bool m_inMemory = false;
};

// The most a money field holds, either way: every amount is exact in
// hundredths, and the total of a million entries, at most 10^18 hundredths,
// is exact in 64 bits.
inline constexpr double kMostMoney = 9999999999.99;

// Where a column of the file goes.
struct Column {
    QString header;
    QString field; // empty: not imported
    QString note;  // why it is not imported
};

struct Rejected {
    qint64 row; // the row a spreadsheet shows it in, the first line being row 1
    QString field;
    QString reason;
};

struct Plan {
    QList<Column> columns;
    QList<QStringList> preview; // the first rows as the file has them
    QList<qint64> previewRows;  // the row each of them is
    QString refusal;            // the file cannot be imported at all
};

// Reads the header and the first rows. A header names a field by its name
// or by the caption the main window shows beside its box, case ignored.
Plan readPlan(const Source& source, int previewRows = 5);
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

// Reads the source once, checks every row against the field table and adds
// the accepted ones to the collection in one transaction. A text is as long
// as the characters the user sees in it; an amount is a finite number of at
// most kMostMoney either way. A row without an ID, or whose ID is taken,
// gets a new one that an import takes again: after the largest, or the
// lowest free one once 2147483647 is used. confirm is asked, with the
// outcome so far, before the transaction is committed; false (or a refusal,
// or progress saying stop) writes nothing. Never throws for the file's
// content; throws store::StoreError when the collection cannot be written.
// wholeTexts: a text longer than its field's box is taken whole (a
// collection package gives back what the collection held), not rejected.
// alsoWrite, when given, is called once the rows are in and confirmed, on
// the import's connection with its transaction open, to write what else
// belongs to the import (a package's objects and photos), so that all of it
// is committed or none; a throw there rolls everything back and is passed on.
Outcome importFile(const QString& entriesFile, const Source& source, const Progress& progress = {},
                   const std::function<bool(const Outcome&)>& confirm = {}, bool wholeTexts = false,
                   const std::function<void(store::Database&)>& alsoWrite = {});
Outcome importFile(const QString& entriesFile, const QString& csvFile, const Progress& progress = {},
                   const std::function<bool(const Outcome&)>& confirm = {}, bool wholeTexts = false,
                   const std::function<void(store::Database&)>& alsoWrite = {});

// When a report is read: Before, in the question asked ahead of the commit
// (what will be added, what cannot be), or After, once the rows are in.
enum class When { Before, After };

// The report of an outcome, for a message box or the terminal: what is or
// was added, then one line per rejected row (the first maxLines).
QString describe(const Outcome& outcome, int maxLines = 50, When when = When::After);

} // namespace transfer::csv
