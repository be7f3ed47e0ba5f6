#pragma once
// What the collection browser lists: the keys of the entries shown, in the
// order chosen, and the totals of their values. Like the record set it holds
// only the ordered row keys (8 bytes an entry) and reads the rows it is asked
// for fresh from the file, a page of keys at a time.

#include "browser/textfilter.h"
#include "store/money.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace store {
class Database;
class Statement;
} // namespace store

namespace browser {

// Sums of money in hundredths, so that a total is the exact sum of what is
// shown, or says why it cannot be.
struct Totals {
    store::MoneySum purchase;
    store::MoneySum presentDay;
    bool operator==(const Totals&) const = default;
};

// Entries whose value of one field passes a test, beside the filter's words:
// the entries of one group of the statistics window (one country however it
// is written, one year). The test is called on the listing's thread and on
// the worker that builds the list, so it must be a plain function of the
// value.
struct FieldCondition {
    QString field;
    QString caption; // what is shown, for the window: "Country: Österreich"
    std::function<bool(const QVariant&)> test;
};

// The text a field's value is shown as, and searched in: what the main
// window's box would show.
QString valueText(const QString& field, const QVariant& value);
// "1,234.50": hundredths as the totals line writes them.
QString moneyText(qint64 hundredths);
// A total as the totals line writes it: the figure, or why there is none.
QString moneyText(const store::MoneySum& sum);

class Listing {
public:
    explicit Listing(std::shared_ptr<store::Database> db);
    ~Listing();

    // The fields the filter looks in (pictures are never searched).
    void setSearchedFields(const QStringList& fields);
    // The order: a field of the entries, ascending or descending. Texts in
    // the entry order (case and accents ignored), numbers by value, pictures
    // after entries without one.
    void setSort(const QString& field, bool descending);
    const QString& sortField() const { return m_sortField; }
    bool descending() const { return m_descending; }
    // The words of the filter; empty shows every entry.
    void setFilter(const QString& text);
    const QString& filterText() const { return m_filterText; }
    // Only the entries that meet a condition on one field, or every entry
    // again. With a condition the total is the number of entries meeting it.
    void setCondition(std::optional<FieldCondition> condition);
    const std::optional<FieldCondition>& condition() const { return m_condition; }

    // Builds the list anew; after setFilter with words that only narrow the
    // last ones, only the rows still shown are tested again.
    void refresh();
    // The file was written in ways the listing was not told of one by one:
    // the next refresh reads every row again.
    void forgetRows() { m_built = false; }

    // The first `rows` rows of the list, with its size and count, from one
    // scan that sorts nothing else: what a window shows at once on a large
    // collection while the whole order is built on another connection
    // (build, then adopt). Until then the listing is not complete: it knows
    // the keys of those first rows only, and not the totals.
    void refreshFirst(int rows);
    bool complete() const { return m_complete; }
    // Files whose row keys span this many or more are scanned for the first
    // screen in two halves at once, on two connections.
    void setSplitAbove(qint64 rowids) { m_splitAbove = rowids; }

    // What a listing on another connection needs to build the same list.
    struct Recipe {
        QString path;
        QStringList searched;
        QString sort;
        bool descending = false;
        QString filter;
        std::optional<FieldCondition> condition;
        int expectedRows = 0; // as counted by the first screen's scan
    };
    Recipe recipe() const;
    struct Built {
        std::vector<qint64> keys;
        int total = 0;
        Totals totals;
    };
    // Builds the whole list on a connection of its own; for a worker
    // thread. Nothing when cancel was set before it ended; throws
    // store::StoreError when the file cannot be read.
    static std::optional<Built> build(const Recipe& recipe, const std::atomic<bool>& cancel);
    // Takes a list built from this listing's recipe: complete again.
    void adopt(Built&& built);
    // The size of the file, to judge whether a first screen of its own pays.
    qint64 fileBytes() const;

    int size() const { return m_complete ? int(m_keys.size()) : m_firstSize; }
    int total() const { return m_total; }
    // -1 for a row whose key is not known yet.
    qint64 keyAt(int row) const { return size_t(row) < m_keys.size() ? m_keys[size_t(row)] : -1; }
    int rowOf(qint64 key) const;
    const Totals& totals() const { return m_totals; }
    // How the last refresh went: true when it tested only the rows shown.
    bool lastRefreshNarrowed() const { return m_narrowed; }

    // The given fields of the rows from `first`, `count` of them, in the
    // listing's order; a row gone from the file comes back empty.
    std::vector<QVariantList> readRows(int first, int count, const QStringList& fields) const;
    // The stored object of an entry (empty when it has none).
    QByteArray readObject(qint64 key) const;

    // Following writes made elsewhere. beforeWrite is told before a row is
    // changed or deleted, afterWrite after; afterWrite brings the totals up
    // to date and says what becomes of the rows, which apply() then does
    // (so that a view can be told before).
    struct Effect {
        enum Kind { None, Changed, Inserted, Removed } kind = None;
        int row = -1;
    };
    void beforeWrite(qint64 key);
    enum class Write { Changed, Added, Deleted };
    Effect afterWrite(qint64 key, Write what);
    void apply(const Effect& effect, qint64 key);

    // Bytes held per entry key, for the memory benchmark.
    size_t keyBytes() const { return m_keys.capacity() * sizeof(qint64); }

private:
    QString orderClause() const;
    QString sortColumn() const;
    std::optional<Totals> moneyOf(qint64 key) const;
    bool rowMatches(qint64 key) const;
    bool meetsCondition(qint64 key) const;
    void fullScan(bool withTotals);
    struct TextRef {
        size_t offset;
        int size; // -1: no value
    };
    void sortByText(std::vector<qint64>& keys, std::vector<TextRef>&& refs, const std::string& arena) const;
    void narrowScan();
    bool canNarrow() const;
    struct FirstPart {
        std::vector<qint64> keys;
        qint64 rows = 0;
        qint64 matched = 0;
    };
    // The given rows (every row when none are given) in the listing's
    // order, `limit` of them at most (-1: all).
    std::vector<qint64> sortedKeys(const std::vector<qint64>* only, qint64 limit) const;
    FirstPart scanFirst(sqlite3* db, const TextFilter& filter, int rows, qint64 from, qint64 to) const;
    void markBuilt();

    std::shared_ptr<store::Database> m_db;
    QStringList m_columns;
    QStringList m_searched;
    QString m_sortField = QStringLiteral("Number");
    bool m_descending = false;
    QString m_filterText;
    TextFilter m_filter;
    std::optional<FieldCondition> m_condition;
    // What the keys were built with, to know whether a new filter narrows.
    TextFilter m_builtFilter;
    QStringList m_builtSearched;
    QString m_builtSort;
    bool m_builtDescending = false;
    bool m_built = false;
    bool m_narrowed = false;
    bool m_complete = true;
    int m_firstSize = 0;
    // Set by a worker's owner to stop a build early.
    const std::atomic<bool>* m_cancel = nullptr;
    // Rows a scan makes room for at once, when known beforehand.
    size_t m_expectedRows = 0;
    qint64 m_splitAbove = 100000;

    std::vector<qint64> m_keys;
    int m_total = 0;
    Totals m_totals;
    std::unordered_map<qint64, Totals> m_pending;  // values before a write
    std::unordered_map<qint64, bool> m_pendingMet; // whether the condition was met before a write
    mutable std::unique_ptr<store::Statement> m_page;
    mutable QStringList m_pageFields;
};

} // namespace browser
