// The two readers of other programs' collections, and telling the kinds of
// file apart by what they hold.
#include "transfer/moveinsource.h"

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

namespace {

constexpr char kSqliteHeader[] = "SQLite format 3";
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
constexpr int kPasswordTries = 3;

QByteArray head(const QString& path, int n)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(n);
}

// ---------------------------------------------------------------- OpenNumismat

// Captions of the columns as the program's users know them; a column not
// listed keeps its own name.
struct ColumnCaption {
    const char* column;
    const char* caption;
};
constexpr ColumnCaption kColumnCaptions[] = {
    {"title", "Name"},
    {"value", "Value"},
    {"unit", "Unit"},
    {"country", "Country"},
    {"year", "Year"},
    {"period", "Period"},
    {"ruler", "Ruler"},
    {"region", "Region"},
    {"emitent", "Emitter"},
    {"mint", "Mint"},
    {"mintmark", "Mint mark"},
    {"issuedate", "Date of issue"},
    {"type", "Type"},
    {"series", "Series"},
    {"subjectshort", "Subject (short)"},
    {"status", "Status"},
    {"category", "Category"},
    {"dateemis", "Emission period"},
    {"native_year", "Year on the coin"},
    {"material", "Material"},
    {"material2", "Second material"},
    {"fineness", "Fineness"},
    {"composition", "Composition"},
    {"technique", "Technique"},
    {"modification", "Modification"},
    {"shape", "Shape"},
    {"diameter", "Diameter"},
    {"thickness", "Thickness"},
    {"weight", "Weight"},
    {"width", "Width"},
    {"height", "Height"},
    {"real_weight", "Real weight"},
    {"real_diameter", "Real diameter"},
    {"axis", "Axis"},
    {"grade", "Grade"},
    {"grader", "Grader"},
    {"quality", "Quality"},
    {"condition", "Condition"},
    {"rating", "Rating"},
    {"defect", "Defect"},
    {"seat", "Seat"},
    {"storage", "Storage"},
    {"quantity", "Quantity"},
    {"barcode", "Barcode"},
    {"format", "Format"},
    {"edge", "Edge"},
    {"edgelabel", "Edge label"},
    {"obvrev", "Obverse and reverse"},
    {"obversedesign", "Obverse design"},
    {"obversedesigner", "Obverse designer"},
    {"obverseengraver", "Obverse engraver"},
    {"obversecolor", "Obverse colour"},
    {"reversedesign", "Reverse design"},
    {"reversedesigner", "Reverse designer"},
    {"reverseengraver", "Reverse engraver"},
    {"reversecolor", "Reverse colour"},
    {"subject", "Subject"},
    {"mintage", "Mintage"},
    {"catalognum1", "Catalogue number"},
    {"catalognum2", "Catalogue number 2"},
    {"catalognum3", "Catalogue number 3"},
    {"catalognum4", "Catalogue number 4"},
    {"rarity", "Rarity"},
    {"price1", "Price Fine"},
    {"price2", "Price VF"},
    {"price3", "Price XF"},
    {"price4", "Price Unc"},
    {"url", "URL"},
    {"variety", "Variety"},
    {"obversevar", "Obverse variety"},
    {"reversevar", "Reverse variety"},
    {"edgevar", "Edge variety"},
    {"varietydesc", "Variety description"},
    {"paydate", "Purchase date"},
    {"payprice", "Purchase price"},
    {"totalpayprice", "Total paid"},
    {"saller", "Seller"},
    {"payplace", "Place of purchase"},
    {"payinfo", "Purchase information"},
    {"buying_invoice", "Purchase invoice"},
    {"saledate", "Sale date"},
    {"saleprice", "Sale price"},
    {"totalsaleprice", "Total received"},
    {"buyer", "Buyer"},
    {"saleplace", "Place of sale"},
    {"saleinfo", "Sale information"},
    {"sale_invoice", "Sale invoice"},
    {"note", "Note"},
    {"features", "Features"},
    {"signaturetype", "Signature type"},
    {"signature", "Signature"},
    {"address", "Address"},
    {"latitude", "Latitude"},
    {"longitude", "Longitude"},
    {"image", "List picture"},
    {"obverseimg", "Obverse"},
    {"reverseimg", "Reverse"},
    {"edgeimg", "Edge"},
    {"varietyimg", "Variety photo"},
    {"signatureimg", "Signature photo"},
    {"photo1", "Photo 1"},
    {"photo2", "Photo 2"},
    {"photo3", "Photo 3"},
    {"photo4", "Photo 4"},
    {"photo5", "Photo 5"},
    {"photo6", "Photo 6"},
    {"id", "ID"},
    {"sort_id", "Order"},
    {"createdat", "Created"},
    {"updatedat", "Updated"},
    {"tags", "Tags"},
};

