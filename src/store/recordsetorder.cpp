// The record set's order of a large table: its first rows at once, the
// whole behind on a thread of its own, read from the order index where the
// file has one.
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

} // namespace store
