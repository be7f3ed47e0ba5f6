#include "store/findindex.h"

#include "store/criteria.h"
#include "store/database.h"
#include "store/storeerror.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <limits>
#include <sqlite3.h>
#include <unordered_set>
#include <vector>

namespace store::findindex {

namespace {

// 3: the triggers' notes cannot conflict (see createTriggers).
constexpr int kVersion = 3;
// A word is looked up by the first letters of each of its tails: a word
// holds a text when one of its tails begins with it.
constexpr int kPartLetters = 4;
// Rows indexed again in one step of a build.
constexpr int kStepRows = 1000;
constexpr size_t kStepWords = 4096;
// Rows noted as written that a find indexes again before it answers; beyond
// that (another program's import) the index is built again instead.
constexpr qint64 kMostWritten = 5000;

// A word in more than a thirty-second of the rows is kept without its list
// of rows ("unlisted"): a find for a text it holds is not narrowed. Lists are
// kept beyond what a find uses (narrowsTo) so that they stay of use while
// the collection grows and shrinks.
qint64 commonFrom(qint64 rows) { return std::max<qint64>(rows / 32, 64); }

QString stateValue(Database& db, const char* name)
{
    Statement st(db.handle(), QStringLiteral("SELECT value FROM tolvane_find_state WHERE name = ?1"));
    st.bind(1, QString::fromLatin1(name));
    return st.step() ? st.column(0).toString() : QString();
}

void setState(Database& db, const char* name, const QVariant& value)
{
    Statement st(db.handle(),
                 QStringLiteral("INSERT OR REPLACE INTO tolvane_find_state (name, value) VALUES (?1, ?2)"));
    st.bind(1, QString::fromLatin1(name));
    st.bind(2, value);
    st.exec();
}

qint64 schemaVersion(Database& db)
{
    Statement st(db.handle(), QStringLiteral("PRAGMA schema_version"));
    return st.step() ? st.columnInt64(0) : -1;
}

// The table's definition and its triggers, as the file holds them now: while
// these stay, every write to the table is noted, whatever indexes come and go.
QString tableShape(Database& db, const QString& table)
{
    Statement st(db.handle(), QStringLiteral("SELECT type, name, rootpage, sql FROM sqlite_master WHERE tbl_name = ?1 "
                                             "AND type IN ('table', 'trigger') ORDER BY type, name"));
    st.bind(1, table);
    QStringList parts;
    while (st.step())
        for (int c = 0; c < 4; ++c)
            parts << st.column(c).toString();
    return parts.join(u'\n');
}

constexpr const char* kTriggers[] = {"tolvane_find_inserted", "tolvane_find_updated", "tolvane_find_deleted"};

void dropTriggers(Database& db)
{
    for (const char* trigger : kTriggers)
        db.exec(u"DROP TRIGGER IF EXISTS " + QString::fromLatin1(trigger));
}

// The triggers that note the rows written to table. A statement's own
// conflict clause (INSERT OR ROLLBACK, UPDATE OR ABORT, an upsert) overrides
// that of every statement its triggers run, so a note that could conflict
// with one already there would fail or undo the writer's statement: each
// note is made only where the row is not noted yet, and so never conflicts.
void createTriggers(Database& db, const QString& table)
{
    const QString t = quotedName(table);
    const auto note = [](const char* row) -> QString {
        const QString r = QString::fromLatin1(row);
        return u"INSERT INTO tolvane_find_written (entry) SELECT " + r +
               u".rowid WHERE NOT EXISTS (SELECT 1 FROM tolvane_find_written WHERE entry = " + r + u".rowid); ";
    };
    db.exec(u"CREATE TRIGGER tolvane_find_inserted AFTER INSERT ON " + t + u" BEGIN " + note("new") + u"END");
    db.exec(u"CREATE TRIGGER tolvane_find_updated AFTER UPDATE ON " + t + u" BEGIN " + note("old") + note("new") +
            u"END");
    db.exec(u"CREATE TRIGGER tolvane_find_deleted AFTER DELETE ON " + t + u" BEGIN " + note("old") + u"END");
}

bool hasStateTable(Database& db)
{
    Statement st(db.handle(),
                 QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'tolvane_find_state'"));
    return st.step();
}

// A field's value as a find's comparison reads it (see Criteria::Raw).
QString valueText(sqlite3_stmt* st, int col)
{
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, col))).toString();
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, col)).toString();
    default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        return QString::fromUtf8(p, sqlite3_column_bytes(st, col));
    }
    }
}

