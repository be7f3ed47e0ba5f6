/*
 * Works out which collection folder the program uses, and tells the user in message boxes why a
 * folder is refused or made. It also runs the backups and keeps the list of recent collections.
 * chooseCollectionFolder settles the folder at start, while pickCollection and collectionToOpen
 * pass a menu command's choice through settleFolder, which returns the folder to start on or an
 * empty string. startOn then starts the program again on that folder, through the installed
 * Starter when one is set. DailyBackup runs dailyBackup on a worker thread and reports through
 * tell on its own thread; backUpAtStart runs the same steps in the caller's thread.
 */
#include "mainwindow/places.h"

#include "store/backup.h"
#include "store/collectionfolder.h"
#include "store/database.h"
#include "store/photofiles.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "ui/filedialog.h"
#include "ui/hourglass.h"
#include "ui/messagebox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QWidget>

namespace mainwindow {

namespace {

// The choices of the first start, as its buttons name them.
const QString kSampleCoins = QStringLiteral("Sample Coins");
const QString kEmptyCollection = QStringLiteral("Empty Collection");

// QSettings key of the recent list: rememberCollection writes it, newest first, and
// recentCollections reads it.
const QString kRecentKey = QStringLiteral("collections/recent");

// Replaces the process start in startOn once setStarter installs one; while it is empty, startOn
// starts a detached process instead.
Starter g_starter;

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

bool holdsCollection(const QString& dir)
{
    // A folder counts as a collection only by its entries file, whatever else it holds; a missing
    // folder gives false.
    return QFileInfo::exists(dir + u'/' + QLatin1String(store::kEntriesFileName));
}

// A folder that does not exist yet, or holds nothing at all, hidden files
// included: the only kind a collection is made in, so that nothing of the
// user's is ever mixed with it or touched.
bool newOrEmpty(const QString& dir)
{
    const QFileInfo info(dir);
    // A link to nothing reports as not existing, but isSymLink is true, so it is not taken as a
    // new folder; a link to a folder goes on to the isDir check.
    if (!info.exists() && !info.isSymLink())
        return true;
    // A plain file fails isDir and gives false.
    return info.isDir() && QDir(dir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QString otherFilesRefusal(const QString& dir)
{
    return QStringLiteral("There is no collection in \"%1\" (it holds no %2). A new collection is made only in a "
                          "new or empty folder, and this one holds other files; they are left as they are.")
        .arg(native(dir), QLatin1String(store::kEntriesFileName));
}

QString notAFolder(const QString& path) { return QStringLiteral("\"%1\" is a file, not a folder.").arg(native(path)); }

// Asks which kind of collection to make in a new or empty folder and makes
// it; false, after a message ending in failed, when it could not be made.
bool offerCollection(QWidget* parent, const QString& dir, const QString& failed)
{
    // The wording depends on whether the path exists: when it does not, the message tells the user
    // that the folder is made as well.
    const QString where =
        QFileInfo::exists(dir)
            ? QStringLiteral("There is no collection in \"%1\" yet. Coin Tolvane makes one there now").arg(native(dir))
            : QStringLiteral("The folder \"%1\" does not exist yet. Coin Tolvane makes it now and a collection in it")
                  .arg(native(dir));
    // As at the first start, closing the box takes the empty collection.
    const bool sample =
        ui::choose(parent,
                   where + QStringLiteral(", with the standard pick lists.\n\n\"%1\" starts it with a few sample "
                                          "coins; \"%2\" starts it empty.")
                               .arg(kSampleCoins, kEmptyCollection),
                   kSampleCoins, kEmptyCollection) == ui::Answer::First;
    // makeCollection puts its reason in error; failed is added after it, so the message also says
    // what happens next, such as kStaysOpen or that the program ends.
    QString error;
    if (store::makeCollection(dir, sample, &error))
        return true;
    ui::message(parent, error + failed, ui::Icon::Stop);
    return false;
}

bool sameFolder(const QString& a, const QString& b)
{
    // The canonical path is empty for a path that does not exist, so the empty check keeps two
    // missing folders from matching. For example, "/a/coins/" and "/a/x/../coins" match by their
    // cleaned paths, while a link and its target match only through their canonical paths.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath()) ||
           (!ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath());
}

// Added to the refusals of the menu commands, where the running collection is kept.
const QString kStaysOpen = QStringLiteral("\n\nThe collection open now stays open.");

// What the menu commands do with a folder: the one to start on, or empty.
QString settleFolder(QWidget* parent, const QString& chosen, bool makeNew)
{
    const QString dir = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
    // Choosing the collection that is open now ends here with a notice, for both Open and New.
    if (sameFolder(dir, store::appDir())) {
        ui::notice(parent, QStringLiteral("The collection in \"%1\" is open already.").arg(native(dir)));
        return {};
    }
    // blockedFolder is given the entries file path; a non-empty result names the folder to report
    // as one that cannot be entered.
    const QString blocked = store::blockedFolder(dir + u'/' + QLatin1String(store::kEntriesFileName));
    if (!blocked.isEmpty()) {
        ui::message(parent,
                    QStringLiteral("The folder \"%1\" cannot be opened (permission denied).").arg(native(blocked)) +
                        kStaysOpen,
                    ui::Icon::Stop);
        return {};
    }
    if (holdsCollection(dir)) {
        // With a collection already there, Open takes it at once. New asks first whether to open
        // that collection instead, and a No returns empty.
        if (makeNew && !ui::confirm(parent, QStringLiteral("There is a collection in \"%1\" already; a new one is made "
                                                           "only in a new or empty folder.\n\nOpen the collection "
                                                           "that is there?")
                                                .arg(native(dir))))
            return {};
        return dir;
    }
    // A file at the path is refused here, before newOrEmpty, so the user gets the plainer message.
    if (QFileInfo(dir).exists() && !QFileInfo(dir).isDir()) {
        ui::message(parent, notAFolder(dir) + kStaysOpen, ui::Icon::Stop);
        return {};
    }
    if (!newOrEmpty(dir)) {
        ui::message(parent, otherFilesRefusal(dir) + kStaysOpen, ui::Icon::Stop);
        return {};
    }
    // Only a new or empty folder gets this far; it is returned only once a collection has been
    // made in it.
    return offerCollection(parent, dir, kStaysOpen) ? dir : QString();
}

} // namespace

QIcon programIcon()
{
    QIcon icon;
    // One image for each size from the resources, so that each use can take the size nearest to
    // it.
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/org.tolvane.CoinTolvane-%1.png").arg(size), QSize(size, size));
    return icon;
}

// False means the program is to end and the user has been told why. A given folder becomes the app
// folder once it passes the checks. Otherwise the current app folder is kept, and a collection is
// made in it only when it is the user data folder and holds no entries file.
bool chooseCollectionFolder(const QString& given, QWidget* parent)
{
    // A folder that may not be entered would look empty or missing.
    const auto closed = [&](const QString& folder) {
        const QString blocked = store::blockedFolder(folder + u'/' + QLatin1String(store::kEntriesFileName));
        if (blocked.isEmpty())
            return false;
        ui::message(parent,
                    QStringLiteral("The folder \"%1\" cannot be opened (permission denied). Coin Tolvane will end.")
                        .arg(QDir::toNativeSeparators(blocked)),
                    ui::Icon::Stop);
        return true;
    };
    // The checks run in order: blocked, new or empty (offer to make one), a file, a link to
    // nothing, a folder holding other files. Only a folder with a collection, or one just made,
    // goes on.
    if (!given.isEmpty()) {
        if (closed(given))
            return false;
        const QString dir = QFileInfo(given).absoluteFilePath();
        const QString ends = QStringLiteral(" Coin Tolvane will end.");
        if (newOrEmpty(dir)) {
            if (!offerCollection(parent, dir, ends))
                return false;
        } else if (QFileInfo::exists(dir) && !QFileInfo(dir).isDir()) {
            ui::message(parent, notAFolder(given) + ends, ui::Icon::Stop);
            return false;
        } else if (!QFileInfo(given).isDir()) {
            ui::message(parent,
                        QStringLiteral("The folder \"%1\" does not exist. Coin Tolvane will end.")
                            .arg(QDir::toNativeSeparators(given)),
                        ui::Icon::Stop);
            return false;
        } else if (!holdsCollection(dir)) {
            ui::message(parent, otherFilesRefusal(dir) + ends, ui::Icon::Stop);
            return false;
        }
        // The app folder is switched only here, after every check has passed.
        store::setAppDir(dir);
        return true;
    }
    const QString dir = store::appDir();
    if (dir != store::userDataDir() || QFileInfo::exists(dir + u'/' + QLatin1String(store::kEntriesFileName)))
        return true;
    // Checked before asking, so that a default folder that cannot be entered is not taken for an
    // empty one.
    if (closed(dir))
        return false;
    // Closing the box takes the empty collection: it adds nothing the user
    // did not ask for, and the standard pick lists come with either.
    const bool sample =
        ui::choose(
            parent,
            QStringLiteral("Coin Tolvane keeps your collection in \"%1\". It is made now, with the "
                           "standard pick lists.\n\n\"%2\" starts it with a few sample coins; \"%3\" starts it empty.")
                .arg(QDir::toNativeSeparators(dir), kSampleCoins, kEmptyCollection),
            kSampleCoins, kEmptyCollection) == ui::Answer::First;
    QString error;
    if (store::makeCollection(dir, sample, &error))
        return true;
    ui::message(parent, error + QStringLiteral(" Coin Tolvane will end."), ui::Icon::Stop);
    return false;
}

namespace {

// What the user can do about a damaged collection: go back to the last good
// backup, named.
QString restoreAdvice()
{
    // Backups sit in a subfolder of the collection, and lastGoodBackup picks from there; it is
    // empty when none qualifies.
    const QString backups = store::appDir() + u'/' + QLatin1String(store::kBackupFolderName);
    const QString good = store::lastGoodBackup(backups);
    if (good.isEmpty())
        return QStringLiteral("There is no good backup to go back to. Keep a copy of the collection folder \"%1\" "
                              "before changing anything.")
            .arg(QDir::toNativeSeparators(store::appDir()));
    return QStringLiteral("To go back to the last good backup, end Coin Tolvane, move Entries.MDB and Data.mdb (with "
                          "any -wal and -shm files beside them) out of \"%1\", and copy Entries.MDB and Data.mdb "
                          "from \"%2\" into it, with the files of its Photos folder that the collection's Photos "
                          "lacks. Entries changed since that backup are lost then; photos added since are set aside "
                          "in Photos, never deleted.")
        .arg(QDir::toNativeSeparators(store::appDir()), QDir::toNativeSeparators(good));
}

// What the user can do about photo files another program wrote over: each
// named with its entry, and the backup's copy of it as it was, to be put
// back, where the backup has one.
QString changedPhotosAdvice(const QString& collectionDir, const QString& backup, const QStringList& files)
{
    QStringList lines;
    for (const QString& f : files) {
        const QString own = QDir::toNativeSeparators(store::photosFolder(collectionDir) + u'/' + f);
        const QString copy = store::photosFolder(backup) + u'/' + f;
        // Each name is relative to the Photos folder, and its first space-separated word is shown
        // as the entry: "12 front.jpg" gives entry 12.
        const QString entry = f.section(u' ', 0, 0);
        // The backup's copy is offered only when a file by that name is in the backup's Photos
        // folder.
        if (QFileInfo(copy).isFile())
            lines << QStringLiteral("\"%1\" (entry %2): to put the photo back, copy \"%3\" over it.")
                         .arg(own, entry, QDir::toNativeSeparators(copy));
        else
            lines << QStringLiteral("\"%1\" (entry %2): no backup holds it as it was.").arg(own, entry);
    }
    return QStringLiteral(
               "Another program has written over photos of the collection: these files no longer hold "
               "the pictures added to their entries.\n\n%1\n\nThe backups go on, without the changed files. To "
               "keep a changed picture instead, add it to its entry again in the Photos window and remove "
               "the old photo.")
        .arg(lines.join(u'\n'));
}

// What the start-up backup ended with, told in the window's thread.
struct BackupFailure {
    // Chooses the wording in tell: a damaged collection gets the restore advice and the stop icon.
    bool damagedCollection = false;
    QString message;       // empty: it was made, was not due, or was stopped
    QString changedPhotos; // the advice on photos written over, when the backup found any
};

// Runs on the worker thread in DailyBackup, so it only gathers text and shows nothing; keepGoing
// is handed to the store so the backup can be stopped.
BackupFailure dailyBackup(const QString& collectionDir, const QDateTime& now, const store::KeepGoing& keepGoing)
{
    try {
        QString backup = store::backUpWhenDue(collectionDir, now, keepGoing);
        // With no backup due, the photos are checked against the last one.
        const QStringList changed = !backup.isEmpty()
                                        ? store::changedPhotos(backup)
                                        : store::photosChangedSinceBackup(collectionDir, backup, keepGoing);
        // Changed photos are returned with no failure message, so tell shows only the photo
        // advice.
        if (!changed.isEmpty())
            return {false, {}, changedPhotosAdvice(collectionDir, backup, changed)};
    } catch (const store::DamagedCollection& e) {
        // Caught ahead of StoreError, so a damaged collection keeps its own result.
        return {true, e.message(), {}};
    } catch (const store::BackupStopped&) {
    } catch (const store::StoreError& e) {
        return {false, e.message(), {}};
    }
    // A stopped backup, a backup made with no changed photos, and one not due all end here empty,
    // and tell shows nothing for them.
    return {};
}

void tell(QWidget* parent, const BackupFailure& f)
{
    // The photo advice uses the default icon; with no failure message, tell then returns.
    if (!f.changedPhotos.isEmpty())
        ui::message(parent, f.changedPhotos);
    if (f.message.isEmpty())
        return;
    if (f.damagedCollection)
        ui::message(parent,
                    QStringLiteral("The daily backup of the collection was not made: %1 Every older backup is kept."
                                   "\n\n%2\n\nCoin Tolvane goes on.")
                        .arg(f.message, restoreAdvice()),
                    ui::Icon::Stop);
    else
        ui::message(parent, QStringLiteral("The daily backup of the collection could not be made: %1\n\nThe collection "
                                           "is unchanged; Coin Tolvane goes on.")
                                .arg(f.message));
}

} // namespace

// Blocks the calling thread for the whole backup, and passes an empty keepGoing.
void backUpAtStart(QWidget* parent) { tell(parent, dailyBackup(store::appDir(), QDateTime::currentDateTime(), {})); }

DailyBackup::DailyBackup(QWidget* parent, const QString& collectionDir, const QDateTime& now, Hook hook)
    : QObject(parent)
{
    // The lambda captures copies of its values, but it still reads m_stop through this, so the
    // thread must be joined before the object goes, as the destructor does through stop().
    m_worker = std::thread([this, parent, collectionDir, now, hook = std::move(hook)] {
        // Each time the store asks whether to go on, hook first sees the stop flag; the answer is
        // true until stop() sets it.
        const BackupFailure f = dailyBackup(collectionDir, now, [this, &hook] {
            if (hook)
                hook(m_stop);
            return !m_stop;
        });
        // Queued to this object: dropped when it is gone, as it is once stop() has waited.
        QMetaObject::invokeMethod(
            this,
            [this, parent, f] {
                // m_finished and the report happen on the object's thread. After stop(), the
                // result is not told, but done() is still emitted whenever the call is delivered.
                m_finished = true;
                if (!m_stop)
                    tell(parent, f);
                emit done();
            },
            Qt::QueuedConnection);
    });
}

DailyBackup::~DailyBackup() { stop(); }

void DailyBackup::stop()
{
    // Sets the flag the worker's keepGoing reads, then waits for the thread; a second call finds
    // nothing joinable and just returns.
    m_stop = true;
    if (m_worker.joinable())
        m_worker.join();
}

// Backs up to a folder the user picks; cancelling the dialog does nothing.
void backUpTo(QWidget* parent)
{
    const QString target = ui::chooseFile(parent, {.kind = ui::FileRequest::Kind::Folder,
                                                   .caption = QStringLiteral("Back Up Collection"),
                                                   .dir = QDir::homePath(),
                                                   .objectName = QStringLiteral("backupfolder"),
                                                   .acceptLabel = QStringLiteral("Back Up")});
    if (target.isEmpty())
        return;
    QString made;
    try {
        // The hourglass lasts only for the backup call and is gone before any message box shows.
        ui::Hourglass busy;
        made = store::backUpCollection(store::appDir(), target, QDateTime::currentDateTime());
    } catch (const store::DamagedCollection& e) {
        ui::message(parent,
                    QStringLiteral("The collection could not be backed up: %1\n\n%2").arg(e.message(), restoreAdvice()),
                    ui::Icon::Stop);
        return;
    } catch (const store::StoreError& e) {
        ui::message(parent,
                    QStringLiteral("The collection could not be backed up: %1\n\nThe collection is unchanged.")
                        .arg(e.message()),
                    ui::Icon::Stop);
        return;
    }
    // made is the path the backup went to, as backUpCollection returns it, rather than the folder
    // that was picked.
    ui::notice(parent, QStringLiteral("The collection was backed up to \"%1\".").arg(QDir::toNativeSeparators(made)));
}

QString pickCollection(QWidget* parent, bool makeNew)
{
    const QString chosen = ui::chooseFile(
        parent, {.kind = ui::FileRequest::Kind::Folder,
                 .caption = makeNew ? QStringLiteral("New Collection") : QStringLiteral("Open Collection"),
                 .dir = makeNew ? QDir::homePath() : QFileInfo(store::appDir()).path(),
                 .objectName = makeNew ? QStringLiteral("newcollectionfolder") : QStringLiteral("opencollectionfolder"),
                 .acceptLabel = makeNew ? QStringLiteral("Make Collection") : QStringLiteral("Open")});
    return chosen.isEmpty() ? QString() : settleFolder(parent, chosen, makeNew);
}

QString collectionToOpen(QWidget* parent, const QString& folder)
{
    // A collection opened before: where it is gone, nothing is made in its
    // place, asked or not.
    const QString dir = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // A blocked folder cannot be probed, so both checks below skip it and leave settleFolder to
    // report the permission error.
    const bool blocked = !store::blockedFolder(dir + u'/' + QLatin1String(store::kEntriesFileName)).isEmpty();
    if (!blocked && !QFileInfo(dir).isSymLink() && !QFileInfo::exists(dir)) {
        ui::message(parent,
                    QStringLiteral("The folder \"%1\" does not exist any more; no collection is made in its place.")
                            .arg(native(dir)) +
                        kStaysOpen,
                    ui::Icon::Stop);
        return {};
    }
    // A folder that has lost its collection is refused here, where settleFolder would otherwise
    // offer to make a new one in it if it were empty.
    if (!blocked && QFileInfo(dir).isDir() && !holdsCollection(dir)) {
        ui::message(parent,
                    QStringLiteral("There is no collection in \"%1\" any more (it holds no %2); none is made there.")
                            .arg(native(dir), QLatin1String(store::kEntriesFileName)) +
                        kStaysOpen,
                    ui::Icon::Stop);
        return {};
    }
    return settleFolder(parent, folder, false);
}

void setStarter(Starter starter) { g_starter = std::move(starter); }

bool startOn(const QString& folder)
{
    // The result is the starter's, or else whether the detached process could be started.
    if (g_starter)
        return g_starter(folder);
    // An absolute path: the command line takes nothing that starts with "-"
    // for a folder.
    return QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                   {QDir::cleanPath(QFileInfo(folder).absoluteFilePath())});
}

QStringList recentCollections()
{
    QStringList list = QSettings().value(kRecentKey).toStringList();
    // Empty entries are dropped before the cap, so a blank stored value never takes up a place.
    list.removeAll(QString());
    return list.mid(0, kRecentCollections);
}

void rememberCollection(const QString& folder)
{
    // A link that stands in for a name text cannot hold is gone at the end.
    if (store::isStandIn(folder))
        return;
    // Stored cleaned and absolute; any entry naming the same folder, as sameFolder judges it, is
    // removed so the folder appears once, at the front: remembering B in [A, B, C] gives [B, A,
    // C].
    const QString dir = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList list = recentCollections();
    list.removeIf([&](const QString& f) { return sameFolder(f, dir); });
    list.prepend(dir);
    QSettings().setValue(kRecentKey, list.mid(0, kRecentCollections));
}

} // namespace mainwindow
