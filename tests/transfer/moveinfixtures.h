#pragma once
// Collections of the two other programs, written by our own code from what
// is known of their formats: an OpenNumismat collection (SQLite, schema 9 or
// 10) and a Tellico file (a ZIP with tellico.xml and images/, or the bare
// XML with inline pictures), and ZIP files with whatever names and sizes a
// test needs.

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <sqlite3.h>
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

namespace moveinfixtures {

inline QByteArray picture(const char* format, QColor colour, int w = 24, int h = 16)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray out;
    for (int s = 24; s >= 0; s -= 8)
        out.append(char((quint32(data.size()) >> s) & 0xFF));
    const QByteArray body = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()));
    out += body;
    for (int s = 24; s >= 0; s -= 8)
        out.append(char((crc >> s) & 0xFF));
    return out;
}

// A PNG whose header claims width x height pixels, with one small block of
// pixels after it.
inline QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray ihdr("IHDR");
    for (quint32 v : {width, height})
        for (int s = 24; s >= 0; s -= 8)
            ihdr.append(char((v >> s) & 0xFF));
    ihdr.append("\x08\x02\x00\x00\x00", 5);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(ihdr.constData()), uInt(ihdr.size()));
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.append("\x00\x00\x00\x0d", 4);
    png.append(ihdr);
    for (int s = 24; s >= 0; s -= 8)
        png.append(char((crc >> s) & 0xFF));
    png += pngChunk("IDAT", QByteArray("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9));
    png += pngChunk("IEND", {});
    return png;
}

inline QByteArray sha(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// ------------------------------------------------------------ OpenNumismat

inline QStringList names(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* n : list)
        out << QString::fromLatin1(n);
    return out;
}

inline const QStringList kColumns10 = names({"id",
                                             "title",
                                             "value",
                                             "unit",
                                             "country",
                                             "year",
                                             "period",
                                             "ruler",
                                             "region",
                                             "emitent",
                                             "mint",
                                             "mintmark",
                                             "issuedate",
                                             "type",
                                             "series",
                                             "subjectshort",
                                             "status",
                                             "category",
                                             "dateemis",
                                             "native_year",
                                             "material",
                                             "material2",
                                             "fineness",
                                             "composition",
                                             "technique",
                                             "modification",
                                             "shape",
                                             "diameter",
                                             "thickness",
                                             "weight",
                                             "width",
                                             "height",
                                             "real_weight",
                                             "real_diameter",
                                             "axis",
                                             "grade",
                                             "grader",
                                             "quality",
                                             "condition",
                                             "rating",
                                             "defect",
                                             "seat",
                                             "storage",
                                             "quantity",
                                             "barcode",
                                             "format",
                                             "edge",
                                             "edgelabel",
                                             "obvrev",
                                             "obversedesign",
                                             "obversedesigner",
                                             "obverseengraver",
                                             "obversecolor",
                                             "reversedesign",
                                             "reversedesigner",
                                             "reverseengraver",
                                             "reversecolor",
                                             "subject",
                                             "mintage",
                                             "catalognum1",
                                             "catalognum2",
                                             "catalognum3",
                                             "catalognum4",
                                             "rarity",
                                             "price1",
                                             "price2",
                                             "price3",
                                             "price4",
                                             "url",
                                             "variety",
                                             "obversevar",
                                             "reversevar",
                                             "edgevar",
                                             "varietydesc",
                                             "paydate",
                                             "payprice",
                                             "totalpayprice",
                                             "saller",
                                             "payplace",
                                             "payinfo",
                                             "buying_invoice",
                                             "saledate",
                                             "saleprice",
                                             "totalsaleprice",
                                             "buyer",
                                             "saleplace",
                                             "saleinfo",
                                             "sale_invoice",
                                             "note",
                                             "features",
                                             "signaturetype",
                                             "signature",
                                             "address",
                                             "latitude",
                                             "longitude",
                                             "image",
                                             "obverseimg",
                                             "reverseimg",
                                             "edgeimg",
                                             "varietyimg",
                                             "signatureimg",
                                             "photo1",
                                             "photo2",
                                             "photo3",
                                             "photo4",
                                             "photo5",
                                             "photo6",
                                             "sort_id",
                                             "createdat",
                                             "updatedat"});

// Version 9 lacks what came later (here: the signature, the place, the
// invoices, the real measures and the further photos past the fourth).
inline QStringList columns9()
{
    QStringList c = kColumns10;
    for (const char* gone : {"signaturetype", "signature", "signatureimg", "address", "latitude", "longitude",
                             "buying_invoice", "sale_invoice", "real_weight", "real_diameter", "photo5", "photo6"})
        c.removeAll(QString::fromLatin1(gone));
    return c;
}

struct Coin {
    QHash<QString, QVariant> values;
    QList<QPair<QString, QByteArray>> photos; // picture column, bytes
    QStringList tags;
};

inline QString sqlType(const QString& c)
{
    static const QStringList numeric =
        names({"value", "real_weight", "real_diameter", "price1", "price2", "price3", "price4", "payprice",
               "totalpayprice", "saleprice", "totalsaleprice", "latitude", "longitude"});
    static const QStringList integer =
        names({"year", "fineness", "axis", "quantity", "mintage", "image", "obverseimg", "reverseimg", "edgeimg",
               "varietyimg", "signatureimg", "photo1", "photo2", "photo3", "photo4", "photo5", "photo6", "sort_id"});
    if (c == u"id")
        return QStringLiteral("INTEGER PRIMARY KEY");
    if (numeric.contains(c))
        return QStringLiteral("NUMERIC");
    if (integer.contains(c))
        return QStringLiteral("INTEGER");
    return QStringLiteral("TEXT");
}

class Sql {
public:
    explicit Sql(const QString& path) { sqlite3_open(QFile::encodeName(path).constData(), &m_db); }
    ~Sql() { sqlite3_close(m_db); }
    void exec(const QString& sql) { sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr); }
    qint64 run(const QString& sql, const QVariantList& params)
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr);
        for (int i = 0; i < params.size(); ++i) {
            const QVariant& v = params[i];
            if (v.isNull())
                sqlite3_bind_null(st, i + 1);
            else if (v.typeId() == QMetaType::QByteArray)
                sqlite3_bind_blob(st, i + 1, v.toByteArray().constData(), int(v.toByteArray().size()),
                                  SQLITE_TRANSIENT);
            else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
                sqlite3_bind_int64(st, i + 1, v.toLongLong());
            else if (v.typeId() == QMetaType::Double)
                sqlite3_bind_double(st, i + 1, v.toDouble());
            else
                sqlite3_bind_text(st, i + 1, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
        }
        sqlite3_step(st);
        sqlite3_finalize(st);
        return sqlite3_last_insert_rowid(m_db);
    }
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// Writes an OpenNumismat collection of the given schema version.
inline void writeNumismat(const QString& path, int version, const QList<Coin>& coins, const QString& password = {})
{
    QFile::remove(path);
    Sql db(path);
    db.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    db.exec(QStringLiteral("BEGIN"));
    db.exec(QStringLiteral("CREATE TABLE settings (title CHAR NOT NULL UNIQUE, value CHAR)"));
    db.run(QStringLiteral("INSERT INTO settings VALUES ('Type', 'OpenNumismat')"), {});
    db.run(QStringLiteral("INSERT INTO settings VALUES ('Version', ?)"), {QString::number(version)});
    db.run(QStringLiteral("INSERT INTO settings VALUES ('Password', ?)"),
           {QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex())});
    const QStringList columns = version >= 10 ? kColumns10 : columns9();
    QStringList defs;
    for (const QString& c : columns)
        defs << c + u' ' + sqlType(c);
    db.exec(u"CREATE TABLE coins (" + defs.join(u", ") + u')');
    db.exec(version >= 10 ? QStringLiteral("CREATE TABLE photos (id INTEGER PRIMARY KEY, title TEXT, image BLOB, "
                                           "author TEXT, license TEXT, source TEXT)")
                          : QStringLiteral("CREATE TABLE photos (id INTEGER PRIMARY KEY, title TEXT, image BLOB)"));
    db.exec(QStringLiteral("CREATE TABLE images (id INTEGER PRIMARY KEY, image BLOB)"));
    db.exec(QStringLiteral(
        "CREATE TABLE tags (id INTEGER PRIMARY KEY, tag TEXT, parent_id INTEGER, position INTEGER, description TEXT, "
        "icon BLOB)"));
    db.exec(QStringLiteral("CREATE TABLE coins_tags (coin_id INTEGER, tag_id INTEGER)"));
    if (version >= 10)
        db.exec(QStringLiteral("CREATE TABLE prices (id INTEGER PRIMARY KEY, coin_id INTEGER, action TEXT, date "
                               "TEXT, quantity INTEGER, price NUMERIC, currency TEXT, commission NUMERIC, shipping "
                               "NUMERIC, grade TEXT)"));
    QHash<QString, qint64> tagIds;
    int sort = 0;
    for (const Coin& coin : coins) {
        QHash<QString, QVariant> v = coin.values;
        for (const auto& [column, bytes] : coin.photos)
            v[column] = db.run(QStringLiteral("INSERT INTO photos (title, image) VALUES (?, ?)"),
                               {v.value(column + u"_title"), bytes});
        if (!v.contains(QStringLiteral("sort_id")))
            v[QStringLiteral("sort_id")] = sort;
        ++sort;
        QStringList names, marks;
        QVariantList params;
        for (auto it = v.constBegin(); it != v.constEnd(); ++it)
            if (columns.contains(it.key())) {
                names << it.key();
                marks << QStringLiteral("?");
                params << it.value();
            }
        const qint64 id =
            db.run(u"INSERT INTO coins (" + names.join(u", ") + u") VALUES (" + marks.join(u", ") + u')', params);
        int position = 0;
        for (const QString& tag : coin.tags) {
            if (!tagIds.contains(tag))
                tagIds[tag] = db.run(QStringLiteral("INSERT INTO tags (tag, position) VALUES (?, ?)"), {tag, position});
            db.run(QStringLiteral("INSERT INTO coins_tags VALUES (?, ?)"), {id, tagIds[tag]});
            ++position;
        }
    }
    db.exec(QStringLiteral("COMMIT"));
}