QString captionOf(const QString& column)
{
    for (const ColumnCaption& c : kColumnCaptions)
        if (column == QLatin1String(c.column))
            return QString::fromLatin1(c.caption);
    return column;
}

// The side a picture column holds; nullopt for a column that holds none.
std::optional<QString> pictureSide(const QString& column)
{
    if (column == u"obverseimg")
        return QStringLiteral("Obverse");
    if (column == u"reverseimg")
        return QStringLiteral("Reverse");
    if (column == u"edgeimg")
        return QStringLiteral("Edge");
    if (column == u"varietyimg" || column == u"signatureimg" ||
        (column.startsWith(u"photo") && column.size() == 6 && column[5] >= u'1' && column[5] <= u'9'))
        return QString();
    return std::nullopt;
}

class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr); }
    ~Stmt() { sqlite3_finalize(m_st); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    explicit operator bool() const { return m_st != nullptr; }
    sqlite3_stmt* get() const { return m_st; }
    int step() { return sqlite3_step(m_st); }
    QString text(int i) const
    {
        if (sqlite3_column_type(m_st, i) == SQLITE_NULL)
            return {};
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_st, i));
        const QString s = QString::fromUtf8(p, sqlite3_column_bytes(m_st, i));
        return s.isNull() ? QString(QLatin1String("")) : s;
    }

private:
    sqlite3_stmt* m_st = nullptr;
};

