/*
 * Reads the entries table through SQLite and sorts each row into a group by the grouping's field.
 * Text values are grouped by their folded form; dates are grouped by year or decade, parsed from
 * the text's leading digits. A group's quantity, purchase and present-day figures are summed in
 * 128-bit sums that also count values too large to hold. Each distinct spelling keeps its own
 * entry count, so a group can be named after its most used spelling. The tally follows single
 * writes through pending rows taken before a write and counted out after it. Helpers turn a tally
 * into ranked or time-ordered parts for the charts.
 */
#include "statistics/tally.h"

#include "store/database.h"
#include "store/money.h"
#include "store/storeerror.h"
#include "store/texts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <sqlite3.h>

namespace statistics {

namespace {

using State = EntryFigures::State;

// Bounds of a 64-bit figure; fits narrows 128-bit sums against them.
constexpr qint64 kMost = std::numeric_limits<qint64>::max();
constexpr qint64 kLeast = std::numeric_limits<qint64>::min();
// The largest magnitude a double may have to become 64 bits (2^63 is not one).
constexpr double kDoubleLimit = 9223372036854775808.0;

QString quoted(std::string_view name) { return store::quotedName(store::latin1(name)); }

// Gives nothing when a 128-bit value lies outside the 64-bit range.
std::optional<qint64> fits(__int128 v)
{
    if (v > kMost || v < kLeast)
        return std::nullopt;
    return qint64(v);
}

// Only spaces and tabs are trimmed, at both ends.
std::string_view trimmed(std::string_view t)
{
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.remove_suffix(1);
    return t;
}

// A number written as a text (a value another program stored as text): the
// whole text must be the number.
std::optional<double> numberInText(std::string_view t)
{
    // One leading '+' is dropped because from_chars does not accept it. The rest must parse
    // completely, so "12abc" gives nothing.
    if (t.empty())
        return std::nullopt;
    if (t.front() == '+')
        t.remove_prefix(1);
    double d = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), d);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size())
        return std::nullopt;
    return d;
}

// Whole numbers become the quantity; for example, 3.0 gives 3. A fraction such as 2.5, or NaN, is
// not a number. Infinity and whole values of 2^63 or more are too large.
State quantityOfDouble(double d, qint64& out)
{
    if (std::isnan(d))
        return State::NotNumber;
    if (!(std::fabs(d) < kDoubleLimit))
        return std::isinf(d) || d == std::floor(d) ? State::TooLarge : State::NotNumber;
    if (d != std::floor(d))
        return State::NotNumber; // a fraction of a coin
    out = qint64(d);
    return State::Number;
}

// A null text pointer gives an empty view. The length comes from the column's byte count, not from
// a terminator.
std::string_view textColumn(sqlite3_stmt* st, int col)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return p ? std::string_view(p, size_t(sqlite3_column_bytes(st, col))) : std::string_view();
}

// Read as the browser reads it for its totals.
State moneyColumn(sqlite3_stmt* st, int col, qint64& out)
{
    const std::optional<store::MoneySum> m = store::moneyInColumn(st, col);
    if (!m)
        return State::Empty;
    if (m->exact()) {
        out = m->hundredths();
        return State::Number;
    }
    return m->holdsNotANumber() ? State::NotNumber : State::TooLarge;
}

// Integers are taken as they are, and reals through quantityOfDouble. Text is trimmed and first
// tried as an integer, then as a real. For example, " +12 " gives 12, "3.0" gives 3, and "2.5" is
// not a number. Empty text counts as empty; blobs are not numbers.
State quantityColumn(sqlite3_stmt* st, int col, qint64& out)
{
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_NULL:
        return State::Empty;
    case SQLITE_INTEGER:
        out = sqlite3_column_int64(st, col);
        return State::Number;
    case SQLITE_FLOAT:
        return quantityOfDouble(sqlite3_column_double(st, col), out);
    case SQLITE_TEXT: {
        std::string_view t = trimmed(textColumn(st, col));
        if (t.empty())
            return State::Empty;
        if (t.front() == '+')
            t.remove_prefix(1);
        qint64 v = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        if (r.ec == std::errc() && r.ptr == t.data() + t.size()) {
            out = v;
            return State::Number;
        }
        const auto d = numberInText(t);
        return d ? quantityOfDouble(*d, out) : State::NotNumber;
    }
    default:
        return State::NotNumber;
    }
}

