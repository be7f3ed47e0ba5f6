/*
 * Writes a Jet 3 or Jet 4 database file in memory from table descriptions. Writer::run reserves
 * the header page, a usage-map page shared by all tables, the catalog's definition page and one
 * definition page per table, then writes the catalog and each table through writeTable. writeTable
 * encodes rows with encodeRow, which passes texts through text and long values through longValue.
 * Those calls add pages as they go, so page numbers follow call order. Data, long-value and map
 * pages are gathered as Page lists and laid into their bytes by finishPage only once all their
 * rows are known, and the header is filled in last.
 */
#include "jet/jetwriter.h"

#include <QStringEncoder>
#include <array>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace jetwriter {

namespace {

// Writes in place, little-endian. at must leave room for the bytes written.
void put16(QByteArray& b, int at, quint32 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}
void put32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}
void add16(QByteArray& b, quint32 v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
void add32(QByteArray& b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
void add64(QByteArray& b, quint64 v)
{
    for (int i = 0; i < 8; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// Every failure throws std::runtime_error, which write does not catch.
[[noreturn]] void fail(const QString& why) { throw std::runtime_error(why.toStdString()); }

// The header page hides part of itself behind RC4 with a fixed key.
QByteArray rc4(const QByteArray& key, int length)
{
    // Key scheduling and then the output stream. The key must not be empty, since the index uses i
    // % key.size(). XORing with the same stream twice gives back the input.
    std::array<quint8, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[i] = quint8(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + quint8(key[i % key.size()])) & 0xFF;
        std::swap(s[i], s[j]);
    }
    QByteArray out(length, 0);
    for (int n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        out[n] = char(s[(s[i] + s[j]) & 0xFF]);
    }
    return out;
}

// Text, memo, object and binary values go in the variable area. Every other type, Boolean
// included, has a slot in the fixed area.
bool isFixed(Type t)
{
    switch (t) {
    case Type::Text:
    case Type::Memo:
    case Type::OleObject:
    case Type::Binary:
        return false;
    default:
        return true;
    }
}

// The number of bytes a fixed column takes in the fixed area.
int fixedSize(Type t)
{
    switch (t) {
    case Type::Byte:
        return 1;
    case Type::Integer:
        return 2;
    case Type::LongInteger:
    case Type::Single:
        return 4;
    case Type::Currency:
    case Type::Double:
    case Type::DateTime:
        return 8;
    default:
        return 0; // a Yes/No value lives in the null mask
    }
}

// Where writeTable places one column within a row. number is the column's index in the table.
struct Layout {
    Column column;
    int number = 0;   // place in the row's null mask
    int fixedAt = 0;  // fixed columns: offset after the column count
    int varIndex = 0; // variable columns: place in the offset table
};

// A data or long-value page being filled from its end towards its header.
struct Page {
    // The page's index in m_pages, where finishPage lays out its bytes.
    int number = 0;
    quint32 owner = 0; // the table definition's page, or "LVAL"
    // Rows in the order they were added. flags holds the bits ORed into each row's offset.
    QList<QByteArray> rows;
    QList<quint16> flags;
};

class Writer {
public:
    // Jet 3 pages are 2048 bytes with the row count at offset 8; Jet 4 pages are 4096 bytes with
    // it at 12.
    explicit Writer(Version v)
        : m_jet3(v == Version::Jet3), m_pageSize(m_jet3 ? 2048 : 4096), m_rowCountAt(m_jet3 ? 8 : 12)
    {}

    QByteArray run(const QList<Table>& tables);

private:
    struct Place {
        int page;
        int row;
        // Page 5, row 2 gives 0x502. addRow keeps row numbers under 256 so they fit the low byte.
        quint32 pointer() const { return (quint32(page) << 8) | quint32(row); }
    };

    // Pages start zero-filled and are numbered by their place in the file.
    int newPage()
    {
        m_pages << QByteArray(m_pageSize, 0);
        return int(m_pages.size()) - 1;
    }
    // Row offsets start right after the 2-byte row count: at 10 in Jet 3 and at 14 in Jet 4.
    int headerSize() const { return m_rowCountAt + 2; }
    int freeSpace(const Page& p) const
    {
        // Example: a Jet 3 page holding one 100-byte row has 2048 - 10 - 2 - 100 = 1936 bytes
        // left.
        int used = headerSize() + 2 * int(p.rows.size());
        for (const QByteArray& r : p.rows)
            used += int(r.size());
        return m_pageSize - used;
    }
    // The single row an empty page can take: 2036 bytes in Jet 3, 4080 in Jet 4.
    int largestRow() const { return m_pageSize - headerSize() - 2; }

    // Adds a row to the open page of its kind, opening a new one when full.
    Place addRow(QList<Page>& pages, quint32 owner, const QByteArray& row, quint16 flags = 0)
    {
        // Rows are never split across pages, so a larger row throws.
        if (row.size() > largestRow())
            fail(QStringLiteral("a row of %1 bytes does not fit a page").arg(row.size()));
        // Opens a new page when none exists, when the row and its 2-byte offset do not fit, or
        // when the last page already has 255 rows. Earlier pages are never filled again.
        if (pages.isEmpty() || freeSpace(pages.last()) < row.size() + 2 || pages.last().rows.size() >= 255) {
            Page p;
            p.number = newPage();
            p.owner = owner;
            pages << p;
        }
        Page& p = pages.last();
        p.rows << row;
        p.flags << flags;
        return {p.number, int(p.rows.size()) - 1};
    }
    // A linear search, used to patch a pointer into a row once the row it points to exists.
    QByteArray& rowAt(QList<Page>& pages, Place place)
    {
        for (Page& p : pages)
            if (p.number == place.page)
                return p.rows[place.row];
        fail(QStringLiteral("no such row"));
    }

    // Rows are copied from the end of the page downward, so row 0 ends at the page's last byte.
    // Each offset entry holds the row's start ORed with its flags. Starts stay below the page
    // size, which leaves the 0x4000 and 0x8000 bits free for flags.
    void finishPage(const Page& p)
    {
        QByteArray& b = m_pages[p.number];
        b[0] = 0x01;
        b[1] = 0x01;
        put16(b, 2, quint32(freeSpace(p)));
        put32(b, 4, p.owner);
        put16(b, m_rowCountAt, quint32(p.rows.size()));
        int end = m_pageSize;
        for (int i = 0; i < p.rows.size(); ++i) {
            const int start = end - int(p.rows[i].size());
            std::memcpy(b.data() + start, p.rows[i].constData(), size_t(p.rows[i].size()));
            put16(b, m_rowCountAt + 2 + 2 * i, quint32(start) | p.flags[i]);
            end = start;
        }
    }

    QByteArray text(const QString& s, bool compress) const;
    QByteArray longValue(const QByteArray& data, Storage storage);
    QByteArray encodeRow(const QList<Layout>& layout, const Row& row);
    QByteArray trailerJet3(QByteArray row, const QList<int>& offsets, int columns, const QByteArray& mask) const;
    void writeTable(int definitionPage, const Table& t, bool system);

    const bool m_jet3;
    const int m_pageSize;
    const int m_rowCountAt;
    QList<QByteArray> m_pages;
    QList<Page> m_longPages;
    QList<Page> m_maps;
};

// Jet 3 writes code page 1252 and throws on any character outside it. Jet 4 writes UTF-16LE, or
// the packed form when compress is set and the packed form is shorter.
QByteArray Writer::text(const QString& s, bool compress) const
{
    if (m_jet3) {
        QStringEncoder enc("windows-1252", QStringEncoder::Flag::Stateless);
        QByteArray out = enc.encode(s);
        if (enc.hasError())
            fail(QStringLiteral("\"%1\" is not all in code page 1252").arg(s));
        return out;
    }
    QByteArray plain;
    for (QChar c : s)
        add16(plain, c.unicode());
    if (!compress)
        return plain;
    // Compressed: one byte per character while the high byte is zero, a zero
    // byte to switch; a character whose low byte is zero cannot be written so.
    QByteArray packed("\xFF\xFE", 2);
    bool narrow = true;
    for (QChar c : s) {
        if ((c.unicode() & 0xFF) == 0)
            return plain;
        const bool small = c.unicode() < 0x100;
        if (small != narrow) {
            packed.append('\0');
            narrow = small;
        }
        if (small)
            packed.append(char(c.unicode()));
        else
            add16(packed, c.unicode());
    }
    return packed.size() < plain.size() ? packed : plain;
}

QByteArray Writer::longValue(const QByteArray& data, Storage storage)
{
    // Returns the 12-byte field kept in the row: the length with flag bits, a pointer and a zero
    // word, followed by the data only for InRow. Auto picks InRow up to 64 bytes, OneRow up to the
    // largest row a page holds, and Chain beyond that.
    const int oneRow = largestRow();
    if (storage == Storage::Auto)
        storage = data.size() <= 64 ? Storage::InRow : data.size() <= oneRow ? Storage::OneRow : Storage::Chain;
    QByteArray head;
    const quint32 length = quint32(data.size());
    switch (storage) {
    case Storage::InRow:
        // The top bit marks data kept in the row, with no pointer.
        add32(head, length | 0x80000000u);
        add32(head, 0);
        add32(head, 0);
        return head + data;
    case Storage::OneRow: {
        // OneRow data shares long-value pages with other values, so a page fills up until addRow
        // opens another. The 0x40000000 bit marks this form.
        const Place p = addRow(m_longPages, 0x4C41564Cu /* "LVAL" */, data);
        add32(head, length | 0x40000000u);
        add32(head, p.pointer());
        add32(head, 0);
        return head;
    }
    case Storage::Chain:
    // Auto was replaced above, so only Chain reaches this point.
    case Storage::Auto:
        break;
    }
    // Each piece fills a page of its own: the pointer to the next, then bytes.
    const int piece = oneRow - 4;
    QList<Place> places;
    for (qsizetype at = 0; at < data.size() || places.isEmpty(); at += piece) {
        Page p;
        p.number = newPage();
        p.owner = 0x4C41564Cu;
        p.rows << QByteArray(4, 0) + data.mid(at, piece);
        p.flags << 0;
        m_longPages << p;
        places << Place{p.number, 0};
    }
    // Each piece's first four bytes point to the next piece, and the last piece keeps zero. The
    // length of chained data carries no flag bits.
    for (qsizetype i = 0; i + 1 < places.size(); ++i)
        put32(rowAt(m_longPages, places[i]), 0, places[i + 1].pointer());
    add32(head, length);
    add32(head, places.first().pointer());
    add32(head, 0);
    return head;
}

// Jet 3 offsets are one byte; a jump table says where they pass each
// multiple of 256. Entry k names the first offset at or past 256 * (k + 1);
// the reader counts the entries from the one beside the column count.
QByteArray Writer::trailerJet3(QByteArray row, const QList<int>& offsets, int columns, const QByteArray& mask) const
{
    // The trailer lengthens the row, and a longer row can cross another 256 boundary and need one
    // more jump entry, so the count is raised until the total length stops asking for more.
    // Example: eod 252 with three variable columns and a one-byte mask totals 258 bytes, which
    // wants one jump. With it the total is 259, still one, while needed is 0, so a 0xFF filler is
    // added.
    const int eod = int(row.size());
    const int varCount = int(offsets.size());
    QList<int> all = offsets;
    all << eod;
    const int needed = eod / 256;
    int jumps = needed;
    for (;;) {
        const int length = eod + 1 + varCount + jumps + 1 + int(mask.size());
        const int wanted = (length - 1) / 256;
        if (wanted <= jumps)
            break;
        jumps = wanted;
    }
    // Only one filler entry is supported; needing more throws.
    if (jumps > needed + 1)
        fail(QStringLiteral("row trailer too long"));
    row.append(char(eod & 0xFF));
    // The end of data and the offsets, last column first, as low bytes only. The jump table
    // supplies the high part.
    for (int i = varCount - 1; i >= 0; --i)
        row.append(char(all[i] & 0xFF));
    // Entries are prepended, so the one for the highest boundary comes first. Example: offsets 10
    // and 300 with eod 600 give needed 2. The first value at or past 256 is at index 1 and the
    // first past 512 is at index 2 (eod), so the table reads 2, 1. Having eod at the end of all
    // stops the search from running past the list.
    QByteArray table;
    for (int k = 1; k <= needed; ++k) {
        int first = 0;
        while (all[first] < 256 * k)
            ++first;
        table.prepend(char(first));
    }
    if (jumps > needed)
        table.prepend(char(0xFF)); // a place the row's length asks for, with no boundary to mark
    row.append(table);
    row.append(char(varCount));
    row.append(mask);
    Q_UNUSED(columns);
    return row;
}

QByteArray Writer::encodeRow(const QList<Layout>& layout, const Row& row)
{
    if (row.values.size() != layout.size())
        fail(QStringLiteral("a row has %1 values for %2 columns").arg(row.values.size()).arg(layout.size()));
    // A row is laid out as the column count, the fixed area, the variable data, then the offsets
    // and the null mask.
    const int columns = int(layout.size());
    QByteArray out;
    if (m_jet3)
        out.append(char(columns));
    else
        add16(out, quint32(columns));
    // Fixed slots are counted from just after the count, as Layout::fixedAt assumes.
    const int countSize = int(out.size());
    int fixedBytes = 0;
    // The fixed area runs to the furthest end of any fixed column. Booleans add nothing.
    for (const Layout& l : layout)
        if (isFixed(l.column.type))
            fixedBytes = qMax(fixedBytes, l.fixedAt + fixedSize(l.column.type));
    out.append(QByteArray(fixedBytes, 0));
    // One bit per column by its number, so 10 columns need 2 bytes.
    QByteArray mask((columns + 7) / 8, 0);
    QList<int> offsets;
    for (int i = 0; i < columns; ++i) {
        const Layout& l = layout[i];
        const Value& v = row.values[i];
        // A default Value and a null QVariant both count as missing.
        const bool present = v.value.isValid() && !v.value.isNull();
        const Type t = l.column.type;
        // A Boolean's bit holds its value rather than its presence, so a missing Boolean reads as
        // false.
        if (t == Type::Boolean) {
            if (present && v.value.toBool())
                mask[l.number / 8] = char(mask[l.number / 8] | (1 << (l.number % 8)));
            continue;
        }
        if (present)
            mask[l.number / 8] = char(mask[l.number / 8] | (1 << (l.number % 8)));
        if (isFixed(t)) {
            // A missing fixed value leaves zeros in its slot with its bit clear.
            if (!present)
                continue;
            QByteArray bytes;
            switch (t) {
            case Type::Byte:
                bytes.append(char(v.value.toLongLong()));
                break;
            case Type::Integer:
                add16(bytes, quint32(v.value.toLongLong()));
                break;
            case Type::LongInteger:
                add32(bytes, quint32(v.value.toLongLong()));
                break;
            case Type::Currency:
                // Currency is written as the raw integer, in the ten-thousandths the caller
                // passes.
                add64(bytes, quint64(v.value.toLongLong()));
                break;
            case Type::Single: {
                const float f = v.value.toFloat();
                quint32 bits;
                std::memcpy(&bits, &f, 4);
                add32(bytes, bits);
                break;
            }
            case Type::Double:
            case Type::DateTime: {
                const double d = v.value.toDouble();
                quint64 bits;
                std::memcpy(&bits, &d, 8);
                add64(bytes, bits);
                break;
            }
            default:
                break;
            }
            std::memcpy(out.data() + countSize + l.fixedAt, bytes.constData(), size_t(bytes.size()));
            continue;
        }
        // Every variable column records where it starts, even when missing, so a missing value is
        // zero bytes long between two equal offsets.
        offsets << int(out.size());
        if (!present)
            continue;
        switch (t) {
        case Type::Text:
            out.append(text(v.value.toString(), v.compress));
            break;
        case Type::Binary:
            out.append(v.value.toByteArray());
            break;
        case Type::Memo:
            out.append(longValue(text(v.value.toString(), v.compress), v.storage));
            break;
        case Type::OleObject:
            out.append(longValue(v.value.toByteArray(), v.storage));
            break;
        default:
            break;
        }
    }
    // With no variable columns the row ends at the mask, with no offsets and no count.
    if (offsets.isEmpty()) {
        out.append(mask);
        return out;
    }
    if (m_jet3)
        return trailerJet3(out, offsets, columns, mask);
    // The Jet 4 trailer: the end of data, the offsets last column first, the count, then the mask,
    // all as 2-byte words.
    const int eod = int(out.size());
    add16(out, quint32(eod));
    for (int i = int(offsets.size()) - 1; i >= 0; --i)
        add16(out, quint32(offsets[i]));
    add16(out, quint32(offsets.size()));
    out.append(mask);
    return out;
}

void Writer::writeTable(int definitionPage, const Table& t, bool system)
{
    // Lays out the columns, writes the rows, builds the usage maps, then writes the definition
    // onto definitionPage.
    QList<Layout> layout;
    int fixedAt = 0, varIndex = 0;
    // Fixed columns get consecutive offsets in column order, and variable columns get consecutive
    // indexes.
    for (int i = 0; i < t.columns.size(); ++i) {
        Layout l;
        l.column = t.columns[i];
        l.number = i;
        if (isFixed(l.column.type)) {
            l.fixedAt = fixedAt;
            fixedAt += fixedSize(l.column.type);
        } else {
            l.varIndex = varIndex++;
        }
        layout << l;
    }

    QList<Page> data;
    QList<std::tuple<Place, QByteArray, bool>> movedRows;
    int liveRows = 0;
    for (const Row& r : t.rows) {
        const QByteArray bytes = encodeRow(layout, r);
        if (r.moved) {
            // Its place holds a pointer; the row lies further on, marked
            // deleted so that a plain walk meets it only through the pointer.
            const Place at = addRow(data, quint32(definitionPage), QByteArray(4, 0), 0x4000);
            // The real row is held back until every other row is placed, so it always lands after
            // its pointer.
            movedRows << std::make_tuple(at, bytes, r.movedMarked);
        } else {
            addRow(data, quint32(definitionPage), bytes, r.deleted ? 0x8000 : 0);
        }
        // Moved rows count as live; deleted rows do not.
        if (!r.deleted)
            ++liveRows;
    }
    // A moved row's body is flagged 0x8000 only when movedMarked asks for it; its pointer slot
    // already carries 0x4000.
    for (const auto& [at, bytes, marked] : movedRows) {
        const Place lies = addRow(data, quint32(definitionPage), bytes, marked ? 0x8000 : 0);
        put32(rowAt(data, at), 0, lies.pointer());
    }
    for (const Page& p : data)
        finishPage(p);

    // The table's usage maps: a type-0 map is its first page, then one bit a page.
    QByteArray map(1, 0);
    // The map starts at page 0, so the bit for page n is bit n % 8 of byte n / 8.
    add32(map, 0);
    // Sized from every page allocated so far, plus one spare byte, so each data page of this table
    // has a bit.
    QByteArray bits((int(m_pages.size()) + 7) / 8 + 1, 0);
    for (const Page& p : data)
        bits[p.number / 8] = char(bits[p.number / 8] | (1 << (p.number % 8)));
    const Place used = addRow(m_maps, 0, map + bits);
    // The free-space map marks no pages. Both rows go to the shared map page, which must hold the
    // maps of every table.
    const Place free = addRow(m_maps, 0, map + QByteArray(bits.size(), 0));

    // The definition follows the 8-byte page header. Each field is written at its page offset
    // minus 8, so the numbers read as page offsets.
    QByteArray& b = m_pages[definitionPage];
    b[0] = 0x02;
    b[1] = 0x01;
    QByteArray def;
    const int varColumns = varIndex;
    if (m_jet3) {
        b[2] = 'V';
        b[3] = 'C';
        // The Jet 3 fixed part ends at page offset 43. 18-byte column descriptors follow, then
        // names with a 1-byte length in Latin-1.
        def = QByteArray(43 - 8, 0);
        put32(def, 12 - 8, quint32(liveRows));
        put32(def, 16 - 8, t.autoNumber);
        def[20 - 8] = char(system ? 0x53 : 0x4E);
        put16(def, 21 - 8, quint32(t.columns.size()));
        put16(def, 23 - 8, quint32(varColumns));
        put16(def, 25 - 8, quint32(t.columns.size()));
        put32(def, 35 - 8, used.pointer());
        put32(def, 39 - 8, free.pointer());
        for (const Layout& l : layout) {
            QByteArray c(18, 0);
            const bool text = l.column.type == Type::Text || l.column.type == Type::Memo;
            c[0] = char(l.column.type);
            put16(c, 1, quint32(l.number));
            put16(c, 3, quint32(l.varIndex));
            put16(c, 5, quint32(l.number));
            if (text) {
                // Text and memo columns carry the same two values the header writes: 0x0409 and
                // code page 1252.
                put16(c, 7, 0x0409);
                put16(c, 9, 1252);
            }
            c[13] = char((isFixed(l.column.type) ? 0x01 : 0) | 0x02);
            put16(c, 14, quint32(l.fixedAt));
            // Text columns give their length in characters here; Jet 4 doubles it to bytes below.
            put16(c, 16,
                  quint32(l.column.type == Type::Text     ? l.column.length
                          : l.column.type == Type::Binary ? 255
                                                          : fixedSize(l.column.type)));
            def += c;
        }
        for (const Layout& l : layout) {
            const QByteArray name = l.column.name.toLatin1();
            def.append(char(name.size()));
            def += name;
        }
    } else {
        // The Jet 4 fixed part ends at 63. Descriptors are 25 bytes, and names are UTF-16 with a
        // 2-byte length.
        def = QByteArray(63 - 8, 0);
        put32(def, 16 - 8, quint32(liveRows));
        put32(def, 20 - 8, t.autoNumber);
        def[24 - 8] = 0x01;
        def[40 - 8] = char(system ? 0x53 : 0x4E);
        put16(def, 41 - 8, quint32(t.columns.size()));
        put16(def, 43 - 8, quint32(varColumns));
        put16(def, 45 - 8, quint32(t.columns.size()));
        put32(def, 55 - 8, used.pointer());
        put32(def, 59 - 8, free.pointer());
        for (const Layout& l : layout) {
            QByteArray c(25, 0);
            const bool text = l.column.type == Type::Text || l.column.type == Type::Memo;
            c[0] = char(l.column.type);
            put16(c, 5, quint32(l.number));
            put16(c, 7, quint32(l.varIndex));
            put16(c, 9, quint32(l.number));
            if (text)
                put16(c, 11, 0x0409);
            c[15] = char((isFixed(l.column.type) ? 0x01 : 0) | 0x02);
            c[16] = char(text ? 0x01 : 0);
            put16(c, 21, quint32(l.fixedAt));
            put16(c, 23,
                  quint32(l.column.type == Type::Text     ? 2 * l.column.length
                          : l.column.type == Type::Binary ? 255
                                                          : fixedSize(l.column.type)));
            def += c;
        }
        for (const Layout& l : layout) {
            QByteArray name;
            for (QChar ch : l.column.name)
                add16(name, ch.unicode());
            // The length is in bytes, twice the name's character count.
            add16(def, quint32(name.size()));
            def += name;
        }
    }
    def.append("\xFF\xFF", 2); // no variable-column usage entries
    // The first word of def holds its own length, written once everything is in.
    put32(def, 0, quint32(def.size()));
    if (8 + def.size() > m_pageSize)
        fail(QStringLiteral("the definition of %1 does not fit a page").arg(t.name));
    // Only the Jet 4 definition page gets a free-space figure.
    if (!m_jet3)
        put16(b, 2, quint32(m_pageSize - 8 - def.size() - 8));
    std::memcpy(b.data() + 8, def.constData(), size_t(def.size()));
}

QByteArray Writer::run(const QList<Table>& tables)
{
    // Page order matters: the header is page 0, the maps are page 1, and the catalog must be page
    // 2, since its own catalog row and its writeTable call name that page.
    newPage(); // the header
    const int mapPage = newPage();
    const int catalogPage = newPage();
    Q_UNUSED(catalogPage);
    QList<int> definitions;
    for (qsizetype i = 0; i < tables.size(); ++i)
        definitions << newPage();
    m_maps.clear();
    // The usage maps of every table share page 1.
    m_maps << Page{mapPage, 0, {}, {}};

    Table catalog;
    catalog.name = QStringLiteral("MSysObjects");
    catalog.columns = {{QStringLiteral("Id"), Type::LongInteger},    {QStringLiteral("ParentId"), Type::LongInteger},
                       {QStringLiteral("Name"), Type::Text, 128},    {QStringLiteral("Type"), Type::Integer},
                       {QStringLiteral("Flags"), Type::LongInteger}, {QStringLiteral("LvProp"), Type::OleObject}};
    // Each catalog row names a table by its definition page. Apart from page, name and flags,
    // every row holds the same values.
    const auto entry = [](int page, const QString& name, qint64 flags) {
        return Row{{Value(QVariant(qlonglong(page))), Value(QVariant(qlonglong(0x0F000001))), Value(QVariant(name)),
                    Value(QVariant(qlonglong(1))), Value(QVariant(qlonglong(flags))), Value()}};
    };
    // The catalog lists itself first, then each table in order.
    catalog.rows << entry(2, catalog.name, qint64(0x80000002));
    for (qsizetype i = 0; i < tables.size(); ++i)
        catalog.rows << entry(definitions[i], tables[i].name, 0);

    // The catalog is written first, so its data pages come before those of the tables.
    writeTable(2, catalog, true);
    for (qsizetype i = 0; i < tables.size(); ++i)
        writeTable(definitions[i], tables[i], false);
    // Long-value pages are complete only once every row is encoded, so they are finished here.
    for (const Page& p : m_longPages)
        finishPage(p);
    // Every table's maps must fit on page 1; if addRow opened a second map page, this throws.
    if (m_maps.size() != 1)
        fail(QStringLiteral("the usage maps do not fit one page"));
    finishPage(m_maps.first());

    QByteArray& head = m_pages[0];
    head[1] = 0x01;
    // 15 characters and their terminating zero.
    std::memcpy(head.data() + 4, "Standard Jet DB", 16);
    // 0 for Jet 3, 1 for Jet 4.
    put32(head, 0x14, m_jet3 ? 0 : 1);
    // The part from 0x18 on is XORed with the RC4 stream. plain counts its offsets from 0x18, so
    // 0x3C - 0x18 puts code page 1252 at file offset 0x3C.
    const int hidden = m_jet3 ? 126 : 128;
    QByteArray plain(hidden, 0);
    if (m_jet3)
        put16(plain, 0x3A - 0x18, 0x0409);
    else
        put16(plain, 0x6E - 0x18, 0x0409);
    put16(plain, 0x3C - 0x18, 1252);
    const QByteArray stream = rc4(QByteArray("\xC7\xDA\x39\x6B", 4), hidden);
    for (int i = 0; i < hidden; ++i)
        head[0x18 + i] = char(plain[i] ^ stream[i]);

    QByteArray file;
    for (const QByteArray& p : m_pages)
        file += p;
    return file;
}

} // namespace

QByteArray write(Version version, const QList<Table>& tables)
{
    // Each call uses a new Writer, so no pages or maps carry over between files. Failures throw
    // std::runtime_error.
    Writer w(version);
    return w.run(tables);
}

QByteArray oleObject(const QByteArray& className, const QByteArray& nativeData)
{
    // Wraps nativeData as an OLE object of the given class: a header naming it, the object stream
    // with the class name and native data, then a short tail. For "PBrush" the display name is
    // "PBrush Object", so headerSize = 20 + 14 + 7 = 41, and the two names start at 20 and 34.
    const QByteArray pretty = className + QByteArray(" Object");
    QByteArray head;
    // 20 bytes of fixed fields, then both names with their terminating zeros.
    const int headerSize = 20 + int(pretty.size()) + 1 + int(className.size()) + 1;
    add16(head, 0x1C15);
    add16(head, quint32(headerSize));
    add32(head, 2);
    add16(head, quint32(pretty.size() + 1));
    add16(head, quint32(className.size() + 1));
    add16(head, 20);
    add16(head, quint32(20 + pretty.size() + 1));
    add32(head, 0xFFFFFFFFu);
    head += pretty + '\0' + className + '\0';
    QByteArray ole;
    add32(ole, 0x0501);
    add32(ole, 2);
    add32(ole, quint32(className.size() + 1));
    ole += className + '\0';
    add32(ole, 0); // topic
    add32(ole, 0); // item
    // nativeData follows its 32-bit length unchanged.
    add32(ole, quint32(nativeData.size()));
    ole += nativeData;
    // The presentation that follows is not needed to read the object back.
    QByteArray tail;
    add32(tail, 0x0501);
    add32(tail, 0);
    return head + ole + tail;
}

QByteArray package(const QString& label, const QString& path, const QByteArray& contents, bool unicodeNames)
{
    // Writes a word 2, then label and path as zero-terminated Latin-1, two words, the path again
    // with its 32-bit length, and the contents with theirs. When unicodeNames is set, path, label
    // and path follow as UTF-16, each after its length in characters. Characters outside Latin-1
    // keep their form only in those UTF-16 copies.
    QByteArray out;
    add16(out, 2);
    out += label.toLatin1() + '\0';
    out += path.toLatin1() + '\0';
    add16(out, 0);
    add16(out, 3);
    const QByteArray temp = path.toLatin1() + '\0';
    add32(out, quint32(temp.size()));
    out += temp;
    add32(out, quint32(contents.size()));
    out += contents;
    if (unicodeNames) {
        for (const QString& s : {path, label, path}) {
            add32(out, quint32(s.size()));
            for (QChar c : s)
                add16(out, c.unicode());
        }
    }
    return out;
}

} // namespace jetwriter
