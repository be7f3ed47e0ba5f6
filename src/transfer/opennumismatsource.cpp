// The reader of OpenNumismat collections: a SQLite file, opened read-only
// and immutable, its password checked before anything else is read.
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
using detail::kSqliteHeader;

namespace {

constexpr int kPasswordTries = 3;

// ---------------------------------------------------------------- OpenNumismat

// Captions of the columns as the program's users know them; a column not
// listed keeps its own name.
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

} // namespace

std::unique_ptr<Source> detail::openNumismatSource(const QString& path, const AskPassword& ask)
{
    return std::make_unique<OpenNumismatSource>(path, ask);
}

} // namespace transfer::movein
