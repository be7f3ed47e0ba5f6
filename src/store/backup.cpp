#include "store/backup.h"

#include "store/database.h"
#include "store/photofiles.h"
#include "store/schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

DamagedCollection::DamagedCollection(const QString& file, const QString& why)
    : StoreError(
          QStringLiteral("The collection file \"%1\" is damaged (%2).").arg(QDir::toNativeSeparators(file), why)),
      m_file(file)
{}

namespace {

const QString kStampFormat = QStringLiteral("yyyy-MM-dd HH.mm.ss");
const QString kPart = QStringLiteral(".part");

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, Closer>;

// A backup's name and nothing more: the time it was made, then " (2)",
// " (3)" ... when that name was taken, then ".part" while it is written.
bool isOurName(const QString& name, bool part)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4}-\d{2}-\d{2}) (\d{2}\.\d{2}\.\d{2})(?: \([1-9][0-9]{0,8}\))?(\.part)?$)"));
    const QRegularExpressionMatch m = pattern.match(name);
    return m.hasMatch() && m.hasCaptured(3) == part &&
           QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd")).isValid() &&
           QTime::fromString(m.captured(2), QStringLiteral("HH.mm.ss")).isValid();
}

bool isOurFile(const QString& name)
{
    if (name == QLatin1String(kBackupNoteName))
        return true;
    for (const char* file : {kEntriesFileName, kDataFileName}) {
        const QString base = QLatin1String(file);
        for (const char* companion : {"", "-journal", "-wal", "-shm"})
            if (name == base + QLatin1String(companion))
                return true;
    }
    return false;
}

// Whether a folder holds plain files whose names name says are ours, and
// nothing else.
bool holdsOnly(const QString& folder, bool (*named)(const QString&))
{
    const QFileInfoList items =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& item : items) {
        if (item.isSymLink() || !item.isFile() || !named(item.fileName()))
            return false;
    }
    return true;
}

bool isThumbnailFileName(const QString& name) { return !photoOfThumbnail(name).isEmpty(); }

// Whether a backup's Photos folder is ours: a folder, not a link, holding
// plain files with the names photos have and the folder of their
// thumbnails, nothing else.
bool isOurPhotosFolder(const QFileInfo& info)
{
    if (info.fileName() != QLatin1String(kPhotosFolderName) || info.isSymLink() || !info.isDir())
        return false;
    const QFileInfoList items =
        QDir(info.filePath()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& item : items) {
        if (item.fileName() == QLatin1String(kThumbnailsFolderName) && !item.isSymLink() && item.isDir() &&
            holdsOnly(item.filePath(), isThumbnailFileName))
            continue;
        if (item.isSymLink() || !item.isFile() || !isPhotoFileName(item.fileName()))
            return false;
    }
    return true;
}

// Whether folder is one of ours to remove: a folder, not a link, holding
// plain files of ours only and our Photos folder (a finished backup: both
// copies too).
bool holdsOursOnly(const QString& folder, bool finished)
{
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir())
        return false;
    bool entries = false;
    bool data = false;
    const QFileInfoList items =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& item : items) {
        if (isOurPhotosFolder(item))
            continue;
        if (item.isSymLink() || !item.isFile() || !isOurFile(item.fileName()))
            return false;
        entries = entries || item.fileName() == QLatin1String(kEntriesFileName);
        data = data || item.fileName() == QLatin1String(kDataFileName);
    }
    return !finished || (entries && data);
}

// Removes a folder of ours file by file; anything else in it keeps it.
bool removeOurs(const QString& folder, bool finished)
{
    if (!holdsOursOnly(folder, finished))
        return false;
    QDir dir(folder);
    const QString photos = folder + u'/' + QLatin1String(kPhotosFolderName);
    if (QFileInfo(photos).isDir()) {
        QDir photoDir(photos);
        if (QFileInfo(thumbnailsFolder(photos)).isDir()) {
            QDir thumbs(thumbnailsFolder(photos));
            for (const QString& name : thumbs.entryList(QDir::Files | QDir::Hidden | QDir::System))
                thumbs.remove(name);
            photoDir.rmdir(QLatin1String(kThumbnailsFolderName));
        }
        for (const QString& name : photoDir.entryList(QDir::Files | QDir::Hidden | QDir::System))
            photoDir.remove(name);
        dir.rmdir(QLatin1String(kPhotosFolderName));
    }
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
    return QDir().rmdir(folder);
}

