// Which folders in a Backups folder are the backups' own (by their names
// and their files, never through a link), their removal, and their order
// of writing.

#include "store/backupfolders.h"

#include "store/backup.h"
#include "store/photofiles.h"
#include "store/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace store::detail {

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

} // namespace store::detail
