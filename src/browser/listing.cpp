#include "browser/listing.h"

#include "store/database.h"
#include "store/fields.h"
#include "store/storeerror.h"
#include "store/valuetext.h"

#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <thread>

namespace browser {

namespace {

constexpr int kPageKeys = 128;
constexpr size_t kMaxSortBytes = 64u << 20; // texts sorted in memory at most
static_assert(kMaxSortBytes < (size_t(1) << 32), "offsets into the sort's texts are 32 bits");
const QString kTable = QStringLiteral("ferlo");

QString quoted(const QString& name)
{
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

const store::FieldDef* fieldDef(const QString& name)
{
    const QByteArray latin = name.toLatin1();
    return store::entryField(std::string_view(latin.constData(), size_t(latin.size())));
}

store::FieldType typeOf(const QString& field)
{
    const store::FieldDef* f = fieldDef(field);
    return f ? f->type : store::FieldType::Text;
}

store::MoneySum hundredths(sqlite3_stmt* st, int col)
{
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return store::MoneySum::ofWhole(sqlite3_column_int64(st, col));
    case SQLITE_FLOAT:
        return store::MoneySum::ofNumber(sqlite3_column_double(st, col));
    case SQLITE_TEXT: {
        // Another program's text: an empty one is no value, any other is
        // no number (the column keeps every number as a number).
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        const std::string_view text(p ? p : "", size_t(sqlite3_column_bytes(st, col)));
        if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
            return {};
        return store::MoneySum::notANumber();
    }
    default:
        return store::MoneySum::notANumber();
    }
}

// What the scan function needs: the filter and the kind of each field.
struct ScanContext {
    const TextFilter* filter;
    std::vector<store::FieldType> types;
    QStringList fields;
    bool numbersMayMatch = false;
    qint64 rows = 0;
    // With a condition, the first argument of the scan function is the
    // value it tests; the searched fields follow.
    const FieldCondition* condition = nullptr;
};

// A value handed to a scan function, as Statement::column reads it.
QVariant valueOf(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
    default:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
    }
}

// Whether the row meets the condition, if there is one; the number of
// arguments it took.
bool conditionMet(const ScanContext& ctx, int argc, sqlite3_value** argv, int& taken)
{
    taken = ctx.condition ? 1 : 0;
    return !ctx.condition || (argc > 0 && ctx.condition->test(valueOf(argv[0])));
}

bool wordFitsNumber(const std::string& w)
{
    return std::all_of(w.begin(), w.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'i' || c == 'n' ||
               c == 'f' || c == 'a';
    });
}

// The text valueText gives a number, written into buf without building a
// QString where the number is the usual kind: a whole number, or money
// that two decimals write exactly. Empty when the slow way must decide.
std::string_view quickNumberText(store::FieldType field, int type, sqlite3_int64 whole, double real, char* buf,
                                 size_t size)
{
    if (type == SQLITE_INTEGER && field != store::FieldType::Decimal) {
        const auto r = std::to_chars(buf, buf + size, whole);
        return {buf, size_t(r.ptr - buf)};
    }
    if (field != store::FieldType::Decimal)
        return {};
    const double v = type == SQLITE_INTEGER ? double(whole) : real;
    if (!std::isfinite(v) || std::fabs(v) > 1e15)
        return {};
    const int n = std::snprintf(buf, size, "%.2f", v);
    if (n <= 0 || size_t(n) >= size || std::strtod(buf, nullptr) != v)
        return {};
    return {buf, size_t(n)};
}

// Hands a number to the filter, as the table would show it.
void takeNumber(const ScanContext& ctx, int i, int type, sqlite3_int64 whole, double real)
{
    char buf[64];
    const std::string_view quick = quickNumberText(ctx.types[size_t(i)], type, whole, real, buf, sizeof buf);
    if (!quick.empty()) {
        ctx.filter->take(quick);
        return;
    }
    const QVariant value = type == SQLITE_INTEGER ? QVariant(qlonglong(whole)) : QVariant(real);
    ctx.filter->take(valueText(ctx.fields[i], value).toStdString());
}

