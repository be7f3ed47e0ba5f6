#include "jet/oleobject.h"

#include "jet/jetreader.h"

#include <QMimeDatabase>
#include <optional>

namespace jet {

namespace {

using store::EntryObject;

// Reads forward through a value; every read checks what is left first, so a
// damaged length can neither read past the end nor allocate more than the
// value holds.
class Cursor {
public:
    explicit Cursor(const QByteArray& b) : m_b(b) {}
    qsizetype left() const { return m_b.size() - m_pos; }
    bool seek(qsizetype pos)
    {
        if (pos < 0 || pos > m_b.size())
            return false;
        m_pos = pos;
        return true;
    }
    bool u16(quint32& v) { return number(2, v); }
    bool u32(quint32& v) { return number(4, v); }
    bool take(quint32 n, QByteArray& out)
    {
        if (qint64(n) > qint64(left()))
            return false;
        out = m_b.mid(m_pos, qsizetype(n));
        m_pos += qsizetype(n);
        return true;
    }
    // A string that ends with a zero byte.
    bool zeroEnded(QByteArray& out)
    {
        const qsizetype end = m_b.indexOf('\0', m_pos);
        if (end < 0)
            return false;
        out = m_b.mid(m_pos, end - m_pos);
        m_pos = end + 1;
        return true;
    }
    // A string after its length (the length counts the closing zero byte).
    bool lengthPrefixed(QByteArray& out)
    {
        quint32 n = 0;
        if (!u32(n) || !take(n, out))
            return false;
        while (out.endsWith('\0'))
            out.chop(1);
        return true;
    }
    // A UTF-16 string after its length in characters.
    bool utf16(QString& out)
    {
        quint32 n = 0;
        QByteArray raw;
        if (!u32(n) || n > quint32(left() / 2) || !take(n * 2, raw))
            return false;
        out.clear();
        for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
            out += QChar(quint16(uchar(raw[i]) | (uchar(raw[i + 1]) << 8)));
        return true;
    }

private:
    bool number(int bytes, quint32& v)
    {
        if (left() < bytes)
            return false;
        v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | uchar(m_b[m_pos + i]);
        m_pos += bytes;
        return true;
    }
    const QByteArray& m_b;
    qsizetype m_pos = 0;
};

quint32 le32At(const QByteArray& b, qsizetype at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uchar(b[at + i]);
    return v;
}

constexpr quint32 kWrapperSignature = 0x1C15;
constexpr quint32 kOle1Version = 0x0501;
constexpr quint32 kEmbedded = 2;
constexpr quint32 kPackageSignature = 2;
constexpr quint32 kPackagedFile = 3;

struct Ole1 {
    QByteArray className;
    QByteArray native;
};

// The OLE 1.0 description of an embedded object: version, format, class,
// topic and item names, then the native data.
std::optional<Ole1> readOle1(Cursor& r)
{
    quint32 version = 0, format = 0;
    if (!r.u32(version) || (version & 0xFFFF) != kOle1Version || !r.u32(format) || format != kEmbedded)
        return std::nullopt;
    Ole1 o;
    QByteArray topic, item;
    quint32 size = 0;
    if (!r.lengthPrefixed(o.className) || !r.lengthPrefixed(topic) || !r.lengthPrefixed(item) || !r.u32(size) ||
        !r.take(size, o.native))
        return std::nullopt;
    return o;
}

// The database program puts its own header first: a signature, the header's
// size, the object's names. The OLE description follows it.
std::optional<Ole1> readStored(const QByteArray& value)
{
    Cursor r(value);
    quint32 signature = 0, headerSize = 0;
    if (r.u16(signature) && signature == kWrapperSignature && r.u16(headerSize) && headerSize >= 4 &&
        r.seek(headerSize))
        return readOle1(r);
    Cursor bare(value);
    return readOle1(bare);
}

QString lastPathPart(const QString& path)
{
    const qsizetype cut = qMax(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return path.mid(cut + 1).trimmed();
}

EntryObject embedded(const QString& name, const QByteArray& data)
{
    EntryObject o;
    o.kind = EntryObject::Kind::Embedded;
    o.fileName = name;
    o.data = data;
    o.mediaType = QMimeDatabase().mimeTypeForFileNameAndData(name, data).name();
    return o;
}

// A packaged file: its label and paths, then its bytes; newer packages add
// the names again in UTF-16, which we prefer to the ANSI ones.
std::optional<EntryObject> fromPackage(const QByteArray& native)
{
    Cursor r(native);
    quint32 signature = 0, reserved = 0, type = 0, size = 0;
    QByteArray label, path, tempPath, data;
    if (!r.u16(signature) || signature != kPackageSignature || !r.zeroEnded(label) || !r.zeroEnded(path) ||
        !r.u16(reserved) || !r.u16(type) || type != kPackagedFile || !r.lengthPrefixed(tempPath) || !r.u32(size) ||
        !r.take(size, data))
        return std::nullopt;
    QString wideTemp, wideLabel, widePath;
    if (r.utf16(wideTemp) && r.utf16(wideLabel))
        r.utf16(widePath);
    const auto ansi = [](const QByteArray& b) { return decodeJet3Text(b, 1252); };
    QString name;
    for (const QString& candidate : {widePath, ansi(path), wideLabel, ansi(label), wideTemp, ansi(tempPath)}) {
        name = lastPathPart(candidate);
        if (!name.isEmpty())
            break;
    }
    if (name.isEmpty())
        name = QStringLiteral("Package");
    return embedded(name, data);
}

// A picture or a sound recognised by the first bytes of its file.
std::optional<EntryObject> fromSignature(const QByteArray& b)
{
    if (b.startsWith("BM") && b.size() >= 26) {
        // The size of the info header after the file header tells a bitmap
        // from a text that happens to start with "BM".
        const quint32 info = le32At(b, 14);
        if (info == 12 || info == 40 || info == 52 || info == 56 || info == 64 || info == 108 || info == 124) {
            const quint32 size = le32At(b, 2);
            return embedded(QStringLiteral("Picture.bmp"), size >= 26 && size <= quint32(b.size()) ? b.left(size) : b);
        }
    }
    if (b.startsWith("\xFF\xD8\xFF"))
        return embedded(QStringLiteral("Picture.jpg"), b);
    if (b.startsWith("\x89PNG\r\n\x1A\n"))
        return embedded(QStringLiteral("Picture.png"), b);
    if (b.startsWith("GIF87a") || b.startsWith("GIF89a"))
        return embedded(QStringLiteral("Picture.gif"), b);
    if (b.startsWith("RIFF") && b.size() >= 12 && b.mid(8, 4) == "WAVE") {
        const quint32 size = le32At(b, 4);
        return embedded(QStringLiteral("Sound.wav"), size <= quint32(b.size() - 8) ? b.left(qsizetype(size) + 8) : b);
    }
    return std::nullopt;
}

QString safeName(const QByteArray& className)
{
    QString out;
    for (char c : className)
        if (QChar::isLetterOrNumber(uchar(c)) || c == '.' || c == '-' || c == '_')
            out += QLatin1Char(c);
    return out.isEmpty() ? QStringLiteral("Object") : out;
}

} // namespace

EntryObject objectFromOle(const QByteArray& ole)
{
    const std::optional<Ole1> stored = readStored(ole);
    if (stored) {
        if (stored->className.compare("Package", Qt::CaseInsensitive) == 0)
            if (auto o = fromPackage(stored->native))
                return *o;
        if (auto o = fromSignature(stored->native))
            return *o;
    }
    if (auto o = fromSignature(ole))
        return *o;
    EntryObject raw;
    raw.kind = EntryObject::Kind::Embedded;
    raw.fileName = safeName(stored ? stored->className : QByteArray()) + QStringLiteral(".ole");
    raw.mediaType = QStringLiteral("application/octet-stream");
    raw.data = ole;
    return raw;
}

} // namespace jet
