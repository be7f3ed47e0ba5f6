// Every write of an operation failed in turn: a save, an add, a delete, a
// paste, a CSV import and a backup are each run once to count the writes,
// syncs and truncations they make, then once for each of them with that one
// call failing, as a full disk and as an I/O error. After each run the user
// has been told (or the operation was done), the program goes on, the files
// pass SQLite's integrity check and hold either the whole operation or none
// of it, and a repeat with the disk well ends where one clean run ends.

#include "store/backup.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "store/usererror.h"
#include "support/mainwindowtest.h"
#include "support/testdisk.h"
#include "support/testsupport.h"
#include "transfer/csvio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <functional>

using testsupport::TestDisk;

namespace {

// Everything Entries.MDB holds, table by table and row by row, as text.
QString contents(const QString& file)
{
    auto db = store::Database::openToRead(file);
    QString out;
    store::Statement tables(db->handle(),
                            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    QStringList names;
    while (tables.step())
        names << tables.column(0).toString();
    for (const QString& t : names) {
        if (t == u"sqlite_sequence")
            continue;
        store::Statement rows(db->handle(), u"SELECT * FROM \"" + t + u"\" ORDER BY rowid");
        out += t + u'\n';
        while (rows.step()) {
            for (int i = 0; i < sqlite3_column_count(rows.handle()); ++i) {
                // When an entry was deleted differs from run to run.
                if (qstrcmp(sqlite3_column_name(rows.handle(), i), "deleted_at") == 0)
                    continue;
                const QVariant v = rows.column(i);
                out += v.isNull() ? QStringLiteral("<null>") : v.toString();
                out += u'\t';
            }
            out += u'\n';
        }
    }
    return out;
}

QString integrity(const QString& file)
{
    auto db = store::Database::openToRead(file);
    store::Statement check(db->handle(), QStringLiteral("PRAGMA integrity_check"));
    return check.step() ? check.column(0).toString() : QStringLiteral("no answer");
}

struct Window : testsupport::MainWindowTest {
    std::shared_ptr<store::Database> held;
    // The main window on the collection; for a backup only the open
    // collection, as the window holds it (the copy needs no more, and a
    // run is quicker without loading the form).
    bool openFor(const QString& operation)
    {
        if (operation != u"backup")
            return open();
        held = store::Database::open(dir.entries());
        held->exec(QStringLiteral("SELECT count(*) FROM ferlo"));
        return true;
    }
    QString backups() const { return dir.file(QStringLiteral("Backups")); }
    // What the operation changes: the entries file, and for a backup the
    // backups that count, each checked.
    QString state() const
    {
        QString s = contents(dir.entries());
        for (const QString& b : store::backupFolders(backups())) {
            s += QStringLiteral("backup\n");
            for (const char* name : {store::kEntriesFileName, store::kDataFileName}) {
                const QString copy = b + u'/' + QLatin1String(name);
                s += integrity(copy) + u'\n';
                if (QLatin1String(name) == QLatin1String(store::kEntriesFileName))
                    s += contents(copy);
            }
        }
        return s;
    }
    // An unfinished backup left where a finished one belongs.
    QStringList leftOver() const
    {
        QStringList out;
        for (const QString& name : QDir(backups()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (name.endsWith(u".part"))
                out << name;
        return out;
    }
};

// One operation on the open window. It returns true when it was done as far
// as the user can tell: no stop message and no error caught.
struct Operation {
    std::function<void(Window&)> prepare; // before counting: never failed
    std::function<bool(Window&)> run;
    // What the user does after a failure, with the disk well again.
    std::function<void(Window&)> retry;
};

// True when the window told of no failure since the last look; a stop
// message is the failure, any other box the operation's own question.
QStringList g_shown; // what the last look found

bool noFailureShown()
{
    g_shown = testsupport::messages();
    for (const QString& m : g_shown)
        if (m.contains(u"|stop|"))
            return false;
    return true;
}

bool moveOn(Window& t)
{
    t.trigger("mnufirst");
    return noFailureShown();
}

const QString kCsv = QStringLiteral("Number,Topic,Remarks\r\nF-1,Imported one,First\r\nF-2,Imported two,Second\r\n");

QMap<QString, Operation> operations()
{
    QMap<QString, Operation> ops;
    ops[QStringLiteral("save")] = {
        [](Window& t) { t.trigger("mnunext"); },
        [](Window& t) {
            t.field("Topic")->setText(QStringLiteral("A topic saved"));
            return moveOn(t);
        },
        [](Window& t) { moveOn(t); },
    };
    ops[QStringLiteral("add")] = {
        nullptr,
        [](Window& t) {
            t.trigger("mnuadd");
            return noFailureShown();
        },
        [](Window& t) { moveOn(t); },
    };
    ops[QStringLiteral("delete")] = {
        [](Window& t) { t.trigger("mnunext"); },
        [](Window& t) {
            ui::MessageRecorder::queue(ui::Answer::Ok);
            t.trigger("mnudel");
            return noFailureShown();
        },
        [](Window& t) {
            ui::MessageRecorder::queue(ui::Answer::Ok);
            t.trigger("mnudel");
        },
    };
    ops[QStringLiteral("paste")] = {
        [](Window& t) {
            t.trigger("mnulast");
            t.trigger("mnucopyentry");
            t.trigger("mnufirst");
            ui::MessageRecorder::queue(ui::Answer::Ok);
            t.trigger("mnueditpaste");
            testsupport::messages();
        },
        [](Window& t) { return moveOn(t); },
        [](Window& t) { moveOn(t); },
    };
    ops[QStringLiteral("csv import")] = {
        [](Window& t) {
            QFile f(t.dir.file(QStringLiteral("in.csv")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(kCsv.toUtf8());
        },
        [](Window& t) {
            try {
                const auto outcome = transfer::csv::importFile(t.dir.entries(), t.dir.file(QStringLiteral("in.csv")),
                                                               {}, [](const transfer::csv::Outcome&) { return true; });
                return outcome.added == 2;
            } catch (const store::StoreError& e) {
                g_shown = {e.message()};
                return !QTest::qVerify(!e.message().isEmpty(), "a message", "", __FILE__, __LINE__);
            }
        },
        [](Window& t) {
            transfer::csv::importFile(t.dir.entries(), t.dir.file(QStringLiteral("in.csv")), {},
                                      [](const transfer::csv::Outcome&) { return true; });
        },
    };
    ops[QStringLiteral("backup")] = {
        nullptr,
        [](Window& t) {
            try {
                store::backUpCollection(t.dir.path(), t.backups(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
                return true;
            } catch (const store::StoreError& e) {
                g_shown = {e.message()};
                return !QTest::qVerify(!e.message().isEmpty(), "a message", "", __FILE__, __LINE__);
            }
        },
        [](Window& t) {
            store::backUpCollection(t.dir.path(), t.backups(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        },
    };
    return ops;
}

} // namespace

class TestWriteFaults : public QObject {
    Q_OBJECT
private slots:
    // The disk is the default VFS before any window opens a file.
    void initTestCase() { TestDisk install; }
    void init() { testsupport::begin(); }
    void cleanup() { CHECK_CLEAN(); }

    void everyWriteFails_data();
    void everyWriteFails();
    void lostWriteLeavesANamedDamagedBackup();
};

void TestWriteFaults::everyWriteFails_data()
{
    QTest::addColumn<QString>("operation");
    for (const QString& name : operations().keys())
        QTest::newRow(qPrintable(name)) << name;
}

void TestWriteFaults::everyWriteFails()
{
    QFETCH(QString, operation);
    const Operation op = operations().value(operation);

    // One clean run: how many calls it makes, and where it ends.
    QString before;
    QString after;
    int calls = 0;
    {
        Window t;
        QVERIFY(t.openFor(operation));
        if (op.prepare)
            op.prepare(t);
        before = t.state();
        TestDisk counting;
        QVERIFY(op.run(t));
        calls = counting.calls();
        counting.disarm();
        after = t.state();
        QVERIFY(after != before);
    }
    QVERIFY(calls > 0);

    QStringList faults;
    for (const TestDisk::Failure failure : {TestDisk::Failure::Full, TestDisk::Failure::IoError}) {
        const QString kind = failure == TestDisk::Failure::Full ? QStringLiteral("full") : QStringLiteral("I/O");
        for (int n = 1; n <= calls; ++n) {
            const QString where = QStringLiteral("%1 %2 of %3: ").arg(kind).arg(n).arg(calls);
            Window t;
            QVERIFY(t.openFor(operation));
            if (op.prepare)
                op.prepare(t);
            TestDisk disk(n, failure);
            const bool done = op.run(t);
            if (qEnvironmentVariableIsSet("TOLVANE_FAULTS_VERBOSE"))
                qInfo("%s%s %s", qPrintable(where), done ? "done" : "failed", qPrintable(g_shown.join(u" / ")));
            disk.disarm();
            // The message says what was not done, and why.
            const QString shown = g_shown.join(u" / ");
            g_shown.clear();
            if (!done &&
                (!shown.contains(failure == TestDisk::Failure::Full ? u"the disk is full" : u"disk I/O error") ||
                 (operation != u"backup" && !shown.contains(u"could not be saved"))))
                faults << where + QStringLiteral("unclear message: ") + shown;
            if (!disk.failed())
                faults << where + QStringLiteral("the call never came");
            const QString state = t.state();
            if (integrity(t.dir.entries()) != u"ok" || integrity(t.dir.data()) != u"ok")
                faults << where + QStringLiteral("a file fails the integrity check");
            if (state != before && state != after)
                faults << where + QStringLiteral("half done");
            if (done && state != after)
                faults << where + QStringLiteral("reported done, not in the file");
            if (!t.leftOver().isEmpty())
                faults << where + QStringLiteral("unfinished backup left: ") + t.leftOver().join(u", ");
            // The program goes on: a repeat with the disk well ends as the
            // clean run did, or where it started when the user must start again.
            if (!done)
                op.retry(t);
            const QString end = t.state();
            if (end != after && !(end == before && !done && operation == u"add"))
                faults << where + QStringLiteral("a repeat does not end as one clean run: ") +
                              (end == before ? QStringLiteral("as before") : QStringLiteral("elsewhere"));
            if (operation != u"backup" &&
                t.w.mainRecordSet().recordCount() !=
                    t.file(QStringLiteral("SELECT count(*) FROM ferlo")).toInt() - (operation == u"csv import" ? 2 : 0))
                faults << where + QStringLiteral("the window counts other entries than the file holds");
            testsupport::messages();
        }
    }
    qInfo("%s: %d calls, %d failure points tried", qPrintable(operation), calls, 2 * calls);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

// A write the disk drops without a word: the copy fails its check while
// the collection passes it. Such a copy is kept under a name of its own,
// said so, and never counts: the next backup is due at once. A copy that
// does count is whole and holds what the collection holds.
void TestWriteFaults::lostWriteLeavesANamedDamagedBackup()
{
    const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5));
    int calls = 0;
    {
        Window t;
        QVERIFY(t.openFor(QStringLiteral("backup")));
        TestDisk counting;
        store::backUpCollection(t.dir.path(), t.backups(), now);
        calls = counting.calls();
    }
    int damaged = 0;
    QStringList faults;
    for (int n = 1; n <= calls; ++n) {
        const QString where = QStringLiteral("write %1 of %2 lost: ").arg(n).arg(calls);
        Window t;
        QVERIFY(t.openFor(QStringLiteral("backup")));
        const QString source = contents(t.dir.entries());
        try {
            TestDisk disk(n, TestDisk::Failure::Lost);
            store::backUpWhenDue(t.dir.path(), now);
        } catch (const store::DamagedBackup& e) {
            ++damaged;
            const QString kept = t.backups() + u'/' + now.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")) +
                                 QLatin1String(store::kDamagedSuffix);
            if (!QFileInfo(kept).isDir() || !e.message().contains(QDir::toNativeSeparators(kept)))
                faults << where + QStringLiteral("not kept under its name: ") + e.message();
            if (!store::backupFolders(t.backups()).isEmpty())
                faults << where + QStringLiteral("a damaged copy counts");
            if (store::backUpWhenDue(t.dir.path(), now.addSecs(60)).isEmpty())
                faults << where + QStringLiteral("the damaged copy stood for the day's backup");
        } catch (const store::StoreError& e) {
            faults << where + QStringLiteral("not named as damaged: ") + e.message();
        }
        for (const QString& b : store::backupFolders(t.backups())) {
            const QString copy = b + u'/' + QLatin1String(store::kEntriesFileName);
            if (integrity(copy) != u"ok" || integrity(b + u'/' + QLatin1String(store::kDataFileName)) != u"ok" ||
                contents(copy) != source)
                faults << where + QStringLiteral("a backup that counts is not whole: ") + b;
        }
        if (!t.leftOver().isEmpty())
            faults << where + QStringLiteral("unfinished backup left");
    }
    qInfo("backup: %d writes lost in turn, %d copies found damaged", calls, damaged);
    QVERIFY(damaged > 0);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

QTEST_MAIN(TestWriteFaults)
#include "tst_writefaults.moc"
