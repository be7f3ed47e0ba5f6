// Building the listing: the whole scan (keys, totals, the sort texts), the
// first screen in one or two halves, and narrowing the last answer.
#include "browser/listing.h"

#include "browser/listingparts.h"

#include "browser/textfilter.h"
#include "store/database.h"
#include "store/storeerror.h"
#include "store/valuetext.h"

#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <sqlite3.h>
#include <thread>

namespace browser {

using namespace parts;

Listing::FirstPart Listing::scanFirst(sqlite3* db, const TextFilter& filter, int rows, qint64 from, qint64 to) const
{
    FirstContext ctx{{&filter, {}, m_searched, false, 0}, !filter.isEmpty(), 0};
    for (const QString& f : m_searched)
        ctx.scan.types.push_back(typeOf(f));
    ctx.scan.numbersMayMatch = std::any_of(filter.words().begin(), filter.words().end(), wordFitsNumber);
    QStringList args;
    if (m_condition) {
        ctx.scan.condition = &*m_condition;
        args << quotedName(m_condition->field);
    }
    if (ctx.filtered)
        for (const QString& f : m_searched)
            args << quotedName(f);
    // SQLite keeps only the first rows while it scans: no sorter's records,
    // no files, one pass.
    const QString sql = u"SELECT rowid FROM " + quotedName(kTable) +
                        u" WHERE rowid BETWEEN ?2 AND ?3 AND tolvane_first(" + args.join(u',') + u')' + orderClause() +
                        u" LIMIT ?1";
    struct Unregister {
        sqlite3* db;
        ~Unregister()
        {
            sqlite3_create_function_v2(db, "tolvane_first", -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, nullptr,
                                       nullptr, nullptr, nullptr);
        }
    } unregister{db};
    sqlite3_create_function_v2(db, "tolvane_first", -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, &ctx, firstFunction, nullptr,
                               nullptr, nullptr);
    store::Statement st(db, sql);
    st.bind(1, qint64(std::max(rows, 1)));
    st.bind(2, from);
    st.bind(3, to);
    FirstPart part;
    while (st.step())
        part.keys.push_back(st.columnInt64(0));
    st.reset();
    part.rows = ctx.scan.rows;
    part.matched = ctx.matched;
    return part;
}

void Listing::refreshFirst(int rows)
{
    // Narrowing reads only the rows left; without a field to look in a
    // filter matches nothing. Neither needs a scan of its own.
    if (canNarrow() || (!m_filter.isEmpty() && m_searched.isEmpty())) {
        refresh();
        return;
    }
    sqlite3* db = m_db->handle();
    qint64 lo = 0, hi = 0;
    {
        // Each in a query of its own, where SQLite reads one end of the table
        // instead of scanning it.
        store::Statement range(db, u"SELECT (SELECT min(rowid) FROM " + quotedName(kTable) +
                                       u"), (SELECT max(rowid) FROM " + quotedName(kTable) + u')');
        if (range.step()) {
            lo = range.columnInt64(0);
            hi = range.columnInt64(1);
        }
    }
    FirstPart first;
    // Keys may lie anywhere in 64 bits, below zero too: the span is unsigned.
    const quint64 span = quint64(hi) - quint64(lo);
    if (span >= quint64(std::max<qint64>(m_splitAbove, 0)) && std::thread::hardware_concurrency() > 1) {
        // Two halves of the file scanned at once, the upper one on a
        // connection of its own; their first rows are put in order after.
        const qint64 mid = qint64(quint64(lo) + span / 2);
        const TextFilter filter = m_filter; // a scan keeps its state in the filter
        const QString path = m_db->path();
        FirstPart upper;
        std::exception_ptr failed;
        std::thread other([&] {
            try {
                const auto own = store::Database::open(path);
                upper = scanFirst(own->handle(), filter, rows, mid + 1, hi);
            } catch (...) {
                failed = std::current_exception();
            }
        });
        try {
            first = scanFirst(db, m_filter, rows, lo, mid);
        } catch (...) {
            other.join();
            throw;
        }
        other.join();
        if (failed)
            std::rethrow_exception(failed);
        first.rows += upper.rows;
        first.matched += upper.matched;
        first.keys.insert(first.keys.end(), upper.keys.begin(), upper.keys.end());
        if (!upper.keys.empty())
            first.keys = sortedKeys(&first.keys, std::max(rows, 1));
    } else {
        first = scanFirst(db, m_filter, rows, lo, hi);
    }
    m_keys = std::move(first.keys);
    m_total = int(first.rows);
    m_totals = {};
    m_firstSize = int(first.matched);
    m_narrowed = false;
    if (size_t(m_firstSize) <= m_keys.size()) {
        // Every row is on the first screen: its money is all there is to add.
        for (qint64 key : m_keys) {
            const Totals t = moneyOf(key).value_or(Totals{});
            m_totals.purchase += t.purchase;
            m_totals.presentDay += t.presentDay;
        }
        markBuilt();
        return;
    }
    m_complete = false;
    m_built = false;
    m_pending.clear();
}

void Listing::fullScan(bool withTotals)
{
    sqlite3* db = m_db->handle();
    ScanContext ctx{&m_filter, {}, m_searched, false, 0};
    for (const QString& f : m_searched)
        ctx.types.push_back(typeOf(f));
    ctx.numbersMayMatch = std::any_of(m_filter.words().begin(), m_filter.words().end(), wordFitsNumber);

    // A text order is sorted here rather than by SQLite: the scan hands over
    // each key with its text, and one sort in memory by the same comparison
    // spares the sorter's records and its files. A column of long texts
    // (beyond kMaxSortBytes in all) is left to SQLite.
    const bool sortHere = typeOf(m_sortField) == store::FieldType::Text;
    QString sql = u"SELECT rowid" + (withTotals ? QStringLiteral(", \"Purchase\", \"Present_day\"") : QString()) +
                  (sortHere ? u", " + quotedName(sortColumn()) : QString()) + u" FROM " + quotedName(kTable);
    const bool filtered = !m_filter.isEmpty() || m_condition;
    QStringList args;
    if (m_condition) {
        ctx.condition = &*m_condition;
        args << quotedName(m_condition->field);
    }
    if (!m_filter.isEmpty())
        for (const QString& f : m_searched)
            args << quotedName(f);
    if (filtered) {
        // Without a field to look in nothing can match.
        sql += args.isEmpty() ? QStringLiteral(" WHERE 0") : u" WHERE tolvane_browse(" + args.join(u',') + u')';
    }
    if (!sortHere)
        sql += orderClause();
    struct Unregister {
        sqlite3* db;
        bool on;
        ~Unregister()
        {
            if (on)
                sqlite3_create_function_v2(db, "tolvane_browse", -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, nullptr,
                                           nullptr, nullptr, nullptr);
        }
    } unregister{db, filtered};
    if (filtered)
        sqlite3_create_function_v2(db, "tolvane_browse", -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, &ctx, browseFunction,
                                   nullptr, nullptr, nullptr);
    store::Statement st(db, sql);
    std::vector<qint64> keys;
    Totals t;
    sqlite3_stmt* raw = st.handle();
    const int textCol = withTotals ? 3 : 1;
    std::string arena;
    std::vector<TextRef> refs;
    bool inMemory = sortHere;
    // Room made at once spares the copies of growing a million entries.
    keys.reserve(m_expectedRows);
    if (sortHere)
        refs.reserve(m_expectedRows);
    while (st.step()) {
        keys.push_back(sqlite3_column_int64(raw, 0));
        if (withTotals) {
            t.purchase += hundredths(raw, 1);
            t.presentDay += hundredths(raw, 2);
        }
        if (inMemory) {
            const int type = sqlite3_column_type(raw, textCol);
            if (type == SQLITE_NULL) {
                refs.push_back({0, -1});
            } else if (type == SQLITE_TEXT) {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(raw, textCol));
                const int n = sqlite3_column_bytes(raw, textCol);
                if (arena.size() + size_t(n) > kMaxSortBytes) {
                    inMemory = false;
                } else {
                    refs.push_back({arena.size(), n});
                    arena.append(p, size_t(n));
                }
            } else {
                inMemory = false; // a number or bytes in a text field: SQLite knows their place
            }
        }
    }
    st.reset();
    if (sortHere) {
        if (inMemory) {
            sortByText(keys, std::move(refs), arena);
        } else {
            // Sorted by SQLite after all, keys alone.
            std::vector<TextRef>().swap(refs);
            std::string().swap(arena);
            keys = sortedKeys(filtered ? &keys : nullptr, -1);
        }
    }
    keys.shrink_to_fit();
    m_keys = std::move(keys);
    if (!withTotals)
        return;
    m_totals = t;
    if (!filtered) {
        m_total = int(m_keys.size());
    } else if (!args.isEmpty()) {
        m_total = int(ctx.rows);
    } else {
        store::Statement count(db, u"SELECT count(*) FROM " + quotedName(kTable));
        m_total = count.step() ? int(count.columnInt64(0)) : 0;
    }
}

