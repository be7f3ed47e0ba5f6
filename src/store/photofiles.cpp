/*
 * Builds the paths of a collection's photo folders, moves and compares photo files with POSIX
 * calls that never write through a symbolic link or replace an existing name, and keeps the photos
 * table in Entries.MDB. Deleting an entry's photos happens in two steps: deletePhotoRows drops the
 * rows and returns their file names, and removeUnlistedPhotoFiles later deletes only those names
 * that listedPhotoFiles no longer finds in any table. syncPath, renameFile and copyFile ask
 * fileFault first, so tests can make them fail with a chosen errno.
 */
#include "store/photofiles.h"

#include "store/database.h"
#include "store/storeerror.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

QString photosFolder(const QString& collectionDir) { return collectionDir + u'/' + QLatin1String(kPhotosFolderName); }

QString thumbnailsFolder(const QString& photosFolder)
{
    return photosFolder + u'/' + QLatin1String(kThumbnailsFolderName);
}

QString setAsideFolder(const QString& photosFolder) { return photosFolder + u'/' + QLatin1String(kSetAsideFolderName); }

// Returns an empty array when the file cannot be opened or read; a real SHA-256 is always 32
// bytes, so empty cannot be mistaken for a hash.
QByteArray sha256OfFile(const QString& path)
{
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        return {};
    return hash.result();
}

bool sameBytes(const QString& a, const QString& b)
{
    struct stat sa {};
    struct stat sb {};
    // lstat rather than stat, so a link is not followed and fails S_ISREG; the size comparison
    // avoids hashing two files that cannot match.
    if (::lstat(QFile::encodeName(a).constData(), &sa) != 0 || ::lstat(QFile::encodeName(b).constData(), &sb) != 0 ||
        !S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size)
        return false;
    // The same device and inode means one file under two names, so no hashing is needed.
    if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)
        return true;
    const QByteArray hash = sha256OfFile(a);
    // Checking for empty keeps two unreadable files from counting as equal.
    return !hash.isEmpty() && hash == sha256OfFile(b);
}