struct Backup {
    QString path;
    qint64 number = 0; // its place in the order of writing; 0 for a backup of an earlier version
    QDateTime written;
};

// The backups in target, in the order they were written. One of an earlier
// version, without a note, was written before every one with a note, at
// the time its entries file was last changed.
QList<Backup> findBackups(const QString& target)
{
    QList<Backup> out;
    const QFileInfoList folders =
        QDir(target).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& f : folders) {
        if (!isOurName(f.fileName(), false) || !holdsOursOnly(f.filePath(), true))
            continue;
        Backup b{f.filePath(), 0, {}};
        QFile note(f.filePath() + u'/' + QLatin1String(kBackupNoteName));
        if (note.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : note.readAll().split('\n')) {
                const QString text = QString::fromUtf8(line).trimmed();
                if (text.startsWith(u"written: "))
                    b.written = QDateTime::fromString(text.mid(9), Qt::ISODateWithMs);
                else if (text.startsWith(u"number: "))
                    b.number = qMax<qint64>(0, text.mid(8).toLongLong());
            }
        }
        if (b.number == 0 || !b.written.isValid()) {
            b.number = 0;
            b.written = QFileInfo(f.filePath() + u'/' + QLatin1String(kEntriesFileName)).lastModified();
        }
        out << b;
    }
    std::sort(out.begin(), out.end(), [](const Backup& a, const Backup& b) {
        if (a.number != b.number)
            return a.number < b.number;
        if (a.written != b.written)
            return a.written < b.written;
        return a.path < b.path;
    });
    return out;
}

// Rows in each table of the file, read in the transaction the connection
// has open (or one of its own). SQLITE_OK, or the error with SQLite's
// reason in why.
int countRows(sqlite3* db, QList<std::pair<QString, qint64>>& counts, QString& why)
{
    QStringList tables;
    sqlite3_stmt* st = nullptr;
    const auto fail = [&] {
        const int rc = sqlite3_errcode(db);
        why = failureReason(db);
        sqlite3_finalize(st);
        return rc == SQLITE_OK ? SQLITE_ERROR : rc;
    };
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &st, nullptr) !=
        SQLITE_OK)
        return fail();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    if (rc != SQLITE_DONE)
        return fail();
    sqlite3_finalize(st);
    for (const QString& t : tables) {
        QString quoted = t;
        quoted.replace(u'"', QStringLiteral("\"\""));
        const QByteArray sql = (u"SELECT count(*) FROM \"" + quoted + u'"').toUtf8();
        st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK ||
            sqlite3_step(st) != SQLITE_ROW)
            return fail();
        counts.push_back({t, sqlite3_column_int64(st, 0)});
        sqlite3_finalize(st);
    }
    return SQLITE_OK;
}

// SQLite's integrity check: empty when the file is whole, else the first
// problems it names.
QString integrityProblems(sqlite3* db)
{
    sqlite3_create_collation_v2(
        db, "TOLVANE", SQLITE_UTF8, nullptr,
        [](void*, int n1, const void* a, int n2, const void* b) {
            return Database::collateUtf8(static_cast<const char*>(a), n1, static_cast<const char*>(b), n2);
        },
        nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check(3)", -1, &st, nullptr) != SQLITE_OK)
        return failureReason(db);
    QStringList problems;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (const QString& line :
             QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).split(u'\n')) {
            if (!line.isEmpty() && line != u"ok" && !line.startsWith(u"***"))
                problems << line;
        }
    }
    if (rc != SQLITE_DONE)
        problems << failureReason(db);
    sqlite3_finalize(st);
    return problems.join(QStringLiteral("; "));
}

// Whether the file at path passes the integrity check now, opened only to read.
bool passesCheck(const QString& path)
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const Connection db(raw);
    return rc == SQLITE_OK && integrityProblems(raw).isEmpty();
}

