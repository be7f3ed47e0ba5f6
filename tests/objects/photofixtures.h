#pragma once
// Small pictures made by the tests themselves, in each format photos take,
// and files that only claim to be pictures.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QtEndian>

namespace photofixtures {

// A GIF of width x height with four colours, written by hand since Qt
// reads GIF but does not write it. Its picture data is LZW kept at three
// bits a code: a clear code before every two pixels.
inline QByteArray gif(int width, int height, quint32 seed)
{
    QByteArray out("GIF89a");
    const auto le16 = [&](int v) {
        out += char(v & 0xFF);
        out += char((v >> 8) & 0xFF);
    };
    le16(width);
    le16(height);
    out += QByteArray("\xF1\0\0", 3);
    out += QByteArray("\x20\x40\xA0\xF0\xD0\x30\x10\x90\x60\xFF\xFF\xFF", 12);
    out += char(0x2C);
    le16(0);
    le16(0);
    le16(width);
    le16(height);
    out += char(0);
    out += char(2); // the smallest code size
    QByteArray data;
    quint32 bits = 0;
    int count = 0;
    const auto put = [&](quint32 code) {
        bits |= code << count;
        count += 3;
        while (count >= 8) {
            data += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    for (int i = 0; i < width * height; ++i) {
        if (i % 2 == 0)
            put(4); // clear
        put((seed + quint32(i) * 7 + quint32(i / width)) % 4);
    }
    put(5); // end
    if (count > 0)
        data += char(bits & 0xFF);
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out += char(block.size());
        out += block;
    }
    out += char(0);
    out += char(0x3B);
    return out;
}

// A picture of width x height in format ("jpeg", "png" ...), its pixels
// drawn from seed so that two seeds give two different files.
inline QByteArray picture(const char* format, int width = 8, int height = 4, quint32 seed = 1)
{
    if (QByteArray(format) == "gif")
        return gif(width, height, seed);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y,
                                QColor::fromHsv(int((seed * 37 + x * 11 + y * 53) % 360), 200, 50 + (x * 20) % 200));
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, format);
    return bytes;
}

// A JPEG whose orientation mark says it must be turned a quarter clockwise
// to stand upright (Exif orientation 6).
inline QByteArray jpegTurnedByMark(int width, int height)
{
    const QByteArray jpeg = picture("jpeg", width, height);
    // Exif in an APP1 segment right after the start: one IFD entry, the
    // orientation (0x0112, SHORT, 1 value: 6), big-endian.
    const QByteArray tiff = QByteArray("MM\0*\0\0\0\x08", 8) + QByteArray("\0\x01", 2) +
                            QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12) + QByteArray(4, '\0');
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    const quint16 length = quint16(body.size() + 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += body;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// The CRC-32 a PNG chunk ends with.
inline quint32 crc32Of(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// A PNG that claims width x height and holds no pixels at all.
inline QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray ihdr("IHDR");
    char be[4];
    qToBigEndian(width, be);
    ihdr.append(be, 4);
    qToBigEndian(height, be);
    ihdr.append(be, 4);
    ihdr.append(QByteArray("\x08\x02\0\0\0", 5)); // 8-bit RGB
    QByteArray chunk;
    qToBigEndian(quint32(13), be);
    chunk.append(be, 4);
    chunk += ihdr;
    qToBigEndian(crc32Of(ihdr), be);
    chunk.append(be, 4);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + chunk;
}

// The start of an ISO media file with the given brands: what a phone's HEIC
// photo begins with.
inline QByteArray isoMedia(const char* major, const char* compatible)
{
    QByteArray box = QByteArray("\0\0\0\x18", 4) + "ftyp" + major + QByteArray("\0\0\0\0", 4) + compatible;
    return box + QByteArray(200, '\x11');
}

} // namespace photofixtures
