#include "objects/picturereader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace objects {

namespace {

bool pastLimit(const QSize& size) { return qint64(size.width()) * qint64(size.height()) > kMostPicturePixels; }

} // namespace

QImage readPicture(QIODevice* device, const PictureRequest& request)
{
    QImageReader reader(device);
    // Also holds for a format that does not tell its size before reading.
    reader.setAllocationLimit(kPictureAllocationMb);
    reader.setAutoTransform(request.upright);
    const QSize full = reader.size();
    if (full.isValid() && pastLimit(full))
        return {};
    // The reduced size is asked for in the picture's own, unturned,
    // orientation.
    const bool turned = request.upright && (reader.transformation() & QImageIOHandler::TransformationRotate90);
    const QSize fit = turned ? request.fit.transposed() : request.fit;
    if (fit.isValid() && full.isValid() && !full.isEmpty() &&
        (full.width() > fit.width() || full.height() > fit.height()))
        reader.setScaledSize(full.scaled(fit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // A format that cannot be read reduced comes whole.
    if (request.fit.isValid() && (image.width() > request.fit.width() || image.height() > request.fit.height()))
        image = image.scaled(request.fit.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage readPicture(const QByteArray& bytes, const PictureRequest& request)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return readPicture(&buffer, request);
}

QImage readPicture(const QString& path, const PictureRequest& request)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readPicture(&file, request);
}

QSize pictureSize(const QByteArray& bytes, bool upright)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(upright);
    const QSize full = reader.size();
    const bool turned = upright && (reader.transformation() & QImageIOHandler::TransformationRotate90);
    buffer.seek(0);
    // A picture whose data is damaged past its header is none; one whose
    // format does not tell its size first is measured by reading it.
    const QImage check = readPicture(&buffer, {full.isValid() ? QSize(64, 64) : QSize(), upright});
    if (check.isNull())
        return {};
    if (!full.isValid())
        return check.size();
    return turned ? full.transposed() : full;
}

} // namespace objects