// One file through the online backup API. The source is only read (opened
// for writing all the same, so that this connection, when it is the last,
// folds the log in and removes it as the program's own would); the copy ends
// with a rollback journal, so that it stands alone once closed. The copy is
// checked before it counts: SQLite's integrity check, and the rows of each
// table counted in the same read that made the copy.
void copyFile(const QString& from, const QString& to, const KeepGoing& keepGoing)
{
    if (!QFileInfo(from).isFile())
        throw StoreError(QStringLiteral("The file \"%1\" is missing.").arg(native(from)));
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(from.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    Connection src(raw);
    if (opened != SQLITE_OK)
        throw StoreError(QStringLiteral("The file \"%1\" cannot be read: %2.").arg(native(from), failureReason(raw)));
    sqlite3_busy_timeout(src.get(), 5000);
    const int made =
        sqlite3_open_v2(to.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Connection dst(raw);
    const auto cannotWrite = [&](sqlite3* db) {
        return StoreError(
            QStringLiteral("The backup \"%1\" cannot be written: %2.").arg(native(to), failureReason(db)));
    };
    if (made != SQLITE_OK)
        throw cannotWrite(dst.get());

    // One read of the source for the counts and the copy: a save made
    // meanwhile is either wholly in both or in neither.
    QList<std::pair<QString, qint64>> counts;
    QString why;
    sqlite3_exec(src.get(), "BEGIN", nullptr, nullptr, nullptr);
    if (const int rc = countRows(src.get(), counts, why); rc != SQLITE_OK) {
        sqlite3_exec(src.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        if (rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB)
            throw DamagedCollection(from, why);
        throw StoreError(QStringLiteral("The file \"%1\" cannot be read: %2.").arg(native(from), why));
    }
    sqlite3_backup* b = sqlite3_backup_init(dst.get(), "main", src.get(), "main");
    if (!b) {
        sqlite3_exec(src.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw cannotWrite(dst.get());
    }
    // A run of pages at a time, so that a backup asked to stop stops soon;
    // the read transaction held on the source keeps every step on the same
    // state of the file.
    constexpr int kPagesPerStep = 1024;
    int rc = SQLITE_OK;
    int tries = 0;
    bool stopped = false;
    while (!(stopped = keepGoing && !keepGoing())) {
        rc = sqlite3_backup_step(b, kPagesPerStep);
        if (rc == SQLITE_OK)
            continue;
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || ++tries > 100)
            break;
        sqlite3_sleep(50);
    }
    sqlite3_backup_finish(b);
    sqlite3_exec(src.get(), "COMMIT", nullptr, nullptr, nullptr);
    if (stopped)
        throw BackupStopped();
    if (rc != SQLITE_DONE)
        throw cannotWrite(dst.get());
    // A copy the disk garbled may fail already here: that is its check failing.
    QString problem;
    if (const int mode = sqlite3_exec(dst.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        mode == SQLITE_CORRUPT || mode == SQLITE_NOTADB)
        problem = failureReason(dst.get());
    else if (mode != SQLITE_OK)
        throw cannotWrite(dst.get());

    if (problem.isEmpty())
        problem = integrityProblems(dst.get());
    if (problem.isEmpty()) {
        QList<std::pair<QString, qint64>> copied;
        if (countRows(dst.get(), copied, why) != SQLITE_OK)
            problem = why;
        else if (copied != counts)
            problem = QStringLiteral("its tables do not hold the rows the file held");
    }
    if (!problem.isEmpty()) {
        // The copy is the file page by page: when the file fails the same
        // check, the damage is the collection's.
        const QString original = integrityProblems(src.get());
        if (!original.isEmpty())
            throw DamagedCollection(from, original);
        throw DamagedBackup(QStringLiteral("The backup \"%1\" is not whole: %2.").arg(native(to), problem));
    }
    src.reset();
    if (sqlite3_close(dst.get()) != SQLITE_OK)
        throw cannotWrite(dst.get());
    dst.release();
}

QByteArray sha256Of(QFile& file)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return hash.addData(&file) ? hash.result() : QByteArray();
}

// The photo files the copy of Entries.MDB in folder lists, each into the
// backup's own Photos folder: a hard link to the collection's file where the
// disk allows one (a photo's file never changes, so an unchanged photo costs
// no room again and every backup still holds it whole), else a copy. Each is
// checked: a link must be the file itself with the size the table gives, a
// copy must have the bytes' hash. Each photo's thumbnail comes with it the
// same way when the collection has one (one that does not come is made
// again from the photo when it is shown). Returns the names of listed photos
// whose file the collection does not have.
QStringList copyPhotos(const QString& collectionDir, const QString& folder)
{
    struct Listed {
        QString file;
        qint64 bytes;
        QByteArray sha256;
    };
    QList<Listed> listed;
    {
        sqlite3* raw = nullptr;
        const QString entries = folder + u'/' + QLatin1String(kEntriesFileName);
        const int rc = sqlite3_open_v2(entries.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        const Connection db(raw);
        sqlite3_stmt* st = nullptr;
        if (rc != SQLITE_OK)
            throw StoreError(
                QStringLiteral("The backup \"%1\" cannot be read: %2.").arg(native(entries), failureReason(raw)));
        // The photos of the entries, and those of the entries kept since they
        // were deleted, so that a backup puts either back whole. A file of an
        // earlier version has no photos; one where nothing was deleted yet,
        // no kept ones.
        if (sqlite3_prepare_v2(raw,
                               "SELECT file, max(bytes), max(sha256) FROM (SELECT file, bytes, sha256 FROM photos "
                               "UNION ALL SELECT file, bytes, sha256 FROM photos_deleted) GROUP BY file",
                               -1, &st, nullptr) != SQLITE_OK &&
            sqlite3_prepare_v2(raw, "SELECT file, max(bytes), max(sha256) FROM photos GROUP BY file", -1, &st,
                               nullptr) != SQLITE_OK)
            return {};
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            listed.push_back(
                {QString::fromUtf8(text ? text : ""), sqlite3_column_int64(st, 1),
                 QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 2)), sqlite3_column_bytes(st, 2))});
        }
        sqlite3_finalize(st);
    }
    if (listed.isEmpty())
        return {};
    const QString from = photosFolder(collectionDir);
    const QString to = folder + u'/' + QLatin1String(kPhotosFolderName);
    if (!QDir().mkpath(to))
        throw StoreError(QStringLiteral("The backup folder \"%1\" cannot be written.").arg(native(to)));
    QStringList missing;
    for (const Listed& p : listed) {
        // Only a name the collection gives reaches the folder.
        const QString source = from + u'/' + p.file;
        const QFileInfo info(source);
        if (!isPhotoFileName(p.file) || !info.isFile()) {
            missing << p.file;
            continue;
        }
        const QString target = to + u'/' + p.file;
        const QByteArray src = QFile::encodeName(source);
        const QByteArray dst = QFile::encodeName(target);
        bool whole = false;
        if (::link(src.constData(), dst.constData()) == 0) {
            struct stat a {
            }, b{};
            whole = ::stat(src.constData(), &a) == 0 && ::stat(dst.constData(), &b) == 0 && a.st_dev == b.st_dev &&
                    a.st_ino == b.st_ino && qint64(b.st_size) == p.bytes;
        } else {
            errno = 0;
            if (!QFile::copy(source, target)) {
                const QString why = diskFull(to, errno) ? QStringLiteral("the disk is full") : QString();
                throw StoreError(QStringLiteral("The photo \"%1\" could not be copied into the backup%2.")
                                     .arg(native(source), why.isEmpty() ? QString() : u": " + why));
            }
            QFile copy(target);
            whole = copy.open(QIODevice::ReadOnly) && copy.size() == p.bytes &&
                    (p.sha256.isEmpty() || sha256Of(copy) == p.sha256) && syncPath(target);
        }
        if (!whole)
            throw StoreError(
                QStringLiteral("The photo \"%1\" in the backup is not the collection's photo.").arg(native(target)));
        shareThumbnails(from, to, p.file);
    }
    // Their names durable before the backup counts.
    if (!syncPath(to)) {
        const QString why = fileFailure(to, errno);
        throw StoreError(QStringLiteral("The backup folder \"%1\" cannot be written: %2.").arg(native(to), why));
    }
    return missing;
}

