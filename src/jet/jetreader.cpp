#include "jet/jetreader.h"

// glib first: mdbtools.h uses its types without including it in C++.
#include <glib.h>
#include <mdbtools.h>

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <array>
#include <bitset>
#include <cstring>
#include <vector>

namespace jet {

namespace {

quint16 le16(const uchar* p) { return quint16(p[0] | (p[1] << 8)); }
quint32 le32(const uchar* p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
quint64 le64(const uchar* p) { return quint64(le32(p)) | (quint64(le32(p + 4)) << 32); }

// Row table entries carry two flags in their top bits. A deleted row keeps
// its bytes; a row that grew and moved keeps only a pointer to where it lies
// now, and its new place is marked deleted so that a plain walk meets it once.
constexpr quint16 kDeletedRow = 0x8000;
constexpr quint16 kMovedRow = 0x4000;
constexpr quint16 kOffsetMask = 0x1FFF;

// Memo and OLE fields start with a 12-byte header: the length with two flags,
// then where the bytes lie when they are not in the row itself.
constexpr int kLongHeader = 12;
constexpr quint32 kInRow = 0x80000000u;
constexpr quint32 kOneRow = 0x40000000u;
constexpr quint32 kLengthMask = 0x3FFFFFFFu;
// Far above any picture or note this program keeps; a damaged length must
// not make the helper allocate gigabytes.
constexpr quint32 kLongValueLimit = 128u * 1024 * 1024;

constexpr std::array<char16_t, 32> kCp1252High{0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                               0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

struct RowPlace {
    int start = 0;
    int end = 0;
    quint16 flags = 0;
};

// Where row `row` lies on a data or long-value page. False when the page's
// row table does not hold such a row or points outside the page.
bool locateRow(const uchar* page, int pageSize, int rowCountOffset, int row, RowPlace& out)
{
    const int count = le16(page + rowCountOffset);
    const int tableEnd = rowCountOffset + 2 + 2 * count;
    if (row < 0 || row >= count || tableEnd > pageSize)
        return false;
    const quint16 raw = le16(page + rowCountOffset + 2 + 2 * row);
    const int start = raw & kOffsetMask;
    const int end = row == 0 ? pageSize : (le16(page + rowCountOffset + 2 * row) & kOffsetMask);
    if (start < tableEnd || end > pageSize || start > end)
        return false;
    out = {start, end, quint16(raw & (kDeletedRow | kMovedRow))};
    return true;
}

QString native(const char* s) { return QString::fromUtf8(s); }

// Names a row, or one of its fields, in a message. The text is made only when
// a message needs it: rows are many, messages few.
struct Where {
    const QString& table;
    qint64 row;
    const char* field = nullptr;

    QString text() const
    {
        const QString place = QStringLiteral("row %1 of the table \"%2\"").arg(row).arg(table);
        if (field)
            return QStringLiteral("The field \"%1\" of %2").arg(native(field), place);
        return u'R' + place.mid(1);
    }
};

} // namespace

QString typeName(int type)
{
    switch (JetType(type)) {
    case JetType::Boolean:
        return QStringLiteral("Yes/No");
    case JetType::Byte:
        return QStringLiteral("Byte");
    case JetType::Integer:
        return QStringLiteral("Integer");
    case JetType::LongInteger:
        return QStringLiteral("Long Integer");
    case JetType::Currency:
        return QStringLiteral("Currency");
    case JetType::Single:
        return QStringLiteral("Single");
    case JetType::Double:
        return QStringLiteral("Double");
    case JetType::DateTime:
        return QStringLiteral("Date/Time");
    case JetType::Binary:
        return QStringLiteral("Binary");
    case JetType::Text:
        return QStringLiteral("Text");
    case JetType::OleObject:
        return QStringLiteral("OLE Object");
    case JetType::Memo:
        return QStringLiteral("Memo");
    }
    return QStringLiteral("type %1").arg(type);
}

QString decodeJet4Text(const QByteArray& bytes)
{
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    QString out;
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        // Compressed: one byte per character while the high bytes are zero; a
        // zero byte switches between that and two bytes per character.
        out.reserve(n);
        bool compressed = true;
        for (qsizetype i = 2; i < n;) {
            if (b[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                out += QChar(char16_t(b[i]));
                ++i;
            } else {
                if (i + 1 >= n)
                    break;
                out += QChar(le16(b + i));
                i += 2;
            }
        }
        return out;
    }
    out.reserve(n / 2);
    // A stray last byte cannot be half of a character that means anything.
    for (qsizetype i = 0; i + 1 < n; i += 2)
        out += QChar(le16(b + i));
    return out;
}

QString decodeJet3Text(const QByteArray& bytes, int codePage)
{
    if (codePage == 0 || codePage == 1252) {
        QString out;
        out.reserve(bytes.size());
        for (char c : bytes) {
            const uchar u = uchar(c);
            out += (u >= 0x80 && u < 0xA0) ? QChar(kCp1252High[u - 0x80]) : QChar(char16_t(u));
        }
        return out;
    }
    QStringDecoder dec(QStringLiteral("windows-%1").arg(codePage).toLatin1().constData(),
                       QStringDecoder::Flag::Stateless);
    if (!dec.isValid())
        dec = QStringDecoder(QStringLiteral("cp%1").arg(codePage).toLatin1().constData(),
                             QStringDecoder::Flag::Stateless);
    if (!dec.isValid())
        throw JetError(
            QStringLiteral("The file's texts are in code page %1, which this system does not know.").arg(codePage));
    QString out = dec.decode(bytes);
    if (dec.hasError())
        throw JetError(QStringLiteral("A text in the file is not valid in its code page %1.").arg(codePage));
    return out;
}

struct JetDatabase::Impl {
    MdbHandle* mdb = nullptr;
    int pageSize = 0;
    int rowCountOffset = 0;
    QByteArray jet3Charset; // the user's choice, as for the library's own tools

    ~Impl()
    {
        if (mdb)
            mdb_close(mdb);
    }

    bool isJet3() const { return mdb->f->jet_version == MDB_VER_JET3; }

    MdbCatalogEntry* entry(const QString& table) const
    {
        if (!mdb->catalog)
            return nullptr;
        for (guint i = 0; i < mdb->catalog->len; ++i) {
            auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
            if (e && e->object_type == MDB_TABLE && native(e->object_name).compare(table, Qt::CaseInsensitive) == 0)
                return e;
        }
        return nullptr;
    }

    // Owns a table definition for the length of one read.
    struct Table {
        MdbTableDef* def = nullptr;
        ~Table()
        {
            if (def)
                mdb_free_tabledef(def);
        }
    };

    void open(const QString& name, Table& t) const
    {
        MdbCatalogEntry* e = entry(name);
        if (!e)
            throw JetError(QStringLiteral("The file holds no table \"%1\".").arg(name));
        t.def = mdb_read_table(e);
        if (!t.def || !mdb_read_columns(t.def))
            throw JetError(QStringLiteral("The definition of the table \"%1\" is damaged.").arg(name));
        const MdbTableDef* def = t.def;
        if (def->num_cols == 0 || def->num_cols > MDB_MAX_COLS || !def->columns || def->columns->len != def->num_cols)
            throw JetError(QStringLiteral("The definition of the table \"%1\" is damaged.").arg(name));
    }

    QString text(const QByteArray& bytes) const
    {
        if (!isJet3())
            return decodeJet4Text(bytes);
        if (!jet3Charset.isEmpty()) {
            QStringDecoder dec(jet3Charset.constData(), QStringDecoder::Flag::Stateless);
            if (!dec.isValid())
                throw JetError(QStringLiteral("The character set \"%1\" named by MDB_JET3_CHARSET is not known.")
                                   .arg(QString::fromLatin1(jet3Charset)));
            QString out = dec.decode(bytes);
            if (dec.hasError())
                throw JetError(QStringLiteral("A text in the file is not valid in the character set \"%1\".")
                                   .arg(QString::fromLatin1(jet3Charset)));
            return out;
        }
        return decodeJet3Text(bytes, mdb->f->code_page);
    }

    // One row of a long-value page, read into the library's second page
    // buffer so that the data page being walked stays where it is.
    QByteArray longValueRow(quint32 pointer, const Where& where) const
    {
        const quint32 page = pointer >> 8;
        const int row = int(pointer & 0xFF);
        if (page == 0 || mdb_read_alt_pg(mdb, page) != pageSize || mdb->alt_pg_buf[0] != MDB_PAGE_DATA)
            throw JetError(QStringLiteral("%1 points to a page that is not there or damaged.").arg(where.text()));
        RowPlace place;
        if (!locateRow(mdb->alt_pg_buf, pageSize, rowCountOffset, row, place))
            throw JetError(QStringLiteral("%1 points to a row that is not there.").arg(where.text()));
        return QByteArray(reinterpret_cast<const char*>(mdb->alt_pg_buf) + place.start, place.end - place.start);
    }

    QByteArray longValue(const uchar* field, int size, const Where& where) const
    {
        if (size < kLongHeader)
            throw JetError(QStringLiteral("%1 is damaged (its header is cut short).").arg(where.text()));
        const quint32 head = le32(field);
        const quint32 length = head & kLengthMask;
        if (length > kLongValueLimit)
            throw JetError(
                QStringLiteral("%1 is %2 bytes long, more than this program can take.").arg(where.text()).arg(length));
        if (head & kInRow) {
            if (length > quint32(size - kLongHeader))
                throw JetError(QStringLiteral("%1 is damaged (it is shorter than its length says).").arg(where.text()));
            return QByteArray(reinterpret_cast<const char*>(field) + kLongHeader, qsizetype(length));
        }
        quint32 pointer = le32(field + 4);
        if (head & kOneRow) {
            const QByteArray row = longValueRow(pointer, where);
            if (quint32(row.size()) < length)
                throw JetError(QStringLiteral("%1 is damaged (it is shorter than its length says).").arg(where.text()));
            return row.left(qsizetype(length));
        }
        // A chain of rows, each starting with the pointer to the next.
        QByteArray out;
        out.reserve(qsizetype(qMin<quint32>(length, 16u * 1024 * 1024)));
        QSet<quint32> visited;
        while (quint32(out.size()) < length) {
            if (pointer == 0 || visited.contains(pointer))
                throw JetError(
                    QStringLiteral("%1 is damaged (its pieces end early or run in a circle).").arg(where.text()));
            visited.insert(pointer);
            const QByteArray row = longValueRow(pointer, where);
            if (row.size() < 4)
                throw JetError(QStringLiteral("%1 is damaged (a piece is cut short).").arg(where.text()));
            pointer = le32(reinterpret_cast<const uchar*>(row.constData()));
            const qsizetype take = qMin<qsizetype>(row.size() - 4, qsizetype(length) - out.size());
            out.append(row.constData() + 4, take);
        }
        return out;
    }

    // Decodes the row that lies at [start, end) of the page in the library's
    // page buffer.
    QList<JetValue> decodeRow(MdbTableDef* def, std::vector<MdbField>& fields, int start, int end,
                              const Where& where) const
    {
        const uchar* page = mdb->pg_buf;
        const int minimum = isJet3() ? 2 : 4;
        if (end - start < minimum)
            throw JetError(QStringLiteral("%1 is damaged (it is cut short).").arg(where.text()));
        std::memset(fields.data(), 0, fields.size() * sizeof(MdbField));
        if (mdb_crack_row(def, start, size_t(end - start), fields.data()) < 0)
            throw JetError(QStringLiteral("%1 is damaged (its fields cannot be told apart).").arg(where.text()));
        const unsigned rowColumns = isJet3() ? page[start] : le16(page + start);
        QList<JetValue> values;
        values.reserve(int(def->num_cols));
        for (unsigned i = 0; i < def->num_cols; ++i) {
            const auto* col = static_cast<const MdbColumn*>(g_ptr_array_index(def->columns, i));
            const MdbField& f = fields[i];
            const Where field{where.table, where.row, col->name};
            JetValue v;
            // Columns added after the row was written are not in it.
            const bool inRow = unsigned(col->col_num) < rowColumns;
            if (col->col_type == MDB_BOOL) {
                // A Yes/No value lives in the row's null mask: set means Yes.
                if (inRow) {
                    v.kind = JetValue::Kind::Whole;
                    v.whole = f.is_null ? 0 : 1;
                }
                values << v;
                continue;
            }
            if (!inRow || f.is_null) {
                values << v;
                continue;
            }
            if (f.start < start || f.siz < 0 || f.start + f.siz > end)
                throw JetError(QStringLiteral("%1 lies outside its row.").arg(field.text()));
            const uchar* p = page + f.start;
            const auto need = [&](int bytes) {
                if (f.siz < bytes)
                    throw JetError(QStringLiteral("%1 is cut short.").arg(field.text()));
            };
            switch (col->col_type) {
            case MDB_BYTE:
                need(1);
                v.kind = JetValue::Kind::Whole;
                v.whole = p[0];
                break;
            case MDB_INT:
                need(2);
                v.kind = JetValue::Kind::Whole;
                v.whole = qint16(le16(p));
                break;
            case MDB_LONGINT:
                need(4);
                v.kind = JetValue::Kind::Whole;
                v.whole = qint32(le32(p));
                break;
            case MDB_MONEY:
                need(8);
                v.kind = JetValue::Kind::Currency;
                v.whole = qint64(le64(p));
                break;
            case MDB_FLOAT: {
                need(4);
                const quint32 bits = le32(p);
                float x;
                std::memcpy(&x, &bits, 4);
                v.kind = JetValue::Kind::Real;
                v.real = double(x);
                break;
            }
            case MDB_DOUBLE:
            case MDB_DATETIME: {
                need(8);
                const quint64 bits = le64(p);
                std::memcpy(&v.real, &bits, 8);
                v.kind = JetValue::Kind::Real;
                break;
            }
            case MDB_TEXT:
                v.kind = JetValue::Kind::Text;
                v.text = text(QByteArray(reinterpret_cast<const char*>(p), f.siz));
                break;
            case MDB_MEMO:
                v.kind = JetValue::Kind::Text;
                v.text = text(longValue(p, f.siz, field));
                break;
            case MDB_OLE:
                v.kind = JetValue::Kind::Bytes;
                v.bytes = longValue(p, f.siz, field);
                break;
            default:
                // Kept as stored; whoever wants the column decides what it means.
                v.kind = JetValue::Kind::Bytes;
                v.bytes = QByteArray(reinterpret_cast<const char*>(p), f.siz);
                break;
            }
            values << v;
        }
        return values;
    }
};

JetDatabase::JetDatabase(const QString& path) : d(std::make_unique<Impl>())
{
    d->jet3Charset = qgetenv("MDB_JET3_CHARSET");
    const QByteArray name = QFile::encodeName(path);
    d->mdb = mdb_open(name.constData(), MDB_NOFLAGS);
    if (!d->mdb)
        throw JetError(QStringLiteral("The file cannot be opened as a Jet database."));
    if (d->mdb->f->jet_version != MDB_VER_JET3 && d->mdb->f->jet_version != MDB_VER_JET4)
        throw JetError(QStringLiteral("The file is in a later database format than Jet 3 or Jet 4."));
    d->pageSize = int(d->mdb->fmt->pg_size);
    d->rowCountOffset = d->mdb->fmt->row_count_offset;
    if (!mdb_read_catalog(d->mdb, MDB_TABLE) || d->mdb->num_catalog == 0)
        throw JetError(QStringLiteral("The list of tables in the file cannot be read."));
}

JetDatabase::~JetDatabase() = default;

int JetDatabase::version() const { return d->isJet3() ? 3 : 4; }

QStringList JetDatabase::tableNames() const
{
    QStringList out;
    for (guint i = 0; d->mdb->catalog && i < d->mdb->catalog->len; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(d->mdb->catalog, i));
        if (e && mdb_is_user_table(e))
            out << native(e->object_name);
    }
    return out;
}

bool JetDatabase::hasTable(const QString& name) const { return d->entry(name) != nullptr; }

JetDatabase::TableCounts JetDatabase::counts(const QString& table) const
{
    MdbCatalogEntry* e = d->entry(table);
    if (!e)
        throw JetError(QStringLiteral("The file holds no table \"%1\".").arg(table));
    // The definition page: the row count, then the autonumber, four bytes
    // each.
    const int at = d->mdb->fmt->tab_num_rows_offset;
    if (mdb_read_alt_pg(d->mdb, e->table_pg) != d->pageSize || d->mdb->alt_pg_buf[0] != MDB_PAGE_TABLE ||
        at + 8 > d->pageSize)
        throw JetError(QStringLiteral("The definition of the table \"%1\" is damaged.").arg(table));
    TableCounts c;
    c.rows = qint64(mdb_get_int32(d->mdb->alt_pg_buf, at));
    c.autoNumber = qint64(mdb_get_int32(d->mdb->alt_pg_buf, at + 4));
    return c;
}

QList<JetColumn> JetDatabase::columns(const QString& table) const
{
    Impl::Table t;
    d->open(table, t);
    QList<JetColumn> out;
    for (unsigned i = 0; i < t.def->num_cols; ++i) {
        const auto* col = static_cast<const MdbColumn*>(g_ptr_array_index(t.def->columns, i));
        out << JetColumn{native(col->name), col->col_type};
    }
    return out;
}

void JetDatabase::readRows(const QString& table, const std::function<void(const QList<JetValue>&)>& visit) const
{
    Impl::Table t;
    d->open(table, t);
    MdbHandle* mdb = d->mdb;
    const int pageSize = d->pageSize;
    const int rco = d->rowCountOffset;
    std::vector<MdbField> fields(MDB_MAX_COLS);
    qint64 rowNumber = 0;
    // The rows already read, by page. A row that moved is read through the
    // pointer in its old place; should its new place not be marked deleted,
    // it is still read only once.
    QHash<quint32, std::bitset<256>> read;
    const auto firstTime = [&read](quint32 page, int row) {
        std::bitset<256>& rows = read[page];
        if (rows.test(size_t(row)))
            return false;
        rows.set(size_t(row));
        return true;
    };
    const quint32 owner = quint32(t.def->entry->table_pg);
    mdb_rewind_table(t.def);
    while (const int pageNumber = mdb_read_next_dpg(t.def)) {
        if (pageNumber < 0)
            break;
        // Our own copy of the row table: reading a moved row elsewhere
        // replaces the library's page buffer.
        const QByteArray page(reinterpret_cast<const char*>(mdb->pg_buf), pageSize);
        const auto* p = reinterpret_cast<const uchar*>(page.constData());
        const int count = le16(p + rco);
        if (rco + 2 + 2 * count > pageSize || count > 256)
            throw JetError(QStringLiteral("Page %1 of the table \"%2\" is damaged.").arg(pageNumber).arg(table));
        for (int r = 0; r < count; ++r) {
            RowPlace place;
            if (!locateRow(p, pageSize, rco, r, place))
                throw JetError(QStringLiteral("Page %1 of the table \"%2\" is damaged.").arg(pageNumber).arg(table));
            if (place.flags & kDeletedRow)
                continue;
            if (!(place.flags & kMovedRow)) {
                if (!firstTime(quint32(pageNumber), r))
                    continue;
                visit(d->decodeRow(t.def, fields, place.start, place.end, Where{table, ++rowNumber}));
                continue;
            }
            const Where where{table, rowNumber + 1};
            if (place.end - place.start < 4)
                throw JetError(QStringLiteral("%1 is damaged (it was moved, to nowhere).").arg(where.text()));
            const quint32 pointer = le32(p + place.start);
            const quint32 target = pointer >> 8;
            const int targetRow = int(pointer & 0xFF);
            RowPlace moved;
            if (target == 0 || mdb_read_pg(mdb, target) != pageSize || mdb->pg_buf[0] != MDB_PAGE_DATA ||
                le32(mdb->pg_buf + 4) != owner || !locateRow(mdb->pg_buf, pageSize, rco, targetRow, moved) ||
                (moved.flags & kMovedRow))
                throw JetError(QStringLiteral("%1 was moved to a place that is not there.").arg(where.text()));
            if (firstTime(target, targetRow)) {
                ++rowNumber;
                visit(d->decodeRow(t.def, fields, moved.start, moved.end, where));
            }
            if (mdb_read_pg(mdb, pageNumber) != pageSize)
                throw JetError(
                    QStringLiteral("Page %1 of the table \"%2\" cannot be read.").arg(pageNumber).arg(table));
        }
    }
}

} // namespace jet