// Hands one field to the filter.
void takeValue(const ScanContext& ctx, int i, int type, const unsigned char* text, int bytes, sqlite3_value* v)
{
    switch (type) {
    case SQLITE_NULL:
    case SQLITE_BLOB:
        return;
    case SQLITE_TEXT:
        ctx.filter->take(std::string_view(reinterpret_cast<const char*>(text), size_t(bytes)));
        return;
    default:
        if (ctx.numbersMayMatch)
            takeNumber(ctx, i, type, sqlite3_value_int64(v), sqlite3_value_double(v));
    }
}

// tolvane_browse(field, ...): whether the row passes the filter. Registered
// only for the length of one scan; the user's words reach it as data, never
// as part of the query.
void browseFunction(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    auto* ctx = static_cast<ScanContext*>(sqlite3_user_data(c));
    int first = 0;
    if (!conditionMet(*ctx, argc, argv, first)) {
        sqlite3_result_int(c, 0);
        return;
    }
    ++ctx->rows;
    ctx->filter->begin();
    for (int i = first; i < argc && !ctx->filter->matched(); ++i) {
        const int type = sqlite3_value_type(argv[i]);
        const unsigned char* text = type == SQLITE_TEXT ? sqlite3_value_text(argv[i]) : nullptr;
        const int bytes = type == SQLITE_TEXT ? sqlite3_value_bytes(argv[i]) : 0;
        takeValue(*ctx, i - first, type, text, bytes, argv[i]);
    }
    sqlite3_result_int(c, ctx->filter->matched());
}

// What the first-screen scan learns of every row on its way.
struct FirstContext {
    ScanContext scan;
    bool filtered = false;
    qint64 matched = 0;
};

// tolvane_first(field, ...): whether the row passes the filter, counting
// the rows and those that pass, so that one scan gives the first screen and
// both counts. It reads only the fields searched: the money, far along each
// row, is added up by the whole build.
void firstFunction(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    auto* ctx = static_cast<FirstContext*>(sqlite3_user_data(c));
    int first = 0;
    if (!conditionMet(ctx->scan, argc, argv, first)) {
        sqlite3_result_int(c, 0);
        return;
    }
    ++ctx->scan.rows;
    bool matched = true;
    if (ctx->filtered) {
        ctx->scan.filter->begin();
        for (int i = first; i < argc && !ctx->scan.filter->matched(); ++i) {
            const int type = sqlite3_value_type(argv[i]);
            const unsigned char* text = type == SQLITE_TEXT ? sqlite3_value_text(argv[i]) : nullptr;
            const int bytes = type == SQLITE_TEXT ? sqlite3_value_bytes(argv[i]) : 0;
            takeValue(ctx->scan, i - first, type, text, bytes, argv[i]);
        }
        matched = ctx->scan.filter->matched();
    }
    ctx->matched += matched;
    sqlite3_result_int(c, matched);
}

// Thrown from inside the sort when its owner has stopped it.
struct Cancelled {};

} // namespace

QString Listing::sortColumn() const
{
    // A date shown as "14,Jun,1998" sorts by the text kept beside it for
    // sorting ("1998,06,14").
    QString column = m_sortField;
    if (m_sortField == u"Date")
        column = QStringLiteral("Date_");
    else if (m_sortField == u"On_Loan_Date")
        column = QStringLiteral("On_Loan_Date_");
    return m_columns.contains(column) ? column : m_sortField;
}

QString valueText(const QString& field, const QVariant& value)
{
    const store::FieldType type = typeOf(field);
    if (type == store::FieldType::Object)
        return {};
    return store::shownText(value, store::valueKindOf(type));
}

QString moneyText(qint64 hundredths)
{
    const bool negative = hundredths < 0;
    const quint64 v = negative ? quint64(0) - quint64(hundredths) : quint64(hundredths);
    QString whole = QString::number(v / 100);
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    return (negative ? QStringLiteral("-") : QString()) + whole + u'.' +
           QStringLiteral("%1").arg(v % 100, 2, 10, QLatin1Char('0'));
}

QString moneyText(const store::MoneySum& sum) { return sum.exact() ? moneyText(sum.hundredths()) : sum.notAdded(); }

Listing::Listing(std::shared_ptr<store::Database> db) : m_db(std::move(db))
{
    m_columns = m_db->columns(kTable);
    if (m_columns.isEmpty())
        throw store::StoreError(
            QStringLiteral("The collection file \"%1\" has no table \"%2\".").arg(m_db->path(), kTable));
}