void writeNote(const QString& folder, const QDateTime& now, qint64 number, const QStringList& missingPhotos)
{
    QFile note(folder + u'/' + QLatin1String(kBackupNoteName));
    QByteArray text = "A backup of the collection, written by Coin Tolvane; its files passed their check.\n"
                      "written: " +
                      now.toUTC().toString(Qt::ISODateWithMs).toUtf8() + "\nnumber: " + QByteArray::number(number) +
                      '\n';
    for (const QString& name : missingPhotos)
        text += "photo missing from the collection: " + name.toUtf8() + '\n';
    errno = 0;
    if (!note.open(QIODevice::WriteOnly | QIODevice::NewOnly) || note.write(text) != text.size() || !note.flush()) {
        const QString why = diskFull(folder, errno) ? QStringLiteral("the disk is full") : note.errorString();
        throw StoreError(QStringLiteral("The backup folder \"%1\" cannot be written: %2.").arg(native(folder), why));
    }
}

bool taken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

QString backUpCollection(const QString& collectionDir, const QString& target, const QDateTime& now,
                         const KeepGoing& keepGoing)
{
    if (!QDir().mkpath(target))
        throw StoreError(QStringLiteral("The backup folder \"%1\" cannot be made.").arg(native(target)));
    qint64 number = 1;
    for (const Backup& b : findBackups(target))
        number = qMax(number, b.number + 1);
    // A name whose finished and unfinished forms are both free: whatever
    // holds either (a link, a folder of the user's) is never written into.
    QString name = now.toString(kStampFormat);
    for (int n = 2; taken(target + u'/' + name) || taken(target + u'/' + name + kPart); ++n)
        name = now.toString(kStampFormat) + QStringLiteral(" (%1)").arg(n);
    const QString part = target + u'/' + name + kPart;
    const QString done = target + u'/' + name;
    if (!QDir(target).mkdir(name + kPart)) {
        const QString why = diskFull(target, errno) ? QStringLiteral(": the disk is full") : QString();
        throw StoreError(QStringLiteral("The backup folder \"%1\" cannot be written%2.").arg(native(target), why));
    }
    try {
        for (const char* file : {kEntriesFileName, kDataFileName})
            copyFile(collectionDir + u'/' + QLatin1String(file), part + u'/' + QLatin1String(file), keepGoing);
        const QStringList missing = copyPhotos(collectionDir, part);
        writeNote(part, now, number, missing);
        if (!QDir().rename(part, done))
            throw StoreError(QStringLiteral("The backup folder \"%1\" cannot be written.").arg(native(target)));
    } catch (const DamagedBackup& e) {
        // Kept for a look at what the disk did, under a name that never
        // counts as a backup; removed when even that cannot be.
        QString damaged = done + QLatin1String(kDamagedSuffix);
        for (int n = 2; taken(damaged); ++n)
            damaged = done + QLatin1String(kDamagedSuffix) + QStringLiteral(" (%1)").arg(n);
        if (!QDir().rename(part, damaged)) {
            removeOurs(part, false);
            throw;
        }
        throw DamagedBackup(QStringLiteral("%1 It is kept as \"%2\" and does not count as a backup.")
                                .arg(e.message(), native(damaged)));
    } catch (...) {
        removeOurs(part, false);
        throw;
    }
    return done;
}

