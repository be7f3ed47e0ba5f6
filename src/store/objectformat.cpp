#include "store/objectformat.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <array>

namespace store {

namespace {

constexpr char kMagic[8] = {'T', 'O', 'L', 'V', 'O', 'B', 'J', 0x1A};

void putBE(QByteArray& out, quint64 v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// Reads forward through the stored bytes; every read checks what is left
// first, so a damaged length can neither read past the end nor make us
// allocate more than the value holds.
class Reader {
public:
    explicit Reader(const QByteArray& b) : m_b(b) {}
    qsizetype left() const { return m_b.size() - m_pos; }
    qsizetype pos() const { return m_pos; }
    bool number(int bytes, quint64& v)
    {
        if (left() < bytes)
            return false;
        v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | quint8(m_b[m_pos + i]);
        m_pos += bytes;
        return true;
    }
    bool bytes(quint64 n, QByteArray& out)
    {
        if (n > quint64(left()))
            return false;
        out = m_b.mid(m_pos, qsizetype(n));
        m_pos += qsizetype(n);
        return true;
    }

private:
    const QByteArray& m_b;
    qsizetype m_pos = 0;
};

Result<EntryObject> fail(const QString& why) { return {std::nullopt, why}; }

QString limitsBroken(const EntryObject& o, const QByteArray& name, const QByteArray& type, const QByteArray& payload)
{
    if (o.kind != EntryObject::Kind::Embedded && o.kind != EntryObject::Kind::Linked)
        return QStringLiteral("The object is neither embedded nor linked.");
    if (name.size() > kMaxFileNameBytes)
        return QStringLiteral("The object's file name is too long.");
    if (type.size() > kMaxMediaTypeBytes)
        return QStringLiteral("The object's media type is too long.");
    if (o.kind == EntryObject::Kind::Embedded && payload.size() > kMaxEmbeddedBytes)
        return QStringLiteral("The object is %1; an embedded object can be at most %2.")
            .arg(sizeText(payload.size()), sizeText(kMaxEmbeddedBytes));
    if (o.kind == EntryObject::Kind::Linked && (payload.isEmpty() || payload.size() > kMaxLinkBytes))
        return QStringLiteral("The path of the linked file is empty or too long.");
    return {};
}

} // namespace

quint32 crc32(const char* data, qsizetype size, quint32 crc)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (qsizetype i = 0; i < size; ++i)
        crc = table[(crc ^ quint8(data[i])) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

QString sizeText(qint64 bytes) { return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeIecFormat); }

Result<QByteArray> encodeObject(const EntryObject& o)
{
    const QByteArray name = o.fileName.toUtf8();
    const QByteArray type = o.mediaType.toLatin1();
    const QByteArray payload = o.kind == EntryObject::Kind::Linked ? o.linkPath.toUtf8() : o.data;
    if (const QString why = limitsBroken(o, name, type, payload); !why.isEmpty())
        return {std::nullopt, why};
    QByteArray out;
    out.reserve(8 + 4 + 4 + name.size() + 4 + type.size() + 8 + payload.size() + 4);
    out.append(kMagic, sizeof kMagic);
    putBE(out, kObjectFormatVersion, 2);
    putBE(out, quint8(o.kind), 1);
    putBE(out, 0, 1);
    putBE(out, quint64(name.size()), 4);
    out.append(name);
    putBE(out, quint64(type.size()), 4);
    out.append(type);
    putBE(out, quint64(payload.size()), 8);
    out.append(payload);
    putBE(out, crc32(out.constData(), out.size()), 4);
    return {out, {}};
}

Result<EntryObject> decodeObject(const QByteArray& bytes)
{
    const QString cut = QStringLiteral("The stored object is cut short.");
    Reader r(bytes);
    QByteArray magic;
    if (!r.bytes(sizeof kMagic, magic) || magic != QByteArray::fromRawData(kMagic, sizeof kMagic))
        return fail(QStringLiteral("The stored value is not an object of this program."));
    quint64 version = 0, kind = 0, flags = 0, n = 0;
    if (!r.number(2, version))
        return fail(cut);
    if (version != kObjectFormatVersion)
        return fail(QStringLiteral("The object was stored in form %1, which this version of the program does not know.")
                        .arg(version));
    if (!r.number(1, kind) || !r.number(1, flags))
        return fail(cut);
    if ((kind != 1 && kind != 2) || flags != 0)
        return fail(QStringLiteral("The stored object is damaged (unknown kind)."));
    EntryObject o;
    o.kind = EntryObject::Kind(kind);
    QByteArray name, type, payload;
    if (!r.number(4, n))
        return fail(cut);
    if (n > quint64(kMaxFileNameBytes))
        return fail(QStringLiteral("The stored object is damaged (file name length)."));
    if (!r.bytes(n, name) || !r.number(4, n))
        return fail(cut);
    if (n > quint64(kMaxMediaTypeBytes))
        return fail(QStringLiteral("The stored object is damaged (media type length)."));
    if (!r.bytes(n, type) || !r.number(8, n))
        return fail(cut);
    const quint64 limit = o.kind == EntryObject::Kind::Embedded ? quint64(kMaxEmbeddedBytes) : quint64(kMaxLinkBytes);
    if (n > limit)
        return fail(QStringLiteral("The stored object is damaged (payload length)."));
    if (!r.bytes(n, payload))
        return fail(cut);
    const qsizetype checked = r.pos();
    quint64 crc = 0;
    if (!r.number(4, crc))
        return fail(cut);
    if (r.left() != 0)
        return fail(QStringLiteral("The stored object is damaged (bytes after its end)."));
    if (quint32(crc) != crc32(bytes.constData(), checked))
        return fail(QStringLiteral("The stored object is damaged (checksum does not match)."));
    o.fileName = QString::fromUtf8(name);
    o.mediaType = QString::fromLatin1(type);
    if (o.kind == EntryObject::Kind::Linked) {
        o.linkPath = QString::fromUtf8(payload);
        if (o.linkPath.isEmpty())
            return fail(QStringLiteral("The stored object is damaged (empty link)."));
    } else {
        o.data = payload;
    }
    return {o, {}};
}

Result<EntryObject> objectFromFile(const QString& path, EntryObject::Kind kind)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return fail(QStringLiteral("The file \"%1\" does not exist.").arg(path));
    if (!info.isFile())
        return fail(QStringLiteral("\"%1\" is not a file.").arg(path));
    if (!info.isReadable())
        return fail(QStringLiteral("The file \"%1\" cannot be read.").arg(path));
    EntryObject o;
    o.kind = kind;
    o.fileName = info.fileName();
    QMimeDatabase mimes;
    if (kind == EntryObject::Kind::Linked) {
        o.linkPath = info.absoluteFilePath();
        o.mediaType = mimes.mimeTypeForFile(info).name();
    } else {
        // Checked before reading, so a huge file is never loaded.
        if (info.size() > kMaxEmbeddedBytes)
            return fail(QStringLiteral("The file \"%1\" is %2; an embedded object can be at most %3. "
                                       "Choose \"Link to file\" to attach it instead.")
                            .arg(info.fileName(), sizeText(info.size()), sizeText(kMaxEmbeddedBytes)));
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("The file \"%1\" cannot be read: %2").arg(path, f.errorString()));
        o.data = f.read(kMaxEmbeddedBytes + 1);
        if (f.error() != QFileDevice::NoError)
            return fail(QStringLiteral("The file \"%1\" cannot be read: %2").arg(path, f.errorString()));
        if (o.data.size() > kMaxEmbeddedBytes)
            return fail(QStringLiteral("The file \"%1\" is larger than %2, the most an embedded object can be.")
                            .arg(info.fileName(), sizeText(kMaxEmbeddedBytes)));
        o.mediaType = mimes.mimeTypeForFileNameAndData(info.fileName(), o.data).name();
    }
    const QByteArray name = o.fileName.toUtf8();
    if (name.size() > kMaxFileNameBytes)
        return fail(QStringLiteral("The file name \"%1\" is too long.").arg(o.fileName));
    if (o.kind == EntryObject::Kind::Linked && o.linkPath.toUtf8().size() > kMaxLinkBytes)
        return fail(QStringLiteral("The path \"%1\" is too long to link to.").arg(o.linkPath));
    return {o, {}};
}

