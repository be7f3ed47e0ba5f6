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

// Whether the file keeps a write-ahead log: only then may a reader hold its
// reading open for seconds while the window saves.
bool writesAheadLog(Database& db)
{
    Statement st(db.handle(), QStringLiteral("PRAGMA journal_mode"));
    return st.step() && st.column(0).toString().compare(u"wal", Qt::CaseInsensitive) == 0;
}

} // namespace

WriteNotifier& WriteNotifier::instance()
{
    static WriteNotifier notifier;
    return notifier;
}

bool WriteNotifier::sameFile(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const QString x = QFileInfo(a).canonicalFilePath();
    return !x.isEmpty() && x == QFileInfo(b).canonicalFilePath();
}

RecordSet::RecordSet(QObject* parent) : QObject(parent) {}

RecordSet::~RecordSet()
{
    stopOrder();
    stopFindIndex();
    stopOrderIndex();
}

void RecordSet::setDatabaseName(const QString& path)
{
    if (path == m_databaseName)
        return;
    stopOrder();
    m_whole = true;
    stopFindIndex();
    stopOrderIndex();
    m_databaseName = path;
    m_find.hits.reset();
    m_readRow.reset();
    m_db.reset();
}

void RecordSet::close()
{
    stopOrder();
    m_whole = true;
    stopFindIndex();
    stopOrderIndex();
    m_find.hits.reset();
    m_readRow.reset();
    m_db.reset();
    m_keys.clear();
    m_pos = -1;
    m_adding = false;
    m_currentDeleted = false;
    touched();
}

void RecordSet::setRecordSource(const QString& text) { m_recordSourceText = text; }

void RecordSet::ensureOpen()
{
    if (m_db)
        return;
    m_db = Database::open(m_databaseName);
    findindex::renewOldTriggers(*m_db);
}

void RecordSet::refresh()
{
    RecordSource src = RecordSource::parse(m_recordSourceText);
    ensureOpen();
    const QStringList cols = m_db->columns(src.table);
    if (cols.isEmpty())
        throw StoreError(
            QStringLiteral("The collection file \"%1\" has no table \"%2\".").arg(m_databaseName, src.table));
    src.resolve(cols);
    for (const Binding& b : m_bindings)
        if (!cols.contains(b.field))
            throw StoreError(QStringLiteral("The collection file \"%1\" has no field \"%2\" in table \"%3\".")
                                 .arg(m_databaseName, b.field, src.table));
    m_columns = cols;
    m_source = src;
    m_keyColumn.clear();
    {
        Statement pk(m_db->handle(), QStringLiteral("SELECT name, type FROM pragma_table_info(?1) WHERE pk = 1"));
        pk.bind(1, src.table);
        if (pk.step() && pk.column(1).toString().compare(u"INTEGER", Qt::CaseInsensitive) == 0) {
            const QString name = pk.column(0).toString();
            if (!pk.step()) // a key of one column only
                m_keyColumn = name;
        }
    }
    m_readRow.reset();

    QString sql = u"SELECT rowid FROM " + quotedName(src.table);
    if (!src.whereField.isEmpty())
        sql += u" WHERE " + quotedName(src.whereField) + u" = ?1 COLLATE TOLVANE";
    if (!src.orderField.isEmpty())
        sql += u" ORDER BY " + quotedName(src.orderField) + u" COLLATE TOLVANE, rowid";
    else
        sql += u" ORDER BY rowid";
    // Until the new order is in place, a pending whole order of the old one
    // is still owed (sorted here when needed, should this refresh fail).
    stopOrder();
    m_orderFromIndex = false;
    bool early = false;
    if (!src.orderField.isEmpty() && earlyOrder().on && writesAheadLog(*m_db)) {
        // Each end in a query of its own, where SQLite reads one end of the
        // table instead of scanning it.
        Statement range(m_db->handle(), u"SELECT (SELECT min(rowid) FROM " + quotedName(src.table) +
                                            u"), (SELECT max(rowid) FROM " + quotedName(src.table) + u')');
        if (range.step() && !range.columnIsNull(0)) {
            const qint64 lo = range.columnInt64(0), hi = range.columnInt64(1);
            range.reset();
            const quint64 span = quint64(hi) - quint64(lo); // keys may lie anywhere in 64 bits
            if (span >= quint64(std::max<qint64>(earlyOrder().from, 0)))
                early = refreshEarly(sql, lo, hi);
        }
    }
    if (!early) {
        m_keys = sortAll(sql);
        m_whole = true;
        startOrderIndex();
    }
    m_orderSql = sql;
    m_deletedBeforeWhole.clear();
    m_adding = false;
    m_currentDeleted = false;
    m_noMatch = false;
    m_pos = m_keys.empty() ? 0 : 0;
    touched();
    if (m_keys.empty())
        loadEmpty();
    else
        loadCurrent();
    emit currentChanged();
}