void Listing::narrowScan()
{
    QStringList cols{QStringLiteral("\"Purchase\""), QStringLiteral("\"Present_day\"")};
    for (const QString& f : m_searched)
        cols << quotedName(f);
    store::Statement st(m_db->handle(),
                        u"SELECT " + cols.join(u',') + u" FROM " + quotedName(kTable) + u" WHERE rowid = ?1");
    ScanContext ctx{&m_filter, {}, m_searched, false, 0};
    for (const QString& f : m_searched)
        ctx.types.push_back(typeOf(f));
    ctx.numbersMayMatch = std::any_of(m_filter.words().begin(), m_filter.words().end(), wordFitsNumber);
    sqlite3_stmt* raw = st.handle();
    std::vector<qint64> kept;
    Totals t;
    for (qint64 key : m_keys) {
        sqlite3_reset(raw);
        sqlite3_bind_int64(raw, 1, key);
        if (sqlite3_step(raw) != SQLITE_ROW)
            continue;
        m_filter.begin();
        for (int i = 0; i < int(m_searched.size()) && !m_filter.matched(); ++i) {
            const int col = i + 2;
            const int type = sqlite3_column_type(raw, col);
            const unsigned char* text = type == SQLITE_TEXT ? sqlite3_column_text(raw, col) : nullptr;
            const int bytes = type == SQLITE_TEXT ? sqlite3_column_bytes(raw, col) : 0;
            if (type == SQLITE_TEXT) {
                m_filter.take(std::string_view(reinterpret_cast<const char*>(text), size_t(bytes)));
            } else if ((type == SQLITE_INTEGER || type == SQLITE_FLOAT) && ctx.numbersMayMatch) {
                takeNumber(ctx, i, type, sqlite3_column_int64(raw, col), sqlite3_column_double(raw, col));
            }
        }
        if (m_filter.matched()) {
            kept.push_back(key);
            t.purchase += hundredths(raw, 0);
            t.presentDay += hundredths(raw, 1);
        }
    }
    sqlite3_reset(raw);
    kept.shrink_to_fit();
    m_keys = std::move(kept);
    m_totals = t;
}

} // namespace browser
