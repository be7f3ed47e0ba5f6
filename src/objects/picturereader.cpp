#include "objects/picturereader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <cstring>
#include <functional>

namespace objects {

namespace {

bool pastLimit(const QSize& size) { return qint64(size.width()) * qint64(size.height()) > kMostPicturePixels; }

// Bytes in memory as a device that tells whether its reader asked for more
// than it holds: a reader that does so after its header has met a file cut
// short (a JPEG's reader then makes up an end and draws grey).
class WatchedBytes : public QIODevice {
public:
    explicit WatchedBytes(const QByteArray& bytes) : m_bytes(bytes)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return m_bytes.size(); }
    bool ranOut() const { return m_ranOut; }
    void watch() { m_ranOut = false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 at = pos();
        if (at >= m_bytes.size()) {
            m_ranOut = true;
            return 0;
        }
        const qint64 n = std::min(maxSize, m_bytes.size() - at);
        std::memcpy(data, m_bytes.constData() + at, size_t(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray& m_bytes;
    bool m_ranOut = false;
};

// An uncompressed BMP needs all its rows: one claiming more than its bytes
// hold is damaged before a pixel is decoded (its reader would take memory
// for them all and fill them with nothing).
bool bmpShort(const QByteArray& b)
{
    if (b.size() < 54 || !b.startsWith("BM"))
        return false;
    const auto u32 = [&](int at) {
        return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16 |
               quint32(uchar(b[at + 3])) << 24;
    };
    const auto u16 = [&](int at) { return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8; };
    const quint32 header = u32(14);
    if (header < 40)
        return false; // the old header: small sizes only
    const qint64 width = qint32(u32(18));
    const qint64 height = std::abs(qint64(qint32(u32(22))));
    const qint64 bits = u16(28);
    const quint32 compression = u32(30);
    if (compression != 0 && compression != 3) // run lengths can be short
        return false;
    const qint64 stride = (width * bits + 31) / 32 * 4;
    return width > 0 && bits > 0 && qint64(u32(10)) + stride * height > b.size();
}

// Reads from device; before reading starts when the header has been read.
QImage readFrom(QIODevice* device, const PictureRequest& request, const std::function<void()>& before = {})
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
    if (before)
        before();
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // A format that cannot be read reduced comes whole.
    if (request.fit.isValid() && (image.width() > request.fit.width() || image.height() > request.fit.height()))
        image = image.scaled(request.fit.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

QImage readPicture(QIODevice* device, const PictureRequest& request) { return readFrom(device, request); }

QImage readPicture(const QByteArray& bytes, const PictureRequest& request)
{
    if (request.whole) {
        if (bmpShort(bytes))
            return {};
        WatchedBytes device(bytes);
        const QImage image = readFrom(&device, request, [&] { device.watch(); });
        return device.ranOut() ? QImage() : image;
    }
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return readPicture(&buffer, request);
}

QString pictureDamage(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QStringLiteral("it is empty");
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return QStringLiteral("it is no picture that can be read");
    const QSize size = reader.size();
    if (size.isValid() && pastLimit(size))
        return QStringLiteral("it claims %1 x %2 pixels, more than a photo may have")
            .arg(size.width())
            .arg(size.height());
    if (readPicture(bytes, {QSize(64, 64), true, true}).isNull())
        return QStringLiteral("it is damaged: it cannot be read to its last pixel");
    return {};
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