class OpenNumismatSource : public Source {
public:
    OpenNumismatSource(const QString& path, const AskPassword& ask)
    {
        m_kind = Kind::OpenNumismat;
        m_path = path;
        if (!head(path, 16).startsWith(QByteArray(kSqliteHeader, sizeof kSqliteHeader))) {
            m_refusal = cannot(QStringLiteral("it is neither an OpenNumismat collection nor a Tellico file."));
            return;
        }
        // Read-only and immutable: SQLite then takes no lock and writes
        // nothing anywhere, not even a shared-memory file beside it. A
        // write-ahead log beside it holds saves the file does not, which an
        // immutable file leaves unread: the two are copied to a folder of
        // our own and the copy is read, so the user's folder gets nothing.
        QString read = QFileInfo(path).absoluteFilePath();
        QString query = QStringLiteral("mode=ro&immutable=1");
        if (QFileInfo::exists(path + u"-wal")) {
            m_copy = std::make_unique<QTemporaryDir>();
            const QString copy = m_copy->filePath(QStringLiteral("collection.db"));
            QString why;
            if (!m_copy->isValid())
                why = m_copy->errorString();
            else if (!copyFile(path, copy, why) || !copyFile(path + u"-wal", copy + u"-wal", why))
                why = why.isEmpty() ? QStringLiteral("the temporary folder cannot take it") : why;
            if (!why.isEmpty()) {
                m_refusal = cannot(QStringLiteral("it has saves in its log file (\"-wal\"), and no copy of the two "
                                                  "can be made to read them (%1).")
                                       .arg(why));
                return;
            }
            read = copy;
            query = QStringLiteral("mode=ro");
        }
        QUrl url = QUrl::fromLocalFile(read);
        url.setQuery(query);
        if (sqlite3_open_v2(url.toEncoded().constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
            SQLITE_OK) {
            m_refusal = cannot(QStringLiteral("it cannot be opened (%1).").arg(reason()));
            return;
        }
        // No value longer than a photo may be, whatever the file makes up.
        sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, int(kMostPictureBytes + (qint64(1) << 20)));
        // Only tables are read: a view may compute without end.
        for (const char* name : {"settings", "coins"}) {
            const QString why = notATable(name);
            if (!why.isEmpty()) {
                m_refusal = cannot(why);
                return;
            }
        }
        {
            Stmt check(m_db, "PRAGMA quick_check");
            if (!check || check.step() != SQLITE_ROW || check.text(0) != u"ok") {
                m_refusal =
                    cannot(QStringLiteral("it is damaged (%1).").arg(check ? check.text(0).left(200) : reason()));
                return;
            }
        }
        const QString type = setting("Type");
        if (type != u"OpenNumismat") {
            m_refusal = cannot(QStringLiteral("it is an SQLite file, but not an OpenNumismat collection."));
            return;
        }
        m_version = setting("Version");
        // The password guards the collection: asked and checked before any
        // coin is read.
        const QString stored = setting("Password").trimmed().toLower();
        const QString none = QString::fromLatin1(QCryptographicHash::hash("", QCryptographicHash::Md5).toHex());
        if (!stored.isEmpty() && stored != none) {
            // Three tries, as at a door: answers that never end (a pipe) are
            // not tried for ever.
            for (int tries = 0;; ++tries) {
                if (tries == kPasswordTries) {
                    m_refusal = cannot(QStringLiteral("it is guarded by a password, which was given wrong %1 times.")
                                           .arg(kPasswordTries));
                    return;
                }
                const std::optional<QString> given = ask ? ask(tries > 0) : std::nullopt;
                if (!given) {
                    m_declined = true;
                    m_refusal = cannot(QStringLiteral("it is guarded by a password, which was not given."));
                    return;
                }
                if (QString::fromLatin1(QCryptographicHash::hash(given->toUtf8(), QCryptographicHash::Md5).toHex()) ==
                    stored)
                    break;
            }
        }
        {
            Stmt info(m_db, "SELECT name FROM pragma_table_info('coins')");
            while (info && info.step() == SQLITE_ROW)
                m_columns << info.text(0);
        }
        if (m_columns.isEmpty()) {
            m_refusal = cannot(QStringLiteral("it has no table of coins."));
            return;
        }
        for (const QString& c : m_columns)
            m_fields << SourceField{c, captionOf(c), pictureSide(c).has_value() || c == u"image"};
        m_hasTags = isTable("tags") && isTable("coins_tags");
        if (m_hasTags)
            m_fields << SourceField{QStringLiteral("tags"), captionOf(QStringLiteral("tags")), false};
        m_hasPhotos = isTable("photos");
        {
            Stmt n(m_db, "SELECT count(*) FROM coins");
            if (!n || n.step() != SQLITE_ROW) {
                m_refusal = cannot(QStringLiteral("its coins cannot be read (%1).").arg(reason()));
                return;
            }
            m_count = sqlite3_column_int64(n.get(), 0);
        }
        rewind();
    }
    ~OpenNumismatSource() override
    {
        m_coins.reset();
        m_tags.reset();
        m_photo.reset();
        m_title.reset();
        sqlite3_close(m_db);
    }

