// The record set's finds: a criteria's hits, from the word index where it
// narrows them, else a scan of every row; the find index's thread.
#include "store/recordset.h"

#include "store/deleted.h"
#include "store/findindex.h"
#include "store/orderindex.h"
#include "store/photofiles.h"
#include "store/storeerror.h"
#include "store/tablerows.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <sqlite3.h>

namespace store {

namespace {

Criteria::Raw rawValue(sqlite3_value* v)
{
    Criteria::Raw r;
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        break;
    case SQLITE_INTEGER:
        r.type = Criteria::Raw::Integer;
        r.integer = sqlite3_value_int64(v);
        break;
    case SQLITE_FLOAT:
        r.type = Criteria::Raw::Real;
        r.real = sqlite3_value_double(v);
        break;
    default:
        r.type = Criteria::Raw::Text;
        r.text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        r.size = sqlite3_value_bytes(v);
    }
    return r;
}

// tolvane_compare(k, field): the k-th comparison of the criteria being
// scanned for. Registered only for the length of one scan.
void compareFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const auto* c = static_cast<const Criteria*>(sqlite3_user_data(ctx));
    sqlite3_result_int(ctx, c && c->matchesComparison(sqlite3_value_int(argv[0]), rawValue(argv[1])));
}

} // namespace

template <class Mark> void RecordSet::scanForHits(const Criteria& c, Mark&& mark)
{
    sqlite3* db = m_db->handle();
    static const QString test = QStringLiteral("tolvane_compare");
    // The comparisons run inside SQLite's scan, so that a row failing the
    // first comparison of an "and" is dropped before the fields of the others
    // are read: long notes are read only for rows that still could match.
    if (sqlite3_create_function_v2(db, "tolvane_compare", 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, const_cast<Criteria*>(&c),
                                   compareFunction, nullptr, nullptr, nullptr) == SQLITE_OK) {
        struct Unregister {
            sqlite3* db;
            ~Unregister()
            {
                sqlite3_create_function_v2(db, "tolvane_compare", 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                           compareFunction, nullptr, nullptr, nullptr);
            }
        } unregister{db};
        std::optional<Statement> st;
        try {
            st.emplace(db, u"SELECT rowid FROM " + quotedName(m_source.table) + u" WHERE " +
                               c.conditionShape(test, quotedName));
        } catch (const StoreError&) {
            // A criteria too long for SQLite's expression limits: the plain
            // scan below has none.
        }
        if (st) {
            while (st->step())
                mark(st->columnInt64(0));
            return;
        }
    }
    QStringList cols;
    for (const QString& f : c.fields())
        cols << quotedName(f);
    Statement st(db, u"SELECT rowid, " + cols.join(u',') + u" FROM " + quotedName(m_source.table));
    const int n = int(c.fields().size());
    std::vector<Criteria::Raw> values(static_cast<size_t>(n));
    sqlite3_stmt* raw = st.handle();
    while (st.step()) {
        for (int i = 0; i < n; ++i) {
            Criteria::Raw& r = values[size_t(i)];
            switch (sqlite3_column_type(raw, i + 1)) {
            case SQLITE_NULL:
                r.type = Criteria::Raw::Null;
                break;
            case SQLITE_INTEGER:
                r.type = Criteria::Raw::Integer;
                r.integer = sqlite3_column_int64(raw, i + 1);
                break;
            case SQLITE_FLOAT:
                r.type = Criteria::Raw::Real;
                r.real = sqlite3_column_double(raw, i + 1);
                break;
            default:
                r.type = Criteria::Raw::Text;
                r.text = reinterpret_cast<const char*>(sqlite3_column_text(raw, i + 1));
                r.size = sqlite3_column_bytes(raw, i + 1);
            }
        }
        if (c.matchesRaw(values.data()))
            mark(sqlite3_column_int64(raw, 0));
    }
}

namespace {

// Rows a find tests one by one, in the record set's order, before it scans
// the whole table instead. Reading a row by its key costs ten to fifty times
// what a scan spends on it: a find whose first answer comes early, or that
// the find index narrows to few rows, answers at once, and one that would
// read most rows costs a few percent more than the scan (at most a third
// more when the rows the index narrowed it to then fail the comparison).
qint64 testedBeforeScan(qint64 rows, bool narrowed)
{
    return narrowed ? findindex::narrowsTo(rows) : std::clamp<qint64>(rows / 1024, 64, 256);
}

Criteria::Raw rawColumn(sqlite3_stmt* raw, int i)
{
    Criteria::Raw r;
    switch (sqlite3_column_type(raw, i)) {
    case SQLITE_NULL:
        break;
    case SQLITE_INTEGER:
        r.type = Criteria::Raw::Integer;
        r.integer = sqlite3_column_int64(raw, i);
        break;
    case SQLITE_FLOAT:
        r.type = Criteria::Raw::Real;
        r.real = sqlite3_column_double(raw, i);
        break;
    default:
        r.type = Criteria::Raw::Text;
        r.text = reinterpret_cast<const char*>(sqlite3_column_text(raw, i));
        r.size = sqlite3_column_bytes(raw, i);
    }
    return r;
}

// Files whose find index is being built by this program, so that two record
// sets over one file do not build it twice.
std::mutex g_indexingMutex;
std::set<QString> g_indexing;

} // namespace

