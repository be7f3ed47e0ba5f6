/*
 * Keeps and rebuilds the ordered keys of the listed entries, and formats the values shown for
 * them. The setters only store the filter, sort and condition; refresh then either tests again
 * only the keys kept (narrowScan) or runs fullScan, and markBuilt records what the keys were built
 * with, so the next refresh can tell whether a new filter merely narrows. build runs the same
 * refresh on a connection of its own for a worker thread, stopped through an SQLite progress
 * handler that watches the cancel flag; adopt takes its result back.
 */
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

namespace parts {

// Field names are looked up in the store's field table by their Latin-1 bytes; null for a name the
// table lacks.
const store::FieldDef* fieldDef(const QString& name)
{
    const QByteArray latin = name.toLatin1();
    return store::entryField(std::string_view(latin.constData(), size_t(latin.size())));
}

store::FieldType typeOf(const QString& field)
{
    const store::FieldDef* f = fieldDef(field);
    // A field the table lacks counts as text, so it sorts with the text collation and shows as
    // text.
    return f ? f->type : store::FieldType::Text;
}

store::MoneySum hundredths(sqlite3_stmt* st, int col)
{
    // An amount that cannot be read as money becomes a default MoneySum instead of failing the
    // read.
    return store::moneyInColumn(st, col).value_or(store::MoneySum());
}

} // namespace parts

QString Listing::sortColumn() const
{
    // A date shown as "14,Jun,1998" sorts by the text kept beside it for
    // sorting ("1998,06,14").
    QString column = m_sortField;
    if (m_sortField == u"Date")
        column = QStringLiteral("Date_");
    else if (m_sortField == u"On_Loan_Date")
        column = QStringLiteral("On_Loan_Date_");
    // A file without the sortable column sorts by the shown one instead.
    return m_columns.contains(column) ? column : m_sortField;
}

QString valueText(const QString& field, const QVariant& value)
{
    const store::FieldType type = typeOf(field);
    // Object fields have no text, so a picture's bytes never reach the filter or an export.
    if (type == store::FieldType::Object)
        return {};
    return store::shownText(value, store::valueKindOf(type));
}

QString moneyText(qint64 hundredths)
{
    const bool negative = hundredths < 0;
    // The magnitude is taken in unsigned arithmetic, so even the most negative qint64 does not
    // overflow when negated.
    const quint64 v = negative ? quint64(0) - quint64(hundredths) : quint64(hundredths);
    QString whole = QString::number(v / 100);
    // Commas go in from the right every three digits: 123456789 hundredths gives "1234567", then
    // commas at 4 and 1, so "1,234,567.89"; -5 gives "-0.05".
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    return (negative ? QStringLiteral("-") : QString()) + whole + u'.' +
           QStringLiteral("%1").arg(v % 100, 2, 10, QLatin1Char('0'));
}

// A sum that is not exact shows why, in place of a figure.
QString moneyText(const store::MoneySum& sum) { return sum.exact() ? moneyText(sum.hundredths()) : sum.notAdded(); }

Listing::Listing(std::shared_ptr<store::Database> db) : m_db(std::move(db))
{
    m_columns = m_db->columns(kTable);
    // No columns means the table is missing; the constructor throws rather than leaving an empty
    // listing.
    if (m_columns.isEmpty())
        throw store::StoreError(
            QStringLiteral("The collection file \"%1\" has no table \"%2\".").arg(m_db->path(), kTable));
}

Listing::~Listing() = default;

void Listing::setSearchedFields(const QStringList& fields)
{
    m_searched.clear();
    // Fields the file lacks and object fields are dropped without a word.
    for (const QString& f : fields)
        if (m_columns.contains(f) && typeOf(f) != store::FieldType::Object)
            m_searched << f;
}

void Listing::setSort(const QString& field, bool descending)
{
    // A sort field the file lacks falls back to Number.
    m_sortField = m_columns.contains(field) ? field : QStringLiteral("Number");
    m_descending = descending;
}

void Listing::setFilter(const QString& text)
{
    m_filterText = text;
    // The built state is left alone; refresh decides whether the new words only narrow the old
    // ones.
    m_filter = TextFilter(text);
}

void Listing::setCondition(std::optional<FieldCondition> condition)
{
    // The check comes before the assignment, so a bad condition leaves the old one in place.
    if (condition && !m_columns.contains(condition->field))
        throw store::StoreError(QStringLiteral("The collection has no field \"%1\".").arg(condition->field));
    m_condition = std::move(condition);
    m_built = false; // a list of other rows: nothing to narrow
}

