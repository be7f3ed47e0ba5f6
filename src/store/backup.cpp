#include "store/backup.h"

#include "store/backupfolders.h"
#include "store/database.h"
#include "store/photofiles.h"
#include "store/schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

DamagedCollection::DamagedCollection(const QString& file, const QString& why)
    : StoreError(
          QStringLiteral("The collection file \"%1\" is damaged (%2).").arg(QDir::toNativeSeparators(file), why)),
      m_file(file)
{}

using detail::Backup;
using detail::findBackups;
using detail::isOurName;
using detail::removeOurs;

namespace {

const QString kStampFormat = QStringLiteral("yyyy-MM-dd HH.mm.ss");
const QString kPart = QStringLiteral(".part");

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, Closer>;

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
        const QByteArray sql = (u"SELECT count(*) FROM " + quotedName(t)).toUtf8();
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

QByteArray sha256Of(const QString& path) { return sha256OfFile(path); }

// What a file's inode says of it, read without following a link; size -1
// for anything but a plain file.
struct Stamp {
    qint64 size = -1;
    qint64 mtime = 0; // nanoseconds
    qint64 ctime = 0;
    quint64 dev = 0;
    quint64 ino = 0;
};

Stamp stampOf(const QString& path)
{
    struct stat st {};
    Stamp s;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return s;
    s.size = qint64(st.st_size);
    s.mtime = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctime = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    s.dev = quint64(st.st_dev);
    s.ino = quint64(st.st_ino);
    return s;
}

// What a backup's note says of one photo it holds: its copy as written
// (size, time, inode: an edit of the copy changes one of them), and the
// collection's file as it was when its bytes last matched its row (time,
// change time, inode; all 0 when they did not). A photo whose file is
// still as that says needs no hash again; the next backup links the copy.
struct PhotoRecord {
    qint64 bytes = -1;
    qint64 copyTime = 0;
    quint64 copyIno = 0;
    qint64 sourceTime = 0;
    qint64 sourceChange = 0;
    quint64 sourceIno = 0;
};

const QByteArray kPhotoLine = "photo: ";
const QByteArray kChangedLine = "photo changed in the collection: ";

QHash<QString, PhotoRecord> photoRecords(const QString& backup)
{
    QHash<QString, PhotoRecord> out;
    QFile note(backup + u'/' + QLatin1String(kBackupNoteName));
    if (!note.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : note.readAll().split('\n')) {
        if (!line.startsWith(kPhotoLine))
            continue;
        const QList<QByteArray> f = line.mid(kPhotoLine.size()).split(' ');
        if (f.size() < 7)
            continue;
        PhotoRecord r{f[0].toLongLong(), f[1].toLongLong(), f[2].toULongLong(),
                      f[3].toLongLong(), f[4].toLongLong(), f[5].toULongLong()};
        const QString name = QString::fromUtf8(f.mid(6).join(' '));
        if (r.bytes >= 0 && isPhotoFileName(name))
            out.insert(name, r);
    }
    return out;
}

// A copy of a photo in an earlier backup that can stand for it: still as
// its backup wrote it, and not the collection's own file.
struct Prior {
    QString photos; // the backup's Photos folder
    PhotoRecord record;
};

// What became of the photos of a backup: the listed ones it lacks, those
// whose file in the collection no longer holds their bytes, and the
// record of each it holds.
struct PhotoOutcome {
    QStringList missing;
    QStringList changed;
    QList<std::pair<QString, PhotoRecord>> held;
};

bool linksCannotGo(int err)
{
    return err == EXDEV || err == EMLINK || err == EPERM || err == EOPNOTSUPP || err == ENOSYS;
}

// A new copy of the file at from as target (a clone where the file system
// makes one, as QFile::copy does, else the bytes), made durable, then
// checked against the row: the size, and the hash when the row has one.
// False when the copy holds other bytes (it is removed then); throws when
// it cannot be written.
bool copyChecked(const QString& from, const QString& target, qint64 bytes, const QByteArray& sha256)
{
    errno = 0;
    if (!store::copyFile(from, target) || !syncPath(target)) {
        const int err = errno;
        QFile::remove(target);
        throw StoreError(QStringLiteral("The photo \"%1\" could not be copied into the backup: %2.")
                             .arg(native(from), fileFailure(target, err)));
    }
    QFile copy(target);
    const bool whole =
        copy.open(QIODevice::ReadOnly) && copy.size() == bytes && (sha256.isEmpty() || sha256Of(copy) == sha256);
    copy.close();
    if (!whole)
        QFile::remove(target);
    return whole;
}

// A second name for an earlier backup's copy: the two backups share it.
// False when this disk takes no link; throws when the disk fails it.
bool linkCopy(const QString& from, const QString& target)
{
    int err = fileFault(FileCall::Rename);
    if (!err && ::link(QFile::encodeName(from).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    if (!err)
        err = errno;
    if (linksCannotGo(err))
        return false;
    throw StoreError(QStringLiteral("The photo \"%1\" could not be linked into the backup: %2.")
                         .arg(native(from), fileFailure(target, err)));
}

// The thumbnails of a photo: the earlier backup's, linked, where they hold
// the collection's bytes (or whatever they hold, for a photo the
// collection's file no longer holds: they show it as it was), else copies
// of the collection's. One that cannot come is made again from its photo
// when it is shown.
void backUpThumbnails(const QString& from, const QString& to, const QString& prior, const QString& file,
                      bool photoChanged)
{
    for (const QString& name : thumbnailFileNames(file)) {
        const QString source = thumbnailsFolder(from) + u'/' + name;
        const QString earlier = prior.isEmpty() ? QString() : thumbnailsFolder(prior) + u'/' + name;
        const QString target = thumbnailsFolder(to) + u'/' + name;
        const Stamp own = stampOf(source);
        Stamp kept = earlier.isEmpty() ? Stamp{} : stampOf(earlier);
        if (kept.dev == own.dev && kept.ino == own.ino)
            kept = Stamp{};
        const bool copy = !photoChanged && own.size >= 0;
        if ((!copy && kept.size < 0) || !QDir().mkpath(thumbnailsFolder(to)))
            continue;
        const auto same = [&] {
            QFile a(source), b(earlier);
            return a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.readAll() == b.readAll();
        };
        if (kept.size >= 0 && (photoChanged || (kept.size == own.size && same())) &&
            ::link(QFile::encodeName(earlier).constData(), QFile::encodeName(target).constData()) == 0)
            continue;
        if (copy && (!QFile::copy(source, target) || QFileInfo(target).size() != own.size))
            QFile::remove(target);
    }
}

// The photo files the copy of Entries.MDB in folder lists, each into the
// backup's own Photos folder, never as the collection's file itself (the
// user may edit that in place): a link to the copy in the newest earlier
// backup that holds it as that backup wrote it, so that unchanged photos
// take their room once across the backups, else a new copy checked by the
// hash its row records. The collection's file is checked first: by the
// hash, unless it is as it was when an earlier backup last found its bytes
// whole. A file whose bytes no longer match its row is named among the
// changed, and never copied: the backup links the last good copy instead,
// where an earlier one holds it. Each photo's thumbnail comes with it when
// the collection has one.
PhotoOutcome copyPhotos(const QString& collectionDir, const QString& folder, const QList<Backup>& earlier,
                        const KeepGoing& keepGoing)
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
    PhotoOutcome out;
    if (listed.isEmpty())
        return out;
    const QString from = photosFolder(collectionDir);
    const QString to = folder + u'/' + QLatin1String(kPhotosFolderName);
    if (!QDir().mkpath(to))
        throw StoreError(QStringLiteral("The backup folder \"%1\" cannot be written.").arg(native(to)));
    // What the earlier backups hold, the newest first.
    QList<std::pair<QString, QHash<QString, PhotoRecord>>> records;
    for (auto b = earlier.rbegin(); b != earlier.rend(); ++b)
        records.push_back({b->path + u'/' + QLatin1String(kPhotosFolderName), photoRecords(b->path)});

    for (const Listed& p : listed) {
        if (keepGoing && !keepGoing())
            throw BackupStopped();
        // Only a name the collection gives reaches the folder.
        const QString source = from + u'/' + p.file;
        const Stamp own = isPhotoFileName(p.file) ? stampOf(source) : Stamp{};
        if (own.size < 0) {
            out.missing << p.file;
            continue;
        }
        const QString target = to + u'/' + p.file;
        std::optional<Prior> prior;
        for (const auto& [photos, held] : records) {
            const auto r = held.constFind(p.file);
            if (r == held.cend())
                continue;
            const Stamp copy = stampOf(photos + u'/' + p.file);
            if (copy.size == p.bytes && r->bytes == p.bytes && copy.mtime == r->copyTime && copy.ino == r->copyIno &&
                (copy.dev != own.dev || copy.ino != own.ino)) {
                prior = Prior{photos, *r};
                break;
            }
        }
        // The collection's file: as an earlier backup found it whole, or
        // whole by its hash now (with no earlier copy, by the hash of its
        // copy).
        bool good = own.size == p.bytes;
        const bool asFound = prior && prior->record.sourceIno == own.ino && prior->record.sourceTime == own.mtime &&
                             prior->record.sourceChange == own.ctime;
        if (good && prior && !asFound)
            good = p.sha256.isEmpty() || sha256Of(source) == p.sha256;
        bool placed = prior && (linkCopy(prior->photos + u'/' + p.file, target) ||
                                copyChecked(prior->photos + u'/' + p.file, target, p.bytes, p.sha256));
        if (!placed && good) {
            placed = copyChecked(source, target, p.bytes, p.sha256);
            // The copy holds other bytes than the row: the file is not the
            // photo, or the disk let the copy down.
            if (!placed && (p.sha256.isEmpty() || sha256Of(source) == p.sha256))
                throw StoreError(QStringLiteral("The photo \"%1\" in the backup is not the collection's photo.")
                                     .arg(native(target)));
            good = placed;
        }
        if (!good)
            out.changed << p.file;
        if (!placed)
            continue;
        PhotoRecord record{p.bytes, 0, 0, 0, 0, 0};
        if (good) {
            record.sourceTime = own.mtime;
            record.sourceChange = own.ctime;
            record.sourceIno = own.ino;
        }
        const Stamp copy = stampOf(target);
        record.copyTime = copy.mtime;
        record.copyIno = copy.ino;
        out.held.push_back({p.file, record});
        backUpThumbnails(from, to, prior ? prior->photos : QString(), p.file, !good);
    }
    // Their names durable before the backup counts.
    if (!syncPath(to)) {
        const QString why = fileFailure(to, errno);
        throw StoreError(QStringLiteral("The backup folder \"%1\" cannot be written: %2.").arg(native(to), why));
    }
    return out;
}

void writeNote(const QString& folder, const QDateTime& now, qint64 number, const PhotoOutcome& photos)
{
    QFile note(folder + u'/' + QLatin1String(kBackupNoteName));
    QByteArray text = "A backup of the collection, written by Coin Tolvane; its files passed their check.\n"
                      "written: " +
                      now.toUTC().toString(Qt::ISODateWithMs).toUtf8() + "\nnumber: " + QByteArray::number(number) +
                      '\n';
    for (const QString& name : photos.missing)
        text += "photo missing from the collection: " + name.toUtf8() + '\n';
    for (const QString& name : photos.changed)
        text += kChangedLine + name.toUtf8() + '\n';
    for (const auto& [name, r] : photos.held)
        text += kPhotoLine + QByteArray::number(r.bytes) + ' ' + QByteArray::number(r.copyTime) + ' ' +
                QByteArray::number(r.copyIno) + ' ' + QByteArray::number(r.sourceTime) + ' ' +
                QByteArray::number(r.sourceChange) + ' ' + QByteArray::number(r.sourceIno) + ' ' + name.toUtf8() + '\n';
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
    const QList<Backup> earlier = findBackups(target);
    for (const Backup& b : earlier)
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
        const PhotoOutcome photos = copyPhotos(collectionDir, part, earlier, keepGoing);
        writeNote(part, now, number, photos);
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

QStringList changedPhotos(const QString& backup)
{
    QStringList out;
    QFile note(backup + u'/' + QLatin1String(kBackupNoteName));
    if (note.open(QIODevice::ReadOnly))
        for (const QByteArray& line : note.readAll().split('\n'))
            if (line.startsWith(kChangedLine))
                out << QString::fromUtf8(line.mid(kChangedLine.size()));
    return out;
}

bool backupPassesCheck(const QString& folder)
{
    return passesCheck(folder + u'/' + QLatin1String(kEntriesFileName)) &&
           passesCheck(folder + u'/' + QLatin1String(kDataFileName));
}

QStringList photosChangedSinceBackup(const QString& collectionDir, QString& backup, const KeepGoing& keepGoing)
{
    QStringList out;
    const QList<Backup> all = findBackups(collectionDir + u'/' + QLatin1String(kBackupFolderName));
    backup = all.isEmpty() ? QString() : all.last().path;
    if (backup.isEmpty())
        return out;
    const QHash<QString, PhotoRecord> held = photoRecords(backup);
    for (auto r = held.cbegin(); r != held.cend(); ++r) {
        if (keepGoing && !keepGoing())
            return {};
        const QString own = photosFolder(collectionDir) + u'/' + r.key();
        const Stamp now = stampOf(own);
        // A photo removed since is no concern here; one as the backup
        // found it whole needs no hash.
        if (now.size < 0 || (r->sourceIno != 0 && now.ino == r->sourceIno && now.mtime == r->sourceTime &&
                             now.ctime == r->sourceChange && now.size == r->bytes))
            continue;
        const QString copy = photosFolder(backup) + u'/' + r.key();
        const Stamp kept = stampOf(copy);
        if (kept.size != r->bytes || kept.mtime != r->copyTime || kept.ino != r->copyIno)
            continue;
        if (now.size != r->bytes || sha256Of(own) != sha256Of(copy))
            out << r.key();
    }
    out.sort();
    return out;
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
