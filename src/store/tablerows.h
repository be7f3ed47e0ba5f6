#pragma once
// Whole tables of a collection file, read or written row by row: the report
// engine reads every entry, the Jet converter fills a new file. Their SQL
// lives here, beside the schema, so that neither of them writes any.

#include "store/database.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace store {

// How many rows the table holds.
qint64 rowCount(Database& db, const QString& table);

// Hands each entry of ferlo, in the order of their IDs, to row: its ID and
// the values of the given fields, in that order. The names must be fields of
// the collection (the caller takes them from the field table); SQLite refuses
// any other with a StoreError.
using EntryRow = std::function<void(qint64 id, const QVariantList& values)>;
void readEntries(Database& db, const QStringList& fields, const EntryRow& row);

// One field of the entry with this ID; an invalid value when there is none.
QVariant entryValue(Database& db, qint64 id, const QString& field);

// Whether an entry of ferlo has this ID.
bool hasEntryId(Database& db, const QVariant& id);

// Adds rows to a table: each row gives the values of the columns named when
// it was made, in that order (a null value leaves the column to its
// default); with no columns, each row is all defaults. The one INSERT of
// entries, whether they come from a CSV file, a move-in, a backup or a form,
// and of the rows of a file being made.
class RowWriter {
public:
    RowWriter(Database& db, const QString& table, const QStringList& columns);
    // Returns the new row's rowid. Throws StoreError when SQLite refuses the
    // row.
    qint64 add(const QVariantList& values);

private:
    Statement m_insert;
};

} // namespace store