// The different words of a row read by a statement whose columns from first
// on are the indexed fields.
QStringList rowWords(sqlite3_stmt* st, int first)
{
    QStringList out;
    for (int c = first; c < sqlite3_column_count(st); ++c)
        out << wordsOf(valueText(st, c));
    out.removeDuplicates();
    return out;
}

// The starts of the tails of a word, kPartLetters letters at most.
QStringList partsOf(const QString& word)
{
    const QList<uint> letters = word.toUcs4();
    QStringList out;
    for (qsizetype i = 0; i < letters.size(); ++i) {
        const qsizetype n = std::min<qsizetype>(kPartLetters, letters.size() - i);
        out << QString::fromUcs4(reinterpret_cast<const char32_t*>(letters.constData() + i), n);
    }
    out.removeDuplicates();
    return out;
}

// Word ids as variable-length numbers: seven bits a byte, the high bit set
// on every byte but a number's last.
QByteArray packIds(const std::vector<qint64>& ids)
{
    QByteArray out;
    out.reserve(qsizetype(ids.size()) * 3);
    for (qint64 id : ids) {
        auto v = quint64(id);
        while (v >= 0x80) {
            out += char((v & 0x7f) | 0x80);
            v >>= 7;
        }
        out += char(v);
    }
    return out;
}

std::vector<qint64> unpackIds(const QByteArray& b)
{
    std::vector<qint64> ids;
    quint64 v = 0;
    int shift = 0;
    for (char c : b) {
        const auto byte = quint8(c);
        if (shift < 64)
            v |= quint64(byte & 0x7f) << shift;
        shift += 7;
        if (!(byte & 0x80)) {
            ids.push_back(qint64(v));
            v = 0;
            shift = 0;
        }
    }
    return ids;
}