namespace {

// Media types whose files run when opened. A type that inherits one of these
// (a shell script is also a text) counts too.
constexpr const char* kRunnableTypes[] = {
    "application/x-executable",
    "application/x-sharedlib",
    "application/x-pie-executable",
    "application/x-msdownload",
    "application/x-ms-dos-executable",
    "application/vnd.microsoft.portable-executable",
    "application/x-msi",
    "application/x-ms-shortcut",
    "application/x-desktop",
    "application/x-shellscript",
    "application/x-csh",
    "application/x-perl",
    "application/x-ruby",
    "text/x-python",
    "text/x-python3",
    "application/x-java-archive",
    "application/java-archive",
    "application/x-bat",
    "application/x-msdos-program",
    "application/javascript",
    "text/javascript",
    "application/x-powershell",
    "application/x-appimage",
    "application/x-executable-script",
    "text/x-tcl",
    "application/vnd.ms-htmlhelp",
    "application/hta",
    "application/x-ms-application",
    "application/x-sh",
};

// Names Windows or a desktop runs, whatever type a database gives them.
constexpr const char* kRunnableSuffixes[] = {
    "exe", "com", "bat",      "cmd",    "scr",         "pif", "msi",  "msp",     "vbs", "vbe", "js",
    "jse", "wsf", "wsh",      "ps1",    "psm1",        "sh",  "bash", "zsh",     "csh", "ksh", "desktop",
    "run", "bin", "appimage", "jar",    "py",          "pyw", "pl",   "rb",      "lnk", "cpl", "hta",
    "reg", "scf", "inf",      "gadget", "application", "elf", "out",  "command", "tcl",
};

QString runnableType(const QMimeType& type)
{
    if (!type.isValid())
        return {};
    for (const char* t : kRunnableTypes)
        if (type.inherits(QLatin1String(t)))
            return type.name();
    return {};
}

} // namespace