RecordSet::Hits& RecordSet::hits(const QString& criteria)
{
    if (m_find.hits && m_find.criteria == criteria && m_find.generation == m_generation)
        return *m_find.hits;
    ensureOpen();
    auto h = std::make_unique<Hits>();
    h->criteria = Criteria::parse(criteria, m_columns);
    const Criteria& c = h->criteria;
    const auto byKey = c.singleNumberEquality();
    if (byKey && !m_keyColumn.isEmpty() && byKey->first == m_keyColumn) {
        // "ID = n" names one row: no scan. A number no key can be names none.
        const double v = byKey->second;
        if (v >= -9.2e18 && v <= 9.2e18 && v == double(qint64(v)))
            h->matched.mark(qint64(v));
        h->complete = true;
    } else {
        // Before the whole order is known the rows are only guessed from the
        // span of their keys: enough to budget the walk, not to write an index.
        const qint64 rows = m_whole ? qint64(m_keys.size()) : m_rowsGuess;
        if (rows >= findindex::kWorthIndexing) {
            h->candidates = findindex::candidates(*m_db, m_source.table, c, rows);
            if (m_whole && !h->candidates && findindex::state(*m_db, m_source.table) != findindex::State::Ready)
                startFindIndex();
        }
        h->budget = testedBeforeScan(rows, h->candidates.has_value());
        QStringList cols;
        for (const QString& f : c.fields())
            cols << quotedName(f);
        h->readRow = std::make_unique<Statement>(m_db->handle(), u"SELECT " + cols.join(u',') + u" FROM " +
                                                                     quotedName(m_source.table) + u" WHERE rowid = ?1");
    }
    m_find.criteria = criteria;
    m_find.generation = m_generation;
    m_find.hits = std::move(h);
    return *m_find.hits;
}

bool RecordSet::matches(Hits& h, qint64 key)
{
    if (h.complete)
        return h.matched.contains(key);
    if (h.candidates && !h.candidates->contains(key))
        return false;
    if (h.tested.contains(key))
        return h.matched.contains(key);
    if (h.budget <= 0) {
        // Scanning the whole table costs less than testing on row by row.
        h.readRow.reset();
        KeySet all;
        {
            Statement top(m_db->handle(), u"SELECT max(rowid) FROM " + quotedName(m_source.table));
            if (top.step() && !top.columnIsNull(0))
                all.reserveUpTo(top.columnInt64(0));
        } // finished before the scan: SQLite lets no function change while a statement runs
        scanForHits(h.criteria, [&all](qint64 k) { all.mark(k); });
        h.matched = std::move(all);
        h.tested = KeySet();
        h.candidates.reset();
        h.complete = true;
        return h.matched.contains(key);
    }
    --h.budget;
    h.tested.mark(key);
    Statement& st = *h.readRow;
    st.reset();
    st.bind(1, key);
    bool hit = false;
    if (st.step()) {
        const int n = int(h.criteria.fields().size());
        std::vector<Criteria::Raw> values(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            values[size_t(i)] = rawColumn(st.handle(), i);
        hit = h.criteria.matchesRaw(values.data());
    }
    st.reset();
    if (hit)
        h.matched.mark(key);
    return hit;
}

int RecordSet::walk(Hits& h, int from, int step)
{
    std::optional<ReadTogether> together;
    for (int i = from; i >= 0; i += step) {
        if (i >= int(m_keys.size())) {
            if (m_whole || step < 0)
                break;
            // Past the first rows of the order: on through the whole of it,
            // from the current row where the whole order has it.
            together.reset();
            const int was = m_pos;
            needWholeOrder();
            i += m_pos - was;
            if (i >= int(m_keys.size()))
                break;
        }
        if (!h.complete && !together)
            together.emplace(m_db->handle());
        if (matches(h, m_keys[size_t(i)]))
            return i;
    }
    return -1;
}

void RecordSet::startFindIndex()
{
    if (!m_buildsFindIndex || m_indexer.joinable())
        return;
    {
        const std::lock_guard lock(g_indexingMutex);
        if (!g_indexing.insert(m_databaseName).second)
            return;
    }
    m_stopIndexer = false;
    m_indexer = std::thread([file = m_databaseName, table = m_source.table, stop = &m_stopIndexer] {
        try {
            auto db = Database::open(file);
            findindex::build(*db, table, stop);
        } catch (...) {
            // The file went away or could not be written: finds go on
            // reading every row, and the next find tries again.
        }
        const std::lock_guard lock(g_indexingMutex);
        g_indexing.erase(file);
    });
}

void RecordSet::stopFindIndex()
{
    if (!m_indexer.joinable())
        return;
    m_stopIndexer = true;
    m_indexer.join();
}

void RecordSet::waitForFindIndex()
{
    if (m_indexer.joinable())
        m_indexer.join();
}

void RecordSet::findFirst(const QString& criteria)
{
    save();
    const int at = walk(hits(criteria), 0, 1);
    m_noMatch = at < 0;
    if (!m_noMatch)
        moveTo(at);
}

void RecordSet::findNext(const QString& criteria)
{
    save();
    // From a deleted row the row that took its place is the next candidate.
    const int from = m_currentDeleted ? m_pos : m_pos + 1;
    const int at = walk(hits(criteria), std::max(from, 0), 1);
    m_noMatch = at < 0;
    if (!m_noMatch)
        moveTo(at);
}

void RecordSet::findPrevious(const QString& criteria)
{
    save();
    const int from = std::min(m_pos - 1, int(m_keys.size()) - 1);
    const int at = from < 0 ? -1 : walk(hits(criteria), from, -1);
    m_noMatch = at < 0;
    if (!m_noMatch)
        moveTo(at);
}

} // namespace store