QStringList indexedFields(Database& db, const QString& table)
{
    // Every column but those declared for pictures and other binary data.
    QStringList out;
    Statement st(db.handle(), QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"));
    st.bind(1, table);
    while (st.step())
        if (!st.column(1).toString().contains(QLatin1String("BLOB"), Qt::CaseInsensitive))
            out << st.column(0).toString();
    return out;
}

QString selectRow(const QString& table, const QStringList& fields)
{
    QStringList cols;
    for (const QString& f : fields)
        cols << quotedName(f);
    return u"SELECT rowid, " + cols.join(u',') + u" FROM " + quotedName(table);
}

// Writes the index of rows: the words a row holds, their rows and counts.
class Writer {
public:
    explicit Writer(Database& db)
        : m_db(db), m_find(db.handle(), QStringLiteral("SELECT id, listed FROM tolvane_find_words WHERE word = ?1")),
          m_addWord(db.handle(),
                    QStringLiteral("INSERT INTO tolvane_find_words (word, rows, listed) VALUES (?1, ?2, ?3)")),
          m_addPart(db.handle(),
                    QStringLiteral("INSERT OR IGNORE INTO tolvane_find_parts (part, word) VALUES (?1, ?2)")),
          m_addRow(db.handle(),
                   QStringLiteral("INSERT OR IGNORE INTO tolvane_find_rows (word, entry) VALUES (?1, ?2)")),
          m_dropRow(db.handle(), QStringLiteral("DELETE FROM tolvane_find_rows WHERE word = ?1 AND entry = ?2")),
          m_count(db.handle(), QStringLiteral("UPDATE tolvane_find_words SET rows = rows + ?2 WHERE id = ?1")),
          m_entry(db.handle(),
                  QStringLiteral("INSERT OR REPLACE INTO tolvane_find_entries (entry, words) VALUES (?1, ?2)")),
          m_oldEntry(db.handle(), QStringLiteral("SELECT words FROM tolvane_find_entries WHERE entry = ?1")),
          m_dropEntry(db.handle(), QStringLiteral("DELETE FROM tolvane_find_entries WHERE entry = ?1"))
    {}

    struct Word {
        qint64 id;
        bool listed;
    };
    // A new word: kept with its tails, listed or not.
    qint64 addWord(const QString& word, qint64 rows, bool listed)
    {
        m_addWord.reset();
        m_addWord.bind(1, word);
        m_addWord.bind(2, rows);
        m_addWord.bind(3, int(listed));
        m_addWord.exec();
        const qint64 id = sqlite3_last_insert_rowid(m_db.handle());
        for (const QString& p : partsOf(word)) {
            m_addPart.reset();
            m_addPart.bind(1, p);
            m_addPart.bind(2, id);
            m_addPart.exec();
        }
        return id;
    }
    Word word(const QString& w)
    {
        m_find.reset();
        m_find.bind(1, w);
        if (m_find.step())
            return {m_find.columnInt64(0), m_find.columnInt64(1) != 0};
        return {addWord(w, 0, true), true};
    }
    // The row's words, where words gives each its id; counts follow when
    // count is set (the build counted them beforehand).
    template <class Lookup> void addRow(qint64 entry, const QStringList& words, Lookup&& lookup, bool count)
    {
        std::vector<qint64> ids;
        for (const QString& w : words) {
            const Word k = lookup(w);
            if (!k.listed)
                continue;
            m_addRow.reset();
            m_addRow.bind(1, k.id);
            m_addRow.bind(2, entry);
            m_addRow.exec();
            if (count)
                addCount(k.id, 1);
            ids.push_back(k.id);
        }
        if (ids.empty())
            return;
        m_entry.reset();
        m_entry.bind(1, entry);
        m_entry.bind(2, packIds(ids));
        m_entry.exec();
    }
    void dropRow(qint64 entry)
    {
        m_oldEntry.reset();
        m_oldEntry.bind(1, entry);
        if (!m_oldEntry.step())
            return;
        const std::vector<qint64> ids = unpackIds(m_oldEntry.column(0).toByteArray());
        m_oldEntry.reset();
        for (qint64 id : ids) {
            m_dropRow.reset();
            m_dropRow.bind(1, id);
            m_dropRow.bind(2, entry);
            m_dropRow.exec();
            addCount(id, -1);
        }
        m_dropEntry.reset();
        m_dropEntry.bind(1, entry);
        m_dropEntry.exec();
    }

private:
    void addCount(qint64 id, int by)
    {
        m_count.reset();
        m_count.bind(1, id);
        m_count.bind(2, by);
        m_count.exec();
    }
    Database& m_db;
    Statement m_find, m_addWord, m_addPart, m_addRow, m_dropRow, m_count, m_entry, m_oldEntry, m_dropEntry;
};

// Indexes again the rows noted as written; false when there were too many.
bool catchUp(Database& db, const QString& table, const QStringList& fields)
{
    std::vector<qint64> written;
    {
        Statement st(db.handle(), QStringLiteral("SELECT entry FROM tolvane_find_written LIMIT ?1"));
        st.bind(1, kMostWritten + 1);
        while (st.step())
            written.push_back(st.columnInt64(0));
    }
    if (written.empty())
        return true;
    if (qint64(written.size()) > kMostWritten) {
        inTransaction(db, [&] { setState(db, "complete", 0); });
        return false;
    }
    inTransaction(db, [&] {
        Writer w(db);
        Statement read(db.handle(), selectRow(table, fields) + u" WHERE rowid = ?1");
        for (qint64 entry : written) {
            w.dropRow(entry);
            read.reset();
            read.bind(1, entry);
            if (read.step())
                w.addRow(
                    entry, rowWords(read.handle(), 1), [&w](const QString& s) { return w.word(s); }, true);
            read.reset();
        }
        db.exec(QStringLiteral("DELETE FROM tolvane_find_written"));
    });
    return true;
}

} // namespace

QStringList wordsOf(const QString& text)
{
    QStringList out;
    if (text.isEmpty())
        return out;
    const QString folded = foldedText(text);
    qsizetype start = -1;
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        const bool letter = i < folded.size() && folded[i].isLetterOrNumber();
        if (letter && start < 0)
            start = i;
        else if (!letter && start >= 0) {
            out << folded.mid(start, i - start);
            start = -1;
        }
    }
    return out;
}

