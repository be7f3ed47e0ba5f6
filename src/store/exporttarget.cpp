#include "store/exporttarget.h"

#include "store/backup.h"
#include "store/collectionfolder.h"
#include "store/database.h"
#include "store/photofiles.h"
#include "store/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

// The file a save to path writes: QSaveFile follows symbolic links to their
// end, even to a file that is not there yet.
QFileInfo finalFile(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 128; --depth && info.isSymLink();)
        info.setFile(info.symLinkTarget());
    return info;
}

// The full name of a file, with every link in its folder's path resolved;
// the file itself need not exist.
QString resolvedName(const QFileInfo& info)
{
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QString() : folder + u'/' + info.fileName();
}

QString typeProblem(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder");
    const QString what = S_ISFIFO(mode)                   ? QStringLiteral("it is a pipe (FIFO), not a plain file")
                         : S_ISCHR(mode) || S_ISBLK(mode) ? QStringLiteral("it is a device, not a plain file")
                         : S_ISSOCK(mode)                 ? QStringLiteral("it is a socket, not a plain file")
                                                          : QStringLiteral("it is not a plain file");
    return what + QStringLiteral("; an export writes only plain files");
}

// What the first bytes of a plain file say it is, if it is SQLite's.
QString sqliteProblem(const QString& path, const struct stat& seen)
{
    // Not blocking, and checked to be the file that was looked at: a pipe
    // put in its place meanwhile must not hang the program.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {}; // the save will say why it cannot write there
    struct stat now {};
    char head[16] = {};
    ssize_t n = 0;
    if (::fstat(fd, &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == seen.st_dev && now.st_ino == seen.st_ino)
        n = ::read(fd, head, sizeof head);
    ::close(fd);
    if (n == 16 && std::memcmp(head, "SQLite format 3", 16) == 0)
        return QStringLiteral("it is an SQLite database; an export never replaces a database");
    // The magic number of a write-ahead log, in either byte order of its
    // checksums.
    const unsigned char* h = reinterpret_cast<const unsigned char*>(head);
    if (n >= 4 && h[0] == 0x37 && h[1] == 0x7f && h[2] == 0x06 && (h[3] == 0x82 || h[3] == 0x83))
        return QStringLiteral("it is the log of an SQLite database; an export never replaces it");
    return {};
}

} // namespace

QStringList collectionFiles(const QString& folder)
{
    QStringList out;
    for (const char* name : {kEntriesFileName, kDataFileName}) {
        const QString file = folder + u'/' + QLatin1String(name);
        // SQLite keeps its companions beside the file a link leads to.
        const QString real = QFileInfo(file).canonicalFilePath();
        for (const char* companion : {"", "-wal", "-shm", "-journal"}) {
            out << file + QLatin1String(companion);
            if (!real.isEmpty() && real != file)
                out << real + QLatin1String(companion);
        }
    }
    out << folder + u'/' + QLatin1String(kLockFileName);
    // The photos, those set aside at start, and the copies of them the
    // backups hold (each shared by the backups under as many names).
    QStringList photoFolders{photosFolder(folder), setAsideFolder(photosFolder(folder))};
    const QString backups = folder + u'/' + QLatin1String(kBackupFolderName);
    for (const QString& b : QDir(backups).entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        photoFolders << photosFolder(backups + u'/' + b);
    for (const QString& photos : photoFolders)
        for (const QString& name : QDir(photos).entryList(QDir::Files | QDir::Hidden | QDir::System))
            out << photos + u'/' + name;
    return out;
}

namespace {

// Whether file lies in folder or in a folder within it, by the names as
// given and with every link on the way resolved.
bool inside(const QFileInfo& file, const QString& folder)
{
    const QString names[] = {QDir::cleanPath(file.absoluteFilePath()), resolvedName(file)};
    for (const QString& dir :
         {QDir::cleanPath(QFileInfo(folder).absoluteFilePath()), QFileInfo(folder).canonicalFilePath()})
        for (const QString& name : names)
            if (!dir.isEmpty() && !name.isEmpty() && name.startsWith(dir + u'/'))
                return true;
    return false;
}

// Nothing is written into the photos or the backups, whatever its name.
QString reservedFolderProblem(const QFileInfo& target, const QString& collectionFolder)
{
    for (const QString& folder :
         {photosFolder(collectionFolder), QString(collectionFolder + u'/' + QLatin1String(kBackupFolderName))})
        if (inside(target, folder))
            return QStringLiteral("it is in the collection's %1 folder; an export never writes there")
                .arg(QFileInfo(folder).fileName());
    return {};
}

} // namespace

QString exportTargetProblem(const QString& path, const QString& collectionFolder)
{
    const QFileInfo target = finalFile(path);
    const QString name = resolvedName(target);
    // Both the name given and the file a link there leads to.
    for (const QFileInfo& at : {QFileInfo(path), target})
        if (const QString why = reservedFolderProblem(at, collectionFolder); !why.isEmpty())
            return why;
    struct stat seen {};
    const bool exists = ::stat(QFile::encodeName(target.absoluteFilePath()).constData(), &seen) == 0;
    for (const QString& k : collectionFiles(collectionFolder)) {
        const QFileInfo kept(k);
        struct stat own {};
        const bool same = exists ? ::stat(QFile::encodeName(kept.absoluteFilePath()).constData(), &own) == 0 &&
                                       own.st_dev == seen.st_dev && own.st_ino == seen.st_ino
                                 : !name.isEmpty() && name == resolvedName(kept);
        if (same)
            return QStringLiteral("it is the collection's own file %1; an export never replaces it")
                .arg(kept.fileName());
    }
    if (!exists)
        return {};
    if (!S_ISREG(seen.st_mode))
        return typeProblem(seen.st_mode);
    return sqliteProblem(target.absoluteFilePath(), seen);
}

TargetFile::TargetFile(const QString& path, const QString& collectionFolder)
    : m_path(path), m_folder(collectionFolder), m_file(path)
{}

bool TargetFile::refused()
{
    const QString why = exportTargetProblem(m_path, m_folder);
    if (why.isEmpty())
        return false;
    m_error = why + u'.';
    return true;
}

void TargetFile::failed(int err)
{
    // The file's own text for a full disk is "Unknown error".
    m_error = diskFull(m_path, err) ? QStringLiteral("the disk is full") : m_file.errorString();
}

bool TargetFile::open()
{
    if (refused())
        return false;
    if (m_file.open(QIODevice::WriteOnly))
        return true;
    failed(errno);
    return false;
}

bool TargetFile::write(const QByteArray& bytes)
{
    if (m_file.write(bytes) == bytes.size())
        return true;
    failed(errno);
    m_file.cancelWriting();
    return false;
}

bool TargetFile::commit()
{
    // Again: the name may have been given to something else meanwhile.
    if (refused()) {
        m_file.cancelWriting();
        return false;
    }
    if (m_file.commit())
        return true;
    failed(errno);
    return false;
}

QString writeTargetFile(const QString& path, const QString& collectionFolder, const QByteArray& bytes)
{
    TargetFile file(path, collectionFolder);
    if (!file.open() || !file.write(bytes) || !file.commit())
        return file.errorString();
    return {};
}

} // namespace store
