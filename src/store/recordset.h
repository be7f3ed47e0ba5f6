#pragma once
// The record set a window works through: an ordered list of row keys over one
// table, with one current row whose fields are read fresh from the file each
// time it becomes current, and bound fields that are saved only when changed.

#include "store/criteria.h"
#include "store/database.h"
#include "store/keyset.h"
#include "store/recordsource.h"
#include "store/storeerror.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

struct sqlite3;

namespace store {

// What a record set needs of a control bound to one of its fields.
class FieldBinding {
public:
    virtual ~FieldBinding() = default;
    // Show the field of the row that became current (null for a new row).
    virtual void load(const QVariant& value) = 0;
    // True when the control's text differs from what load() showed.
    virtual bool isDirty() const = 0;
    // The value to store; a null QVariant stores an empty field.
    virtual QVariant value() const = 0;
    // The control's text is now what the file holds.
    virtual void markClean() = 0;
};

// Tells whoever shows rows of a file (the collection browser) of every write
// a record set makes, whichever record set made it: the main window, the
// object window, a paste.
class WriteNotifier : public QObject {
    Q_OBJECT
public:
    enum class Write { Changed, Added, Deleted };
    static WriteNotifier& instance();

signals:
    // Before a row of the table in the file is changed or deleted.
    void aboutToWrite(const QString& file, const QString& table, qint64 key);
    // After it was changed, added or deleted.
    void written(const QString& file, const QString& table, qint64 key, store::WriteNotifier::Write what);
    // After rows of the table were written together, on any connection of
    // ours (entries put back, an import): what shows them reads them again.
    void rewritten(const QString& file, const QString& table);

public:
    // Whether two names of a file name the same file.
    static bool sameFile(const QString& a, const QString& b);
};

class RecordSet : public QObject {
    Q_OBJECT
public:
    explicit RecordSet(QObject* parent = nullptr);
    ~RecordSet() override;

    void setDatabaseName(const QString& path);
    const QString& databaseName() const { return m_databaseName; }
    void setRecordSource(const QString& text);
    const QString& recordSource() const { return m_recordSourceText; }

    // Builds the key list anew from the record source; the first row is current.
    // On a large table ordered by a field it returns once the first rows of
    // the order are known (wholeOrderKnown() false); the whole order follows
    // on a thread of its own, with a connection of its own, and is taken up
    // when it is done. Whatever needs more of it (Last, a count, a goto or a
    // find past the rows known, saving an added row) waits for it first,
    // through the order waiter when one is set.
    void refresh();
    bool wholeOrderKnown() const { return m_whole; }
    // Waits at most ms (-1: as long as it takes) for the whole order and takes
    // it up; true when it is known. Handles no events.
    bool waitForWholeOrder(int ms = -1);
    // Called when a command needs the whole order before it is there: shows
    // the wait (waitForWholeOrder in steps) and returns false when the user
    // cancelled it. Without one the command waits plainly.
    void setOrderWaiter(std::function<bool(RecordSet&)> waiter) { m_waiter = std::move(waiter); }
    // When the early order is used (on), and how: tables whose row keys span
    // `from` or more; the first `firstRows` rows; the two halves of the key
    // range scanned at once (the upper one on the order's own connection)
    // from a span of `splitFrom`. Tests make them small.
    // The order field of a table of `indexFrom` rows or more gets an index
    // kept in the file (store/orderindex.h), made on a thread of its own
    // once the whole order was sorted without one, and read from then on.
    struct EarlyOrder {
        bool on = true;
        qint64 from = 50000;
        qint64 splitFrom = 100000;
        int firstRows = 256;
        qint64 indexFrom = 50000;
    };
    static EarlyOrder& earlyOrder();
    // Tests: while held, the order's thread stops after the first rows, so
    // that a test sees the record set before its whole order is known.
    static void holdWholeOrder(bool hold);
    // Tests: called on the order's thread just before it begins its reading
    // (null: nothing), as if another program wrote the file in that moment.
    static void setBeforeWholeOrderRead(void (*hook)());
    bool isOpen() const { return bool(m_db); }
    // Lets go of the file, saving nothing: no row is current until the next
    // refresh.
    void close();

    void bind(const QString& field, FieldBinding* binding);
    void unbindAll();

    void commitBoundFields();
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    bool eof() const { return !m_adding && m_pos >= int(m_keys.size()); }
    bool bof() const { return !m_adding && (m_pos < 0 || m_keys.empty()); }
    bool hasCurrent() const { return m_adding || (m_pos >= 0 && m_pos < int(m_keys.size()) && !m_currentDeleted); }

    void addNew();
    void deleteCurrent();

    void findFirst(const QString& criteria);
    void findNext(const QString& criteria);
    void findPrevious(const QString& criteria);
    bool noMatch() const { return m_noMatch; }