State state(Database& db, const QString& table)
{
    if (!hasStateTable(db))
        return State::Missing;
    if (stateValue(db, "version") != QString::number(kVersion) || stateValue(db, "table") != table)
        return State::Stale;
    if (stateValue(db, "complete") != u"1")
        return State::Building;
    // Any change of the schema (a trigger dropped and made again, the table
    // made anew, a column added) may have let writes go by unnoted.
    if (stateValue(db, "schema") != QString::number(schemaVersion(db)))
        return State::Stale;
    return State::Ready;
}

void keepThroughNewIndex(Database& db) { setState(db, "schema", schemaVersion(db)); }

void renewOldTriggers(Database& db)
{
    try {
        if (db.readOnly() || !hasStateTable(db) || stateValue(db, "version") == QString::number(kVersion))
            return;
        inTransaction(db, [&] {
            // Read again inside the transaction: another connection may have
            // renewed them meanwhile.
            if (stateValue(db, "version") == QString::number(kVersion))
                return;
            const QString table = stateValue(db, "table");
            dropTriggers(db);
            if (!db.columns(table).isEmpty())
                createTriggers(db, table);
            // The old triggers could let a write go by unnoted (an UPDATE OR
            // FAIL stopped at its note): the index is built again once.
            setState(db, "version", kVersion);
            setState(db, "complete", 0);
        });
    } catch (const StoreError&) {
        // The file busy or full: the next opening tries again.
    }
}

void remove(Database& db)
{
    inTransaction(db, [&] {
        dropTriggers(db);
        for (const char* t : {"tolvane_find_state", "tolvane_find_words", "tolvane_find_parts", "tolvane_find_rows",
                              "tolvane_find_entries", "tolvane_find_written"})
            db.exec(u"DROP TABLE IF EXISTS " + QString::fromLatin1(t));
    });
}

bool build(Database& db, const QString& table, const std::atomic<bool>* stop)
{
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    const QStringList fields = indexedFields(db, table);
    if (fields.isEmpty())
        throw StoreError(QStringLiteral("The collection file has no table \"%1\".").arg(table));
    remove(db);
    inTransaction(db, [&] {
        db.exec(QStringLiteral("CREATE TABLE tolvane_find_state (name TEXT PRIMARY KEY, value)"));
        db.exec(QStringLiteral("CREATE TABLE tolvane_find_words (id INTEGER PRIMARY KEY, word TEXT NOT NULL UNIQUE, "
                               "rows INTEGER NOT NULL, listed INTEGER NOT NULL)"));
        db.exec(QStringLiteral("CREATE TABLE tolvane_find_parts (part TEXT NOT NULL, word INTEGER NOT NULL, "
                               "PRIMARY KEY (part, word)) WITHOUT ROWID"));
        db.exec(QStringLiteral("CREATE TABLE tolvane_find_rows (word INTEGER NOT NULL, entry INTEGER NOT NULL, "
                               "PRIMARY KEY (word, entry)) WITHOUT ROWID"));
        db.exec(QStringLiteral("CREATE TABLE tolvane_find_entries (entry INTEGER PRIMARY KEY, words BLOB NOT NULL)"));
        db.exec(QStringLiteral("CREATE TABLE tolvane_find_written (entry INTEGER PRIMARY KEY)"));
        createTriggers(db, table);
        setState(db, "version", kVersion);
        setState(db, "table", table);
        setState(db, "fields", fields.join(u'\t'));
        setState(db, "complete", 0);
    });
    const QString shape = tableShape(db, table);

    // First the words and in how many rows each stands; rows written from
    // here on are noted by the triggers and indexed again by the next find.
    QHash<QString, Writer::Word> words;
    qint64 rows = 0;
    {
        QHash<QString, qint64> counts;
        Statement st(db.handle(), selectRow(table, fields));
        while (st.step()) {
            if ((++rows & 1023) == 0 && stopped())
                return false;
            for (const QString& w : rowWords(st.handle(), 1))
                ++counts[w];
        }
        const qint64 common = commonFrom(rows);
        std::vector<std::pair<QString, qint64>> sorted(counts.keyValueBegin(), counts.keyValueEnd());
        counts.clear();
        std::sort(sorted.begin(), sorted.end());
        // A few thousand words a transaction, so that a save of the user's
        // never waits long for the file.
        for (size_t from = 0; from < sorted.size(); from += kStepWords) {
            if (stopped())
                return false;
            inTransaction(db, [&] {
                Writer w(db);
                const size_t to = std::min(sorted.size(), from + kStepWords);
                for (size_t i = from; i < to; ++i) {
                    const auto& [word, n] = sorted[i];
                    words.insert(word, {w.addWord(word, n, n <= common), n <= common});
                }
            });
        }
    }
    if (stopped())
        return false;

    // Then the rows of each word, a step at a time.
    qint64 after = std::numeric_limits<qint64>::min();
    for (;;) {
        if (stopped())
            return false;
        bool more = false;
        inTransaction(db, [&] {
            Writer w(db);
            Statement st(db.handle(), selectRow(table, fields) + u" WHERE rowid > ?1 ORDER BY rowid LIMIT ?2");
            st.bind(1, after);
            st.bind(2, kStepRows);
            const auto lookup = [&](const QString& s) {
                const auto it = words.constFind(s);
                if (it != words.constEnd())
                    return *it;
                const Writer::Word k = w.word(s); // a word of a row written meanwhile
                words.insert(s, k);
                return k;
            };
            while (st.step()) {
                after = st.columnInt64(0);
                more = true;
                w.addRow(after, rowWords(st.handle(), 1), lookup, false);
            }
        });
        if (!more)
            break;
    }
    inTransaction(db, [&] {
        // An index made meanwhile changed the schema but let no write go by.
        if (tableShape(db, table) != shape)
            return; // the table or its triggers changed under the build: it stays unfinished
        setState(db, "complete", 1);
        setState(db, "schema", schemaVersion(db));
    });
    return state(db, table) == State::Ready;
}

