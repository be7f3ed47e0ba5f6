#include "store/backup.h"

#include "store/schema.h"
#include "store/storeerror.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

namespace store {

namespace {

const QString kStampFormat = QStringLiteral("yyyy-MM-dd HH.mm.ss");

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// One file through the online backup API. The source is only read (opened
// for writing all the same, so that this connection, when it is the last,
// folds the log in and removes it as the program's own would); the copy ends
// with a rollback journal, so that it stands alone once closed.
void copyFile(const QString& from, const QString& to)
{
    if (!QFileInfo(from).isFile())
        throw StoreError(QStringLiteral("The file \"%1\" is missing.").arg(native(from)));
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    const auto fail = [&](sqlite3* db, const QString& what) {
        const QString why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(src);
        sqlite3_close_v2(dst);
        throw StoreError(what.arg(why));
    };
    if (sqlite3_open_v2(from.toUtf8().constData(), &src, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        fail(src, QStringLiteral("The file \"%1\" cannot be read: %2.").arg(native(from), QStringLiteral("%1")));
    sqlite3_busy_timeout(src, 5000);
    if (sqlite3_open_v2(to.toUtf8().constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        fail(dst, QStringLiteral("The backup \"%1\" cannot be written: %2.").arg(native(to), QStringLiteral("%1")));
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b)
        fail(dst, QStringLiteral("The backup \"%1\" cannot be written: %2.").arg(native(to), QStringLiteral("%1")));
    // All pages in one step: the copy is read in one read transaction, so a
    // save made meanwhile is either wholly in it or not at all.
    int rc;
    int tries = 0;
    while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (++tries > 100)
            break;
        sqlite3_sleep(50);
    }
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        fail(dst, QStringLiteral("The backup \"%1\" cannot be written: %2.").arg(native(to), QStringLiteral("%1")));
    char* err = nullptr;
    if (sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, &err) != SQLITE_OK) {
        sqlite3_free(err);
        fail(dst, QStringLiteral("The backup \"%1\" cannot be written: %2.").arg(native(to), QStringLiteral("%1")));
    }
    sqlite3_close_v2(src);
    src = nullptr;
    if (sqlite3_close(dst) != SQLITE_OK)
        fail(dst, QStringLiteral("The backup \"%1\" cannot be written: %2.").arg(native(to), QStringLiteral("%1")));
}

} // namespace

QString backUpCollection(const QString& collectionDir, const QString& target, const QDateTime& now)
{
    if (!QDir().mkpath(target))
        throw StoreError(QStringLiteral("The backup folder \"%1\" cannot be made.").arg(native(target)));
    QString name = now.toString(kStampFormat);
    for (int n = 2; QFileInfo::exists(target + u'/' + name); ++n)
        name = now.toString(kStampFormat) + QStringLiteral(" (%1)").arg(n);
    const QString part = target + u'/' + name + QStringLiteral(".part");
    const QString done = target + u'/' + name;
    QDir(part).removeRecursively();
    if (!QDir().mkpath(part))
        throw StoreError(QStringLiteral("The backup folder \"%1\" cannot be written.").arg(native(target)));
    try {
        for (const char* file : {kEntriesFileName, kDataFileName})
            copyFile(collectionDir + u'/' + QLatin1String(file), part + u'/' + QLatin1String(file));
        if (!QDir().rename(part, done))
            throw StoreError(QStringLiteral("The backup folder \"%1\" cannot be written.").arg(native(target)));
    } catch (...) {
        QDir(part).removeRecursively();
        throw;
    }
    return done;
}

QStringList backupFolders(const QString& target)
{
    QStringList out;
    const QStringList names = QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& n : names) {
        if (QDateTime::fromString(n.left(kStampFormat.size()), kStampFormat).isValid() &&
            !n.endsWith(QStringLiteral(".part")))
            out << target + u'/' + n;
    }
    return out;
}

QString backUpWhenDue(const QString& collectionDir, const QDateTime& now)
{
    const QString target = collectionDir + u'/' + QLatin1String(kBackupFolderName);
    const QStringList existing = backupFolders(target);
    if (!existing.isEmpty()) {
        const QString newest = QFileInfo(existing.last()).fileName().left(kStampFormat.size());
        const QDateTime when = QDateTime::fromString(newest, kStampFormat);
        if (when <= now && when.secsTo(now) < 24 * 60 * 60)
            return {};
    }
    const QString made = backUpCollection(collectionDir, target, now);
    // Keep the newest ones; an old one that cannot be removed stays.
    const QStringList all = backupFolders(target);
    for (qsizetype i = 0; i + kBackupsKept < all.size(); ++i)
        QDir(all[i]).removeRecursively();
    return made;
}

} // namespace store