// The figures of an entry from three columns: quantity, purchase, present day.
EntryFigures figuresOf(sqlite3_stmt* st, int first)
{
    EntryFigures e;
    e.quantityState = quantityColumn(st, first, e.quantity);
    e.purchaseState = moneyColumn(st, first + 1, e.purchase);
    e.presentState = moneyColumn(st, first + 2, e.present);
    return e;
}

// Empty and non-numeric values add nothing. Too-large ones are only counted, which makes the sum's
// value unknown.
void addTo(ExactSum& sum, State state, qint64 v, int sign)
{
    if (state == State::Number)
        sum.add(v, sign);
    else if (state == State::TooLarge)
        sum.addTooLarge(sign);
}

// Rounds toward minus infinity in tens: 1987 gives 1980, while -3 and -10 give -10 and -11 gives
// -20.
qint64 decadeOf(qint64 year) { return year >= 0 ? year / 10 * 10 : -((-year + 9) / 10 * 10); }

QString periodKey(Grouping g, qint64 year) { return QString::number(g == Grouping::Decade ? decadeOf(year) : year); }

} // namespace

// An unknown grouping falls back to the first definition.
const GroupingDef& groupingDef(Grouping g)
{
    for (const GroupingDef& d : kGroupings)
        if (d.grouping == g)
            return d;
    return kGroupings.front();
}

// Reads an optional '-' and at most nine digits. The text must end there or continue with a comma.
// For example, "1987" and "1987,5" give 1987, "-44" gives -44, and "1987-05", "", "-" or ten
// digits give nothing.
std::optional<qint64> yearOf(std::string_view t)
{
    size_t i = 0;
    const bool negative = !t.empty() && t.front() == '-';
    if (negative)
        ++i;
    qint64 year = 0;
    size_t digits = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++digits) {
        if (digits == 9)
            return std::nullopt; // no year of ours is that long
        year = year * 10 + (t[i] - '0');
    }
    if (digits == 0 || (i < t.size() && t[i] != ','))
        return std::nullopt;
    return negative ? -year : year;
}

// Builds the same key the tally gives its groups, so a value shown in the browser can be matched
// to a group. A null or empty value gives the empty key of the group without a value.
QString groupKeyOf(Grouping g, const QVariant& value)
{
    if (value.isNull())
        return {};
    const QString text = value.toString();
    if (isPeriod(g)) {
        const QByteArray utf8 = text.toUtf8();
        const auto year = yearOf(std::string_view(utf8.constData(), size_t(utf8.size())));
        return year ? periodKey(g, *year) : QString();
    }
    return text.isEmpty() ? QString() : store::foldedText(text);
}

// Key and grouping are captured by value, so the test does not depend on the tally staying alive.
std::function<bool(const QVariant&)> memberTest(Grouping g, const QString& key)
{
    return [g, key](const QVariant& v) { return groupKeyOf(g, v) == key; };
}

// Unknown when any contribution was too large, or when the exact sum does not fit 64 bits.
std::optional<qint64> ExactSum::value() const
{
    if (m_tooLarge != 0)
        return std::nullopt;
    return fits(m_sum);
}

// A sign of +1 adds an entry and -1 takes it back off, which keeps adding and removing symmetric.
// An entry without a quantity counts as one coin; priced counts entries whose purchase was a
// number, even a too-large one.
void Figures::add(const EntryFigures& e, int sign)
{
    entries += sign;
    if (e.quantityState == State::Empty)
        coins.add(1, sign); // an entry without a quantity is one coin
    else
        addTo(coins, e.quantityState, e.quantity, sign);
    addTo(purchase, e.purchaseState, e.purchase, sign);
    addTo(present, e.presentState, e.present, sign);
    if (e.purchaseState == State::Number || e.purchaseState == State::TooLarge)
        priced += sign;
    if (e.hasNotNumber())
        notNumbers += sign;
}

