// Where the collection lives, the files looked for in the shared folder, and
// the collection's backups.

#include "mainwindow/aboutbox.h"
#include "mainwindow/places.h"
#include "reports/printuser.h"
#include "store/backup.h"
#include "store/database.h"
#include "store/module1.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "support/collectwindow.h"
#include "support/testsupport.h"

#include <QLabel>
#include <QMenu>
#include <QStandardPaths>
#include <QtTest>
#include <atomic>
#include <sys/stat.h>
#include <thread>

using namespace Qt::StringLiterals;
using testsupport::AppDir;
using testsupport::CollectWindow;

namespace {

const QString kShared = QStringLiteral(TOLVANE_SHARE_BUILD_PARENT);

qint64 rows(const QString& file, const QString& table = u"ferlo"_s)
{
    return testsupport::query(file, u"select count(*) from "_s + table).toLongLong();
}

bool whole(const QString& file) { return testsupport::query(file, u"pragma integrity_check"_s) == u"ok"_s; }

void touch(const QString& path) { QFile(path).open(QIODevice::WriteOnly); }

} // namespace

class TestPlaces : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { testsupport::begin(); }
    void cleanup()
    {
        QDir(store::userDataDir()).removeRecursively();
        store::setAppDir(QString());
        store::setSharedDir(QString());
        CHECK_CLEAN();
    }

    // A first start in the user's data folder makes the collection there from
    // the shared files: the sample on OK, an empty one on Cancel.
    void firstStart_data()
    {
        QTest::addColumn<ui::Answer>("answer");
        QTest::addColumn<bool>("sample");
        QTest::newRow("OK: the sample coins") << ui::Answer::Ok << true;
        QTest::newRow("Cancel: empty") << ui::Answer::Cancel << false;
    }
    void firstStart()
    {
        QFETCH(ui::Answer, answer);
        QFETCH(bool, sample);
        const QString dir = store::userDataDir();
        QVERIFY(!QFileInfo::exists(dir));
        store::setAppDir(dir);
        store::setSharedDir(kShared);
        ui::MessageRecorder::queue(answer);
        QVERIFY(mainwindow::chooseCollectionFolder(QString()));
        const QStringList shown = testsupport::messages();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].contains(QDir::toNativeSeparators(dir)), qPrintable(shown[0]));
        const QString entries = dir + u"/Entries.MDB"_s;
        QCOMPARE(rows(entries) > 0, sample);
        QCOMPARE(rows(dir + u"/Data.mdb"_s, u"data_tbl"_s), rows(kShared + u"/collection/Data.mdb"_s, u"data_tbl"_s));
        QVERIFY(QFileInfo(dir + u"/Data.mdb"_s).isWritable());
        QVERIFY(QFileInfo(entries).isWritable());

        // The second start finds it and asks nothing; the windows open on it.
        QVERIFY(mainwindow::chooseCollectionFolder(QString()));
        QVERIFY(testsupport::messages().isEmpty());
        mainwindow::Collect w;
        QVERIFY(w.load(false));
        w.close();
    }

    // A data folder that cannot be made ends the program with one message;
    // a folder given on the command line must exist.
    void folderThatCannotBeUsed()
    {
        QDir().mkpath(QFileInfo(store::userDataDir()).absolutePath());
        touch(store::userDataDir()); // a file where the folder should be
        store::setAppDir(store::userDataDir());
        store::setSharedDir(kShared);
        ui::MessageRecorder::queue(ui::Answer::Cancel);
        QVERIFY(!mainwindow::chooseCollectionFolder(QString()));
        QStringList shown = testsupport::messages();
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[1].contains(u"cannot be made"_s), qPrintable(shown[1]));
        QFile::remove(store::userDataDir());

        QVERIFY(!mainwindow::chooseCollectionFolder(u"/no/such/folder"_s));
        shown = testsupport::messages();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].contains(u"/no/such/folder"_s), qPrintable(shown[0]));

        AppDir given;
        store::setAppDir(QString());
        QVERIFY(mainwindow::chooseCollectionFolder(given.path()));
        QCOMPARE(store::appDir(), given.path());
    }

    // The collection's own files are only ever the collection folder's; the
    // standard ones come from the shared folder unless the user has a copy.
    void filesLookedForInBothFolders()
    {
        AppDir own(AppDir::NoFiles);
        QTemporaryDir shared;
        for (const char* name : {"Entries.MDB", "Data.mdb", "Tolvane.lock", "Co_Gene.rpt", "UserShared.rpt",
                                 "UserBoth.rpt", "collect.hlp"})
            touch(shared.filePath(QString::fromLatin1(name)));
        touch(own.file(u"UserBoth.rpt"_s));
        touch(own.file(u"UserMine.rpt"_s));
        store::setSharedDir(shared.path());
        QCOMPARE(store::appFile(u"Entries.MDB"_s), own.file(u"Entries.MDB"_s));
        QCOMPARE(store::appFile(u"Data.mdb"_s), own.file(u"Data.mdb"_s));
        QCOMPARE(store::appFile(u"Tolvane.lock"_s), own.file(u"Tolvane.lock"_s));
        QCOMPARE(store::appFile(u"Co_Gene.rpt"_s), shared.filePath(u"Co_Gene.rpt"_s));
        QCOMPARE(store::appFile(u"UserBoth.rpt"_s), own.file(u"UserBoth.rpt"_s));
        QCOMPARE(store::appFile(u"Missing.rpt"_s), own.file(u"Missing.rpt"_s));
        QCOMPARE(reports::userReportFiles(), (QStringList{u"UserBoth.rpt"_s, u"UserMine.rpt"_s, u"UserShared.rpt"_s}));
    }

    void aboutShowsTheFolder()
    {
        AppDir dir;
        mainwindow::AboutBox about;
        auto* label = about.findChild<QLabel*>(u"lblfolder"_s);
        QVERIFY(label);
        QVERIFY2(label->text().contains(QDir::toNativeSeparators(dir.path())), qPrintable(label->text()));
    }

    // Due once a day, kept ten deep, each copy whole and alone.
    void backupWhenDue()
    {
        AppDir dir;
        const QDateTime t0(QDate(2026, 3, 1), QTime(9, 0));
        const QString first = store::backUpWhenDue(dir.path(), t0);
        QVERIFY(!first.isEmpty());
        QCOMPARE(QFileInfo(first).absolutePath(), dir.file(u"Backups"_s));
        QCOMPARE(QDir(first).entryList(QDir::Files), (QStringList{u"Data.mdb"_s, u"Entries.MDB"_s}));
        QCOMPARE(rows(first + u"/Entries.MDB"_s), rows(dir.entries()));
        QVERIFY(whole(first + u"/Data.mdb"_s));
        QVERIFY(store::backUpWhenDue(dir.path(), t0.addSecs(23 * 3600)).isEmpty());
        // A clock set back makes the newest look as if it came from tomorrow.
        QVERIFY(!store::backUpWhenDue(dir.path(), t0.addSecs(-3600)).isEmpty());
        for (int day = 1; day <= 12; ++day)
            QVERIFY(!store::backUpWhenDue(dir.path(), t0.addDays(day)).isEmpty());
        const QStringList kept = store::backupFolders(dir.file(u"Backups"_s));
        QCOMPARE(kept.size(), store::kBackupsKept);
        QCOMPARE(QFileInfo(kept.last()).fileName(), t0.addDays(12).toString(u"yyyy-MM-dd HH.mm.ss"_s));
        for (const QString& f : QDir(kept.last()).entryList(QDir::Files))
            QVERIFY2(!f.endsWith(u"-wal"_s) && !f.endsWith(u"-journal"_s), qPrintable(f));
    }

    // A copy taken while another connection saves entries holds whole saves
    // only, and passes the integrity check.
    void backupWhileSaving()
    {
        AppDir dir;
        const qint64 before = rows(dir.entries());
        std::atomic<bool> stop{false};
        std::atomic<int> saved{0};
        std::thread writer([&] {
            auto db = store::Database::open(dir.entries());
            while (!stop) {
                store::inTransaction(*db, [&] {
                    store::Statement ins(db->handle(), u"insert into ferlo (Number, Country) values (?, ?)"_s);
                    ins.bind(1, u"B%1"_s.arg(saved.load()));
                    ins.bind(2, u"Backup land"_s);
                    ins.exec();
                    store::Statement upd(db->handle(), u"update ferlo set Notes = ? where Country = ?"_s);
                    upd.bind(1, u"pair %1"_s.arg(saved.load()));
                    upd.bind(2, u"Backup land"_s);
                    upd.exec();
                });
                ++saved;
            }
        });
        QStringList made;
        for (int i = 0; i < 5; ++i) {
            while (saved < 20 * (i + 1))
                QThread::msleep(1);
            made << store::backUpCollection(dir.path(), dir.file(u"Picked"_s), QDateTime::currentDateTime());
        }
        stop = true;
        writer.join();
        for (const QString& b : made) {
            const QString file = b + u"/Entries.MDB"_s;
            QVERIFY(whole(file));
            const qint64 added = rows(file) - before;
            QVERIFY(added >= 20);
            // Every added row carries the note of the last save in the copy.
            QCOMPARE(testsupport::query(file, u"select count(distinct Notes) from ferlo where Country = ?"_s,
                                        {u"Backup land"_s})
                         .toLongLong(),
                     1);
            QCOMPARE(testsupport::query(file, u"select Notes from ferlo where Country = ?"_s, {u"Backup land"_s}),
                     QVariant(u"pair %1"_s.arg(added - 1)));
        }
    }

    // A folder that cannot be written: one message, nothing left behind,
    // the collection untouched, the program goes on.
    void backupRefused()
    {
        if (::geteuid() == 0)
            QSKIP("root writes into any folder");
        AppDir dir;
        QDir().mkpath(dir.file(u"Backups"_s));
        ::chmod(QFile::encodeName(dir.file(u"Backups"_s)).constData(), 0555);
        mainwindow::backUpAtStart(nullptr);
        const QStringList shown = testsupport::messages();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].contains(u"could not be made"_s), qPrintable(shown[0]));
        ::chmod(QFile::encodeName(dir.file(u"Backups"_s)).constData(), 0755);
        QVERIFY(QDir(dir.file(u"Backups"_s)).isEmpty());
    }

    // A backup folder named by a file: refused before anything is written.
    void backupIntoAFile()
    {
        AppDir dir;
        touch(dir.file(u"Backups"_s));
        mainwindow::backUpAtStart(nullptr);
        const QStringList shown = testsupport::messages();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].contains(QDir::toNativeSeparators(dir.file(u"Backups"_s))), qPrintable(shown[0]));
        QCOMPARE(QFileInfo(dir.file(u"Backups"_s)).size(), 0);
    }

    // The menu item sits in a group of its own above the File menu's last
    // separator, its access key clashes with none, and it writes a backup
    // into the folder the user picks.
    void backupMenuItem()
    {
        CollectWindow t;
        QVERIFY(t.open());
        auto* menu = t.w.findChild<QMenu*>(u"mnufile"_s);
        QStringList names;
        QSet<QChar> keys;
        for (QAction* a : menu->actions()) {
            names << a->objectName();
            const qsizetype amp = a->text().indexOf(u'&');
            if (amp >= 0) {
                const QChar key = a->text().at(amp + 1).toLower();
                QVERIFY2(!keys.contains(key), qPrintable(a->text()));
                keys.insert(key);
            }
        }
        const qsizetype at = names.indexOf(u"mnubackup"_s);
        QVERIFY(at > 0);
        QCOMPARE(names.mid(at - 2, 2), (QStringList{u"mnuprintview"_s, u"linecollection"_s}));
        QCOMPARE(names.mid(names.indexOf(u"lineprints"_s)), (QStringList{u"lineprints"_s, u"mnuexit"_s}));
        QCOMPARE(t.w.findChild<QAction*>(u"mnubackup"_s)->text(), u"&Back Up Collection..."_s);

        const QString picked = t.dir.file(u"Picked"_s);
        QDir().mkpath(picked);
        ui::FileDialogRecorder::queue(picked);
        QVERIFY(t.trigger("mnubackup"));
        const QList<ui::FileRequest> asked = ui::FileDialogRecorder::take();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].kind, ui::FileRequest::Kind::Folder);
        QCOMPARE(asked[0].acceptLabel, u"Back Up"_s);
        const QStringList made = store::backupFolders(picked);
        QCOMPARE(made.size(), 1);
        QCOMPARE(rows(made[0] + u"/Entries.MDB"_s), rows(t.dir.entries()));
        const QStringList shown = testsupport::messages();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].contains(QDir::toNativeSeparators(made[0])), qPrintable(shown[0]));
        t.w.close();
    }
};

QTEST_MAIN(TestPlaces)
#include "tst_places.moc"