QString runnableKind(const EntryObject& object)
{
    const QMimeDatabase mimes;
    const QString name = QFileInfo(object.fileName).fileName();
    const QString linked = object.kind == EntryObject::Kind::Linked ? object.linkPath : QString();
    QByteArray head = object.data.left(512);
    if (!linked.isEmpty()) {
        QFile f(linked);
        if (QFileInfo(linked).isFile() && f.open(QIODevice::ReadOnly))
            head = f.read(512);
    }

    // The first bytes of a program or a script say what it is.
    if (head.startsWith("\x7f"
                        "ELF"))
        return QStringLiteral("a program (%1)").arg(QStringLiteral("application/x-executable"));
    if (head.startsWith("MZ"))
        return QStringLiteral("a program (%1)").arg(QStringLiteral("application/x-msdownload"));
    if (head.startsWith("#!"))
        return QStringLiteral("a script (%1)").arg(QStringLiteral("application/x-shellscript"));
    if (head.startsWith("[Desktop Entry]") || head.contains("\n[Desktop Entry]"))
        return QStringLiteral("a desktop launcher (%1)").arg(QStringLiteral("application/x-desktop"));

    if (!runnableType(mimes.mimeTypeForName(object.mediaType)).isEmpty())
        return QStringLiteral("a program or script (%1)").arg(object.mediaType);
    for (const QString& file : {name, QFileInfo(linked).fileName()}) {
        if (file.isEmpty())
            continue;
        const QString suffix = QFileInfo(file).suffix().toLower();
        for (const char* s : kRunnableSuffixes)
            if (suffix == QLatin1String(s))
                return QStringLiteral("a program or script (.%1)").arg(suffix);
        const QString type = runnableType(mimes.mimeTypeForFile(file, QMimeDatabase::MatchExtension));
        if (!type.isEmpty())
            return QStringLiteral("a program or script (%1)").arg(type);
    }
    const QMimeType content = mimes.mimeTypeForData(head);
    const QString byContent = runnableType(content);
    if (!byContent.isEmpty())
        return QStringLiteral("a program or script (%1)").arg(byContent);
    // Some file systems mark every file executable: a file that shows itself
    // as a picture, a sound, a document or a text is taken for what it shows.
    const bool viewable = [&] {
        for (const char* t : {"image/", "audio/", "video/", "text/"})
            if (content.name().startsWith(QLatin1String(t)))
                return true;
        return content.inherits(QStringLiteral("application/pdf")) || content.inherits(QStringLiteral("text/plain"));
    }();
    if (!linked.isEmpty() && QFileInfo(linked).isExecutable() && !viewable)
        return QStringLiteral("a program (a file marked executable)");
    return {};
}

} // namespace store