// ------------------------------------------------------------ ZIP files

struct ZipMember {
    QString name;
    QByteArray bytes;
    bool link = false;
};

// Writes a ZIP holding the members as given, names unchecked.
inline bool writeZip(const QString& path, const QList<ZipMember>& members)
{
    QFile::remove(path);
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return false;
    for (const ZipMember& m : members) {
        zip_source_t* s = zip_source_buffer(z, m.bytes.constData(), zip_uint64_t(m.bytes.size()), 0);
        const zip_int64_t i = zip_file_add(z, m.name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8);
        if (i < 0) {
            zip_source_free(s);
            zip_discard(z);
            return false;
        }
        if (m.link)
            zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
    }
    return zip_close(z) == 0;
}

// Gives the second member the first one's name, in the local header and the
// directory alike (libzip itself refuses to write a name twice).
inline void renameInPlace(const QString& path, const QByteArray& from, const QByteArray& to)
{
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    QByteArray all = f.readAll();
    all.replace(from, to);
    f.seek(0);
    f.write(all);
}

// ------------------------------------------------------------ Tellico

struct TellicoEntry {
    QList<QPair<QString, QString>> fields; // element name, value (a plural's name holds values joined by |)
};

inline QByteArray tellicoXml(const QList<TellicoEntry>& entries, const QList<QPair<QString, QByteArray>>& images,
                             bool inlineImages, const QByteArray& doctype = {})
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype +
                   "<tellico xmlns=\"http://periapsis.org/tellico/\" syntaxVersion=\"11\">\n"
                   " <collection title=\"My Coins\" type=\"8\">\n"
                   "  <fields>\n   <field name=\"_default\"/>\n"
                   "   <field name=\"provenance\" title=\"Provenance\" type=\"1\" flags=\"0\" category=\"Personal\"/>\n"
                   "  </fields>\n";
    for (int i = 0; i < entries.size(); ++i) {
        x += "  <entry id=\"" + QByteArray::number(i + 1) + "\">\n";
        for (const auto& [name, value] : entries[i].fields) {
            if (name.endsWith(u's') && name != u"comments") {
                const QString one = name.chopped(1);
                x += "   <" + name.toUtf8() + ">";
                for (const QString& v : value.split(u'|'))
                    x += "<" + one.toUtf8() + ">" + v.toHtmlEscaped().toUtf8() + "</" + one.toUtf8() + ">";
                x += "</" + name.toUtf8() + ">\n";
            } else {
                x += "   <" + name.toUtf8() + ">" + value.toHtmlEscaped().toUtf8() + "</" + name.toUtf8() + ">\n";
            }
        }
        x += "  </entry>\n";
    }
    x += "  <images>\n";
    for (const auto& [id, bytes] : images) {
        x += "   <image id=\"" + id.toUtf8() + "\" format=\"PNG\" width=\"24\" height=\"16\"";
        x += inlineImages ? ">" + bytes.toBase64() + "</image>\n" : QByteArray("/>\n");
    }
    x += "  </images>\n </collection>\n</tellico>\n";
    return x;
}

} // namespace moveinfixtures
