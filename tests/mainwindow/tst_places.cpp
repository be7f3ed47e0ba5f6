// Where the collection lives, the files looked for in the shared folder, and
// the collection's backups.

#include "mainwindow/aboutbox.h"
#include "mainwindow/places.h"
#include "objects/photofixtures.h"
#include "objects/photostore.h"
#include "reports/userreportswindow.h"
#include "store/backup.h"
#include "store/collectionfolder.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "support/mainwindowtest.h"
#include "support/testdisk.h"
#include "support/testsupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLockFile>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>
#include <atomic>
#include <dirent.h>
#include <sys/stat.h>
#include <thread>

using namespace Qt::StringLiterals;
using testsupport::AppDir;
using testsupport::MainWindowTest;

namespace {

const QString kShared = QStringLiteral(TOLVANE_SHARE_BUILD_PARENT);

qint64 rows(const QString& file, const QString& table = u"ferlo"_s)
{
    return testsupport::query(file, u"select count(*) from "_s + table).toLongLong();
}

bool whole(const QString& file) { return testsupport::query(file, u"pragma integrity_check"_s) == u"ok"_s; }

void touch(const QString& path) { QFile(path).open(QIODevice::WriteOnly); }

const QDateTime kDay0(QDate(2026, 3, 1), QTime(9, 0));

QString stamp(const QDateTime& t) { return t.toString(u"yyyy-MM-dd HH.mm.ss"_s); }

QStringList names(const QStringList& folders)
{
    QStringList out;
    for (const QString& f : folders)
        out << QFileInfo(f).fileName();
    return out;
}

// Everything in a folder, links and hidden files too.
QStringList everything(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A backup as an earlier version of the program left it: the two files in a
// folder named by the time, written at that time.
void oldStyleBackup(const QString& folder, const QString& entries, const QString& data, const QDateTime& written)
{
    QDir().mkpath(folder);
    QFile::copy(entries, folder + u"/Entries.MDB"_s);
    QFile::copy(data, folder + u"/Data.mdb"_s);
    for (const QString& f : {u"/Entries.MDB"_s, u"/Data.mdb"_s}) {
        QFile file(folder + f);
        if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(written, QFileDevice::FileModificationTime))
            qWarning("cannot set the time of %s", qPrintable(file.fileName()));
    }
}

// Damages the entries file as a failing disk does, where opening the
// collection does not look: a page in the middle of a long value, which is
// read only when its entry is shown.
bool damageLongValue(const QString& entries)
{
    {
        auto db = store::Database::open(entries);
        store::Statement add(db->handle(), u"insert into ferlo (Number, Remarks) values ('zzz', ?)"_s);
        add.bind(1, QString(20000, u'R'));
        add.exec();
    }
    if (QFileInfo::exists(entries + u"-wal"_s))
        return false;
    QFile f(entries);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = f.readAll();
    const int size =
        (uchar(bytes[16]) << 8 | uchar(bytes[17])) == 1 ? 65536 : (uchar(bytes[16]) << 8 | uchar(bytes[17]));
    for (qsizetype page = 1; (page + 1) * size <= bytes.size(); ++page) {
        // An overflow page: the number of the next one, then the value.
        if (bytes.mid(page * size + 4, 64) == QByteArray(64, 'R')) {
            f.seek(page * size);
            return f.write("\x7f\xff\xff\xf0", 4) == 4;
        }
    }
    return false;
}

} // namespace

