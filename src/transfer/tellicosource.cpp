// The reader of Tellico files, plain XML or zipped with their pictures,
// read as a stream with every token bounded.
#include "transfer/moveinsources.h"

#include "transfer/safezip.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>
#include <QXmlStreamReader>
#include <cstring>
#include <sqlite3.h>

namespace transfer::movein {

using detail::ColumnCaption;
using detail::head;

namespace {

// The most one value of an entry may be, one picture inline (a phone's
// photograph is well below it), and that picture as base64.
constexpr qint64 kMostValueChars = qint64(16) << 20;
constexpr qint64 kMostInlineBytes = qint64(32) << 20;
constexpr qint64 kMostInlineChars = kMostInlineBytes / 3 * 4 + 4;
// The most bytes of XML read for one token (a text, or a tag with its
// attributes): the longest a value, or an inline picture, may be, with
// room for line ends and indents. Past it the file is refused before the
// token is read whole.
constexpr qint64 kMostValueRun = kMostValueChars + kMostValueChars / 8;
constexpr qint64 kMostInlineRun = kMostInlineChars + kMostInlineChars / 8;
// The most one attribute may hold: the file's attributes are names, ids
// and sizes.
constexpr qint64 kMostAttributeChars = qint64(1) << 20;
constexpr int kMostXmlDepth = 64;

// ---------------------------------------------------------------- Tellico

// The XML as the reader gets it, chunk by chunk from the file or the ZIP.
// The reader is told of every token it gives (tokenSeen), so the device
// knows how far it has been read for the token to come: a token longer than
// its limit is refused before the reader gathers it, so that the memory
// taken stays that of one value whatever the file holds.
class XmlDevice : public QIODevice {
public:
    explicit XmlDevice(std::unique_ptr<QIODevice> in) : m_in(std::move(in))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_end; }
    // Why the XML stopped short, empty when it did not.
    const QString& failure() const { return m_failure; }
    void tokenSeen() { m_sinceToken = 0; }
    // The most bytes the next token may take.
    void setMostToken(qint64 most) { m_most = most; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (!m_failure.isEmpty())
            return -1;
        const qint64 n = m_in->read(data, std::min<qint64>(maxSize, 1 << 16));
        if (n < 0) {
            m_failure = m_in->errorString();
            return -1;
        }
        if (n == 0) {
            m_end = true;
            return 0;
        }
        m_sinceToken += n;
        if (m_sinceToken > m_most) {
            m_failure = QStringLiteral("its XML holds a text or tag of more than %1 MB, more than any value%2.")
                            .arg(m_most >> 20)
                            .arg(m_most > kMostValueRun ? QStringLiteral(" or picture") : QString());
            return -1;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::unique_ptr<QIODevice> m_in;
    qint64 m_sinceToken = 0; // bytes read since the reader last gave a token
    qint64 m_most = kMostValueRun;
    bool m_end = false;
    QString m_failure;
};

// The fields a coin collection has when its field list says "_default".
constexpr ColumnCaption kTellicoDefaults[] = {
    {"title", "Title"},
    {"type", "Type"},
    {"denomination", "Denomination"},
    {"year", "Year"},
    {"mintmark", "Mint Mark"},
    {"country", "Country"},
    {"currency", "Currency"},
    {"set", "Coin Set"},
    {"grade", "Grade"},
    {"service", "Grading Service"},
    {"pur_date", "Purchase Date"},
    {"pur_price", "Purchase Price"},
    {"location", "Location"},
    {"gift", "Gift"},
    {"obverse", "Obverse"},
    {"reverse", "Reverse"},
    {"comments", "Comments"},
    {"id", "ID"},
    {"cdate", "Date Created"},
    {"mdate", "Date Modified"},
};

class TellicoSource : public Source {
public:
    explicit TellicoSource(const QString& path)
    {
        m_kind = Kind::Tellico;
        m_path = path;
        if (SafeZip::looksLikeZip(head(path, 4))) {
            m_zip = std::make_unique<SafeZip>();
            if (!m_zip->open(path)) {
                m_refusal = cannot(m_zip->refusal());
                return;
            }
            if (!m_zip->has(QStringLiteral("tellico.xml"))) {
                m_refusal = cannot(QStringLiteral("it is a ZIP file without tellico.xml."));
                return;
            }
        }
        survey();
        if (m_refusal.isEmpty())
            rewind();
    }

    void rewind() override
    {
        m_reader.reset();
        m_number = 0;
        m_depth = 0;
        m_inImage = false;
        if (!m_refusal.isEmpty() || !openXml())
            return;
        m_reader = std::make_unique<QXmlStreamReader>(m_xml.get());
    }

    bool next(SourceEntry& entry) override
    {
        if (!m_refusal.isEmpty())
            return false;
        QXmlStreamReader& x = *m_reader;
        while (!x.atEnd()) {
            const auto token = x.readNext();
            if (!safe(x))
                return false;
            if (token == QXmlStreamReader::StartElement && x.name() == u"entry") {
                entry = SourceEntry();
                entry.number = ++m_number;
                entry.values.resize(m_fields.size());
                return readEntry(x, entry, false);
            }
        }
        return false;
    }

    QByteArray pictureBytes(const SourcePicture& picture) override
    {
        if (const auto it = m_inline.constFind(picture.key); it != m_inline.constEnd()) {
            QByteArray bytes;
            if (!m_spool.seek(it->first) || (bytes = m_spool.read(it->second)).size() != it->second)
                m_refusal = cannot(QStringLiteral("its picture \"%1\" cannot be read back from the temporary "
                                                  "folder (%2).")
                                       .arg(picture.key, m_spool.errorString()));
            return bytes;
        }
        const QString name = QStringLiteral("images/") + picture.key;
        QByteArray bytes;
        if (!m_zip || !m_zip->has(name))
            return {}; // the file names a picture it does not hold: counted as missing
        if (!m_zip->read(name, kMostPictureBytes, bytes))
            m_refusal = cannot(m_zip->refusal());
        return bytes;
    }

private:
    // The XML opened at its start, read as it is parsed.
    bool openXml()
    {
        m_xml.reset();
        std::unique_ptr<QIODevice> in;
        if (m_zip) {
            in = m_zip->stream(QStringLiteral("tellico.xml"), SafeZip::kMostUnpacked);
            if (!in) {
                m_refusal = cannot(m_zip->refusal());
                return false;
            }
        } else {
            auto f = std::make_unique<QFile>(m_path);
            if (!f->open(QIODevice::ReadOnly)) {
                m_refusal = cannot(QStringLiteral("it cannot be read (%1).").arg(f->errorString()));
                return false;
            }
            in = std::move(f);
        }
        m_xml = std::make_unique<XmlDevice>(std::move(in));
        return true;
    }

    // Checks a token: no entity of the document's own, no text or attribute
    // past the limit, no nesting past the limit, and XML that is well formed.
    // The text of an <image> may be as long as an inline picture.
    bool safe(QXmlStreamReader& x)
    {
        if (m_xml)
            m_xml->tokenSeen();
        if (x.hasError()) {
            // The file could not be read on, or held a text too long to read.
            if (m_xml && !m_xml->failure().isEmpty())
                m_refusal = cannot(m_xml->failure());
            else
                m_refusal = cannot(
                    QStringLiteral("its XML is damaged at line %1 (%2).").arg(x.lineNumber()).arg(x.errorString()));
            return false;
        }
        switch (x.tokenType()) {
        case QXmlStreamReader::DTD:
            // The usual document type line is harmless; entities declared in
            // it could expand a few bytes into gigabytes, so they are refused.
            if (!x.entityDeclarations().isEmpty() || !x.notationDeclarations().isEmpty() ||
                x.text().contains(u"<!ENTITY")) {
                m_refusal = cannot(QStringLiteral("its XML declares entities, which are not read."));
                return false;
            }
            break;
        case QXmlStreamReader::EntityReference:
            m_refusal = cannot(QStringLiteral("its XML uses the entity \"%1\", which is not read.").arg(x.name()));
            return false;
        case QXmlStreamReader::StartElement:
            if (++m_depth > kMostXmlDepth) {
                m_refusal = cannot(QStringLiteral("its XML is nested more than %1 deep.").arg(kMostXmlDepth));
                return false;
            }
            for (const QXmlStreamAttribute& a : x.attributes())
                if (a.value().size() > kMostAttributeChars) {
                    m_refusal = cannot(QStringLiteral("its XML holds an attribute of %1 KB at line %2, more than "
                                                      "any attribute of a Tellico file.")
                                           .arg(a.value().size() >> 10)
                                           .arg(x.lineNumber()));
                    return false;
                }
            m_inImage = x.name() == u"image";
            if (m_xml)
                m_xml->setMostToken(m_inImage ? kMostInlineRun : kMostValueRun);
            break;
        case QXmlStreamReader::EndElement:
            --m_depth;
            if (m_inImage && m_xml)
                m_xml->setMostToken(kMostValueRun);
            m_inImage = false;
            break;
        case QXmlStreamReader::Characters: {
            const qint64 most = m_inImage ? kMostInlineChars : kMostValueChars;
            if (x.text().size() > most) {
                m_refusal = cannot(QStringLiteral("its XML holds a text of %1 MB at line %2, more than any %3.")
                                       .arg(x.text().size() >> 20)
                                       .arg(x.lineNumber())
                                       .arg(m_inImage ? QStringLiteral("picture") : QStringLiteral("value")));
                return false;
            }
            break;
        }
        default:
            break;
        }
        return true;
    }

    int fieldIndex(const QString& name)
    {
        const auto it = m_index.constFind(name);
        if (it != m_index.constEnd())
            return *it;
        m_index.insert(name, int(m_fields.size()));
        m_fields << SourceField{name, name, false};
        return int(m_fields.size() - 1);
    }

    void addField(const QString& name, const QString& title, bool picture)
    {
        if (m_index.contains(name))
            return;
        m_index.insert(name, int(m_fields.size()));
        m_fields << SourceField{name, title.isEmpty() ? name : title, picture};
    }

    // One entry, its element just read. When surveying, fields the list did
    // not declare are added.
    bool readEntry(QXmlStreamReader& x, SourceEntry& entry, bool surveying)
    {
        // child: the element under <entry>; inner: a value inside a plural.
        QString child, inner, text;
        QStringList values;
        int depth = 0;
        while (!x.atEnd()) {
            const auto token = x.readNext();
            if (!safe(x))
                return false;
            if (token == QXmlStreamReader::StartElement) {
                ++depth;
                if (depth == 1) {
                    child = x.name().toString();
                    values.clear();
                    text.clear();
                } else if (depth == 2) {
                    inner = x.name().toString();
                    text.clear();
                }
            } else if (token == QXmlStreamReader::Characters) {
                if (depth >= 1)
                    text += x.text();
                if (text.size() > kMostValueChars) {
                    m_refusal = cannot(QStringLiteral("its XML holds a value of more than %1 MB at line %2.")
                                           .arg(kMostValueChars >> 20)
                                           .arg(x.lineNumber()));
                    return false;
                }
            } else if (token == QXmlStreamReader::EndElement) {
                if (depth == 0)
                    return true; // </entry>
                if (depth == 2) {
                    values << text;
                    text.clear();
                } else if (depth == 1) {
                    // A plural holds its values; a single field its text.
                    const QString name = values.isEmpty() || !m_index.contains(inner) ? child : inner;
                    if (values.isEmpty())
                        values << text;
                    int i = -1;
                    if (surveying)
                        i = fieldIndex(name);
                    else
                        i = int(m_index.value(name, -1));
                    if (i >= 0 && !surveying) {
                        const QString value = values.join(QStringLiteral("; "));
                        if (i >= entry.values.size())
                            entry.values.resize(i + 1);
                        entry.values[i] = value;
                        if (m_fields[i].picture && !value.isEmpty()) {
                            const QString side = name == u"obverse"   ? QStringLiteral("Obverse")
                                                 : name == u"reverse" ? QStringLiteral("Reverse")
                                                                      : QString();
                            entry.pictures
                                << SourcePicture{side, side.isEmpty() ? m_fields[i].caption : QString(), name, value};
                        }
                    }
                }
                --depth;
            }
        }
        return !x.hasError();
    }

    // Reads the whole document once: its fields, how many entries, the
    // pictures it holds inline, and whether it is sound at all.
    void survey()
    {
        if (!openXml())
            return;
        QXmlStreamReader x(m_xml.get());
        bool root = false, collection = false;
        m_depth = 0;
        m_inImage = false;
        while (!x.atEnd()) {
            const auto token = x.readNext();
            if (!safe(x))
                return;
            if (token != QXmlStreamReader::StartElement && token != QXmlStreamReader::EndElement &&
                token != QXmlStreamReader::Characters)
                continue;
            if (token == QXmlStreamReader::Characters) {
                if (!m_imageId.isEmpty())
                    m_imageText += x.text().toLatin1();
                continue;
            }
            const auto name = x.name();
            if (token == QXmlStreamReader::EndElement) {
                if (name == u"image" && !m_imageId.isEmpty()) {
                    if (!m_imageText.trimmed().isEmpty()) {
                        const auto decoded = QByteArray::fromBase64Encoding(
                            m_imageText, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
                        if (!decoded) {
                            m_refusal =
                                cannot(QStringLiteral("its picture \"%1\" is damaged (not base64).").arg(m_imageId));
                            return;
                        }
                        if (m_inline.contains(m_imageId)) {
                            m_refusal = cannot(QStringLiteral("it holds the picture \"%1\" twice.").arg(m_imageId));
                            return;
                        }
                        // Kept aside in a temporary file, not in memory,
                        // until the import asks for it.
                        if (!m_spool.isOpen() && !m_spool.open()) {
                            m_refusal = cannot(QStringLiteral("no temporary file can be made for its pictures (%1).")
                                                   .arg(m_spool.errorString()));
                            return;
                        }
                        const qint64 at = m_spool.size();
                        if (!m_spool.seek(at) || m_spool.write(*decoded) != (*decoded).size()) {
                            m_refusal = cannot(QStringLiteral("its pictures cannot be kept in the temporary folder "
                                                              "(%1).")
                                                   .arg(m_spool.errorString()));
                            return;
                        }
                        m_inline.insert(m_imageId, {at, qint64((*decoded).size())});
                    }
                    m_imageId.clear();
                    m_imageText.clear();
                }
                continue;
            }
            if (!root) {
                if (name != u"tellico") {
                    m_refusal = cannot(QStringLiteral("it is XML, but not a Tellico file."));
                    return;
                }
                root = true;
                continue;
            }
            if (name == u"collection") {
                if (collection) {
                    m_refusal = cannot(QStringLiteral("it holds more than one collection; only one is read."));
                    return;
                }
                collection = true;
                m_collectionType = x.attributes().value(QLatin1String("type")).toString();
            } else if (name == u"field" && m_depth == 4) {
                const QString n = x.attributes().value(QLatin1String("name")).toString();
                if (n == u"_default") {
                    for (const ColumnCaption& d : kTellicoDefaults) {
                        const QString dn = QString::fromLatin1(d.column);
                        addField(dn, QString::fromLatin1(d.caption), dn == u"obverse" || dn == u"reverse");
                    }
                } else if (!n.isEmpty()) {
                    addField(n, x.attributes().value(QLatin1String("title")).toString(),
                             x.attributes().value(QLatin1String("type")) == u"10");
                }
            } else if (name == u"entry") {
                ++m_count;
                SourceEntry scratch;
                if (!readEntry(x, scratch, true))
                    return;
            } else if (name == u"image") {
                m_imageId = x.attributes().value(QLatin1String("id")).toString();
                const qint64 w = x.attributes().value(QLatin1String("width")).toLongLong();
                const qint64 h = x.attributes().value(QLatin1String("height")).toLongLong();
                if (w > 0 && h > 0 && w * h > (qint64(64) << 20)) {
                    m_refusal = cannot(QStringLiteral("its picture \"%1\" claims to be %2 x %3 pixels, more than a "
                                                      "photo may be.")
                                           .arg(m_imageId)
                                           .arg(w)
                                           .arg(h));
                    return;
                }
            }
        }
        if (x.hasError()) {
            safe(x);
            return;
        }
        // A damaged member is found once its last byte is read: the XML may
        // have ended well before.
        if (!m_xml->failure().isEmpty()) {
            m_refusal = cannot(m_xml->failure());
            return;
        }
        if (!root || !collection)
            m_refusal = cannot(QStringLiteral("it is a Tellico file without a collection."));
        else if (m_collectionType != u"8")
            m_refusal = cannot(QStringLiteral("its collection is not one of coins (type %1).").arg(m_collectionType));
    }

    std::unique_ptr<SafeZip> m_zip;
    std::unique_ptr<XmlDevice> m_xml;
    std::unique_ptr<QXmlStreamReader> m_reader;
    QHash<QString, int> m_index;
    // The pictures inline: where their bytes are in m_spool.
    QHash<QString, QPair<qint64, qint64>> m_inline;
    QTemporaryFile m_spool;
    QString m_imageId, m_collectionType;
    QByteArray m_imageText; // base64
    int m_depth = 0;
    bool m_inImage = false;
    qint64 m_number = 0;
};

} // namespace

std::unique_ptr<Source> detail::tellicoSource(const QString& path) { return std::make_unique<TellicoSource>(path); }

} // namespace transfer::movein