QString Listing::orderClause() const
{
    const QString dir = m_descending ? QStringLiteral(" DESC") : QString();
    QString expr;
    // Texts sort with the TOLVANE collation, objects by their length (an absent one is NULL, which
    // SQLite puts first when ascending), other fields by their value.
    switch (typeOf(m_sortField)) {
    case store::FieldType::Text:
        expr = quotedName(sortColumn()) + u" COLLATE TOLVANE";
        break;
    case store::FieldType::Object:
        expr = u"length(" + quotedName(sortColumn()) + u")";
        break;
    default:
        expr = quotedName(sortColumn());
    }
    // rowid breaks ties in the same direction, making the order total, so equal values keep one
    // order from scan to scan.
    return u" ORDER BY " + expr + dir + u", rowid" + dir;
}

bool Listing::canNarrow() const
{
    // Narrowing needs a list built with the same searched fields and sort, words that narrow the
    // built ones, and few rows left: with 10000 in total, only under 2500 kept keys.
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
    // Runs after either scan, so the next refresh compares against what was just built.
    markBuilt();
}

void Listing::markBuilt()
{
    // A build is whole, so the values remembered from before writes are dropped with the old list.
    m_complete = true;
    m_pending.clear();
    m_pendingMet.clear();
    m_builtFilter = m_filter;
    m_builtSearched = m_searched;
    m_builtSort = m_sortField;
    m_builtDescending = m_descending;
    m_built = true;
}

std::vector<qint64> Listing::sortedKeys(const std::vector<qint64>* only, qint64 limit) const
{
    // Limit -1 means no limit in SQLite, so sortedKeys(nullptr, -1) gives every row.
    store::Statement st(m_db->handle(),
                        u"SELECT rowid FROM " + quotedName(kTable) +
                            (only ? QStringLiteral(" WHERE rowid IN (SELECT value FROM json_each(?1))") : QString()) +
                            orderClause() + u" LIMIT ?2");
    if (only) {
        // The keys go in as one JSON array in a single parameter, so any number of keys needs one
        // bind: keys 7, 3 and 12 give "[7,3,12]".
        QByteArray list = "[";
        for (size_t i = 0; i < only->size(); ++i)
            list += (i ? "," : "") + QByteArray::number((*only)[i]);
        list += ']';
        st.bind(1, QString::fromLatin1(list));
    }
    st.bind(2, limit);
    std::vector<qint64> out;
    // Room for the count the first screen made, when the whole table is sorted.
    out.reserve(only ? only->size() : m_expectedRows);
    while (st.step())
        out.push_back(st.columnInt64(0));
    return out;
}

Listing::Recipe Listing::recipe() const
{
    // The first screen's size travels as expectedRows, so the worker's scan can make room for its
    // rows at once.
    return {m_db->path(), m_searched, m_sortField, m_descending, m_filterText, m_condition, m_firstSize};
}

std::optional<Listing::Built> Listing::build(const Recipe& recipe, const std::atomic<bool>& cancel)
{
    // The worker's listing opens the file itself and never shares the window's connection.
    Listing l(store::Database::open(recipe.path));
    l.setSearchedFields(recipe.searched);
    l.setSort(recipe.sort, recipe.descending);
    l.setFilter(recipe.filter);
    l.setCondition(recipe.condition);
    l.m_cancel = &cancel;
    l.m_expectedRows = size_t(std::max(recipe.expectedRows, 0));
    sqlite3* db = l.m_db->handle();
    // Every 4096 virtual-machine steps SQLite asks this handler; returning 1 when cancel is set
    // interrupts the running statement, which surfaces as a StoreError, hence the check on cancel
    // below.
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
    // Cancel is checked again after the handler is cleared, because it may have been set after the
    // last check; a late cancel still throws the list away.
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    if (cancel)
        return std::nullopt;
    return Built{std::move(l.m_keys), l.m_total, l.m_totals};
}

void Listing::adopt(Built&& built)
{
    // A whole list replaces the first screen; markBuilt records the current settings, so the list
    // must come from this listing's recipe.
    m_keys = std::move(built.keys);
    m_total = built.total;
    m_totals = built.totals;
    m_narrowed = false;
    markBuilt();
}

qint64 Listing::fileBytes() const { return QFileInfo(m_db->path()).size(); }

int Listing::rowOf(qint64 key) const
{
    // A linear search over every key: -1 when the entry is not listed.
    const auto it = std::find(m_keys.begin(), m_keys.end(), key);
    return it == m_keys.end() ? -1 : int(it - m_keys.begin());
}

std::optional<Totals> Listing::moneyOf(qint64 key) const
{
    store::Statement st(m_db->handle(),
                        u"SELECT \"Purchase\", \"Present_day\" FROM " + quotedName(kTable) + u" WHERE rowid = ?1");
    st.bind(1, key);
    // A row gone from the file gives no totals.
    if (!st.step())
        return std::nullopt;
    return Totals{hundredths(st.handle(), 0), hundredths(st.handle(), 1)};
}

} // namespace browser
