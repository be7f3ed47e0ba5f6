#pragma once
// A thin owner of one SQLite connection and its prepared statements.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

namespace store {

class Statement {
public:
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void reset();
    void bind(int index, const QVariant& value); // 1-based
    bool step();                                 // true while a row is there
    void exec();                                 // step to the end
    QVariant column(int index) const;
    qint64 columnInt64(int index) const;
    bool columnIsNull(int index) const;
    sqlite3_stmt* handle() const { return m_stmt; }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

class Database {
public:
    // Opens an existing collection file for reading and writing. Throws
    // StoreError naming the file when it is missing, locked, damaged or not
    // one of ours. requiredTable must exist with every requiredColumn.
    static std::shared_ptr<Database> open(const QString& path, const QString& requiredTable = {},
                                          const QStringList& requiredColumns = {});
    // Opens an existing file only to read it (an export, a look at a copy):
    // read-only, with nothing set on it, so that its bytes, its journal mode
    // and the files beside it stay as they were, and a read-only collection
    // or a backup copy can be read. Throws StoreError as open does.
    static std::shared_ptr<Database> openToRead(const QString& path, const QString& requiredTable = {},
                                                const QStringList& requiredColumns = {});
    // Folds the write-ahead log of a file no other connection of ours has
    // open into the file itself and removes its companion files, so that the
    // file alone holds every save. False when that could not be done (the
    // file then still holds every save together with its companions); why,
    // when given, then says why for the user, or stays empty when another
    // connection holds the file.
    static bool settle(const QString& path, QString* why = nullptr);
    // Makes a new, empty file (used by the data tools, the converter and
    // tests). With a rollback journal the file holds every commit by itself
    // once it is closed; the program's own files use the write-ahead log.
    enum class Journal { WriteAheadLog, Rollback };
    static std::shared_ptr<Database> create(const QString& path, Journal journal = Journal::WriteAheadLog);

    // Whether the file at path stands whole on its own: it opens with no
    // companion beside it (no log, no journal left by a write that did not
    // finish), passes SQLite's integrity check and its table holds rows
    // rows. Empty when it does; otherwise what is wrong, for the user.
    static QString checkWhole(const QString& path, const QString& table, qint64 rows);
    ~Database();

    sqlite3* handle() const { return m_db; }
    const QString& path() const { return m_path; }
    void exec(const QString& sql);
    QStringList columns(const QString& table) const; // empty when no such table
    // Whether the connection may only read the file (openToRead, or a file
    // that cannot be written).
    bool readOnly() const;
    // SQLite's count of the commits other connections made to the file, as
    // this connection saw them: a different figure means the file changed
    // under it since it was last asked.
    qint64 dataVersion() const;
    QString errorText() const;
    // For a connection of openToRead, once what it read has been used:
    // throws StoreError when the file was written meanwhile by a connection
    // that the reading could not see (see openToRead), so that what was read
    // may be a mixture of two states. Does nothing for any other connection.
    void checkUnchanged() const;

    // Text comparison as people expect it: case ignored for every letter.
    static int compareText(const QString& a, const QString& b);
    // The same order on UTF-8 texts, as the collation TOLVANE compares them.
    static int collateUtf8(const char* a, int na, const char* b, int nb);

private:
    Database(sqlite3* db, QString path);
    // A connection with the flags of sqlite3_open_v2 and nothing set on it;
    // null, with SQLite's reason in why, when the file cannot be opened.
    static std::shared_ptr<Database> connect(const QString& path, int flags, QString& why);
    void configure(Journal journal = Journal::WriteAheadLog);
    // What open and openToRead check before the file is opened, and once it is.
    static void checkPlainFile(const QString& path, bool writable);
    void checkContents(const QString& requiredTable, const QStringList& requiredColumns);
    // When the file was read without locks, how it looked before: its
    // place, size and times.
    struct Stamp {
        quint64 device = 0, inode = 0;
        qint64 size = 0, modified = 0, changed = 0; // times in nanoseconds
        bool operator==(const Stamp&) const = default;
    };
    static std::optional<Stamp> stampOf(const QString& path);
    sqlite3* m_db;
    QString m_path;
    std::optional<Stamp> m_unlocked;
};

// Whether a write that failed with the system error err (0 when it is not
// known) beside path failed for want of room: ENOSPC or EDQUOT, or less than
// a megabyte left on the disk that holds path.
bool diskFull(const QString& path, int err = 0);
// Whether the last failure on db came of a full disk: SQLITE_FULL, or an I/O
// error (a log or its index that could not grow) for want of room.
bool failedForRoom(sqlite3* db);
// SQLite's reason for the last failure on db, for the user; "the disk is
// full" when it came of a full disk, whatever SQLite called it.
QString failureReason(sqlite3* db);

// The folder that keeps path from being reached because it may not be
// entered (no permission); empty when path can be reached or is missing for
// another reason.
QString blockedFolder(const QString& path);

// A table's or column's name as SQL text: in double quotes, any double quote
// in it doubled.
QString quotedName(const QString& name);

// The letters of a text without their accents and case, as the entry order
// and Like compare them: "Österreich" sorts with "Oslo", not after "Zambia".
// For plain ASCII it is the lower-case text.
QString foldedText(const QString& s);

// Reads of the file that follow each other share one read transaction
// (when none is open on the connection) instead of taking and giving back
// the file's locks for each, and see one state of the file.
class ReadTogether {
public:
    explicit ReadTogether(sqlite3* db);
    ~ReadTogether();
    ReadTogether(const ReadTogether&) = delete;
    ReadTogether& operator=(const ReadTogether&) = delete;

private:
    sqlite3* m_db;
    bool m_own;
};

// How many times a connection of this program has waited a step for the
// file while another held it: a long write of our own (an index being made)
// ends when this changes, so that a save never waits for it.
unsigned busyWaitSteps();

// Runs a function inside one transaction, which takes the right to write at
// once; rolls back and rethrows on error. A function that returns a bool
// keeps what it wrote only when it returns true, and inTransaction returns
// that bool.
template <class F> auto inTransaction(Database& db, F&& f)
{
    db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        if constexpr (std::is_same_v<std::invoke_result_t<F&>, bool>) {
            const bool keep = f();
            db.exec(keep ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
            return keep;
        } else {
            f();
            db.exec(QStringLiteral("COMMIT"));
        }
    } catch (...) {
        try {
            db.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        throw;
    }
}

} // namespace store