// Present value minus purchase, computed in 128 bits and unknown when either side holds a
// too-large value.
std::optional<qint64> Figures::gain() const
{
    if (purchase.tooLarge() || present.tooLarge())
        return std::nullopt;
    return fits(present.raw() - purchase.raw());
}

// Rounds half away from zero on the magnitude. For example, a sum of 5 over 2 priced entries gives
// (10 + 2) / 4 = 3, and -5 gives -3.
std::optional<qint64> Figures::averagePaid() const
{
    if (priced <= 0 || purchase.tooLarge())
        return std::nullopt;
    const __int128 sum = purchase.raw();
    const __int128 magnitude = sum < 0 ? -sum : sum;
    const __int128 q = (2 * magnitude + priced) / (2 * __int128(priced)); // half away from zero
    return fits(sum < 0 ? -q : q);
}

// Formats hundredths, so 12345 gives "123.45" and -5 gives "-0.05". The unsigned negation also
// handles the smallest 64-bit value.
QString decimalText(qint64 hundredths)
{
    const bool negative = hundredths < 0;
    const quint64 v = negative ? quint64(0) - quint64(hundredths) : quint64(hundredths);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(v / 100) + u'.' +
           QStringLiteral("%1").arg(v % 100, 2, 10, QLatin1Char('0'));
}

Tally::Tally(Grouping g) : m_grouping(g) {}

// Clears every group, spelling, year index, total and pending row, ready for a fresh scan.
void Tally::reset()
{
    m_groups.clear();
    m_byKey.clear();
    m_spellings.clear();
    m_bySpelling.clear();
    m_byYear.clear();
    m_totals = {};
    m_pending.clear();
}

// Finds or appends the group of a key. The empty key is named kNoneName; any other group starts
// with the first spelling seen, until nameGroup chooses one.
int Tally::groupFor(const QString& key, const QString& firstName)
{
    if (const auto it = m_byKey.constFind(key); it != m_byKey.cend())
        return it.value();
    const int g = int(m_groups.size());
    Group group;
    group.key = key;
    group.name = key.isEmpty() ? kNoneName : firstName;
    m_groups.push_back(std::move(group));
    m_byKey.insert(key, g);
    return g;
}

// Returns the group index and the spelling index; the spelling index is -1 for empty values and
// periods. A null or empty value, or a date without a readable year, goes to the empty-key group.
std::pair<int, int> Tally::place(const char* text, int bytes, bool null)
{
    if (null || bytes == 0)
        return {groupFor(QString(), QString()), -1};
    const std::string_view raw(text, size_t(bytes));
    if (isPeriod(m_grouping)) {
        const auto year = yearOf(raw);
        if (!year)
            return {groupFor(QString(), QString()), -1};
        // Years are looked up numerically, and a decade group is named with an added "s", such as
        // "1980s".
        const qint64 k = m_grouping == Grouping::Decade ? decadeOf(*year) : *year;
        if (const auto it = m_byYear.find(k); it != m_byYear.end())
            return {it->second, -1};
        const QString key = QString::number(k);
        const int g = groupFor(key, m_grouping == Grouping::Decade ? key + u's' : key);
        m_byYear.emplace(k, g);
        return {g, -1};
    }
    // Each way of writing a value is folded once; the rows after it only
    // look up their bytes.
    if (const auto it = m_bySpelling.find(raw); it != m_bySpelling.end())
        return {m_spellings[size_t(it->second)].group, it->second};
    const QString spelling = QString::fromUtf8(text, bytes);
    const int g = groupFor(store::foldedText(spelling), spelling);
    const int s = int(m_spellings.size());
    m_spellings.push_back({spelling, g, 0});
    m_bySpelling.emplace(std::string(raw), s);
    m_groups[size_t(g)].spellings.push_back(s);
    return {g, s};
}

