#pragma once
// The record set a window works through: an ordered list of row keys over one
// table, with one current row whose fields are read fresh from the file each
// time it becomes current, and bound fields that are saved only when changed.

#include "store/criteria.h"
#include "store/database.h"
#include "store/recordsource.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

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
    void refresh();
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

    int recordCount() const { return int(m_keys.size()); }
    int position() const { return m_pos; }
    std::optional<qint64> currentKey() const;

    // A field of the current row as the file holds it now.
    QVariant field(const QString& name) const;
    // One field of every row, in the record set's order.
    QVariantList columnValues(const QString& field) const;

    const std::shared_ptr<Database>& database() const { return m_db; }
    const QStringList& columns() const { return m_columns; }
    const QString& table() const { return m_source.table; }
    // Bytes held per row key, for the memory benchmark.
    size_t keyBytes() const { return m_keys.capacity() * sizeof(qint64); }

signals:
    // The current row changed (a move, an add, a refresh).
    void currentChanged();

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
    QString quoted(const QString& name) const;
    // Rows meeting the criteria, by key; built once per criteria and kept
    // until something is written, so that repeated finds do not scan again.
    // The keys a criteria matches: a bit for each key of the usual range,
    // and a set for the rare keys outside it, so that a file with huge IDs,
    // or a goto to one, costs no memory.
    struct Hits {
        static constexpr qint64 kDenseKeys = qint64(1) << 27; // 16 MB of bits at most
        std::vector<quint64> bits;
        std::unordered_set<qint64> sparse;
        void reserveUpTo(qint64 key)
        {
            if (key >= 0)
                bits.assign(size_t(std::min(key, kDenseKeys - 1) >> 6) + 1, 0);
        }
        void mark(qint64 key)
        {
            if (key < 0 || key >= kDenseKeys) {
                sparse.insert(key);
                return;
            }
            const size_t word = size_t(key) >> 6;
            if (word >= bits.size())
                bits.resize(word + 1, 0);
            bits[word] |= quint64(1) << (key & 63);
        }
        bool contains(qint64 key) const
        {
            if (key < 0 || key >= kDenseKeys)
                return !sparse.empty() && sparse.count(key) > 0;
            const size_t word = size_t(key) >> 6;
            return word < bits.size() && (bits[word] >> (key & 63)) & 1;
        }
    };
    const Hits& hits(const QString& criteria);
    template <class Mark> void scanForHits(const Criteria& c, Mark&& mark);
    int walk(const Hits& h, int from, int step) const;
    void touched() { ++m_generation; }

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
        Hits hits;
    } m_find;
    QString m_keyColumn; // the column that is the row key, if any (ID)
};

} // namespace store