Listing::~Listing() = default;

void Listing::setSearchedFields(const QStringList& fields)
{
    m_searched.clear();
    for (const QString& f : fields)
        if (m_columns.contains(f) && typeOf(f) != store::FieldType::Object)
            m_searched << f;
}

void Listing::setSort(const QString& field, bool descending)
{
    m_sortField = m_columns.contains(field) ? field : QStringLiteral("Number");
    m_descending = descending;
}

void Listing::setFilter(const QString& text)
{
    m_filterText = text;
    m_filter = TextFilter(text);
}

void Listing::setCondition(std::optional<FieldCondition> condition)
{
    if (condition && !m_columns.contains(condition->field))
        throw store::StoreError(QStringLiteral("The collection has no field \"%1\".").arg(condition->field));
    m_condition = std::move(condition);
    m_built = false; // a list of other rows: nothing to narrow
}

QString Listing::orderClause() const
{
    const QString dir = m_descending ? QStringLiteral(" DESC") : QString();
    QString expr;
    switch (typeOf(m_sortField)) {
    case store::FieldType::Text:
        expr = quoted(sortColumn()) + u" COLLATE TOLVANE";
        break;
    case store::FieldType::Object:
        expr = u"length(" + quoted(sortColumn()) + u")";
        break;
    default:
        expr = quoted(sortColumn());
    }
    return u" ORDER BY " + expr + dir + u", rowid" + dir;
}

bool Listing::canNarrow() const
{
    return m_built && !m_filter.isEmpty() && m_builtSearched == m_searched && m_builtSort == m_sortField &&
           m_builtDescending == m_descending && m_filter.narrows(m_builtFilter) &&
           // reading rows one by one costs a few times a scan's row: worth
           // it only when few are left
           m_keys.size() * 4 < size_t(std::max(m_total, 1));
}

void Listing::refresh()
{
    const bool canNarrow = this->canNarrow();
    m_narrowed = canNarrow;
    // Another order of the same rows: the totals and the count stay, and
    // the sort carries the keys alone.
    const bool sameRows = m_built && m_builtSearched == m_searched && m_filter.words() == m_builtFilter.words() &&
                          (m_builtSort != m_sortField || m_builtDescending != m_descending);
    if (canNarrow)
        narrowScan();
    else
        fullScan(!sameRows);
    markBuilt();
}

void Listing::markBuilt()
{
    m_complete = true;
    m_pending.clear();
    m_pendingMet.clear();
    m_builtFilter = m_filter;
    m_builtSearched = m_searched;
    m_builtSort = m_sortField;
    m_builtDescending = m_descending;
    m_built = true;
}

