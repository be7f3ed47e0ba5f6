#pragma once
// The collection in figures: its entries counted, and their coins and values
// added up, by group (a country, a metal, a year ...). One scan of the file
// makes the figures; after that a write changes only the groups of the entry
// written. What the tally holds grows with the number of groups (and of the
// ways their names are written), never with the number of entries.

#include "store/fields.h"
#include "store/recordset.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace store {
class Database;
}

namespace statistics {

enum class Grouping { Country, Denomination, Metal, Condition, Mint, Shape, Topic, Year, Decade };

struct GroupingDef {
    Grouping grouping;
    std::string_view field;   // the field of the entries whose value makes the group
    std::string_view caption; // as the choice and the table's heading show it
};

// The choices of "Group by", in the order shown. A year or a decade is read
// from the sortable twin of the entry's date ("1997,03,05").
inline constexpr std::array<GroupingDef, 9> kGroupings{{
    {Grouping::Country, "Country", "Country"},
    {Grouping::Denomination, "Denomination", "Denomination"},
    {Grouping::Metal, "Metal", "Metal"},
    {Grouping::Condition, "Condition", "Condition"},
    {Grouping::Mint, "Mint", "Mint"},
    {Grouping::Shape, "Shape", "Shape"},
    {Grouping::Topic, "Topic", "Topic"},
    {Grouping::Year, "Date_", "Year"},
    {Grouping::Decade, "Date_", "Decade"},
}};

// The fields the figures add up.
inline constexpr std::string_view kQuantityField = "Quantity";
inline constexpr std::string_view kPurchaseField = "Purchase";
inline constexpr std::string_view kPresentField = "Present_day";

namespace detail {
constexpr bool groupingFieldsAreFields()
{
    for (const GroupingDef& g : kGroupings)
        if (!store::isEntryField(g.field))
            return false;
    return store::isEntryField(kQuantityField) && store::isEntryField(kPurchaseField) &&
           store::isEntryField(kPresentField);
}
} // namespace detail
static_assert(detail::groupingFieldsAreFields(), "the tally reads only fields of ferlo");

const GroupingDef& groupingDef(Grouping g);
// A year or a decade: groups in time, in the order of time.
inline bool isPeriod(Grouping g) { return g == Grouping::Year || g == Grouping::Decade; }

// The year of a sortable date text ("1997,03,05" -> 1997); nothing when the
// text does not begin with one.
std::optional<qint64> yearOf(std::string_view sortableDate);

// The group a value of the grouping's field belongs to, as a key: the text
// without its accents and case, as the entry order compares texts
// ("Österreich" and "osterreich" are one group); for a year or a decade its
// first year. Empty for the entries without a value.
QString groupKeyOf(Grouping g, const QVariant& value);
// Whether a value belongs to the group with this key; the same rule as the
// tally's, so that a group's entries are exactly those the tally counted.
std::function<bool(const QVariant&)> memberTest(Grouping g, const QString& key);

// A sum of whole numbers (hundredths, coins), exact and without wrapping:
// 128 bits hold any sum of 64-bit values the file can hold. A value too large
// to be read as 64 bits of hundredths makes the sum "too large" for as long
// as it is in it.
class ExactSum {
public:
    void add(qint64 v, int sign) { m_sum += sign > 0 ? __int128(v) : -__int128(v); }
    void addTooLarge(int sign) { m_tooLarge += sign; }
    // The sum; nothing when it is too large to be written in 64 bits.
    std::optional<qint64> value() const;
    __int128 raw() const { return m_sum; }
    bool tooLarge() const { return m_tooLarge != 0; }

private:
    __int128 m_sum = 0;
    qint64 m_tooLarge = 0;
};

// What one entry adds to its group.
struct EntryFigures {
    enum class State : quint8 { Empty, Number, TooLarge, NotNumber };
    State quantityState = State::Empty;
    State purchaseState = State::Empty;
    State presentState = State::Empty;
    qint64 quantity = 0; // coins
    qint64 purchase = 0; // hundredths
    qint64 present = 0;  // hundredths
    bool hasNotNumber() const
    {
        return quantityState == State::NotNumber || purchaseState == State::NotNumber ||
               presentState == State::NotNumber;
    }
};

struct Figures {
    qint64 entries = 0;
    ExactSum coins;        // Quantity added up; an entry without a quantity is one coin
    ExactSum purchase;     // hundredths
    ExactSum present;      // hundredths
    qint64 priced = 0;     // entries whose purchase value is a number
    qint64 notNumbers = 0; // entries with a value that is not a number in one of the three
    void add(const EntryFigures& e, int sign);
    // Current value minus purchase; nothing when either is too large.
    std::optional<qint64> gain() const;
    // The purchase total over the entries that have one, to the hundredth
    // (half away from zero); nothing when no entry has one or it is too large.
    std::optional<qint64> averagePaid() const;
};

// Hundredths as a plain decimal, "-1234.50": what the reports format.
QString decimalText(qint64 hundredths);

struct Group {
    QString key;  // see groupKeyOf; empty for the entries without a value
    QString name; // as shown: the spelling most of its entries use, "(none)", "1997", "1990s"
    Figures figures;
    std::vector<int> spellings; // for text groups
};

inline const QString kNoneName = QStringLiteral("(none)");

class Tally {
public:
    explicit Tally(Grouping g);
    Grouping grouping() const { return m_grouping; }

