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

int RecordSet::recordCount() const
{
    // The record set is never const itself: a const caller only reads.
    const_cast<RecordSet*>(this)->needWholeOrder();
    return int(m_keys.size());
}

} // namespace store
