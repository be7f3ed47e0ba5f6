// The photo store's thumbnails: files of their own beside the photos,
// written once into the collection only (never through a link, never over
// a file), made again from the photo when one is missing or damaged.

#include "objects/photostore.h"
#include "objects/photostoreparts.h"
#include "objects/picturereader.h"
#include "store/database.h"
#include "store/photofiles.h"
#include "store/storeerror.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace objects {

using detail::encodedThumbnail;
using detail::native;
using detail::plainName;

QByteArray detail::encodedThumbnail(const QImage& small)
{
    QByteArray thumb;
    QBuffer out(&thumb);
    out.open(QIODevice::WriteOnly);
    if (small.hasAlphaChannel())
        small.save(&out, "PNG");
    else
        small.convertToFormat(QImage::Format_RGB32).save(&out, "JPEG", 85);
    return thumb;
}

namespace {

// The name of the thumbnail file of the photo file named file holding thumb.
QString thumbnailName(const QString& file, const QByteArray& thumb)
{
    const QStringList names = store::thumbnailFileNames(file);
    return thumb.startsWith("\x89PNG") ? names.last() : names.first();
}

// The picture in a thumbnail file, read only when it is a plain file of a
// thumbnail's size; a null image when it is missing or damaged.
QImage readThumbnailFile(const QString& path)
{
    constexpr qint64 kMostThumbnailBytes = qint64(1) << 20;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st {};
    QByteArray bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= kMostThumbnailBytes) {
        bytes.resize(qsizetype(st.st_size));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        bytes.truncate(done);
    }
    ::close(fd);
    // A file cut short is damaged, even where its reader would draw the
    // part it has.
    if (bytes.isEmpty() || (!bytes.endsWith("\xFF\xD9") && !bytes.endsWith("IEND\xAE\x42\x60\x82")))
        return {};
    return QImage::fromData(bytes);
}

} // namespace

QImage PhotoStore::thumbnail(qint64 photoId) const
{
    store::Statement st(m_db->handle(), QStringLiteral("SELECT file, thumb, turns FROM photos WHERE id = ?1"));
    st.bind(1, photoId);
    if (!st.step())
        return {};
    return turnedImage(keptThumbnail(st.column(0).toString(), st.column(1).toByteArray()), int(st.columnInt64(2)));
}

QImage PhotoStore::keptThumbnail(const QString& file, const QByteArray& column) const
{
    if (!column.isEmpty()) {
        const QImage kept = QImage::fromData(column);
        if (!kept.isNull())
            return kept;
    }
    if (!plainName(file))
        return {};
    const QString folder = store::thumbnailsFolder(photosDir());
    if (thumbnailsReadable()) {
        for (const QString& name : store::thumbnailFileNames(file)) {
            const QImage kept = readThumbnailFile(folder + u'/' + name);
            if (!kept.isNull())
                return kept;
        }
    }
    // Missing or damaged: made again from the photo.
    const QImage small = readPicture(photosDir() + u'/' + file, {QSize(kThumbnailSide, kThumbnailSide), true});
    if (small.isNull() || !thumbnailsWritable())
        return small;
    const QByteArray thumb = encodedThumbnail(small);
    // The damaged one goes first, whatever its name.
    for (const QString& name : store::thumbnailFileNames(file))
        QFile::remove(folder + u'/' + name);
    writeThumbnail(file, thumb);
    return QImage::fromData(thumb);
}

bool PhotoStore::thumbnailsReadable() const { return !store::isLink(store::thumbnailsFolder(photosDir())); }

bool PhotoStore::thumbnailsWritable() const
{
    return !readOnly() && thumbnailsReadable() && store::linkedPhotoFolder(m_dir).isEmpty();
}

bool PhotoStore::hasThumbnailFile(const QString& file) const
{
    const QString folder = store::thumbnailsFolder(photosDir());
    for (const QString& name : store::thumbnailFileNames(file))
        if (QFileInfo::exists(folder + u'/' + name))
            return true;
    return false;
}

bool PhotoStore::writeThumbnail(const QString& file, const QByteArray& thumb) const
{
    if (thumb.isEmpty() || !plainName(file) || !thumbnailsWritable() || hasThumbnailFile(file))
        return false;
    const QString folder = store::thumbnailsFolder(photosDir());
    QString temp;
    try {
        temp = partFolder() + u'/' + QString::number(QRandomGenerator::global()->generate64(), 16) +
               QStringLiteral(".part");
    } catch (const store::StoreError&) {
        return false;
    }
    if (!QDir().mkpath(folder))
        return false;
    // Not made durable: one lost is made again from its photo.
    QFile out(temp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(thumb) != thumb.size() || !out.flush()) {
        out.close();
        QFile::remove(temp);
        return false;
    }
    out.close();
    // Never in the place of a file there, whoever put it there.
    if (!store::moveNoReplace(temp, folder + u'/' + thumbnailName(file, thumb))) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

} // namespace objects