void RecordSet::bind(const QString& field, FieldBinding* binding) { m_bindings.push_back({field, binding}); }

void RecordSet::unbindAll() { m_bindings.clear(); }

std::optional<qint64> RecordSet::currentKey() const
{
    if (m_adding || m_currentDeleted || m_pos < 0 || m_pos >= int(m_keys.size()))
        return std::nullopt;
    return m_keys[size_t(m_pos)];
}

void RecordSet::loadEmpty()
{
    for (const Binding& b : m_bindings)
        b.binding->load(QVariant());
}

void RecordSet::loadCurrent()
{
    const auto key = currentKey();
    if (!key)
        return;
    if (m_bindings.empty())
        return;
    if (!m_readRow) {
        QStringList cols;
        for (const Binding& b : m_bindings)
            cols << quotedName(b.field);
        m_readRow = std::make_unique<Statement>(m_db->handle(), u"SELECT " + cols.join(u',') + u" FROM " +
                                                                    quotedName(m_source.table) + u" WHERE rowid = ?1");
    }
    m_readRow->reset();
    m_readRow->bind(1, *key);
    const bool found = m_readRow->step();
    for (size_t i = 0; i < m_bindings.size(); ++i)
        m_bindings[i].binding->load(found ? m_readRow->column(int(i)) : QVariant());
    m_readRow->reset();
}

void RecordSet::checkFileStillThere() const
{
    // SQLite goes on writing into a file that was deleted or moved away under
    // it, and everything saved from then on would vanish with the program.
    if (!QFileInfo::exists(m_databaseName))
        throw StoreError(
            QStringLiteral("The entry could not be saved: the collection file \"%1\" has been removed or moved.")
                .arg(QDir::toNativeSeparators(m_databaseName)));
}

void RecordSet::save()
{
    if (!m_db)
        return;
    if (m_adding) {
        QStringList cols;
        QVariantList values;
        for (const Binding& b : m_bindings) {
            const QVariant v = b.binding->value();
            if (v.isNull())
                continue;
            cols << b.field;
            values << v;
        }
        // An added row goes after the last one: the whole order first.
        needWholeOrder();
        checkFileStillThere();
        const qint64 added = RowWriter(*m_db, m_source.table, cols).add(values);
        m_keys.push_back(added);
        m_adding = false;
        m_pos = int(m_keys.size()) - 1;
        for (const Binding& b : m_bindings)
            b.binding->markClean();
        touched();
        emit WriteNotifier::instance().written(m_databaseName, m_source.table, added, WriteNotifier::Write::Added);
        return;
    }
    const auto key = currentKey();
    if (!key)
        return;
    QStringList sets;
    QVariantList values;
    std::vector<FieldBinding*> dirty;
    for (const Binding& b : m_bindings) {
        if (!b.binding->isDirty())
            continue;
        values << b.binding->value();
        sets << quotedName(b.field) + u" = ?" + QString::number(values.size());
        dirty.push_back(b.binding);
    }
    if (sets.isEmpty())
        return;
    checkFileStillThere();
    emit WriteNotifier::instance().aboutToWrite(m_databaseName, m_source.table, *key);
    Statement st(m_db->handle(), u"UPDATE " + quotedName(m_source.table) + u" SET " + sets.join(u',') +
                                     u" WHERE rowid = ?" + QString::number(values.size() + 1));
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values[i]);
    st.bind(int(values.size()) + 1, *key);
    st.exec();
    for (FieldBinding* b : dirty)
        b->markClean();
    touched();
    emit WriteNotifier::instance().written(m_databaseName, m_source.table, *key, WriteNotifier::Write::Changed);
}