Listing::FirstPart Listing::scanFirst(sqlite3* db, const TextFilter& filter, int rows, qint64 from, qint64 to) const
{
    FirstContext ctx{{&filter, {}, m_searched, false, 0}, !filter.isEmpty(), 0};
    for (const QString& f : m_searched)
        ctx.scan.types.push_back(typeOf(f));
    ctx.scan.numbersMayMatch = std::any_of(filter.words().begin(), filter.words().end(), wordFitsNumber);
    QStringList args;
    if (m_condition) {
        ctx.scan.condition = &*m_condition;
        args << quoted(m_condition->field);
    }
    if (ctx.filtered)
        for (const QString& f : m_searched)
            args << quoted(f);
    // SQLite keeps only the first rows while it scans: no sorter's records,
    // no files, one pass.
    const QString sql = u"SELECT rowid FROM " + quoted(kTable) + u" WHERE rowid BETWEEN ?2 AND ?3 AND tolvane_first(" +
                        args.join(u',') + u')' + orderClause() + u" LIMIT ?1";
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
        store::Statement range(db, u"SELECT (SELECT min(rowid) FROM " + quoted(kTable) +
                                       u"), (SELECT max(rowid) FROM " + quoted(kTable) + u')');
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

std::vector<qint64> Listing::sortedKeys(const std::vector<qint64>* only, qint64 limit) const
{
    store::Statement st(m_db->handle(),
                        u"SELECT rowid FROM " + quoted(kTable) +
                            (only ? QStringLiteral(" WHERE rowid IN (SELECT value FROM json_each(?1))") : QString()) +
                            orderClause() + u" LIMIT ?2");
    if (only) {
        QByteArray list = "[";
        for (size_t i = 0; i < only->size(); ++i)
            list += (i ? "," : "") + QByteArray::number((*only)[i]);
        list += ']';
        st.bind(1, QString::fromLatin1(list));
    }
    st.bind(2, limit);
    std::vector<qint64> out;
    out.reserve(only ? only->size() : m_expectedRows);
    while (st.step())
        out.push_back(st.columnInt64(0));
    return out;
}

Listing::Recipe Listing::recipe() const
{
    return {m_db->path(), m_searched, m_sortField, m_descending, m_filterText, m_condition, m_firstSize};
}

std::optional<Listing::Built> Listing::build(const Recipe& recipe, const std::atomic<bool>& cancel)
{
    Listing l(store::Database::open(recipe.path));
    l.setSearchedFields(recipe.searched);
    l.setSort(recipe.sort, recipe.descending);
    l.setFilter(recipe.filter);
    l.setCondition(recipe.condition);
    l.m_cancel = &cancel;
    l.m_expectedRows = size_t(std::max(recipe.expectedRows, 0));
    sqlite3* db = l.m_db->handle();
    sqlite3_progress_handler(
        db, 4096, [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
        const_cast<std::atomic<bool>*>(&cancel));
    try {
        l.refresh();
    } catch (const Cancelled&) {
        return std::nullopt;
    } catch (const store::StoreError&) {
        if (cancel)
            return std::nullopt; // the scan was interrupted
        throw;
    }
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    if (cancel)
        return std::nullopt;
    return Built{std::move(l.m_keys), l.m_total, l.m_totals};
}

void Listing::adopt(Built&& built)
{
    m_keys = std::move(built.keys);
    m_total = built.total;
    m_totals = built.totals;
    m_narrowed = false;
    markBuilt();
}

qint64 Listing::fileBytes() const { return QFileInfo(m_db->path()).size(); }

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
                  (sortHere ? u", " + quoted(sortColumn()) : QString()) + u" FROM " + quoted(kTable);
    const bool filtered = !m_filter.isEmpty() || m_condition;
    QStringList args;
    if (m_condition) {
        ctx.condition = &*m_condition;
        args << quoted(m_condition->field);
    }
    if (!m_filter.isEmpty())
        for (const QString& f : m_searched)
            args << quoted(f);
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
        store::Statement count(db, u"SELECT count(*) FROM " + quoted(kTable));
        m_total = count.step() ? int(count.columnInt64(0)) : 0;
    }
}

void Listing::sortByText(std::vector<qint64>& keys, std::vector<TextRef>&& refs, const std::string& arena) const
{
    // Empty fields (NULL) first, as SQLite puts them; then the texts in the
    // collation's order; equal texts by key, as "ORDER BY f, rowid" does.
    //
    // Each text carries its first eight bytes, lower-cased, when they are
    // plain ASCII: there the collation compares lower-cased bytes one by one,
    // so two such beginnings that differ decide the order without reading
    // the texts, which lie scattered in memory. Texts of eight bytes or
    // fewer carry their exact bytes too, which decide between texts equal
    // but for case, as the collation's last step does.
    struct Item {
        quint64 folded = 0;
        quint64 exact = 0;
        qint64 key = 0;
        quint32 offset = 0;  // in the arena, which holds kMaxSortBytes at most
        qint32 size = -1;    // -1: no value
        bool ascii8 = false; // folded holds the whole beginning
    };
    const char* base = arena.data();
    std::vector<Item> items(keys.size());
    for (size_t i = 0; i < items.size(); ++i) {
        Item& it = items[i];
        it.key = keys[i];
        it.offset = quint32(refs[i].offset);
        it.size = refs[i].size;
        if (it.size < 0)
            continue;
        const char* p = base + refs[i].offset;
        const int n = std::min(it.size, 8);
        bool ascii = true;
        for (int k = 0; k < 8; ++k) {
            const unsigned char c = k < n ? static_cast<unsigned char>(p[k]) : 0;
            ascii = ascii && c < 0x80;
            it.folded = (it.folded << 8) | (c >= 'A' && c <= 'Z' ? c + 32 : c);
            it.exact = (it.exact << 8) | c;
        }
        it.ascii8 = ascii;
    }
    std::vector<TextRef>().swap(refs); // the items hold all that is needed now
    const std::atomic<bool>* cancel = m_cancel;
    unsigned calls = 0;
    const auto less = [&](const Item& a, const Item& b) {
        if (cancel && (++calls & 0xffff) == 0 && cancel->load())
            throw Cancelled{};
        if ((a.size < 0) != (b.size < 0))
            return a.size < 0;
        if (a.size >= 0) {
            if (a.ascii8 && b.ascii8) {
                if (a.folded != b.folded)
                    return a.folded < b.folded;
                if (a.size <= 8 && a.size == b.size) {
                    if (a.exact != b.exact)
                        return a.exact < b.exact;
                    return a.key < b.key;
                }
            }
            const int c = store::Database::collateUtf8(base + a.offset, a.size, base + b.offset, b.size);
            if (c != 0)
                return c < 0;
        }
        return a.key < b.key;
    };
    std::sort(items.begin(), items.end(), less);
    if (m_descending)
        for (size_t i = 0; i < items.size(); ++i)
            keys[items.size() - 1 - i] = items[i].key;
    else
        for (size_t i = 0; i < items.size(); ++i)
            keys[i] = items[i].key;
}