    void rewind() override
    {
        if (!m_refusal.isEmpty())
            return;
        m_number = 0;
        // The user's own order, then the order the coins were added in.
        m_coins = std::make_unique<Stmt>(m_db, m_columns.contains(QStringLiteral("sort_id"))
                                                   ? "SELECT * FROM coins ORDER BY sort_id, id"
                                                   : "SELECT * FROM coins ORDER BY id");
        if (m_hasTags && !m_tags)
            m_tags = std::make_unique<Stmt>(m_db, "SELECT t.tag FROM coins_tags AS ct JOIN tags AS t ON t.id = "
                                                  "ct.tag_id WHERE ct.coin_id = ? ORDER BY t.position, t.id");
        if (m_hasPhotos && !m_photo) {
            m_photo = std::make_unique<Stmt>(m_db, "SELECT image FROM photos WHERE id = ?");
            m_title = std::make_unique<Stmt>(m_db, "SELECT title FROM photos WHERE id = ?");
        }
        if (!*m_coins)
            m_refusal = cannot(QStringLiteral("its coins cannot be read (%1).").arg(reason()));
    }

    bool next(SourceEntry& entry) override
    {
        if (!m_refusal.isEmpty() || !m_coins)
            return false;
        const int rc = m_coins->step();
        if (rc == SQLITE_DONE)
            return false;
        if (rc != SQLITE_ROW) {
            m_refusal = cannot(QStringLiteral("coin %1 cannot be read (%2).").arg(m_number + 1).arg(reason()));
            return false;
        }
        entry = SourceEntry();
        entry.number = ++m_number;
        sqlite3_stmt* st = m_coins->get();
        const int n = sqlite3_column_count(st);
        entry.values.resize(m_fields.size());
        qint64 id = 0;
        for (int i = 0; i < n && i < m_columns.size(); ++i) {
            const QString& column = m_columns[i];
            if (column == u"id")
                id = sqlite3_column_int64(st, i);
            entry.values[i] = m_coins->text(i);
            const auto side = pictureSide(column);
            if (side && !entry.values[i].isNull() && m_hasPhotos) {
                SourcePicture p{*side, {}, column, entry.values[i]};
                sqlite3_reset(m_title->get());
                sqlite3_bind_int64(m_title->get(), 1, entry.values[i].toLongLong());
                if (m_title->step() == SQLITE_ROW)
                    p.caption = m_title->text(0);
                sqlite3_reset(m_title->get());
                if (p.caption.isEmpty() && side->isEmpty())
                    p.caption = captionOf(column);
                entry.pictures << p;
            }
        }
        if (m_hasTags) {
            QStringList tags;
            sqlite3_reset(m_tags->get());
            sqlite3_bind_int64(m_tags->get(), 1, id);
            while (m_tags->step() == SQLITE_ROW)
                tags << m_tags->text(0);
            sqlite3_reset(m_tags->get());
            if (!tags.isEmpty())
                entry.values[m_fields.size() - 1] = tags.join(QStringLiteral(", "));
        }
        return true;
    }

    QByteArray pictureBytes(const SourcePicture& picture) override
    {
        if (!m_photo)
            return {};
        sqlite3_stmt* st = m_photo->get();
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, picture.key.toLongLong());
        QByteArray bytes;
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL) {
            const qint64 size = sqlite3_column_bytes(st, 0);
            if (size > kMostPictureBytes)
                m_refusal = cannot(QStringLiteral("its photo %1 is %2 MB, more than a photo may be.")
                                       .arg(picture.key)
                                       .arg(size >> 20));
            else
                bytes = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 0)), size);
        } else if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            m_refusal = cannot(QStringLiteral("its photo %1 cannot be read (%2).").arg(picture.key, reason()));
        }
        sqlite3_reset(st);
        return bytes;
    }

    const QString& version() const { return m_version; }