void RecordSet::commitBoundFields() { save(); }

void RecordSet::moveTo(int pos)
{
    if (pos >= int(m_keys.size()) && !m_whole) {
        // Past the first rows, or to the end: pos counts from the current
        // row, which another program's write may have moved in the whole order.
        const int was = m_pos;
        needWholeOrder();
        pos += m_pos - was;
    }
    save();
    m_currentDeleted = false;
    m_pos = std::clamp(pos, -1, int(m_keys.size()));
    if (m_keys.empty())
        loadEmpty();
    else
        loadCurrent();
    emit currentChanged();
}

void RecordSet::moveFirst()
{
    save();
    moveTo(m_keys.empty() ? 0 : 0);
}

void RecordSet::moveLast()
{
    needWholeOrder();
    save(); // an added row becomes the last one here
    moveTo(int(m_keys.size()) - 1);
}

void RecordSet::moveNext()
{
    save();
    if (m_currentDeleted)
        moveTo(m_pos); // the row after the deleted one took its place
    else
        moveTo(m_pos + 1);
}

void RecordSet::movePrevious()
{
    save();
    moveTo(m_pos - 1);
}

void RecordSet::addNew()
{
    save();
    m_adding = true;
    m_currentDeleted = false;
    loadEmpty();
    emit currentChanged();
}

void RecordSet::deleteCurrent()
{
    if (m_adding) {
        needWholeOrder(); // past the end of the whole order
        m_adding = false;
        m_pos = int(m_keys.size());
        return;
    }
    const auto key = currentKey();
    if (!key)
        throw StoreError(QStringLiteral("There is no current entry to delete."));
    checkFileStillThere();
    emit WriteNotifier::instance().aboutToWrite(m_databaseName, m_source.table, *key);
    // A deleted entry is kept, with its object and its photos, in the same
    // transaction, so that it can be put back (store/deleted.h); its photo
    // files stay listed until it is purged.
    const auto remove = [&] {
        if (m_source.table.compare(u"ferlo", Qt::CaseInsensitive) == 0) {
            keepDeleted(*m_db, *key, QDateTime::currentDateTimeUtc());
            return;
        }
        Statement st(m_db->handle(), u"DELETE FROM " + quotedName(m_source.table) + u" WHERE rowid = ?1");
        st.bind(1, *key);
        st.exec();
    };
    if (sqlite3_get_autocommit(m_db->handle()))
        inTransaction(*m_db, remove);
    else
        remove();
    m_keys.erase(m_keys.begin() + m_pos);
    if (!m_whole)
        m_deletedBeforeWhole.push_back(*key); // still in the order being built
    m_currentDeleted = true;
    for (const Binding& b : m_bindings)
        b.binding->markClean();
    touched();
    emit WriteNotifier::instance().written(m_databaseName, m_source.table, *key, WriteNotifier::Write::Deleted);
}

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