std::optional<KeySet> candidates(Database& db, const QString& table, const Criteria& c, qint64 rows)
{
    try {
        if (state(db, table) != State::Ready)
            return std::nullopt;
        const QStringList fields = stateValue(db, "fields").split(u'\t');
        if (!catchUp(db, table, fields))
            return std::nullopt;
        const qint64 common = narrowsTo(rows);
        Statement lookup(
            db.handle(),
            QStringLiteral("SELECT w.id, w.word, w.rows, w.listed FROM tolvane_find_parts p "
                           "JOIN tolvane_find_words w ON w.id = p.word WHERE p.part >= ?1 AND p.part < ?2"));
        Statement entries(db.handle(), QStringLiteral("SELECT entry FROM tolvane_find_rows WHERE word = ?1"));
        return c.candidates([&](const QString& field, const QString& word) -> std::optional<KeySet> {
            if (!fields.contains(field))
                return std::nullopt;
            const QList<uint> letters = word.toUcs4();
            const QString start = QString::fromUcs4(reinterpret_cast<const char32_t*>(letters.constData()),
                                                    std::min<qsizetype>(kPartLetters, letters.size()));
            lookup.reset();
            lookup.bind(1, start);
            lookup.bind(2, QString(start + QString::fromUcs4(U"\U0010FFFF", 1)));
            std::unordered_set<qint64> ids;
            qint64 total = 0;
            while (lookup.step()) {
                if (!lookup.column(1).toString().contains(word))
                    continue;
                if (lookup.columnInt64(3) == 0)
                    return std::nullopt; // a common word holds it
                if (ids.insert(lookup.columnInt64(0)).second)
                    total += lookup.columnInt64(2);
                if (total > common)
                    return std::nullopt;
            }
            lookup.reset();
            KeySet set;
            for (qint64 id : ids) {
                entries.reset();
                entries.bind(1, id);
                while (entries.step())
                    set.mark(entries.columnInt64(0));
            }
            entries.reset();
            return set;
        });
    } catch (const StoreError&) {
        // An index that cannot be read or brought up to date (the file busy,
        // read-only, full) leaves the find to read every row.
        return std::nullopt;
    }
}

} // namespace store::findindex
