// Every write of an operation failed in turn: a save, an add, a delete, a
// paste, a CSV import, a backup, a photo added, an entry put back from the
// recently deleted, chosen entries and a whole collection put back from a
// backup, a package import and imports from OpenNumismat and Tellico are
// each run once to count the writes, syncs and truncations they make
// (SQLite's and the photo and restore files' alike), then once for each of
// them with that one call failing, as a full disk and as an I/O error. After
// each run the user has been told (or the operation was done), the program
// goes on, the files pass SQLite's integrity check and hold either the whole
// operation or none of it, every photo row names its file with its bytes,
// and a repeat with the disk well ends where one clean run ends.
//
// An operation of more calls than kQuickPoints is tried at kQuickPoints of
// them spread evenly from the first to the last, unless TOLVANE_FAULTS_FULL
// is set: then at every one.

#include "objects/photofixtures.h"
#include "objects/photostore.h"
#include "store/backup.h"
#include "store/database.h"
#include "store/deleted.h"
#include "store/photofiles.h"
#include "store/restore.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "store/usererror.h"
#include "support/mainwindowtest.h"
#include "support/testdisk.h"
#include "support/testsupport.h"
#include "transfer/csvio.h"
#include "transfer/movein.h"
#include "transfer/moveinfixtures.h"
#include "transfer/package.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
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

QStringList g_shown; // what the last look found, or the refusal caught

bool hasTable(const QString& file, const QString& table)
{
    return testsupport::query(
               file, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1"), {table})
               .toInt() > 0;
}

// What is wrong with the photo files of the collection in dir: a row (in
// use or kept among the deleted) whose file is missing or holds other
// bytes, a file left half written.
QStringList photoFaults(const QString& dir)
{
    QStringList out;
    const QString entries = dir + u'/' + QLatin1String(store::kEntriesFileName);
    const QString folder = store::photosFolder(dir);
    for (const char* table : {store::kPhotosTable, store::kDeletedPhotosTable}) {
        if (!hasTable(entries, QLatin1String(table)))
            continue;
        auto db = store::Database::openToRead(entries);
        store::Statement st(db->handle(), u"SELECT file, sha256 FROM " + QLatin1String(table));
        while (st.step()) {
            const QString name = st.column(0).toString();
            QFile f(folder + u'/' + name);
            if (!f.open(QIODevice::ReadOnly))
                out << QStringLiteral("a row names a missing photo file: ") + name;
            else if (QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) != st.column(1).toByteArray())
                out << QStringLiteral("a photo file holds other bytes than its row says: ") + name;
        }
    }
    const QDir part(folder + u'/' + QLatin1String(store::kPhotosPartFolderName));
    if (!part.entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty())
        out << QStringLiteral("a photo file left half written");
    return out;
}

qint64 idAt(const QString& entries, int row)
{
    return testsupport::query(entries, QStringLiteral("SELECT ID FROM ferlo ORDER BY ID LIMIT 1 OFFSET ?1"), {row})
        .toLongLong();
}

// The failure points of each kind tried without TOLVANE_FAULTS_FULL.
constexpr int kQuickPoints = 60;

const QDateTime kThen(QDate(2026, 1, 2), QTime(3, 4, 5));