// Applies a row's figures to its group and to the totals, and its entry to its spelling's count.
void Tally::count(const Row& r, int sign)
{
    m_groups[size_t(r.group)].figures.add(r.figures, sign);
    m_totals.add(r.figures, sign);
    if (r.spelling >= 0)
        m_spellings[size_t(r.spelling)].entries += sign;
}

// Picks the spelling with the most entries, with ties going to the one that sorts first. Spellings
// whose count fell to zero are skipped, and the name is unchanged when none remain.
void Tally::nameGroup(int group)
{
    Group& g = m_groups[size_t(group)];
    if (g.key.isEmpty() || g.spellings.empty())
        return; // "(none)", a year or a decade keep their names
    const Spelling* best = nullptr;
    for (int s : g.spellings) {
        const Spelling& sp = m_spellings[size_t(s)];
        if (sp.entries <= 0)
            continue;
        if (!best || sp.entries > best->entries ||
            (sp.entries == best->entries && store::Database::compareText(sp.text, best->text) < 0))
            best = &sp;
    }
    if (best)
        g.name = best->text;
}

// Column 0 is the grouping field, followed by quantity, purchase and present day. Groups are named
// only once every row is counted, since the names depend on the final counts.
void Tally::scan(store::Database& db)
{
    reset();
    const QString sql = u"SELECT " + quoted(groupingDef(m_grouping).field) + u", " + quoted(kQuantityField) + u", " +
                        quoted(kPurchaseField) + u", " + quoted(kPresentField) + u" FROM " +
                        quoted(store::kEntriesTable);
    store::Statement st(db.handle(), sql);
    sqlite3_stmt* raw = st.handle();
    while (st.step()) {
        Row r;
        const bool null = sqlite3_column_type(raw, 0) == SQLITE_NULL;
        // The text is fetched before its byte count, as SQLite requires for the count to describe
        // that text.
        const auto* text = reinterpret_cast<const char*>(null ? nullptr : sqlite3_column_text(raw, 0));
        std::tie(r.group, r.spelling) = place(text, null ? 0 : sqlite3_column_bytes(raw, 0), null);
        r.figures = figuresOf(raw, 1);
        count(r, +1);
    }
    st.reset();
    for (int g = 0; g < int(m_groups.size()); ++g)
        nameGroup(g);
}

// Reads one entry by rowid into a row as scan would, or gives nothing when the row does not exist.
// Placing it may add a new group or spelling.
std::optional<Tally::Row> Tally::readRow(store::Database& db, qint64 key)
{
    store::Statement st(db.handle(), u"SELECT " + quoted(groupingDef(m_grouping).field) + u", " +
                                         quoted(kQuantityField) + u", " + quoted(kPurchaseField) + u", " +
                                         quoted(kPresentField) + u" FROM " + quoted(store::kEntriesTable) +
                                         u" WHERE rowid = ?1");
    st.bind(1, key);
    if (!st.step())
        return std::nullopt;
    sqlite3_stmt* raw = st.handle();
    Row r;
    const bool null = sqlite3_column_type(raw, 0) == SQLITE_NULL;
    const auto* text = reinterpret_cast<const char*>(null ? nullptr : sqlite3_column_text(raw, 0));
    std::tie(r.group, r.spelling) = place(text, null ? 0 : sqlite3_column_bytes(raw, 0), null);
    r.figures = figuresOf(raw, 1);
    st.reset();
    return r;
}

void Tally::beforeWrite(store::Database& db, qint64 key)
{
    // A later beforeWrite for the same key, before its afterWrite, replaces the pending row.
    if (const auto row = readRow(db, key))
        m_pending[key] = *row;
}

// Takes off the pending old row, if any, then counts the new row unless it was deleted, and
// renames the groups touched. For example, an entry moved from group A to B returns A and B. An
// edit within A returns A once, and an added entry returns only its new group.
std::vector<int> Tally::afterWrite(store::Database& db, qint64 key, store::WriteNotifier::Write what)
{
    std::vector<int> touched;
    if (const auto it = m_pending.find(key); it != m_pending.end()) {
        count(it->second, -1);
        touched.push_back(it->second.group);
        m_pending.erase(it);
    }
    if (what != store::WriteNotifier::Write::Deleted) {
        if (const auto row = readRow(db, key)) {
            count(*row, +1);
            if (touched.empty() || touched.front() != row->group)
                touched.push_back(row->group);
        }
    }
    for (int g : touched)
        nameGroup(g);
    return touched;
}

