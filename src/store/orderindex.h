#pragma once
// An index of one field's order, kept in the collection file, from which the
// whole order of a large table is read instead of sorted.
//
// The index is a plain SQLite index in the collation NOCASE, which every
// SQLite knows, so another program's writes keep it right. For texts of
// plain ASCII our order is NOCASE's, texts the same but for case put in order
// by their exact letters; the few texts with other letters are sorted in our
// own order and merged in. An index found out of order (a NOCASE of another
// program's making) is not used.

#include <QString>
#include <atomic>
#include <optional>
#include <vector>

struct sqlite3;

namespace store {

class Database;

namespace orderindex {

// The index's name for a field of a table.
QString indexName(const QString& table, const QString& field);

// Whether the file holds the index of the field, as this program makes it.
bool exists(sqlite3* db, const QString& table, const QString& field);

// The row keys of table in the order of `field COLLATE TOLVANE, rowid`, read
// from the index; nothing when there is none, it is found out of order, or so
// many texts hold letters beyond ASCII that sorting the table is as quick.
std::optional<std::vector<qint64>> wholeOrder(sqlite3* db, const QString& table, const QString& field);

// The first `rows` row keys of that order (fewer when the table holds
// fewer), from the index: its first rows and, beyond them, only the few
// places where a text with other letters may sort before them. Nothing when
// there is no index or too many rows would be read.
std::optional<std::vector<qint64>> firstRows(sqlite3* db, const QString& table, const QString& field, int rows);

// Makes the index (in one transaction, which a save of this program waiting
// for the file ends at once). True when the index is there afterwards; false
// when stop was set or a save came first. Throws StoreError when it cannot be
// written. A ready find index stays ready: an index changes no row.
bool build(Database& db, const QString& table, const QString& field, const std::atomic<bool>* stop = nullptr);

// Tests: called once while the index is being made, the file held for
// writing (null: nothing is called).
void setBuildHook(void (*hook)());

} // namespace orderindex
} // namespace store