struct Window : testsupport::MainWindowTest {
    using MainWindowTest::MainWindowTest;
    // The collection as the window holds it open, for an operation that
    // goes by the store beside it, and its photos.
    std::shared_ptr<store::Database> held;
    std::unique_ptr<objects::PhotoStore> photoStore;
    QString backup;       // the backup an operation puts back
    QList<qint64> chosen; // the entries it puts back
    bool countBackups = true;
    QString backups() const { return dir.file(QStringLiteral("Backups")); }
    void hold()
    {
        held = store::Database::open(dir.entries());
        held->exec(QStringLiteral("SELECT count(*) FROM ferlo"));
    }
    // The photos of the held collection (their table made when missing).
    objects::PhotoStore& photos()
    {
        if (!photoStore)
            photoStore = std::make_unique<objects::PhotoStore>(held, dir.path());
        return *photoStore;
    }
    void letGo()
    {
        photoStore.reset();
        held.reset();
    }
    // What the operation changes: the entries file (its photo rows naming
    // their files by hash), and the backups that count, each checked,
    // unless the operation writes one of its own besides.
    QString state() const
    {
        QString s = contents(dir.entries());
        if (!countBackups)
            return s;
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
    // Backups that count but are not whole.
    QStringList brokenBackups() const
    {
        QStringList out;
        for (const QString& b : store::backupFolders(backups()))
            if (const store::BackupSummary summary = store::summarizeBackup(b); !summary.whole)
                out << b + u" (" + summary.problem + u')';
        return out;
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

// One operation. It returns true when it was done as far as the user can
// tell: no stop message and no error caught.
struct Operation {
    std::function<void(Window&)> prepare; // before counting: never failed
    std::function<bool(Window&)> run;
    // What the user does after a failure, with the disk well again.
    std::function<void(Window&)> retry;
    // How it is reached: through the main window, by the store beside the
    // collection held open as the window holds it, or with the collection
    // closed (a whole restore, an import into a new collection).
    enum class Through { Window, Held, Closed } through = Through::Window;
    testsupport::AppDir::Contents contents = testsupport::AppDir::Sample;
    // What a failure message says besides its cause.
    QString says;
    // Entries it adds that the window does not show.
    int unseen = 0;
    // False when it writes a backup of its own (a whole restore keeps the
    // collection as it stood): the backups are then checked, not compared.
    bool countBackups = true;
};

// Runs what the store does, as the windows do: a refusal is the failure
// the user is shown.
bool shownIfRefused(const std::function<void()>& f)
{
    try {
        f();
        return true;
    } catch (const store::UserError& e) {
        g_shown = {e.message()};
        return false;
    }
}

// True when the window told of no failure since the last look; a stop
// message is the failure, any other box the operation's own question.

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
    const QString saved = QStringLiteral("could not be saved");
    QMap<QString, Operation> ops;
    ops[QStringLiteral("save")] = {
        .prepare = [](Window& t) { t.trigger("mnunext"); },
        .run =
            [](Window& t) {
                t.field("Topic")->setText(QStringLiteral("A topic saved"));
                return moveOn(t);
            },
        .retry = [](Window& t) { moveOn(t); },
        .says = saved,
    };
    ops[QStringLiteral("add")] = {
        .run =
            [](Window& t) {
                t.trigger("mnuadd");
                return noFailureShown();
            },
        .retry = [](Window& t) { moveOn(t); },
        .says = saved,
    };
    ops[QStringLiteral("delete")] = {
        .prepare = [](Window& t) { t.trigger("mnunext"); },
        .run =
            [](Window& t) {
                ui::MessageRecorder::queue(ui::Answer::Ok);
                t.trigger("mnudel");
                return noFailureShown();
            },
        .retry =
            [](Window& t) {
                ui::MessageRecorder::queue(ui::Answer::Ok);
                t.trigger("mnudel");
            },
        .says = saved,
    };
    ops[QStringLiteral("paste")] = {
        .prepare =
            [](Window& t) {
                t.trigger("mnulast");
                t.trigger("mnucopyentry");
                t.trigger("mnufirst");
                ui::MessageRecorder::queue(ui::Answer::Ok);
                t.trigger("mnueditpaste");
                testsupport::messages();
            },
        .run = [](Window& t) { return moveOn(t); },
        .retry = [](Window& t) { moveOn(t); },
        .says = saved,
    };
    const auto importCsv = [](Window& t) {
        const auto outcome = transfer::csv::importFile(t.dir.entries(), t.dir.file(QStringLiteral("in.csv")), {},
                                                       [](const transfer::csv::Outcome&) { return true; });
        if (outcome.added != 2)
            throw store::StoreError(QStringLiteral("%1 rows added").arg(outcome.added));
    };
    ops[QStringLiteral("csv import")] = {
        .prepare =
            [](Window& t) {
                QFile f(t.dir.file(QStringLiteral("in.csv")));
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(kCsv.toUtf8());
            },
        .run = [=](Window& t) { return shownIfRefused([&] { importCsv(t); }); },
        .retry = importCsv,
        .says = saved,
        .unseen = 2,
    };
    // Photos: small pictures of each kind, the same bytes in every run.
    const QByteArray png = photofixtures::picture("PNG", 8, 4, 7);
    const QByteArray jpeg = photofixtures::picture("JPEG", 8, 4, 11);

    // A backup after an earlier one: one photo linked from it, one new
    // photo copied.
    const auto backUp = [](Window& t) { store::backUpCollection(t.dir.path(), t.backups(), kThen); };
    ops[QStringLiteral("backup")] = {
        .prepare =
            [=](Window& t) {
                t.photos().add(idAt(t.dir.entries(), 0), png, objects::PhotoSide::Obverse);
                store::backUpCollection(t.dir.path(), t.backups(), kThen.addDays(-1));
                t.photos().add(idAt(t.dir.entries(), 1), jpeg, objects::PhotoSide::Obverse);
            },
        .run = [=](Window& t) { return shownIfRefused([&] { backUp(t); }); },
        .retry = backUp,
        .through = Operation::Through::Held,
    };
    const auto addPhoto = [=](Window& t) {
        t.photos().add(idAt(t.dir.entries(), 0), png, objects::PhotoSide::Obverse);
    };
    ops[QStringLiteral("photo added")] = {
        .prepare = [](Window& t) { t.photos(); },
        .run = [=](Window& t) { return shownIfRefused([&] { addPhoto(t); }); },
        .retry = addPhoto,
        .through = Operation::Through::Held,
    };

    // The first entry, with two photos, deleted and kept.
    const auto restoreKept = [](Window& t) {
        QList<qint64> keys;
        for (const store::DeletedEntry& e : store::deletedEntries(*t.held))
            keys << e.key;
        store::restoreDeleted(*t.held, keys);
    };
    ops[QStringLiteral("deleted entry restored")] = {
        .prepare =
            [=](Window& t) {
                const qint64 first = idAt(t.dir.entries(), 0);
                t.photos().add(first, png, objects::PhotoSide::Obverse);
                t.photos().add(first, jpeg, objects::PhotoSide::Further, QStringLiteral("Slab"));
                store::inTransaction(*t.held, [&] { store::keepDeleted(*t.held, first, kThen); });
            },
        .run = [=](Window& t) { return shownIfRefused([&] { restoreKept(t); }); },
        .retry = restoreKept,
        .through = Operation::Through::Held,
    };

    // A backup of the first two entries with a photo each; since then the
    // first changed and the second deleted for good with its photo.
    const auto restoreChosen = [](Window& t) {
        store::restoreChosenEntries(*t.held, t.dir.path(), t.backup, t.chosen, kThen.addDays(1));
    };
    ops[QStringLiteral("entries restored from a backup")] = {
        .prepare =
            [=](Window& t) {
                const qint64 first = idAt(t.dir.entries(), 0), second = idAt(t.dir.entries(), 1);
                t.chosen = {first, second};
                t.photos().add(first, png, objects::PhotoSide::Obverse);
                t.photos().add(second, jpeg, objects::PhotoSide::Reverse);
                t.backup = store::backUpCollection(t.dir.path(), t.backups(), kThen);
                t.held->exec(QStringLiteral("UPDATE ferlo SET Topic = 'Changed since' WHERE ID = %1").arg(first));
                store::inTransaction(*t.held, [&] { store::keepDeleted(*t.held, second, kThen); });
                store::purgeDeleted(*t.held, t.dir.path(), {store::deletedEntries(*t.held).first().key});
            },
        .run = [=](Window& t) { return shownIfRefused([&] { restoreChosen(t); }); },
        .retry = restoreChosen,
        .through = Operation::Through::Held,
    };

    // A backup with a photo; since then that photo removed, another added
    // and an entry changed. The collection is closed, as the restore window
    // closes it.
    ops[QStringLiteral("collection restored from a backup")] = {
        .prepare =
            [=](Window& t) {
                t.hold();
                const qint64 first = idAt(t.dir.entries(), 0), second = idAt(t.dir.entries(), 1);
                const qint64 photo = t.photos().add(first, png, objects::PhotoSide::Obverse).id;
                t.backup = store::backUpCollection(t.dir.path(), t.backups(), kThen);
                t.photos().remove(photo);
                t.photos().add(second, jpeg, objects::PhotoSide::Obverse);
                t.held->exec(QStringLiteral("UPDATE ferlo SET Topic = 'Changed since' WHERE ID = %1").arg(second));
                t.letGo();
            },
        .run =
            [](Window& t) {
                return shownIfRefused([&] { store::restoreWholeCollection(t.dir.path(), t.backup, kThen.addDays(1)); });
            },
        .retry = [](Window& t) { store::restoreWholeCollection(t.dir.path(), t.backup, kThen.addDays(2)); },
        .through = Operation::Through::Closed,
        .countBackups = false,
    };

    // A package of the sample collection with an object and two photos,
    // one turned, read into an empty collection.
    const auto importPackage = [](Window& t) {
        transfer::package::importPackage(t.dir.path(), t.dir.file(QStringLiteral("in.zip")));
    };
    ops[QStringLiteral("package import")] = {
        .prepare =
            [=](Window& t) {
                testsupport::AppDir from;
                auto db = store::Database::open(from.entries());
                const qint64 first = idAt(from.entries(), 0);
                db->exec(QStringLiteral("UPDATE ferlo SET OLE_Picture = x'00ff0102' WHERE ID = %1").arg(first));
                objects::PhotoStore store(db, from.path());
                store.add(first, png, objects::PhotoSide::Obverse);
                store.rotate(store.add(first, jpeg, objects::PhotoSide::Further, QStringLiteral("Back")).id, 1);
                transfer::package::exportPackage(from.path(), t.dir.file(QStringLiteral("in.zip")));
            },
        .run = [=](Window& t) { return shownIfRefused([&] { importPackage(t); }); },
        .retry = importPackage,
        .through = Operation::Through::Closed,
        .contents = testsupport::AppDir::EmptyCollection,
    };

    // Another program's collection of two coins, one with two photos: an
    // OpenNumismat file and a Tellico ZIP.
    const auto importPeer = [](const QString& name) {
        return [name](Window& t) {
            namespace mi = transfer::movein;
            auto source = mi::Source::open(t.dir.file(name));
            const mi::Outcome o = mi::importSource(t.dir.entries(), *source, mi::defaultRoutes(*source), {}, {},
                                                   mi::collectionPhotos(t.dir.path()));
            if (!o.refusal.isEmpty())
                throw store::StoreError(o.refusal);
            if (o.added != 2 || o.photos != 2)
                throw store::StoreError(QStringLiteral("%1 entries and %2 photos added").arg(o.added).arg(o.photos));
        };
    };
    const QByteArray red = moveinfixtures::picture("PNG", Qt::red), blue = moveinfixtures::picture("JPEG", Qt::blue);
    ops[QStringLiteral("OpenNumismat import")] = {
        .prepare =
            [=](Window& t) {
                moveinfixtures::Coin tell;
                tell.values = {{QStringLiteral("title"), QStringLiteral("5 Franken Tell")},
                               {QStringLiteral("country"), QStringLiteral("Schweiz")},
                               {QStringLiteral("year"), 1888}};
                tell.photos = {{QStringLiteral("obverseimg"), red}, {QStringLiteral("reverseimg"), blue}};
                moveinfixtures::Coin plain;
                plain.values = {{QStringLiteral("title"), QStringLiteral("Ein Pfennig")}};
                moveinfixtures::writeNumismat(t.dir.file(QStringLiteral("coins.db")), 10, {tell, plain});
            },
        .run = [=](Window& t) { return shownIfRefused([&] { importPeer(QStringLiteral("coins.db"))(t); }); },
        .retry = importPeer(QStringLiteral("coins.db")),
        .through = Operation::Through::Closed,
        .contents = testsupport::AppDir::EmptyCollection,
    };
    ops[QStringLiteral("Tellico import")] = {
        .prepare =
            [=](Window& t) {
                const moveinfixtures::TellicoEntry tell{{{QStringLiteral("title"), QStringLiteral("1974 D 1 Dollar")},
                                                         {QStringLiteral("country"), QStringLiteral("Canada")},
                                                         {QStringLiteral("obverse"), QStringLiteral("a1.png")},
                                                         {QStringLiteral("reverse"), QStringLiteral("b2.jpeg")}}};
                const moveinfixtures::TellicoEntry plain{{{QStringLiteral("year"), QStringLiteral("1850")}}};
                const QList<QPair<QString, QByteArray>> images{{QStringLiteral("a1.png"), red},
                                                               {QStringLiteral("b2.jpeg"), blue}};
                QVERIFY(moveinfixtures::writeZip(
                    t.dir.file(QStringLiteral("coins.tc")),
                    {{QStringLiteral("tellico.xml"), moveinfixtures::tellicoXml({tell, plain}, images, false)},
                     {QStringLiteral("images/a1.png"), red},
                     {QStringLiteral("images/b2.jpeg"), blue}}));
            },
        .run = [=](Window& t) { return shownIfRefused([&] { importPeer(QStringLiteral("coins.tc"))(t); }); },
        .retry = importPeer(QStringLiteral("coins.tc")),
        .through = Operation::Through::Closed,
        .contents = testsupport::AppDir::EmptyCollection,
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
    const auto open = [&](Window& t) {
        t.countBackups = op.countBackups;
        if (op.through == Operation::Through::Window)
            QVERIFY(t.open());
        else if (op.through == Operation::Through::Held)
            t.hold();
        if (op.prepare)
            op.prepare(t);
    };

    // One clean run: how many calls it makes, and where it ends.
    QString before;
    QString after;
    int calls = 0;
    {
        Window t(op.contents);
        open(t);
        if (QTest::currentTestFailed())
            return;
        before = t.state();
        TestDisk counting;
        QVERIFY2(op.run(t), qPrintable(g_shown.join(u" / ")));
        calls = counting.calls();
        counting.disarm();
        after = t.state();
        QVERIFY(after != before);
        QCOMPARE(photoFaults(t.dir.path()), QStringList());
    }
    QVERIFY(calls > 0);

    // The points tried: every one, or kQuickPoints spread evenly.
    QList<int> points;
    const bool full = qEnvironmentVariableIsSet("TOLVANE_FAULTS_FULL");
    if (full || calls <= kQuickPoints) {
        for (int n = 1; n <= calls; ++n)
            points << n;
    } else {
        for (int i = 0; i < kQuickPoints; ++i)
            points << 1 + int(qint64(i) * (calls - 1) / (kQuickPoints - 1));
    }

    QStringList faults;
    for (const TestDisk::Failure failure : {TestDisk::Failure::Full, TestDisk::Failure::IoError}) {
        const QString kind = failure == TestDisk::Failure::Full ? QStringLiteral("full") : QStringLiteral("I/O");
        for (const int n : std::as_const(points)) {
            const QString where = QStringLiteral("%1 %2 of %3: ").arg(kind).arg(n).arg(calls);
            Window t(op.contents);
            open(t);
            if (QTest::currentTestFailed())
                return;
            TestDisk disk(n, failure);
            const bool done = op.run(t);
            if (qEnvironmentVariableIsSet("TOLVANE_FAULTS_VERBOSE"))
                qInfo("%s%s %s", qPrintable(where), done ? "done" : "failed", qPrintable(g_shown.join(u" / ")));
            disk.disarm();
            // The message says what was not done, and why: SQLite's words
            // for an I/O error, or the system's for a file's.
            const QString shown = g_shown.join(u" / ");
            g_shown.clear();
            const bool saysWhy = failure == TestDisk::Failure::Full
                                     ? shown.contains(u"the disk is full")
                                     : shown.contains(u"disk I/O error") || shown.contains(u"Input/output error");
            if (!done && (!saysWhy || !shown.contains(op.says)))
                faults << where + QStringLiteral("unclear message: ") + shown;
            if (!disk.failed())
                faults << where + QStringLiteral("the call never came");
            // A photo or restore file that could not be written, made
            // durable or moved is never passed over.
            if (done && disk.failedOutsideSqlite())
                faults << where + QStringLiteral("a failed file call went unnoticed");
            const QString state = t.state();
            if (integrity(t.dir.entries()) != u"ok" || integrity(t.dir.data()) != u"ok")
                faults << where + QStringLiteral("a file fails the integrity check");
            if (state != before && state != after)
                faults << where + QStringLiteral("half done");
            if (done && state != after)
                faults << where + QStringLiteral("reported done, not in the file");
            for (const QString& f : photoFaults(t.dir.path()))
                faults << where + f;
            if (!t.leftOver().isEmpty())
                faults << where + QStringLiteral("unfinished backup left: ") + t.leftOver().join(u", ");
            if (!t.brokenBackups().isEmpty())
                faults << where + QStringLiteral("a backup that counts is not whole: ") + t.brokenBackups().join(u", ");
            // The program goes on: a repeat with the disk well ends as the
            // clean run did, or where it started when the user must start again.
            if (!done) {
                try {
                    op.retry(t);
                } catch (const store::UserError& e) {
                    faults << where + QStringLiteral("the repeat is refused: ") + e.message();
                }
            }
            const QString end = t.state();
            if (end != after && !(end == before && !done && operation == u"add"))
                faults << where + QStringLiteral("a repeat does not end as one clean run: ") +
                              (end == before ? QStringLiteral("as before") : QStringLiteral("elsewhere"));
            for (const QString& f : photoFaults(t.dir.path()))
                faults << where + QStringLiteral("after the repeat, ") + f;
            if (op.through == Operation::Through::Window &&
                t.w.mainRecordSet().recordCount() !=
                    t.file(QStringLiteral("SELECT count(*) FROM ferlo")).toInt() - op.unseen)
                faults << where + QStringLiteral("the window counts other entries than the file holds");
            testsupport::messages();
        }
    }
    qInfo("%s: %d calls, %d failure points tried", qPrintable(operation), int(calls), int(2 * points.size()));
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
        t.hold();
        TestDisk counting;
        store::backUpCollection(t.dir.path(), t.backups(), now);
        calls = counting.calls();
    }
    int damaged = 0;
    QStringList faults;
    for (int n = 1; n <= calls; ++n) {
        const QString where = QStringLiteral("write %1 of %2 lost: ").arg(n).arg(calls);
        Window t;
        t.hold();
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