private:
    QString reason() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("no memory"); }
    // Why the file's name is not a plain table of its own, empty when it is
    // one (names are the same in any case to SQLite).
    QString notATable(const char* name)
    {
        Stmt st(m_db, "SELECT type, sql FROM sqlite_master WHERE lower(name) = ? AND type IN ('table', 'view')");
        if (!st)
            return QStringLiteral("its list of tables cannot be read (%1).").arg(reason());
        sqlite3_bind_text(st.get(), 1, name, -1, SQLITE_STATIC);
        if (st.step() != SQLITE_ROW)
            return {}; // missing: told where it is read
        if (st.text(0) != u"table")
            return QStringLiteral("its \"%1\" is a %2, not a table; only tables are read.")
                .arg(QLatin1String(name), st.text(0));
        if (st.text(1).trimmed().startsWith(u"CREATE VIRTUAL", Qt::CaseInsensitive))
            return QStringLiteral("its \"%1\" is a virtual table; only tables are read.").arg(QLatin1String(name));
        return {};
    }
    bool isTable(const char* name)
    {
        Stmt st(m_db, "SELECT count(*) FROM sqlite_master WHERE lower(name) = ? AND type IN ('table', 'view')");
        if (!st)
            return false;
        sqlite3_bind_text(st.get(), 1, name, -1, SQLITE_STATIC);
        return st.step() == SQLITE_ROW && sqlite3_column_int(st.get(), 0) == 1 && notATable(name).isEmpty();
    }
    static bool copyFile(const QString& from, const QString& to, QString& why)
    {
        QFile in(from);
        if (!in.copy(to)) {
            why = in.errorString();
            return false;
        }
        return true;
    }
    QString setting(const char* title)
    {
        Stmt st(m_db, "SELECT value FROM settings WHERE title = ?");
        if (!st)
            return {};
        sqlite3_bind_text(st.get(), 1, title, -1, SQLITE_STATIC);
        return st.step() == SQLITE_ROW ? st.text(0) : QString();
    }

    std::unique_ptr<QTemporaryDir> m_copy; // the file and its log, when it has one
    sqlite3* m_db = nullptr;
    QString m_version;
    QStringList m_columns;
    bool m_hasTags = false;
    bool m_hasPhotos = false;
    qint64 m_number = 0;
    std::unique_ptr<Stmt> m_coins, m_tags, m_photo, m_title;
};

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

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::OpenNumismat:
        return QStringLiteral("OpenNumismat collection");
    case Kind::Tellico:
        return QStringLiteral("Tellico file");
    case Kind::Csv:
        return QStringLiteral("CSV file");
    case Kind::Package:
        return QStringLiteral("collection package");
    case Kind::Unknown:
        break;
    }
    return QStringLiteral("unknown file");
}

Kind detectKind(const QString& path)
{
    const QByteArray first = head(path, 4096);
    if (first.startsWith(QByteArray(kSqliteHeader, sizeof kSqliteHeader)))
        return Kind::OpenNumismat; // the reader says whether it is one
    if (SafeZip::looksLikeZip(first)) {
        SafeZip zip;
        if (!zip.open(path))
            return Kind::Unknown;
        if (zip.has(QStringLiteral("manifest.json")) && zip.has(QStringLiteral("entries.csv")))
            return Kind::Package;
        return zip.has(QStringLiteral("tellico.xml")) ? Kind::Tellico : Kind::Unknown;
    }
    // XML whose first element is <tellico>.
    QXmlStreamReader x(first);
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement)
            return x.name() == u"tellico" ? Kind::Tellico : Kind::Unknown;
        if (x.hasError())
            break;
    }
    if (first.trimmed().startsWith('<'))
        return Kind::Unknown;
    if (first.contains('\0'))
        return Kind::Unknown;
    return Kind::Csv;
}

QString Source::cannot(const QString& why) const
{
    return QStringLiteral("\"%1\" cannot be imported: %2").arg(m_path, why);
}

std::unique_ptr<Source> Source::open(const QString& path, const AskPassword& ask)
{
    // A ZIP is read as Tellico's, which says what is wrong with it.
    if (detectKind(path) == Kind::Tellico || SafeZip::looksLikeZip(head(path, 4)))
        return std::make_unique<TellicoSource>(path);
    return std::make_unique<OpenNumismatSource>(path, ask);
}

} // namespace transfer::movein