bool isLink(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

QString linkedPhotoFolder(const QString& collectionDir)
{
    const QString photos = photosFolder(collectionDir);
    // The Photos folder is checked before its .part folder, so it is the one returned when both
    // are links.
    for (const QString& folder : {photos, QString(photos + u'/' + QLatin1String(kPhotosPartFolderName))})
        if (isLink(folder))
            return folder;
    return {};
}

bool moveNoReplace(const QString& from, const QString& to)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
#if defined(Q_OS_LINUX)
    // RENAME_NOREPLACE fails with EEXIST when to is taken, in one atomic step.
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL (file system without the flag) or ENOSYS (kernel without renameat2) are the only
    // reasons to fall back; any other error is the answer.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A second name that cannot take the place of another, then the first
    // one gone; where the disk has no links, a look first.
    if (::link(src.constData(), dst.constData()) == 0) {
        if (::unlink(src.constData()) == 0)
            return true;
        // The unlink of the new name may change errno; the first failure's reason is put back for
        // the caller.
        const int err = errno;
        ::unlink(dst.constData());
        errno = err;
        return false;
    }
    if (errno == EEXIST)
        return false;
    // Reached when link failed for another reason, such as a disk without hard links; lstat also
    // sees a dangling link at to.
    struct stat st {};
    if (::lstat(dst.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(src.constData(), dst.constData()) == 0;
}

QStringList thumbnailFileNames(const QString& photoFile)
{
    // A thumbnail is a JPEG unless its picture has transparency.
    return {photoFile + QStringLiteral(".jpg"), photoFile + QStringLiteral(".png")};
}

QString photoOfThumbnail(const QString& name)
{
    // Both suffixes are four characters, so chopped(4) drops exactly one: "12 3f2a9c1b7d.png.png"
    // gives "12 3f2a9c1b7d.png".
    if (!name.endsWith(u".jpg") && !name.endsWith(u".png"))
        return {};
    const QString photo = name.chopped(4);
    return isPhotoFileName(photo) ? photo : QString();
}

QStringList shareThumbnails(const QString& fromPhotos, const QString& toPhotos, const QString& photoFile,
                            const QString& partFolder)
{
    QStringList added;
    const QString from = thumbnailsFolder(fromPhotos);
    const QString to = thumbnailsFolder(toPhotos);
    // Nothing through a link out of the collection.
    if (!isPhotoFileName(photoFile) || isLink(toPhotos) || isLink(to) || (!partFolder.isEmpty() && isLink(partFolder)))
        return added;
    for (const QString& name : thumbnailFileNames(photoFile)) {
        const QString source = from + u'/' + name;
        const QString target = to + u'/' + name;
        const QFileInfo info(source);
        // Links, missing sources and thumbnails already in place are skipped, so an existing
        // thumbnail is never replaced.
        if (info.isSymLink() || !info.isFile() || QFileInfo::exists(target))
            continue;
        if (!QDir().mkpath(to))
            return added;
        const QByteArray dst = QFile::encodeName(target);
        // A hard link shares the source's bytes, which works because a thumbnail is never changed
        // once written.
        if (::link(QFile::encodeName(source).constData(), dst.constData()) == 0) {
            added << target;
            continue;
        }
        if (!partFolder.isEmpty() && !QDir().mkpath(partFolder))
            return added;
        // Without a part folder the copy is written straight under the thumbnail's name.
        const QString temp = partFolder.isEmpty() ? target : partFolder + u'/' + name + QStringLiteral(".part");
        // Clears a leftover from an earlier try, since QFile::copy does not write over an existing
        // file.
        QFile::remove(temp);
        // The size check catches a short copy; moveNoReplace keeps a thumbnail that appeared at
        // the target meanwhile.
        if (QFile::copy(source, temp) && QFileInfo(temp).size() == info.size() &&
            (temp == target || moveNoReplace(temp, target)))
            added << target;
        else
            QFile::remove(temp);
    }
    return added;
}

bool isPhotoFileName(const QString& name)
{
    // Entry number of up to 19 digits, an optional side, a hash of 10 or 64 hex digits, then the
    // format: "12 Obverse 3f2a9c1b7d.jpg" matches. Compiled once, as a static.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^[0-9]{1,19} (?:(?:Obverse|Reverse|Edge) )?[0-9a-f]{10}(?:[0-9a-f]{54})?\.(?:jpg|png|webp|tif|bmp|gif)$)"));
    return pattern.match(name).hasMatch();
}

bool hasPhotosTable(Database& entries)
{
    Statement st(entries.handle(), QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1"));
    st.bind(1, QString::fromLatin1(kPhotosTable));
    return st.step();
}

void ensurePhotosTable(Database& entries)
{
    // Both statements are no-ops once they are there, so nothing of a file
    // that has them is written.
    if (hasPhotosTable(entries)) {
        Statement st(entries.handle(),
                     QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'photos_entry'"));
        // Both table and index exist, so nothing is written.
        if (st.step())
            return;
    }
    const auto make = [&] {
        entries.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS photos (id INTEGER PRIMARY KEY, entry INTEGER NOT NULL, side TEXT NOT NULL, "
            "caption TEXT NOT NULL DEFAULT '', position INTEGER, turns INTEGER NOT NULL DEFAULT 0, file TEXT NOT "
            "NULL, format TEXT, bytes INTEGER, sha256 BLOB, width INTEGER, height INTEGER, thumb BLOB)"));
        entries.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS photos_entry ON photos (entry, position)"));
    };
    // Inside the caller's transaction when one is open (an import's): the
    // table then comes and goes with what it writes.
    if (!sqlite3_get_autocommit(entries.handle()))
        make();
    else
        inTransaction(entries, make);
}

QStringList deletePhotoRows(Database& entries, qint64 entry)
{
    if (!hasPhotosTable(entries))
        return {};
    QStringList files;
    {
        // The names are read before the delete, which would leave nothing to read.
        Statement st(entries.handle(), QStringLiteral("SELECT file FROM photos WHERE entry = ?1"));
        st.bind(1, entry);
        while (st.step())
            files << st.column(0).toString();
    }
    Statement del(entries.handle(), QStringLiteral("DELETE FROM photos WHERE entry = ?1"));
    del.bind(1, entry);
    del.exec();
    return files;
}

QStringList listedPhotoFiles(Database& entries)
{
    QStringList tables;
    {
        // Leaves out SQLite's own tables; the underscore is escaped because LIKE treats it as any
        // one character.
        Statement st(entries.handle(),
                     QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                    "'sqlite\\_%' ESCAPE '\\'"));
        while (st.step())
            tables << st.column(0).toString();
    }
    QStringList out;
    for (const QString& t : tables) {
        // Any table that might name photo files: a name SQLite reads in any
        // case.
        if (!entries.columns(t).contains(QStringLiteral("file"), Qt::CaseInsensitive))
            continue;
        Statement st(entries.handle(), u"SELECT DISTINCT file FROM " + quotedName(t) + u" WHERE file IS NOT NULL");
        while (st.step())
            out << st.column(0).toString();
    }
    return out;
}

int removeUnlistedPhotoFiles(Database& entries, const QString& collectionDir, const QStringList& files)
{
    // Nothing is removed when a photo folder is a link or no names are given.
    if (files.isEmpty() || !linkedPhotoFolder(collectionDir).isEmpty())
        return 0;
    const QStringList listed = listedPhotoFiles(entries);
    const QSet<QString> kept(listed.begin(), listed.end());
    const QString folder = photosFolder(collectionDir);
    int removed = 0;
    // The set drops duplicate names, so each file is tried and counted once.
    for (const QString& name : QSet<QString>(files.begin(), files.end())) {
        // A name from the table is a plain name inside the folder, or nothing
        // of ours.
        if (kept.contains(name) || name.isEmpty() || name.contains(u'/') || name.startsWith(u'.'))
            continue;
        if (QFile::remove(folder + u'/' + name))
            ++removed;
        // The thumbnails go whether or not the photo's own removal succeeded.
        if (isPhotoFileName(name) && !isLink(thumbnailsFolder(folder)))
            for (const QString& thumb : thumbnailFileNames(name))
                QFile::remove(thumbnailsFolder(folder) + u'/' + thumb);
    }
    // The folder is synced so that the removed names stay removed after a crash.
    if (removed)
        syncPath(folder);
    return removed;
}

bool syncPath(const QString& path)
{
    if (const int err = fileFault(FileCall::Sync)) {
        errno = err;
        return false;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    // close may change errno; fsync's error is the one kept for the caller.
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

bool renameFile(const QString& from, const QString& to)
{
    if (const int err = fileFault(FileCall::Rename)) {
        errno = err;
        return false;
    }
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool copyFile(const QString& from, const QString& to)
{
    if (const int err = fileFault(FileCall::Write)) {
        errno = err;
        return false;
    }
    return QFile::copy(from, to);
}

QString fileFailure(const QString& path, int err)
{
    if (diskFull(path, err))
        return QStringLiteral("the disk is full");
    // A zero err means no system error was recorded, so a fixed text is given instead of
    // strerror(0).
    return err ? QString::fromLocal8Bit(std::strerror(err)) : QStringLiteral("the system gave no reason");
}

} // namespace store