void RecordSet::startOrderIndex()
{
    // Worth it for a large table ordered by a field, when its order was
    // sorted; never on a file without its log, where the making would hold
    // up every reader, nor one this program may not write.
    if (m_orderFromIndex || m_source.orderField.isEmpty() || !m_source.whereField.isEmpty() ||
        qint64(m_keys.size()) < earlyOrder().indexFrom || m_db->readOnly() || !writesAheadLog(*m_db))
        return;
    if (m_orderIndexer.joinable()) {
        if (!m_orderIndexDone)
            return; // one at a time
        m_orderIndexer.join();
    }
    m_stopOrderIndexer = false;
    m_orderIndexDone = false;
    m_orderIndexer = std::thread([file = m_databaseName, table = m_source.table, field = m_source.orderField,
                                  stop = &m_stopOrderIndexer, done = &m_orderIndexDone] {
        struct Done {
            std::atomic<bool>* done;
            ~Done() { *done = true; }
        } finished{done};
        try {
            auto db = Database::open(file);
            // It reads the table once: a small page cache does as well.
            db->exec(QStringLiteral("PRAGMA cache_size = -256"));
            orderindex::build(*db, table, field, stop);
        } catch (...) {
            // Not made (the file went away, or could not be written): the
            // order is sorted as before, and the next sort tries again.
        }
    });
}

void RecordSet::stopOrderIndex()
{
    if (!m_orderIndexer.joinable())
        return;
    m_stopOrderIndexer = true;
    m_orderIndexer.join();
}