QStringList backupFolders(const QString& target)
{
    QStringList out;
    for (const Backup& b : findBackups(target))
        out << b.path;
    return out;
}

bool backupPassesCheck(const QString& folder)
{
    return passesCheck(folder + u'/' + QLatin1String(kEntriesFileName)) &&
           passesCheck(folder + u'/' + QLatin1String(kDataFileName));
}

QString lastGoodBackup(const QString& target)
{
    const QList<Backup> all = findBackups(target);
    for (auto b = all.rbegin(); b != all.rend(); ++b) {
        if (backupPassesCheck(b->path))
            return b->path;
    }
    return {};
}

QString backUpWhenDue(const QString& collectionDir, const QDateTime& now, const KeepGoing& keepGoing)
{
    const QString target = collectionDir + u'/' + QLatin1String(kBackupFolderName);
    // A backup written in the last day is enough. One from a time still to
    // come says only that a clock was wrong, now or then: it does not count.
    for (const Backup& b : findBackups(target)) {
        if (b.written <= now && b.written.secsTo(now) < 24 * 60 * 60)
            return {};
    }
    const QString made = backUpCollection(collectionDir, target, now, keepGoing);
    // Keep the newest ones by the order they were written, the new one
    // whatever its name; one that cannot be removed stays.
    QList<Backup> others = findBackups(target);
    others.removeIf([&](const Backup& b) { return b.path == made; });
    for (qsizetype i = 0; i + kBackupsKept - 1 < others.size(); ++i)
        removeOurs(others[i].path, true);
    // Unfinished copies left by a run that ended while writing one.
    for (const QFileInfo& f :
         QDir(target).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (isOurName(f.fileName(), true))
            removeOurs(f.filePath(), false);
    }
    return made;
}

} // namespace store