const MeasureDef& measureDef(Measure m)
{
    for (const MeasureDef& d : kMeasures)
        if (d.measure == m)
            return d;
    return kMeasures.front();
}

// The entry count is always known; sums are unknown when they are too large.
std::optional<qint64> measureOf(const Figures& f, Measure m)
{
    switch (m) {
    case Measure::Entries:
        return f.entries;
    case Measure::Coins:
        return f.coins.value();
    case Measure::Purchase:
        return f.purchase.value();
    case Measure::Present:
        return f.present.value();
    case Measure::Gain:
        return f.gain();
    }
    return std::nullopt;
}

namespace {

// Money measures are in hundredths and become whole units for the chart.
double units(qint64 v, Measure m) { return measureDef(m).money ? double(v) / 100.0 : double(v); }

} // namespace

// Groups without entries are skipped, and groups whose measure is unknown are counted in leftOut.
// The rest are sorted largest first. All of them are shown when there are at most most + 1;
// otherwise the first most are shown and the rest summed as "Others". For example, with most 8,
// nine groups are all shown, while ten give eight parts plus Others standing for two.
Ranking largestGroups(const Tally& tally, Measure m, int most)
{
    struct Known {
        int group;
        qint64 value;
    };
    std::vector<Known> known;
    Ranking r;
    const auto& groups = tally.groups();
    for (int g = 0; g < int(groups.size()); ++g) {
        if (groups[size_t(g)].figures.entries <= 0)
            continue;
        if (const auto v = measureOf(groups[size_t(g)].figures, m))
            known.push_back({g, *v});
        else
            ++r.leftOut;
    }
    // Largest first; equal figures in the order of their names.
    std::stable_sort(known.begin(), known.end(), [&](const Known& a, const Known& b) {
        if (a.value != b.value)
            return a.value > b.value;
        return store::Database::compareText(groups[size_t(a.group)].name, groups[size_t(b.group)].name) < 0;
    });
    // "The others" stand for two groups or more: one group alone is shown
    // by its own name.
    const size_t shown = known.size() <= size_t(std::max(most, 0)) + 1 ? known.size() : size_t(std::max(most, 0));
    for (size_t i = 0; i < shown; ++i)
        r.parts.push_back({groups[size_t(known[i].group)].name, known[i].group, units(known[i].value, m)});
    if (shown < known.size()) {
        __int128 rest = 0;
        for (size_t i = shown; i < known.size(); ++i)
            rest += known[i].value;
        const double value = measureDef(m).money ? double(rest) / 100.0 : double(rest);
        r.parts.push_back({QStringLiteral("Others"), -1, value});
        r.others = int(known.size() - shown);
    }
    return r;
}

// Groups without entries are skipped. The empty-key group's entry count goes to withoutDate
// instead of a part. The others are ordered by their numeric year or decade key, and any with an
// unknown measure is counted in leftOut.
Ranking groupsInTime(const Tally& tally, Measure m, qint64* withoutDate)
{
    Ranking r;
    std::vector<std::pair<qint64, int>> years;
    const auto& groups = tally.groups();
    if (withoutDate)
        *withoutDate = 0;
    for (int g = 0; g < int(groups.size()); ++g) {
        const Group& group = groups[size_t(g)];
        if (group.figures.entries <= 0)
            continue;
        if (group.key.isEmpty()) {
            if (withoutDate)
                *withoutDate = group.figures.entries;
            continue;
        }
        years.emplace_back(group.key.toLongLong(), g);
    }
    std::sort(years.begin(), years.end());
    for (const auto& [year, g] : years) {
        if (const auto v = measureOf(groups[size_t(g)].figures, m))
            r.parts.push_back({groups[size_t(g)].name, g, units(*v, m)});
        else
            ++r.leftOut;
    }
    return r;
}

} // namespace statistics