void RecordSet::waitForOrderIndex()
{
    if (m_orderIndexer.joinable())
        m_orderIndexer.join();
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

QVariant RecordSet::field(const QString& name) const
{
    const auto key = currentKey();
    if (!key || !m_db)
        return {};
    const qsizetype idx = m_columns.indexOf(name);
    if (idx < 0)
        throw StoreError(QStringLiteral("There is no field \"%1\" in the collection.").arg(name));
    Statement st(m_db->handle(), u"SELECT " + quotedName(m_columns[idx]) + u" FROM " + quotedName(m_source.table) +
                                     u" WHERE rowid = ?1");
    st.bind(1, *key);
    return st.step() ? st.column(0) : QVariant();
}

QVariantList RecordSet::columnValues(const QString& field) const
{
    QVariantList out;
    if (!m_db || m_keys.empty())
        return out;
    const_cast<RecordSet*>(this)->needWholeOrder(); // never const itself: a const caller only reads
    const qsizetype idx = m_columns.indexOf(field);
    if (idx < 0)
        throw StoreError(QStringLiteral("There is no field \"%1\" in the collection.").arg(field));
    Statement st(m_db->handle(), u"SELECT " + quotedName(m_columns[idx]) + u" FROM " + quotedName(m_source.table) +
                                     u" WHERE rowid = ?1");
    out.reserve(qsizetype(m_keys.size()));
    // One read of the file for all the rows: each look-up on its own would
    // take and give back the file's locks, which cost ten times the reading.
    const ReadTogether together(m_db->handle());
    for (qint64 k : m_keys) {
        st.reset();
        st.bind(1, k);
        out << (st.step() ? st.column(0) : QVariant());
    }
    st.reset();
    return out;
}

// ---------------------------------------------------------------------------
// The order of a large table: its first rows at once, the whole behind.

namespace {

std::mutex g_holdMutex;
std::condition_variable g_holdChanged;
bool g_hold = false;
std::atomic<void (*)()> g_beforeWholeOrderRead{nullptr};

} // namespace

RecordSet::EarlyOrder& RecordSet::earlyOrder()
{
    static EarlyOrder settings;
    return settings;
}

void RecordSet::setBeforeWholeOrderRead(void (*hook)()) { g_beforeWholeOrderRead = hook; }

void RecordSet::holdWholeOrder(bool hold)
{
    {
        const std::lock_guard lock(g_holdMutex);
        g_hold = hold;
    }
    g_holdChanged.notify_all();
}

// What the order's thread and the record set share.
struct RecordSet::OrderJob {
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<bool> cancel{false};
    bool upperDone = false; // the upper half's first rows are there (or the thread failed)
    std::vector<qint64> upper;
    bool done = false;
    std::vector<qint64> whole;
    bool fromIndex = false; // the whole order was read from the order index
    bool failed = false;
    sqlite3* db = nullptr;      // the thread's connection while it reads, to interrupt it
    RecordSet* owner = nullptr; // told when the whole order is done; null once stopped
};

namespace {

// The whole order of a record source, on any connection: read from the order
// field's index when the file has one (fromIndex), else sorted by sql.
std::vector<qint64> wholeOrderOf(sqlite3* db, const RecordSource& src, const QString& sql, bool& fromIndex)
{
    fromIndex = false;
    if (src.whereField.isEmpty() && !src.orderField.isEmpty())
        if (auto keys = orderindex::wholeOrder(db, src.table, src.orderField)) {
            fromIndex = true;
            return std::move(*keys);
        }
    Statement st(db, sql);
    if (!src.whereField.isEmpty())
        st.bind(1, src.whereValue);
    std::vector<qint64> keys;
    while (st.step())
        keys.push_back(st.columnInt64(0));
    // Room left over is given back only when it is much: the copy that gives
    // it back would hold both for a moment.
    if (keys.capacity() - keys.size() > keys.size() / 16)
        keys.shrink_to_fit();
    return keys;
}

} // namespace

std::vector<qint64> RecordSet::sortAll(const QString& sql)
{
    return wholeOrderOf(m_db->handle(), m_source, sql, m_orderFromIndex);
}

QString RecordSet::firstRowsSql() const
{
    // SQLite keeps only the first rows while it scans: no sorter's records, no
    // files, one pass. The same order as the whole one, ties by key.
    QString sql = u"SELECT rowid FROM " + quotedName(m_source.table) + u" WHERE rowid BETWEEN ?2 AND ?3";
    if (!m_source.whereField.isEmpty())
        sql += u" AND " + quotedName(m_source.whereField) + u" = ?1 COLLATE TOLVANE";
    return sql + u" ORDER BY " + quotedName(m_source.orderField) + u" COLLATE TOLVANE, rowid LIMIT ?4";
}

std::vector<qint64> RecordSet::firstRows(sqlite3* db, qint64 lo, qint64 hi, int rows) const
{
    Statement st(db, firstRowsSql());
    if (!m_source.whereField.isEmpty())
        st.bind(1, m_source.whereValue);
    st.bind(2, lo);
    st.bind(3, hi);
    st.bind(4, qint64(rows));
    std::vector<qint64> keys;
    while (st.step())
        keys.push_back(st.columnInt64(0));
    return keys;
}

bool RecordSet::refreshEarly(const QString& sql, qint64 lo, qint64 hi)
{
    const int rows = std::max(earlyOrder().firstRows, 1);
    const quint64 span = quint64(hi) - quint64(lo);
    // From the order index when there is one: a few reads of it, where the
    // scan reads the whole table.
    std::optional<std::vector<qint64>> indexed;
    if (m_source.whereField.isEmpty())
        indexed = orderindex::firstRows(m_db->handle(), m_source.table, m_source.orderField, rows);
    const bool split = !indexed && span >= quint64(std::max<qint64>(earlyOrder().splitFrom, 0)) && span > 0 &&
                       std::thread::hardware_concurrency() > 1;
    const qint64 mid = split ? qint64(quint64(lo) + span / 2) : hi;
    auto job = std::make_shared<OrderJob>();
    // The order's thread reads in one transaction of its own connection: the
    // upper half's first rows (when the table is split), then the whole order.
    // Its reading begins before this returns, so that no save of this program
    // can come between the first rows and the whole order.
    const QString file = m_databaseName;
    const QString upperSql = firstRowsSql();
    const RecordSource src = m_source;
    job->owner = this;
    m_orderThread = std::thread([job, file, sql, upperSql, src, split, mid, hi, rows] {
        try {
            const auto db = Database::open(file);
            struct Reading {
                OrderJob& job;
                Reading(OrderJob& j, sqlite3* db) : job(j)
                {
                    const std::lock_guard lock(job.mutex);
                    if (job.cancel)
                        throw StoreError(QStringLiteral("stopped"));
                    job.db = db;
                }
                ~Reading()
                {
                    const std::lock_guard lock(job.mutex);
                    job.db = nullptr;
                }
            } reading(*job, db->handle());
            sqlite3_progress_handler(
                db->handle(), 4096, [](void* j) { return static_cast<OrderJob*>(j)->cancel.load() ? 1 : 0; },
                job.get());
            // It reads the table once from end to end: a small page cache
            // does as well as the usual one, and keeps the program's memory
            // as it was with one connection.
            db->exec(QStringLiteral("PRAGMA cache_size = -256"));
            if (const auto hook = g_beforeWholeOrderRead.load())
                hook();
            db->exec(QStringLiteral("BEGIN"));
            std::vector<qint64> upper;
            {
                // Without a split the range is empty: the read still begins.
                Statement st(db->handle(), upperSql);
                if (!src.whereField.isEmpty())
                    st.bind(1, src.whereValue);
                st.bind(2, split ? mid + 1 : qint64(1));
                st.bind(3, split ? hi : qint64(0));
                st.bind(4, qint64(rows));
                while (st.step())
                    upper.push_back(st.columnInt64(0));
            }
            {
                const std::lock_guard lock(job->mutex);
                job->upper = std::move(upper);
                job->upperDone = true;
            }
            job->changed.notify_all();
            {
                std::unique_lock lock(g_holdMutex);
                g_holdChanged.wait(lock, [&job] { return !g_hold || job->cancel.load(); });
            }
            bool fromIndex = false;
            std::vector<qint64> keys = wholeOrderOf(db->handle(), src, sql, fromIndex);
            db->exec(QStringLiteral("COMMIT"));
            const std::lock_guard lock(job->mutex);
            job->whole = std::move(keys);
            job->fromIndex = fromIndex;
        } catch (...) {
            // Stopped, or the file could not be read here: the record set
            // sorts on its own connection when it needs the whole order.
            const std::lock_guard lock(job->mutex);
            job->failed = true;
            job->upperDone = true;
        }
        const std::lock_guard lock(job->mutex);
        job->done = true;
        job->changed.notify_all();
        // Taken up by the record set's thread when it next handles events; a
        // record set that is gone by then takes the event with it.
        if (RecordSet* owner = job->owner)
            QMetaObject::invokeMethod(
                owner,
                [owner, job] {
                    // A failure here (the order sorted on the window's own
                    // connection after the thread's failed) is met again,
                    // and reported, by the command that needs the order.
                    if (owner->m_job == job)
                        try {
                            owner->adoptWholeOrder();
                        } catch (...) {
                        }
                },
                Qt::QueuedConnection);
    });
    m_job = job;
    std::vector<qint64> first;
    try {
        first = indexed ? std::move(*indexed) : firstRows(m_db->handle(), lo, mid, rows);
    } catch (...) {
        stopOrder();
        throw;
    }
    std::vector<qint64> upper;
    bool failed = false;
    {
        std::unique_lock lock(job->mutex);
        job->changed.wait(lock, [&job] { return job->upperDone; });
        upper = job->upper;
        failed = job->failed;
    }
    if (failed) {
        stopOrder();
        return false;
    }
    const bool allThere = int(first.size()) < rows && int(upper.size()) < rows;
    if (!upper.empty()) {
        // The first rows of both halves, put in order by one small query.
        first.insert(first.end(), upper.begin(), upper.end());
        QString marks;
        for (size_t i = 0; i < first.size(); ++i)
            marks += (i ? u",?" : u"?") + QString::number(i + 2);
        QString merge = u"SELECT rowid FROM " + quotedName(m_source.table) + u" WHERE rowid IN (" + marks + u')';
        merge += u" ORDER BY " + quotedName(m_source.orderField) + u" COLLATE TOLVANE, rowid LIMIT ?1";
        Statement st(m_db->handle(), merge);
        st.bind(1, allThere ? qint64(-1) : qint64(rows)); // all of them when they are the whole table
        for (size_t i = 0; i < first.size(); ++i)
            st.bind(int(i) + 2, first[i]);
        std::vector<qint64> merged;
        while (st.step())
            merged.push_back(st.columnInt64(0));
        first = std::move(merged);
    }
    m_keys = std::move(first);
    if (allThere) {
        // Every row is among the first ones: that is the whole order.
        stopOrder();
        m_whole = true;
        return true;
    }
    m_whole = false;
    m_rowsGuess = qint64(std::min<quint64>(span, quint64(std::numeric_limits<int>::max()))) + 1;
    Q_UNUSED(sql);
    return true;
}

bool RecordSet::adoptWholeOrder()
{
    if (m_whole)
        return true;
    std::vector<qint64> whole;
    if (!m_job) {
        // Its thread was stopped (a refresh that failed): sorted here.
        whole = sortAll(m_orderSql);
    } else {
        const std::lock_guard lock(m_job->mutex);
        if (!m_job->done)
            return false;
        if (m_job->failed) {
            // The order's thread could not read the file: sorted here.
            m_job->whole = sortAll(m_orderSql);
        } else {
            m_orderFromIndex = m_job->fromIndex;
        }
        whole = std::move(m_job->whole);
    }
    if (m_orderThread.joinable())
        m_orderThread.join();
    m_job.reset();
    if (!m_deletedBeforeWhole.empty()) {
        std::sort(m_deletedBeforeWhole.begin(), m_deletedBeforeWhole.end());
        std::erase_if(whole, [this](qint64 k) {
            return std::binary_search(m_deletedBeforeWhole.begin(), m_deletedBeforeWhole.end(), k);
        });
        m_deletedBeforeWhole.clear();
    }
    // The first rows are the beginning of the whole order, read from the same
    // state of the file; only another program writing in the moment between
    // the two readings could part them. Then the current row keeps its place
    // by its key.
    const bool prefix = whole.size() >= m_keys.size() && std::equal(m_keys.begin(), m_keys.end(), whole.begin());
    if (!prefix && m_pos >= 0 && m_pos < int(m_keys.size())) {
        const qint64 key = m_keys[size_t(m_pos)];
        const auto at = std::find(whole.begin(), whole.end(), key);
        m_pos = at == whole.end() ? std::min(m_pos, int(whole.size())) : int(at - whole.begin());
    }
    m_keys = std::move(whole);
    m_whole = true;
    touched();
    startOrderIndex();
    emit wholeOrderReady();
    return true;
}

bool RecordSet::waitForWholeOrder(int ms)
{
    if (m_whole)
        return true;
    if (!m_job)
        return adoptWholeOrder();
    {
        std::unique_lock lock(m_job->mutex);
        if (ms < 0)
            m_job->changed.wait(lock, [this] { return m_job->done; });
        else if (!m_job->changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_job->done; }))
            return false;
    }
    return adoptWholeOrder();
}

void RecordSet::needWholeOrder()
{
    if (m_whole || adoptWholeOrder())
        return;
    if (m_waiter && !m_waiter(*this))
        throw OrderWaitCancelled();
    waitForWholeOrder();
}

void RecordSet::stopOrder()
{
    if (m_job) {
        {
            // A sort under way ends at once.
            const std::lock_guard lock(m_job->mutex);
            m_job->cancel = true;
            m_job->owner = nullptr;
            if (m_job->db)
                sqlite3_interrupt(m_job->db);
        }
        {
            // Wakes a held thread; taking the lock orders this after its check.
            const std::lock_guard lock(g_holdMutex);
        }
        g_holdChanged.notify_all();
    }
    if (m_orderThread.joinable())
        m_orderThread.join();
    m_job.reset();
}

int RecordSet::recordCount() const
{
    // The record set is never const itself: a const caller only reads.
    const_cast<RecordSet*>(this)->needWholeOrder();
    return int(m_keys.size());
}

} // namespace store