class TestPlaces : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    }
    void init() { testsupport::begin(); }
    void cleanup()
    {
        QSettings().clear();
        mainwindow::setStarter({});
        QDir(store::userDataDir()).removeRecursively();
        store::setAppDir(QString());
        store::setSharedDir(QString());
        CHECK_CLEAN();
    }

    // A first start in the user's data folder makes the collection there from
    // the shared files, asking with two buttons that name the choices: the
    // sample coins or an empty collection.
    void firstStart_data()
    {
        QTest::addColumn<ui::Answer>("answer");
        QTest::addColumn<bool>("sample");
        QTest::newRow("Sample Coins") << ui::Answer::First << true;
        QTest::newRow("Empty Collection") << ui::Answer::Second << false;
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
        QCOMPARE(shown,
                 (QStringList{
                     ui::kTitle + u"|Coin Tolvane keeps your collection in \""_s + QDir::toNativeSeparators(dir) +
                     u"\". It is made now, with the standard pick lists.\n\n\"Sample Coins\" starts it with a few "
                     "sample coins; \"Empty Collection\" starts it empty.|question|Sample Coins+Empty Collection"_s}));
        const QString entries = dir + u"/Entries.MDB"_s;
        QCOMPARE(rows(entries) > 0, sample);
        QCOMPARE(rows(dir + u"/Data.mdb"_s, u"data_tbl"_s), rows(kShared + u"/collection/Data.mdb"_s, u"data_tbl"_s));
        QVERIFY(QFileInfo(dir + u"/Data.mdb"_s).isWritable());
        QVERIFY(QFileInfo(entries).isWritable());

        // The second start finds it and asks nothing; the windows open on it.
        QVERIFY(mainwindow::chooseCollectionFolder(QString()));
        QVERIFY(testsupport::messages().isEmpty());
        mainwindow::MainWindow w;
        QVERIFY(w.load(false));
        w.close();
    }

    // The real box shows the two choices on its buttons; closing it (Escape)
    // takes the empty collection, which adds nothing unasked.
    void firstStartBoxClosed()
    {
        store::setAppDir(store::userDataDir());
        store::setSharedDir(kShared);
        QStringList buttons;
        bool escapeIsEmpty = false;
        testsupport::onModal<QMessageBox>([&](QMessageBox* box) {
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            escapeIsEmpty = box->escapeButton() && box->escapeButton()->text() == u"Empty Collection"_s;
            QTest::keyClick(box, Qt::Key_Escape);
        });
        ui::MessageRecorder::stop();
        const bool made = mainwindow::chooseCollectionFolder(QString());
        ui::MessageRecorder::start();
        QVERIFY(made);
        buttons.sort();
        QCOMPARE(buttons, (QStringList{u"Empty Collection"_s, u"Sample Coins"_s}));
        QVERIFY(escapeIsEmpty);
        QCOMPARE(rows(store::userDataDir() + u"/Entries.MDB"_s), 0);
        QVERIFY(rows(store::userDataDir() + u"/Data.mdb"_s, u"data_tbl"_s) > 0);
    }

    // The data folder follows XDG_DATA_HOME when it is an absolute path; a
    // relative one is invalid and counts as unset: ~/.local/share.
    void dataFolderFollowsXdg_data()
    {
        QTest::addColumn<QByteArray>("xdg");   // "-": not set
        QTest::addColumn<QString>("expected"); // "~" stands for the home folder
        QTest::newRow("not set") << QByteArray("-") << u"~/.local/share/tolvane"_s;
        QTest::newRow("empty") << QByteArray() << u"~/.local/share/tolvane"_s;
        QTest::newRow("absolute") << QByteArray("/srv/data") << u"/srv/data/tolvane"_s;
        QTest::newRow("relative") << QByteArray("data") << u"~/.local/share/tolvane"_s;
        QTest::newRow("relative to here") << QByteArray("./share") << u"~/.local/share/tolvane"_s;
    }
    void dataFolderFollowsXdg()
    {
        QFETCH(QByteArray, xdg);
        QFETCH(QString, expected);
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        const bool hadXdg = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        const QByteArray oldXdg = qgetenv("XDG_DATA_HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            if (hadXdg)
                qputenv("XDG_DATA_HOME", oldXdg);
            else
                qunsetenv("XDG_DATA_HOME");
            QStandardPaths::setTestModeEnabled(true);
        });
        QStandardPaths::setTestModeEnabled(false);
        qputenv("HOME", QFile::encodeName(home.path()));
        if (xdg == "-")
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", xdg);
        expected.replace(u"~"_s, home.path());
        QCOMPARE(store::userDataDir(), expected);
    }

    // A folder that may not be entered is named as such, not taken for a
    // missing or empty one.
    void folderThatMayNotBeEntered_data()
    {
        QTest::addColumn<QString>("given"); // relative to the closed folder; "-": the data folder
        QTest::newRow("the folder given") << u""_s;
        QTest::newRow("inside the folder given") << u"/collection"_s;
        QTest::newRow("the data folder") << u"-"_s;
    }
    void folderThatMayNotBeEntered()
    {
        QFETCH(QString, given);
        QTemporaryDir elsewhere;
        const QString closed = given == u"-" ? store::userDataDir() : elsewhere.filePath(u"closed"_s);
        QVERIFY(QDir().mkpath(closed + (given == u"-" ? QString() : given)));
        store::setAppDir(store::userDataDir());
        store::setSharedDir(kShared);
        bool chosen = false;
        {
            testsupport::PlainUser plain;
            QVERIFY(QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner));
            chosen = mainwindow::chooseCollectionFolder(given == u"-" ? QString() : closed + given);
            QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        QVERIFY(!chosen);
        const QStringList shown = testsupport::messages();
        QCOMPARE(shown, (QStringList{ui::kTitle + u"|The folder \""_s + QDir::toNativeSeparators(closed) +
                                     u"\" cannot be opened (permission denied). Coin Tolvane will end.|stop|OK"_s}));
    }

    // A data folder that cannot be made ends the program with one message;
    // a folder given on the command line must exist.
    void folderThatCannotBeUsed()
    {
        QDir().mkpath(QFileInfo(store::userDataDir()).absolutePath());
        touch(store::userDataDir()); // a file where the folder should be
        store::setAppDir(store::userDataDir());
        store::setSharedDir(kShared);
        ui::MessageRecorder::queue(ui::Answer::Second);
        QVERIFY(!mainwindow::chooseCollectionFolder(QString()));
        QStringList shown = testsupport::messages();
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[1].contains(u"cannot be made"_s), qPrintable(shown[1]));
        QFile::remove(store::userDataDir());

        // A file given for the folder, and a new folder that cannot be made
        // inside it.
        QTemporaryDir elsewhere;
        const QString file = elsewhere.filePath(u"file"_s);
        touch(file);
        QVERIFY(!mainwindow::chooseCollectionFolder(file));
        shown = testsupport::messages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0],
                 ui::kTitle + u"|\""_s + file + u"\" is a file, not a folder. Coin Tolvane will end.|stop|OK"_s);
        QCOMPARE(everything(elsewhere.path()), QStringList{u"file"_s});
        ui::MessageRecorder::queue(ui::Answer::Second);
        QVERIFY(!mainwindow::chooseCollectionFolder(file + u"/Coins"_s));
        shown = testsupport::messages();
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[1].contains(u"cannot be made"_s) && shown[1].endsWith(u" Coin Tolvane will end.|stop|OK"_s),
                 qPrintable(shown[1]));

        AppDir given;
        store::setAppDir(QString());
        QVERIFY(mainwindow::chooseCollectionFolder(given.path()));
        QCOMPARE(store::appDir(), given.path());
    }

    // A folder whose name is not UTF-8 text is the one opened, as it is:
    // nothing is asked and no second folder is made beside it.
    void folderNamedByItsBytes()
    {
        QTemporaryDir root;
        store::setSharedDir(kShared);
        QVERIFY(store::makeCollection(root.filePath(u"Coins"_s), false, nullptr));
        const QByteArray bytes = QFile::encodeName(root.path()) + "/M\xfcnzen \xff";
        const QByteArray coins = QFile::encodeName(root.filePath(u"Coins"_s));
        QCOMPARE(::rename(coins.constData(), bytes.constData()), 0);
        // Back to a name the temporary folder can remove.
        const auto renameBack = qScopeGuard([&] { ::rename(bytes.constData(), coins.constData()); });
        const QString folder = store::folderNamed(bytes);
        QVERIFY(mainwindow::chooseCollectionFolder(folder));
        QVERIFY(testsupport::messages().isEmpty());
        struct stat named {
        }, opened{};
        QCOMPARE(::stat(QByteArray(bytes + "/Entries.MDB").constData(), &named), 0);
        QCOMPARE(::stat(QFile::encodeName(store::appDir() + u"/Entries.MDB"_s).constData(), &opened), 0);
        QCOMPARE(opened.st_ino, named.st_ino);
        {
            mainwindow::MainWindow w;
            QVERIFY(w.load(false));
            mainwindow::rememberCollection(store::appDir()); // a name that ends with this run is not kept
            w.close();
        }
        QVERIFY(mainwindow::recentCollections().isEmpty());
        // By the bytes: a listing by text leaves out such names.
        QStringList beside;
        if (DIR* d = ::opendir(QFile::encodeName(root.path()).constData())) {
            while (const dirent* e = ::readdir(d))
                beside << QString::fromLatin1(e->d_name);
            ::closedir(d);
        }
        beside.sort();
        QCOMPARE(beside, (QStringList{u"."_s, u".."_s, QString::fromLatin1("M\xfcnzen \xff")}));
    }

    // "tolvane FOLDER" on a folder that is new or empty asks, as the first
    // start does, and makes the collection there; the lock and the backups
    // are then the new folder's.
    void givenFolderGetsACollection_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<ui::Answer>("answer");
        QTest::addColumn<bool>("sample");
        QTest::newRow("new folder, Sample Coins") << false << ui::Answer::First << true;
        QTest::newRow("new folder, Empty Collection") << false << ui::Answer::Second << false;
        QTest::newRow("empty folder, Sample Coins") << true << ui::Answer::First << true;
        QTest::newRow("empty folder, Empty Collection") << true << ui::Answer::Second << false;
    }
    void givenFolderGetsACollection()
    {
        QFETCH(bool, exists);
        QFETCH(ui::Answer, answer);
        QFETCH(bool, sample);
        QTemporaryDir root;
        const QString dir = root.filePath(u"Coins"_s);
        if (exists)
            QVERIFY(QDir().mkpath(dir));
        store::setSharedDir(kShared);
        ui::MessageRecorder::queue(answer);
        QVERIFY(mainwindow::chooseCollectionFolder(dir));
        const QString where =
            exists ? u"There is no collection in \""_s + dir + u"\" yet. Coin Tolvane makes one there now"_s
                   : u"The folder \""_s + dir +
                         u"\" does not exist yet. Coin Tolvane makes it now and a "
                         "collection in it"_s;
        QCOMPARE(testsupport::messages(),
                 QStringList{ui::kTitle + u'|' + where +
                             u", with the standard pick lists.\n\n\"Sample Coins\" starts it with a few sample coins; "
                             "\"Empty Collection\" starts it empty.|question|Sample Coins+Empty Collection"_s});
        QCOMPARE(store::appDir(), dir);
        QCOMPARE(rows(dir + u"/Entries.MDB"_s) > 0, sample);
        QVERIFY(rows(dir + u"/Data.mdb"_s, u"data_tbl"_s) > 0);

        mainwindow::MainWindow w;
        QVERIFY(w.load(false));
        mainwindow::backUpAtStart(&w);
        QVERIFY(testsupport::messages().isEmpty());
        QLockFile other(dir + u"/Tolvane.lock"_s);
        QVERIFY(!other.tryLock(0));
        QCOMPARE(store::backupFolders(dir + u"/Backups"_s).size(), 1);
        w.close();
        QVERIFY(other.tryLock(0));
    }

    // A folder that holds other files but no collection is refused, and
    // nothing in it is touched.
    void givenFolderWithOtherFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("a document") << u"letter.txt"_s;
        QTest::newRow("only a hidden file") << u".hidden"_s;
        QTest::newRow("only the pick lists") << u"Data.mdb"_s;
    }
    void givenFolderWithOtherFiles()
    {
        QFETCH(QString, file);
        QTemporaryDir dir;
        touch(dir.filePath(file));
        store::setSharedDir(kShared);
        QVERIFY(!mainwindow::chooseCollectionFolder(dir.path()));
        QCOMPARE(
            testsupport::messages(),
            QStringList{ui::kTitle + u"|There is no collection in \""_s + dir.path() +
                        u"\" (it holds no Entries.MDB). A new collection is made only in a new or empty folder, "
                        "and this one holds other files; they are left as they are. Coin Tolvane will end.|stop|OK"_s});
        QCOMPARE(everything(dir.path()), QStringList{file});
        QCOMPARE(QFileInfo(dir.filePath(file)).size(), 0);
    }

    // Open and New Collection end this collection as the exit command does
    // (the entry saved, the lock released) and then start the program on the
    // folder chosen, made first when it is new or empty.
    void switchCollection_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("folder"); // "collection", "empty" or "new"
        QTest::addColumn<QList<ui::Answer>>("answers");
        QTest::addColumn<int>("sample"); // -1: made before, 1: sample coins made, 0: empty made
        QTest::newRow("open a collection") << u"mnuopencollection"_s << u"collection"_s << QList<ui::Answer>{} << -1;
        QTest::newRow("open an empty folder, Sample Coins")
            << u"mnuopencollection"_s << u"empty"_s << QList<ui::Answer>{ui::Answer::First} << 1;
        QTest::newRow("new in a new folder, Empty Collection")
            << u"mnunewcollection"_s << u"new"_s << QList<ui::Answer>{ui::Answer::Second} << 0;
        QTest::newRow("new in an empty folder, Sample Coins")
            << u"mnunewcollection"_s << u"empty"_s << QList<ui::Answer>{ui::Answer::First} << 1;
        QTest::newRow("new on a collection, opened instead")
            << u"mnunewcollection"_s << u"collection"_s << QList<ui::Answer>{ui::Answer::Ok} << -1;
    }
    void switchCollection()
    {
        QFETCH(QString, command);
        QFETCH(QString, folder);
        QFETCH(QList<ui::Answer>, answers);
        QFETCH(int, sample);
        MainWindowTest t;
        QVERIFY(t.open());
        QTemporaryDir root;
        const QString target = root.filePath(u"Other"_s);
        if (folder != u"new")
            QVERIFY(QDir().mkpath(target));
        store::setSharedDir(kShared);
        if (folder == u"collection")
            QVERIFY(store::makeCollection(target, true, nullptr));
        QStringList started;
        bool lockFree = false;
        mainwindow::setStarter([&](const QString& f) {
            started << f;
            QLockFile lock(t.dir.file(u"Tolvane.lock"_s));
            lockFree = lock.tryLock(0);
            return true;
        });
        const QString id = t.text("ID");
        t.field("Country")->setText(u"Atlantis"_s);
        ui::FileDialogRecorder::queue(target);
        for (ui::Answer a : answers)
            ui::MessageRecorder::queue(a);
        QVERIFY(t.trigger(command.toLatin1().constData()));
        const QList<ui::FileRequest> asked = ui::FileDialogRecorder::take();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].kind, ui::FileRequest::Kind::Folder);
        QCOMPARE(testsupport::messages().size(), answers.size());
        QCOMPARE(started, QStringList{target});
        QVERIFY(lockFree);
        QVERIFY(!t.w.isVisible());
        QCOMPARE(t.file(u"select Country from ferlo where ID = "_s + id).toString(), u"Atlantis"_s);
        if (sample >= 0)
            QCOMPARE(rows(target + u"/Entries.MDB"_s) > 0, sample == 1);
        QCOMPARE(store::appDir(), t.dir.path()); // this copy never opens the other one
    }

    // What the menu commands refuse leaves this collection open and the
    // chosen folder as it was.
    void switchRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("folder"); // "": cancelled, "this", "other files", "collection"
        QTest::addColumn<QList<ui::Answer>>("answers");
        QTest::addColumn<QString>("said");
        QTest::newRow("cancelled") << u"mnuopencollection"_s << QString() << QList<ui::Answer>{} << QString();
        QTest::newRow("the open one") << u"mnuopencollection"_s << u"this"_s << QList<ui::Answer>{}
                                      << u"is open already.|information|OK"_s;
        QTest::newRow("open, other files")
            << u"mnuopencollection"_s << u"other files"_s << QList<ui::Answer>{}
            << u"they are left as they are.\n\nThe collection open now stays open.|stop|OK"_s;
        QTest::newRow("new, other files")
            << u"mnunewcollection"_s << u"other files"_s << QList<ui::Answer>{}
            << u"they are left as they are.\n\nThe collection open now stays open.|stop|OK"_s;
        QTest::newRow("new on a collection, declined")
            << u"mnunewcollection"_s << u"collection"_s << QList<ui::Answer>{ui::Answer::Cancel}
            << u"Open the collection that is there?|question|OK+Cancel"_s;
    }
    void switchRefused()
    {
        QFETCH(QString, command);
        QFETCH(QString, folder);
        QFETCH(QList<ui::Answer>, answers);
        QFETCH(QString, said);
        MainWindowTest t;
        QVERIFY(t.open());
        QTemporaryDir root;
        QString target = root.filePath(u"Other"_s);
        QVERIFY(QDir().mkpath(target));
        if (folder == u"this")
            target = t.dir.path();
        if (folder == u"other files")
            touch(target + u"/letter.txt"_s);
        store::setSharedDir(kShared);
        if (folder == u"collection")
            QVERIFY(store::makeCollection(target, false, nullptr));
        const QStringList before = everything(target);
        QStringList started;
        mainwindow::setStarter([&](const QString& f) {
            started << f;
            return true;
        });
        ui::FileDialogRecorder::queue(folder.isEmpty() ? QString() : target);
        for (ui::Answer a : answers)
            ui::MessageRecorder::queue(a);
        QVERIFY(t.trigger(command.toLatin1().constData()));
        QCOMPARE(ui::FileDialogRecorder::take().size(), 1);
        const QStringList shown = testsupport::messages();
        QCOMPARE(shown.size(), said.isEmpty() ? 0 : 1);
        if (!said.isEmpty())
            QVERIFY2(shown[0].endsWith(said), qPrintable(shown[0]));
        QVERIFY(started.isEmpty());
        QVERIFY(t.w.isVisible());
        QCOMPARE(everything(target), before);
        QLockFile other(t.dir.file(u"Tolvane.lock"_s));
        QVERIFY(!other.tryLock(0));
        t.w.close();
    }

    // The last five collections opened, newest first, are offered again in a
    // submenu beside Open and New Collection, the open one left out.
    void recentCollections()
    {
        QTemporaryDir root;
        store::setSharedDir(kShared);
        QStringList folders;
        for (const QString& name : {u"A"_s, u"B"_s, u"C&D"_s, u"E"_s, u"F"_s, u"G"_s}) {
            folders << root.filePath(name);
            QVERIFY(store::makeCollection(folders.last(), false, nullptr));
            mainwindow::rememberCollection(folders.last());
        }
        mainwindow::rememberCollection(folders[2]); // again: to the front, once
        QCOMPARE(mainwindow::recentCollections(),
                 (QStringList{folders[2], folders[5], folders[4], folders[3], folders[1]}));

        MainWindowTest t;
        QVERIFY(t.open());
        mainwindow::rememberCollection(t.dir.path());
        auto* file = t.w.findChild<QMenu*>(u"mnufile"_s);
        emit file->aboutToShow();
        QStringList names;
        for (QAction* a : file->actions())
            names << a->objectName();
        QCOMPARE(names.mid(names.indexOf(u"mnuexportcsv"_s)),
                 (QStringList{u"mnuexportcsv"_s, u"mnuimport"_s, u"mnuexportpackage"_s, u"lineopencollection"_s,
                              u"mnuopencollection"_s, u"mnunewcollection"_s, u"mnurecentcollections"_s, u"lineprints"_s,
                              u"mnuexit"_s}));
        QCOMPARE(t.w.findChild<QAction*>(u"mnuopencollection"_s)->text(), u"Open &Collection..."_s);
        QCOMPARE(t.w.findChild<QAction*>(u"mnunewcollection"_s)->text(), u"&New Collection..."_s);
        auto* recent = t.w.findChild<QMenu*>(u"mnurecentcollections"_s);
        QVERIFY(recent && recent->menuAction()->isEnabled());
        QCOMPARE(recent->title(), u"&Recent Collections"_s);
        QStringList shown;
        for (QAction* a : recent->actions())
            shown << a->text();
        QCOMPARE(shown, (QStringList{u"&1 "_s + QString(folders[2]).replace(u"&"_s, u"&&"_s), u"&2 "_s + folders[5],
                                     u"&3 "_s + folders[4], u"&4 "_s + folders[3]}));

        QStringList started;
        mainwindow::setStarter([&](const QString& f) {
            started << f;
            return true;
        });
        t.field("Country")->setText(u"Atlantis"_s);
        recent->actions().at(1)->trigger();
        QCOMPARE(started, QStringList{folders[5]});
        QVERIFY(!t.w.isVisible());
        QVERIFY(testsupport::messages().isEmpty());
    }

    // A recent collection that is gone, or whose folder was emptied, is
    // said to be so; nothing is made in its place and this one stays open.
    void recentCollectionGone_data()
    {
        QTest::addColumn<bool>("folderKept");
        QTest::newRow("the folder is gone") << false;
        QTest::newRow("the folder was emptied") << true;
    }
    void recentCollectionGone()
    {
        QFETCH(bool, folderKept);
        QTemporaryDir root;
        store::setSharedDir(kShared);
        const QString gone = root.filePath(u"Gone"_s);
        QVERIFY(store::makeCollection(gone, false, nullptr));
        mainwindow::rememberCollection(gone);
        QVERIFY(QDir(gone).removeRecursively());
        if (folderKept)
            QVERIFY(QDir().mkpath(gone));
        MainWindowTest t;
        QVERIFY(t.open());
        QStringList started;
        mainwindow::setStarter([&](const QString& f) {
            started << f;
            return true;
        });
        auto* file = t.w.findChild<QMenu*>(u"mnufile"_s);
        emit file->aboutToShow();
        auto* recent = t.w.findChild<QMenu*>(u"mnurecentcollections"_s);
        QVERIFY(recent && !recent->actions().isEmpty());
        recent->actions().at(0)->trigger();
        const QString said = folderKept ? u"There is no collection in \""_s + gone +
                                              u"\" any more (it holds no Entries.MDB); none is made there."_s
                                        : u"The folder \""_s + gone +
                                              u"\" does not exist any more; no collection is made in its place."_s;
        QCOMPARE(testsupport::messages(),
                 QStringList{ui::kTitle + u'|' + said + u"\n\nThe collection open now stays open.|stop|OK"_s});
        QVERIFY(started.isEmpty());
        QVERIFY(t.w.isVisible());
        QCOMPARE(QFileInfo::exists(gone), folderKept);
        if (folderKept)
            QVERIFY(everything(gone).isEmpty());
        t.w.close();
    }

    // Run from the build folder, with no shared folder set, a new collection
    // finds the standard pick lists and the sample where the build puts them.
    void newCollectionFromTheBuildFolder()
    {
        QTemporaryDir root;
        const QString dir = root.filePath(u"New"_s);
        QString error;
        QVERIFY2(store::makeCollection(dir, true, &error), qPrintable(error));
        QVERIFY(rows(dir + u"/Entries.MDB"_s) > 0);
        QCOMPARE(rows(dir + u"/Data.mdb"_s, u"data_tbl"_s), rows(kShared + u"/collection/Data.mdb"_s, u"data_tbl"_s));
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
        QCOMPARE(QDir(first).entryList(QDir::Files), (QStringList{u"Backup.txt"_s, u"Data.mdb"_s, u"Entries.MDB"_s}));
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

    // Rotation removes only backups it made: a folder of the user's, a link or
    // anything else beside them in Backups is left as it is, whatever its
    // name; an unfinished copy of its own is cleared.
    void rotationRemovesOnlyItsOwn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
        const QString old = u"2000-01-01 00.00.00"_s;
        QTest::newRow("link named like a backup") << old << "link" << false;
        QTest::newRow("link named like an unfinished copy") << old + u".part"_s << "link" << false;
        QTest::newRow("the user's folder, named like a backup and more") << old + u" keep me"_s << "backup" << false;
        QTest::newRow("a backup's name, not a number of ours") << old + u" (keep)"_s << "backup" << false;
        QTest::newRow("a backup's name, a letter inside") << old << "backup and letter" << false;
        QTest::newRow("a backup's name, a file inside is a link") << old << "backup with a link" << false;
        QTest::newRow("an unfinished copy's name, a letter inside") << old + u".part"_s << "letter" << false;
        QTest::newRow("unfinished copy left behind") << old + u".part"_s << "unfinished" << true;
        QTest::newRow("numbered unfinished copy left behind") << old + u" (2).part"_s << "unfinished" << true;
        QTest::newRow("backup of an earlier version") << old << "backup" << true;
    }
    void rotationRemovesOnlyItsOwn()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        AppDir dir;
        const QString backups = dir.file(u"Backups"_s);
        for (int day = 0; day < store::kBackupsKept; ++day)
            oldStyleBackup(backups + u'/' + stamp(kDay0.addDays(day)), dir.entries(), dir.data(), kDay0.addDays(day));
        // Somewhere else, what a link points to.
        const QString outside = dir.file(u"Elsewhere"_s);
        oldStyleBackup(outside, dir.entries(), dir.data(), kDay0);
        touch(outside + u"/letter.txt"_s);
        const QStringList outsideBefore = everything(outside);

        const QString path = backups + u'/' + name;
        if (kind == u"link") {
            QVERIFY(QFile::link(outside, path));
        } else {
            QDir().mkpath(path);
            if (kind.startsWith(u"backup"))
                oldStyleBackup(path, dir.entries(), dir.data(), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
            if (kind.contains(u"letter"))
                touch(path + u"/letter.txt"_s);
            if (kind.contains(u"link")) {
                QFile::remove(path + u"/Entries.MDB"_s);
                QVERIFY(QFile::link(outside + u"/Entries.MDB"_s, path + u"/Entries.MDB"_s));
            }
            if (kind == u"unfinished") {
                QFile::copy(dir.entries(), path + u"/Entries.MDB"_s);
                touch(path + u"/Entries.MDB-journal"_s);
            }
        }
        const QStringList inside = everything(path);

        const QString made = store::backUpWhenDue(dir.path(), kDay0.addDays(store::kBackupsKept));
        QVERIFY(QFileInfo(made).isDir());
        QCOMPARE(QFileInfo(path).exists() || QFileInfo(path).isSymLink(), !removed);
        if (!removed)
            QCOMPARE(everything(path), inside);
        QCOMPARE(everything(outside), outsideBefore);
        QCOMPARE(rows(outside + u"/Entries.MDB"_s), rows(dir.entries()));
        // The oldest of its own went, as always.
        QStringList kept;
        for (int day = 1; day <= store::kBackupsKept; ++day)
            kept << stamp(kDay0.addDays(day));
        QCOMPARE(names(store::backupFolders(backups)), kept);
    }

    // A clock that jumps does not eat backups: the ten kept are the newest by
    // when they were written, whatever their names say; the one just made
    // stays; a backup written less than a day ago, by when it was written,
    // is not due again.
    void clockJumps_data()
    {
        QTest::addColumn<int>("daysAhead"); // backups first written with the clock years ahead
        QTest::addColumn<int>("renamed");   // then so many of the oldest renamed to dates to come
        QTest::newRow("clock years ahead for ten days, then right") << 10 << 0;
        QTest::newRow("clock years ahead for three days, then right") << 3 << 0;
        QTest::newRow("three backups renamed to dates to come") << 0 << 3;
        QTest::newRow("ten backups renamed to dates to come") << 0 << 10;
    }
    void clockJumps()
    {
        QFETCH(int, daysAhead);
        QFETCH(int, renamed);
        AppDir dir;
        const QString backups = dir.file(u"Backups"_s);
        QStringList written; // names, in the order they were written
        const QDateTime ahead(QDate(2099, 1, 1), QTime(12, 0));
        for (int day = 0; day < daysAhead; ++day)
            written << QFileInfo(store::backUpWhenDue(dir.path(), ahead.addDays(day))).fileName();
        QDateTime now = kDay0;
        if (renamed) {
            for (int day = 0; day < store::kBackupsKept; ++day)
                written << QFileInfo(store::backUpWhenDue(dir.path(), kDay0.addDays(day))).fileName();
            for (int i = 0; i < renamed; ++i) {
                const QString to = stamp(ahead.addDays(i));
                QVERIFY(QDir(backups).rename(written[i], to));
                written[i] = to;
            }
            now = kDay0.addDays(store::kBackupsKept);
        }
        for (int start = 0; start < 3; ++start) {
            const QString made = store::backUpWhenDue(dir.path(), now);
            QVERIFY2(QFileInfo(made).isDir(), qPrintable(made));
            written << QFileInfo(made).fileName();
            QCOMPARE(names(store::backupFolders(backups)), written.mid(qMax(0, written.size() - store::kBackupsKept)));
            // Started again within the day: nothing is due.
            QCOMPARE(store::backUpWhenDue(dir.path(), now.addSecs(3600)), QString());
            QCOMPARE(store::backUpWhenDue(dir.path(), now.addSecs(23 * 3600)), QString());
            now = now.addDays(1);
        }
    }

    // A damaged collection is noticed when its backup is written: every
    // older backup is kept, nothing damaged counts as a backup, and one
    // message says so and names the last good backup to go back to.
    void damagedCollectionIsNotBackedUp_data()
    {
        QTest::addColumn<bool>("earlierVersion");
        QTest::addColumn<int>("damagedBackups"); // the newest so many copied the damage already
        QTest::newRow("backups of this version") << false << 0;
        QTest::newRow("backups of an earlier version") << true << 0;
        QTest::newRow("the newest two copied the damage already") << true << 2;
    }
    void damagedCollectionIsNotBackedUp()
    {
        QFETCH(bool, earlierVersion);
        QFETCH(int, damagedBackups);
        AppDir dir;
        const QString backups = dir.file(u"Backups"_s);
        QStringList made;
        for (int day = 0; day < store::kBackupsKept; ++day) {
            const QDateTime when = kDay0.addDays(day);
            if (earlierVersion)
                oldStyleBackup(made.emplace_back(backups + u'/' + stamp(when)), dir.entries(), dir.data(), when);
            else
                made << store::backUpWhenDue(dir.path(), when);
        }
        QVERIFY(damageLongValue(dir.entries()));
        QVERIFY(!whole(dir.entries()));
        QCOMPARE(testsupport::query(dir.entries(), u"select Number from ferlo where rowid = 1"_s).isValid(), true);
        for (int i = 1; i <= damagedBackups; ++i) {
            const QString copy = made[made.size() - i] + u"/Entries.MDB"_s;
            QFile::remove(copy);
            QFile::copy(dir.entries(), copy);
            QFile file(copy);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(kDay0.addDays(store::kBackupsKept - i), QFileDevice::FileModificationTime));
        }
        const QStringList before = everything(backups);

        mainwindow::backUpAtStart(nullptr);
        const QStringList shown = testsupport::messages();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].contains(u"damaged"_s), qPrintable(shown[0]));
        QVERIFY2(shown[0].contains(QDir::toNativeSeparators(dir.entries())), qPrintable(shown[0]));
        const QString lastGood = made[made.size() - 1 - damagedBackups];
        QVERIFY2(shown[0].contains(QDir::toNativeSeparators(lastGood)), qPrintable(shown[0]));
        QVERIFY2(shown[0].endsWith(u"|stop|OK"_s), qPrintable(shown[0]));
        QCOMPARE(everything(backups), before);
        // The next start says it again, and still keeps them all.
        mainwindow::backUpAtStart(nullptr);
        QCOMPARE(testsupport::messages().size(), 1);
        QCOMPARE(everything(backups), before);
    }

    // A photo another program wrote over in place: the daily backup is made
    // all the same, holding the photo as it was, and one message names the
    // file, its entry and the backup's copy to put back; a start with no
    // backup due says it again. Put back so, the next start and the next
    // backup find nothing to say.
    void photoWrittenOverIsNamed()
    {
        AppDir dir;
        objects::Photo p;
        {
            auto db = store::Database::open(dir.entries());
            objects::PhotoStore photos(*db);
            p = photos.add(1, photofixtures::picture("png", 16, 16, 1), objects::PhotoSide::Obverse);
        }
        const QString own = dir.file(u"Photos/"_s + p.file);
        const QDateTime now = QDateTime::currentDateTime();
        QVERIFY(!store::backUpWhenDue(dir.path(), now.addDays(-2)).isEmpty());
        const QByteArray bytes = testsupport::fileBytes(own);
        {
            QFile f(own);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QCOMPARE(f.write(QByteArray(bytes.size(), 'x')), bytes.size());
        }
        mainwindow::backUpAtStart(nullptr);
        const QStringList made = store::backupFolders(dir.file(u"Backups"_s));
        QCOMPARE(made.size(), 2);
        const QString copy = made.last() + u"/Photos/"_s + p.file;
        QCOMPARE(testsupport::fileBytes(copy), bytes);
        const QStringList shown = testsupport::messages();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].contains(u"\"%1\" (entry 1)"_s.arg(QDir::toNativeSeparators(own))), qPrintable(shown[0]));
        QVERIFY2(shown[0].contains(u"copy \"%1\" over it"_s.arg(QDir::toNativeSeparators(copy))), qPrintable(shown[0]));
        // The next start, with no backup due, says it again.
        mainwindow::backUpAtStart(nullptr);
        QCOMPARE(store::backupFolders(dir.file(u"Backups"_s)), made);
        QCOMPARE(testsupport::messages(), shown);
        QVERIFY(QFile::remove(own));
        QVERIFY(QFile::copy(copy, own));
        mainwindow::backUpAtStart(nullptr);
        QCOMPARE(testsupport::messages(), QStringList());
        const QString next = store::backUpWhenDue(dir.path(), now.addDays(2));
        QVERIFY(!next.isEmpty());
        QCOMPARE(store::changedPhotos(next), QStringList());
    }

    // The daily backup runs on a thread of its own once the window shows:
    // held half-way, it leaves the window working (a save goes into the
    // file), and it counts only once it has finished.
    void startDoesNotWaitForTheBackup()
    {
        MainWindowTest t;
        QVERIFY(t.open());
        std::atomic<bool> held{false};
        std::atomic<bool> release{false};
        t.w.startDailyBackup(kDay0, [&](const std::atomic<bool>& stopping) {
            held = true;
            while (!release && !stopping)
                QThread::msleep(1);
        });
        testsupport::waitUntil([&] { return held.load(); });
        const QString backups = t.dir.file(u"Backups"_s);
        QVERIFY(t.w.isVisible());
        QVERIFY(!t.w.dailyBackup()->finished());
        QCOMPARE(store::backupFolders(backups), QStringList());
        const QString id = t.text("ID");
        t.field("Topic")->setText(u"Saved while the backup is written"_s);
        QVERIFY(t.trigger("mnunext"));
        QCOMPARE(t.file(u"select Topic from ferlo where ID = "_s + id).toString(),
                 u"Saved while the backup is written"_s);

        release = true;
        testsupport::waitUntil([&] { return t.w.dailyBackup()->finished(); });
        QVERIFY(testsupport::messages().isEmpty());
        const QStringList made = store::backupFolders(backups);
        QCOMPARE(made.size(), 1);
        QVERIFY(whole(made[0] + u"/Entries.MDB"_s));
        QVERIFY(whole(made[0] + u"/Data.mdb"_s));
        QCOMPARE(everything(backups), names(made));
    }

    // Quitting while the backup is written stops it: nothing of it is left,
    // nothing is said, and the collection is settled as at any end.
    void quittingDuringTheBackup()
    {
        MainWindowTest t;
        QVERIFY(t.open());
        std::atomic<bool> held{false};
        t.w.startDailyBackup(kDay0, [&](const std::atomic<bool>& stopping) {
            held = true;
            while (!stopping)
                QThread::msleep(1);
        });
        testsupport::waitUntil([&] { return held.load(); });
        const QString backups = t.dir.file(u"Backups"_s);
        QCOMPARE(everything(backups).size(), 1); // the unfinished copy
        QVERIFY(everything(backups)[0].endsWith(u".part"_s));
        ui::MessageRecorder::queue(ui::Answer::Ok);
        t.trigger("mnuexit");
        QVERIFY(!t.w.isVisible());
        QCOMPARE(testsupport::messages(), QStringList{testsupport::question(u"Exit Tolvane"_s)});
        QCOMPARE(everything(backups), QStringList());
        QVERIFY(!QFile::exists(t.dir.entries() + u"-wal"_s));
        QVERIFY(whole(t.dir.entries()));
        // The next start writes the backup the quit stopped.
        QVERIFY(!store::backUpWhenDue(t.dir.path(), kDay0).isEmpty());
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

    // A disk that fills while the copy is written: the message says so,
    // nothing is left behind.
    void backupOntoAFullDisk()
    {
        AppDir dir;
        // The collection is open, as the main window holds it.
        auto open = store::Database::open(dir.entries());
        open->exec(u"select count(*) from ferlo"_s);
        {
            testsupport::TestDisk full(testsupport::TestDisk::noGrowth);
            mainwindow::backUpAtStart(nullptr);
        }
        const QStringList shown = testsupport::messages();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].contains(u"cannot be written: the disk is full."_s), qPrintable(shown[0]));
        QCOMPARE(everything(dir.file(u"Backups"_s)), QStringList());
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
        MainWindowTest t;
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

private:
    QTemporaryDir m_settings;
};

QTEST_MAIN(TestPlaces)
#include "tst_places.moc"