void Listing::narrowScan()
{
    QStringList cols{QStringLiteral("\"Purchase\""), QStringLiteral("\"Present_day\"")};
    for (const QString& f : m_searched)
        cols << quoted(f);
    store::Statement st(m_db->handle(),
                        u"SELECT " + cols.join(u',') + u" FROM " + quoted(kTable) + u" WHERE rowid = ?1");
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

int Listing::rowOf(qint64 key) const
{
    const auto it = std::find(m_keys.begin(), m_keys.end(), key);
    return it == m_keys.end() ? -1 : int(it - m_keys.begin());
}

std::optional<Totals> Listing::moneyOf(qint64 key) const
{
    store::Statement st(m_db->handle(),
                        u"SELECT \"Purchase\", \"Present_day\" FROM " + quoted(kTable) + u" WHERE rowid = ?1");
    st.bind(1, key);
    if (!st.step())
        return std::nullopt;
    return Totals{hundredths(st.handle(), 0), hundredths(st.handle(), 1)};
}

bool Listing::meetsCondition(qint64 key) const
{
    if (!m_condition)
        return true;
    store::Statement st(m_db->handle(),
                        u"SELECT " + quoted(m_condition->field) + u" FROM " + quoted(kTable) + u" WHERE rowid = ?1");
    st.bind(1, key);
    return st.step() && m_condition->test(st.column(0));
}

bool Listing::rowMatches(qint64 key) const
{
    if (!meetsCondition(key))
        return false;
    if (m_filter.isEmpty())
        return true;
    if (m_searched.isEmpty())
        return false;
    QStringList cols;
    for (const QString& f : m_searched)
        cols << quoted(f);
    store::Statement st(m_db->handle(),
                        u"SELECT " + cols.join(u',') + u" FROM " + quoted(kTable) + u" WHERE rowid = ?1");
    st.bind(1, key);
    if (!st.step())
        return false;
    m_filter.begin();
    for (int i = 0; i < int(m_searched.size()) && !m_filter.matched(); ++i)
        m_filter.take(valueText(m_searched[i], st.column(i)).toStdString());
    return m_filter.matched();
}

void Listing::beforeWrite(qint64 key)
{
    // With a condition the total counts the entries meeting it: a write may
    // bring an entry in or take it out.
    if (m_condition)
        m_pendingMet[key] = meetsCondition(key);
    if (rowOf(key) < 0)
        return;
    if (const auto money = moneyOf(key))
        m_pending[key] = *money;
}

Listing::Effect Listing::afterWrite(qint64 key, Write what)
{
    const int row = rowOf(key);
    Totals before;
    if (const auto it = m_pending.find(key); it != m_pending.end()) {
        before = it->second;
        m_pending.erase(it);
    }
    bool metBefore = false;
    if (const auto it = m_pendingMet.find(key); it != m_pendingMet.end()) {
        metBefore = it->second;
        m_pendingMet.erase(it);
    }
    if (what == Write::Deleted) {
        if (!m_condition || metBefore)
            --m_total;
        if (row < 0)
            return {};
        m_totals.purchase -= before.purchase;
        m_totals.presentDay -= before.presentDay;
        return {Effect::Removed, row};
    }
    if (what == Write::Added && !m_condition)
        ++m_total;
    if (m_condition)
        m_total += int(meetsCondition(key)) - int(metBefore);
    const bool matches = rowMatches(key);
    const Totals now = moneyOf(key).value_or(Totals{});
    if (row >= 0) {
        m_totals.purchase -= before.purchase;
        m_totals.presentDay -= before.presentDay;
        if (!matches)
            return {Effect::Removed, row};
        m_totals.purchase += now.purchase;
        m_totals.presentDay += now.presentDay;
        // An edited entry keeps its place until the list is sorted again,
        // as it does in the main window until the entry order is updated.
        return {Effect::Changed, row};
    }
    if (!matches)
        return {};
    // A new entry, or one that now matches the filter, comes last.
    m_totals.purchase += now.purchase;
    m_totals.presentDay += now.presentDay;
    return {Effect::Inserted, int(m_keys.size())};
}

void Listing::apply(const Effect& effect, qint64 key)
{
    if (effect.kind == Effect::Removed)
        m_keys.erase(m_keys.begin() + effect.row);
    else if (effect.kind == Effect::Inserted)
        m_keys.push_back(key);
}

std::vector<QVariantList> Listing::readRows(int first, int count, const QStringList& fields) const
{
    std::vector<QVariantList> out;
    first = std::max(first, 0);
    count = std::min(count, size() - first);
    if (count <= 0)
        return out;
    if (!m_page || m_pageFields != fields) {
        QStringList cols;
        for (const QString& f : fields) {
            if (!m_columns.contains(f))
                cols << QStringLiteral("NULL");
            else if (typeOf(f) == store::FieldType::Object)
                cols << u"length(" + quoted(f) + u')'; // the picture itself is read only for its thumbnail
            else
                cols << quoted(f);
        }
        QStringList marks;
        for (int i = 1; i <= kPageKeys; ++i)
            marks << u'?' + QString::number(i);
        m_page = std::make_unique<store::Statement>(m_db->handle(), u"SELECT rowid, " + cols.join(u',') + u" FROM " +
                                                                        quoted(kTable) + u" WHERE rowid IN (" +
                                                                        marks.join(u',') + u')');
        m_pageFields = fields;
    }
    out.resize(size_t(count));
    // Rows whose keys are not known yet (the list is still being built)
    // come back empty like rows gone from the file.
    const int known = std::clamp(int(m_keys.size()) - first, 0, count);
    for (int done = 0; done < known; done += kPageKeys) {
        const int n = std::min(kPageKeys, known - done);
        std::unordered_map<qint64, int> at;
        m_page->reset();
        for (int i = 0; i < n; ++i) {
            const qint64 k = m_keys[size_t(first + done + i)];
            at.emplace(k, done + i);
            sqlite3_bind_int64(m_page->handle(), i + 1, k);
        }
        while (m_page->step()) {
            const auto it = at.find(m_page->columnInt64(0));
            if (it == at.end())
                continue;
            QVariantList row;
            row.reserve(fields.size());
            for (int c = 0; c < int(fields.size()); ++c)
                row << m_page->column(c + 1);
            out[size_t(it->second)] = std::move(row);
        }
        m_page->reset();
    }
    for (QVariantList& r : out)
        if (r.isEmpty())
            for (int c = 0; c < int(fields.size()); ++c)
                r << QVariant();
    return out;
}

QByteArray Listing::readObject(qint64 key) const
{
    if (!m_columns.contains(QStringLiteral("OLE_Picture")))
        return {};
    store::Statement st(m_db->handle(), u"SELECT \"OLE_Picture\" FROM " + quoted(kTable) + u" WHERE rowid = ?1");
    st.bind(1, key);
    return st.step() ? st.column(0).toByteArray() : QByteArray();
}

} // namespace browser
