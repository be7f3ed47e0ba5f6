#pragma once
// An index of the words of a table, kept in the collection file beside it, so
// that a find for a word reads only the rows that may hold it.
//
// Its tables (tolvane_find_*) are plain tables any SQLite can read, and three
// triggers of plain SQL note every row another program (or any writer)
// inserts, changes or deletes in a table of their own, which any SQLite fires
// without needing anything of the program's. Before the index answers, the
// rows so noted are indexed again. A change of the file's schema since the
// index was finished (a trigger dropped, the table made anew) means writes
// may have gone unnoted: the index is then not used until it is built again.
// The index only narrows: every row it gives is tested by the find's own
// comparison, so it can make a find quicker, never give another answer.

#include "store/keyset.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <optional>

struct sqlite3;

namespace store {

class Criteria;
class Database;

namespace findindex {

// Tables of fewer rows than this are scanned quickly enough without one.
inline constexpr qint64 kWorthIndexing = 20000;

// The most rows a find narrowed by the index tests one by one: a row read by
// its key costs ten to fifty times what a scan spends on it (more when the
// file is not in the system's cache), so the index does not narrow a find to
// more rows than this; the list of a word in more rows is not used.
inline qint64 narrowsTo(qint64 rows) { return std::max<qint64>(64, rows / 128); }

enum class State { Missing, Building, Stale, Ready };
// What the file holds for table: no index, one not finished yet, one that can
// no longer be trusted, or one ready to use.
State state(Database& db, const QString& table);

// Builds the index of table anew (in steps, each its own transaction, so that
// the file can be written meanwhile). Returns false, leaving an unfinished
// index that state() calls Building, when stop was set; throws StoreError,
// leaving the same, when a step could not be written.
bool build(Database& db, const QString& table, const std::atomic<bool>* stop = nullptr);

// After an index of the table was made in the transaction under way, in
// which state() was Ready before: the find index stays ready, as an index
// lets no write go by unnoted.
void keepThroughNewIndex(Database& db);

// Replaces the triggers of an index an earlier version of the program made
// by those of this one, and leaves the index to be built again by the next
// find that wants it. Nothing is done to a file that cannot be written now.
void renewOldTriggers(Database& db);

// Removes the index, its triggers and its tables.
void remove(Database& db);

// The rows criteria may match as far as the index can tell, after the rows
// noted as written since are indexed again; nothing when the index is not
// ready, the criteria cannot be narrowed, or the words are too common to be
// worth it. rows is the number of rows of the table.
std::optional<KeySet> candidates(Database& db, const QString& table, const Criteria& c, qint64 rows);

// The words of a value as the index keeps them: its text folded as Like
// folds it, cut into runs of letters and digits.
QStringList wordsOf(const QString& text);

} // namespace findindex
} // namespace store