    // Counts the whole file anew. Throws store::StoreError when it cannot be read.
    void scan(store::Database& db);

    // Following writes made anywhere: beforeWrite before an entry is changed
    // or deleted (its figures as they were are kept), afterWrite after it was
    // changed, added or deleted. Only the groups of the entry change.
    // Returns the groups touched (indexes into groups()).
    void beforeWrite(store::Database& db, qint64 key);
    std::vector<int> afterWrite(store::Database& db, qint64 key, store::WriteNotifier::Write what);

    // Every group met since the scan; one whose entries were all changed or
    // deleted stays with no entries.
    const std::vector<Group>& groups() const { return m_groups; }
    const Figures& totals() const { return m_totals; }

private:
    struct Row {
        int group = -1;
        int spelling = -1;
        EntryFigures figures;
    };
    void reset();
    int groupFor(const QString& key, const QString& firstName);
    // The group (and spelling) of a value of the field, met as UTF-8.
    std::pair<int, int> place(const char* text, int bytes, bool null);
    void count(const Row& r, int sign);
    void nameGroup(int group);
    std::optional<Row> readRow(store::Database& db, qint64 key);

    struct Spelling {
        QString text;
        int group;
        qint64 entries = 0;
    };
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return a == b; }
    };

    Grouping m_grouping;
    std::vector<Group> m_groups;
    QHash<QString, int> m_byKey;
    std::vector<Spelling> m_spellings;
    std::unordered_map<std::string, int, Hash, Equal> m_bySpelling; // the text as stored -> spelling
    std::unordered_map<qint64, int> m_byYear;
    Figures m_totals;
    std::unordered_map<qint64, Row> m_pending; // entries about to be written, as they were
};

// What the share, the chart and the order of "the largest" are taken of.
enum class Measure { Entries, Coins, Purchase, Present, Gain };
struct MeasureDef {
    Measure measure;
    std::string_view caption;
    bool money; // in hundredths
};
inline constexpr std::array<MeasureDef, 5> kMeasures{{
    {Measure::Entries, "Entries", false},
    {Measure::Coins, "Coins", false},
    {Measure::Purchase, "Purchase Value", true},
    {Measure::Present, "Current Value", true},
    {Measure::Gain, "Gain", true},
}};
const MeasureDef& measureDef(Measure m);
// A group's figure for the measure; nothing when it is too large.
std::optional<qint64> measureOf(const Figures& f, Measure m);

// What a chart of groups shows: the largest groups by the measure, and the
// others added up into one. Groups with no entries left are not there; a
// group whose figure is too large is left out and counted.
struct Ranking {
    struct Part {
        QString name;
        int group = -1;   // -1 for the others
        double value = 0; // in units: money in whole currency, not hundredths
    };
    std::vector<Part> parts;
    int others = 0;  // groups added up into the last part
    int leftOut = 0; // groups whose figure is too large to draw
};
Ranking largestGroups(const Tally& tally, Measure m, int most);
// The groups of a period tally in the order of time, without the entries
// that have no date (counted in withoutDate).
Ranking groupsInTime(const Tally& tally, Measure m, qint64* withoutDate);

} // namespace statistics