    // The number of rows: waits for the whole order.
    int recordCount() const;
    int position() const { return m_pos; }
    std::optional<qint64> currentKey() const;

    // A field of the current row as the file holds it now.
    QVariant field(const QString& name) const;
    // One field of every row, in the record set's order.
    QVariantList columnValues(const QString& field) const;

    const std::shared_ptr<Database>& database() const { return m_db; }
    const QStringList& columns() const { return m_columns; }
    const QString& table() const { return m_source.table; }
    // Waits until the find index a find started building is done (tests and
    // benchmarks).
    void waitForFindIndex();
    // Waits until the order index begun after a sort is made (tests and
    // benchmarks).
    void waitForOrderIndex();
    // Whether the last whole order was read from the order index.
    bool orderFromIndex() const { return m_orderFromIndex; }
    // Whether a find may build the file's find index when it has none (on by
    // default; off for benchmarks of the file as it is).
    void setBuildsFindIndex(bool on) { m_buildsFindIndex = on; }
    // Bytes held per row key, for the memory benchmark.
    size_t keyBytes() const { return m_keys.capacity() * sizeof(qint64); }

signals:
    // The current row changed (a move, an add, a refresh).
    void currentChanged();
    // The whole order built after a refresh has been taken up.
    void wholeOrderReady();

private:
    struct Binding {
        QString field;
        FieldBinding* binding;
    };
    void ensureOpen();
    void save();
    void checkFileStillThere() const;
    void moveTo(int pos);
    void loadCurrent();
    void loadEmpty();
    // The rows meeting a criteria, kept until something is written, so that
    // repeated finds do not read again. Rows are tested in the record set's
    // order as a find walks it, only those the find index leaves (all rows
    // when it cannot narrow the criteria), and each answer is kept; when a
    // walk has tested more rows than a scan would cost, the whole table is
    // scanned at once instead and every answer is known (complete).
    struct Hits {
        Criteria criteria;
        std::optional<KeySet> candidates;
        KeySet tested, matched;
        qint64 budget = 0; // rows still to test one by one before a scan
        bool complete = false;
        std::unique_ptr<Statement> readRow;
    };
    Hits& hits(const QString& criteria);
    template <class Mark> void scanForHits(const Criteria& c, Mark&& mark);
    bool matches(Hits& h, qint64 key);
    int walk(Hits& h, int from, int step);
    void startFindIndex();
    void stopFindIndex();
    void touched() { ++m_generation; }
    struct OrderJob;
    // The first rows of the order of a large table, the rest following on the
    // order's thread; false when the table is small enough to sort at once.
    bool refreshEarly(const QString& sql, qint64 lo, qint64 hi);
    std::vector<qint64> firstRows(sqlite3* db, qint64 lo, qint64 hi, int rows) const;
    QString firstRowsSql() const;
    // Takes up the whole order when it is done; true when it is known.
    bool adoptWholeOrder();
    // Makes the whole order known, through the waiter; throws
    // OrderWaitCancelled when the user cancelled the wait.
    void needWholeOrder();
    void stopOrder();
    std::vector<qint64> sortAll(const QString& sql);
    void startOrderIndex();
    void stopOrderIndex();

    QString m_databaseName;
    QString m_recordSourceText;
    RecordSource m_source;
    std::shared_ptr<Database> m_db;
    QStringList m_columns;
    std::vector<qint64> m_keys;
    int m_pos = -1;
    bool m_adding = false;
    bool m_currentDeleted = false;
    bool m_noMatch = false;
    std::vector<Binding> m_bindings;
    std::unique_ptr<Statement> m_readRow;

    quint64 m_generation = 0;
    struct FindCache {
        QString criteria;
        quint64 generation = ~0ull;
        std::unique_ptr<Hits> hits;
    } m_find;
    // The find index of the file, built on a thread of its own (with a
    // connection of its own) once a find has needed it.
    std::thread m_indexer;
    std::atomic<bool> m_stopIndexer{false};
    bool m_buildsFindIndex = true;
    QString m_keyColumn; // the column that is the row key, if any (ID)

    // The order after refresh while only its first rows are known.
    QString m_orderSql;                       // the whole order, as refresh() would sort it at once
    bool m_whole = true;                      // m_keys holds the whole order
    std::vector<qint64> m_deletedBeforeWhole; // keys deleted from the first rows meanwhile
    qint64 m_rowsGuess = 0;                   // the span of the row keys, until the count is known
    std::shared_ptr<OrderJob> m_job;
    std::thread m_orderThread;
    std::function<bool(RecordSet&)> m_waiter;
    bool m_orderFromIndex = false;
    // The order field's index, made on a thread of its own after a sort.
    std::thread m_orderIndexer;
    std::atomic<bool> m_stopOrderIndexer{false};
    std::atomic<bool> m_orderIndexDone{true};
};

} // namespace store
