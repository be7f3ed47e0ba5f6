/*
 * Builds the test collection: a list of entries and a list of list values, each holding the value
 * the Jet file stores and what the converted file must hold. Both tables are then written with the
 * Jet writer, and the rows and objects a conversion must carry over are counted. The Builder
 * helpers fill an entry's stored and expected maps together, so every field they write is also
 * checked, except fields added through extra. jetType and the column widths map the store's field
 * definitions onto Jet column types, and writeTable matches each entry's values to the column list
 * by name. bitmap, png and wave fill their media from a seeded generator, so every run gives the
 * same bytes.
 */
#include "jet/collectionfixture.h"

#include "store/fields.h"
#include "store/texts.h"

#include <limits>

namespace fixture {

namespace {

using jetwriter::Storage;
using jetwriter::Type;
using jetwriter::Value;
using jetwriter::Version;
using store::EntryObject;

// Little-endian, as the BMP and WAVE headers below need: add16(b, 0x1234) appends 0x34 and then
// 0x12.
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

// Builders for one entry: each sets what the Jet file stores and what the
// converted file must hold.
struct Builder {
    // The entry being built. Each call writes the stored and expected maps under the same field
    // key, so a later call for that field replaces both.
    Entry e;
    // compress only matters in Jet 4, where the writer may pack UTF-16 text into single bytes. st
    // only takes effect when the column is a memo.
    Builder& text(const char* field, const QString& s, Storage st = Storage::Auto, bool compress = true)
    {
        Value v(QVariant(s), st);
        v.compress = compress;
        e.stored[QLatin1String(field)] = v;
        e.expected[QLatin1String(field)] = {QVariant(s), std::nullopt};
        return *this;
    }
    Builder& whole(const char* field, qint64 n)
    {
        // Kept as qlonglong. For Integer and LongInteger columns the writer keeps only the low 16
        // or 32 bits.
        e.stored[QLatin1String(field)] = Value(QVariant(qlonglong(n)));
        e.expected[QLatin1String(field)] = {QVariant(qlonglong(n)), std::nullopt};
        return *this;
    }
    // Currency in ten-thousandths, and the same amount as the decimal a
    // person would write: the converted REAL is the one nearest to it.
    Builder& money(const char* field, qint64 tenThousandths, const char* decimal)
    {
        // Example: 125000 is written as the raw 64-bit Currency value, and "12.5" parses to the
        // double 12.5 that the converted column must hold.
        e.stored[QLatin1String(field)] = Value(QVariant(qlonglong(tenThousandths)));
        e.expected[QLatin1String(field)] = {QVariant(QString::fromLatin1(decimal).toDouble()), std::nullopt};
        return *this;
    }
    Builder& real(const char* field, double d)
    {
        e.stored[QLatin1String(field)] = Value(QVariant(d));
        e.expected[QLatin1String(field)] = {QVariant(d), std::nullopt};
        return *this;
    }
    Builder& object(const QByteArray& ole, const EntryObject& becomes, Storage st = Storage::Auto)
    {
        // Objects always go to OLE_Picture. The expected QVariant stays null because the result is
        // compared through the decoded EntryObject instead.
        e.stored[QStringLiteral("OLE_Picture")] = Value(QVariant(ole), st);
        e.expected[QStringLiteral("OLE_Picture")] = {QVariant(), becomes};
        return *this;
    }
    Builder& extra(const char* field, const QVariant& v)
    {
        // Stored only. It is left out of expected, where an absent field means NULL.
        e.stored[QLatin1String(field)] = Value(v);
        return *this;
    }
};

EntryObject file(const QString& name, const QString& type, const QByteArray& data)
{
    EntryObject o;
    o.fileName = name;
    o.mediaType = type;
    o.data = data;
    return o;
}

// Repeats seed with a rising counter until length is reached, then cuts. For example, longText(20,
// "ab") gives "ab0 ab1 ab2 ab3 ab4 ". The counter keeps a long text from being one block repeated
// exactly.
QString longText(int length, const QString& seed)
{
    QString out;
    for (int i = 0; out.size() < length; ++i)
        out += seed + QString::number(i) + u' ';
    return out.left(length);
}

// Each byte comes from one linear congruential step and keeps bits 16 to 23 of the state. The same
// length and seed always give the same bytes, and different seeds give different streams.
QByteArray bytesOf(int length, quint8 seed)
{
    QByteArray b(length, 0);
    quint32 x = seed;
    for (int i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = char(x >> 16);
    }
    return b;
}

// Chooses the column types the writer must produce. Quantity is a 2-byte Integer only in Jet 3,
// and Present_day is a Double only in Jet 4; this matches the limits the entries below store.
// Texts of width 240 or more become memos.
jetwriter::Type jetType(const store::FieldDef& f, Version v)
{
    switch (f.type) {
    case store::FieldType::Integer:
        return f.name == "Quantity" && v == Version::Jet3 ? Type::Integer : Type::LongInteger;
    case store::FieldType::Decimal:
        return f.name == "Present_day" && v == Version::Jet4 ? Type::Double : Type::Currency;
    case store::FieldType::Object:
        return Type::OleObject;
    case store::FieldType::Text:
        return f.width >= 240 ? Type::Memo : Type::Text;
    }
    return Type::Text;
}

// Values are looked up by column name, so a field an entry never set comes back as a default
// Value, which the writer treats as missing. autoNumber goes into the table definition unchanged.
QByteArray writeTable(Version v, const QString& name, const QList<jetwriter::Column>& columns, const QList<Entry>& rows,
                      quint32 autoNumber = 0)
{
    jetwriter::Table t;
    t.name = name;
    t.autoNumber = autoNumber;
    t.columns = columns;
    for (const Entry& e : rows) {
        jetwriter::Row r;
        r.deleted = e.deleted;
        r.moved = e.moved;
        for (const jetwriter::Column& c : columns)
            r.values << e.stored.value(c.name);
        t.rows << r;
    }
    return jetwriter::write(v, {t});
}

} // namespace

QByteArray bitmap(int width, int height)
{
    // Builds a 24-bit BMP: a 14-byte file header, a 40-byte info header, then rows padded to a
    // multiple of four bytes. For width 8 the stride is (24 + 3) / 4 * 4 = 24, and 8 rows give 192
    // pixel bytes, so the size field holds 14 + 40 + 192 = 246. Width 5 would pad each 15-byte row
    // to 16.
    const int stride = (width * 3 + 3) / 4 * 4;
    const int pixels = stride * height;
    QByteArray b("BM");
    add32(b, quint32(14 + 40 + pixels));
    add32(b, 0);
    add32(b, 14 + 40);
    add32(b, 40);
    add32(b, quint32(width));
    add32(b, quint32(height));
    // One plane, 24 bits a pixel, and the 0 after them for no compression.
    add16(b, 1);
    add16(b, 24);
    add32(b, 0);
    add32(b, quint32(pixels));
    add32(b, 2835);
    add32(b, 2835);
    add32(b, 0);
    add32(b, 0);
    return b + bytesOf(pixels, 7);
}

// Starts with the fixed eight-byte start of a PNG, so png(40000) is exactly 40000 bytes long.
QByteArray png(int bytes) { return QByteArray("\x89PNG\r\n\x1A\n", 8) + bytesOf(bytes - 8, 11); }

// Builds mono 16-bit PCM at 11025 samples a second. wave(4000) has 8000 data bytes, and the RIFF
// size is 36 + 8000 = 8036, which counts everything after the first eight bytes.
QByteArray wave(int samples)
{
    QByteArray data = bytesOf(samples * 2, 3);
    QByteArray b("RIFF");
    add32(b, quint32(36 + data.size()));
    b += "WAVEfmt ";
    add32(b, 16);
    add16(b, 1);
    add16(b, 1);
    // 11025 frames a second of 2 bytes each give the byte rate of 22050 and the block size of 2
    // that follow.
    add32(b, 11025);
    add32(b, 22050);
    add16(b, 2);
    add16(b, 16);
    b += "data";
    add32(b, quint32(data.size()));
    return b + data;
}

Collection collection(Version version)
{
    const bool jet4 = version == Version::Jet4;
    Collection c;
    c.version = version;

    // Each entry has its own scope so that each Builder starts empty. The list order is the row
    // order written to the file.
    QList<Entry>& e = c.entries;
    {
        Builder b;
        b.whole("ID", 1).text("Number", QStringLiteral("1999-1")).text("Copy", QStringLiteral("No"));
        // Every short text field holds its own name; the long ones follow.
        for (const store::FieldDef& f : store::kEntryFields) {
            // Memos and the two fields set just above are skipped, so this loop never overwrites
            // them.
            if (f.type != store::FieldType::Text || f.width >= 240 || f.name == "Number" || f.name == "Copy")
                continue;
            const std::string name(f.name);
            // Cut to the field's width so the Text column can hold it. A width of 6 would turn
            // "Mint one" into "Mint o".
            b.text(name.c_str(), QString(store::latin1(f.name) + QStringLiteral(" one")).left(f.width));
        }
        b.whole("Quantity", 3).money("Purchase", 125000, "12.5");
        // Present_day is a Double in Jet 4 and Currency in Jet 3, so the same entry stores either
        // a double or ten-thousandths, where 200000 is 20.
        if (jet4)
            b.real("Present_day", 20.75);
        else
            b.money("Present_day", 200000, "20");
        b.text("Varieties", QStringLiteral("Plain edge and milled edge"));
        // The same bytes go into the PBrush wrapper and into the expected file, so the conversion
        // must unwrap them exactly.
        const QByteArray bmp = bitmap(8, 8);
        b.object(jetwriter::oleObject("PBrush", bmp),
                 file(QStringLiteral("Picture.bmp"), QStringLiteral("image/bmp"), bmp));
        b.extra("Insured", QVariant(true));
        e << b.e;
    }
    {
        Builder b;
        b.whole("ID", 2).text("Number", QStringLiteral("A-2")).text("Country", QStringLiteral("Österreich"));
        b.text("Denomination", QStringLiteral("€ 2")).text("Mint", QStringLiteral("Münze Wien"));
        b.text("Remarks", QStringLiteral("„Prägung“ – 1 000 Stück … für 2 €"));
        // Jet 3 texts must all encode in code page 1252 or the writer throws, so characters
        // outside it appear only in this branch.
        if (jet4) {
            // Beyond any one code page, and texts stored without compression.
            b.text("Topic", QStringLiteral("Ελληνικά κέρματα"));
            b.text("Obverse_Legend", QStringLiteral("Āē ₹ ✓"), Storage::Auto, true);
            b.text("Reverse_Legend", QStringLiteral("plain UCS-2"), Storage::Auto, false);
            // The blackletter letters are surrogate pairs, written as two UTF-16 units each.
            b.text("History", QStringLiteral("𝔊𝔬𝔩𝔡 and ∑ in a note"), Storage::OneRow, false);
        } else {
            // Every character here exists in code page 1252.
            b.text("Topic", QStringLiteral("Ça coûte 5 ¢ — ß"));
        }
        b.whole("Quantity", 1);
        e << b.e;
    }
    {
        // Empty apart from missing.
        Builder b;
        // Empty strings are present values, unlike fields that are never set, which stay missing.
        b.whole("ID", 3).text("Number", QStringLiteral("")).text("Topic", QStringLiteral(""));
        b.text("Remarks", QStringLiteral("")).text("Copy", QStringLiteral("Yes"));
        if (jet4)
            b.real("Present_day", 0.0);
        else
            b.money("Present_day", 0, "0");
        // The empty object is set by hand: object() would require a decoded file, while an empty
        // value must come back as an empty byte array.
        b.e.stored[QStringLiteral("OLE_Picture")] = Value(QVariant(QByteArray("", 0)));
        b.e.expected[QStringLiteral("OLE_Picture")] = {QVariant(QByteArray("", 0)), std::nullopt};
        e << b.e;
    }
    {
        // Long memos: in the row, in one long-value row, over several pages.
        Builder b;
        b.whole("ID", 4).text("Number", QStringLiteral("Long"));
        // 300 characters forced into the row, although Auto keeps data in the row only up to 64
        // bytes.
        b.text("Varieties", longText(300, QStringLiteral("variety")), Storage::InRow);
        // 1500 characters fit one long-value row in both formats, since Jet 3 allows rows of up to
        // 2036 bytes.
        b.text("History", longText(1500, QStringLiteral("history")), Storage::OneRow);
        // Longer than the library's default buffer for a value (16 KiB).
        b.text("Notes", longText(20000, QStringLiteral("note ü")), Storage::Chain);
        // The € is one byte in Jet 3 but 0x20AC in Jet 4, so the packed text switches width around
        // each one.
        b.text("Period", longText(2500, QStringLiteral("€ period")), Storage::Chain);
        for (const char* f : {"Obverse_Design", "Reverse_Design", "Obverse_Legend", "Reverse_Legend", "Topic"})
            b.text(f, longText(40, QLatin1String(f)));
        e << b.e;
    }
    {
        // Currency at its limits.
        Builder b;
        b.whole("ID", 5).text("Number", QStringLiteral("Limits"));
        // The qint64 maximum, 9223372036854775807 ten-thousandths, is this decimal. The nearest
        // double to it is what must come back.
        b.money("Purchase", std::numeric_limits<qint64>::max(), "922337203685477.5807");
        if (jet4)
            b.real("Present_day", std::numeric_limits<double>::max());
        else
            b.money("Present_day", std::numeric_limits<qint64>::min(), "-922337203685477.5808");
        // The largest value the Quantity column holds: 32767 for the 2-byte Jet 3 Integer,
        // 2147483647 for the 4-byte LongInteger.
        b.whole("Quantity", jet4 ? std::numeric_limits<qint32>::max() : std::numeric_limits<qint16>::max());
        e << b.e;
    }
    {
        Builder b;
        b.whole("ID", 6).text("Number", QStringLiteral("Small"));
        // One ten-thousandth, the smallest Currency step.
        b.money("Purchase", 1, "0.0001");
        if (jet4)
            b.real("Present_day", 0.1);
        else
            b.money("Present_day", -1, "-0.0001");
        b.whole("Quantity", jet4 ? std::numeric_limits<qint32>::min() : std::numeric_limits<qint16>::min());
        e << b.e;
    }
    {
        // A packaged file over several pages.
        Builder b;
        b.whole("ID", 7).text("Number", QStringLiteral("Package"));
        // The package wraps 40000 picture bytes, so Chain spreads them over at least 10 pages of
        // 4076 bytes in Jet 4, or 20 pages of 2032 bytes in Jet 3.
        const QByteArray picture = png(40000);
        b.object(
            jetwriter::oleObject("Package", jetwriter::package(QStringLiteral("coin front.png"),
                                                               QStringLiteral("C:\\Coins\\coin front.png"), picture)),
            file(QStringLiteral("coin front.png"), QStringLiteral("image/png"), picture), Storage::Chain);
        e << b.e;
    }
    {
        Builder b;
        b.whole("ID", 8).text("Number", QStringLiteral("Sound"));
        // 4000 samples make 8044 bytes of WAVE, more than one page holds in either format.
        const QByteArray sound = wave(4000);
        b.object(jetwriter::oleObject("SoundRec", sound),
                 file(QStringLiteral("Sound.wav"), QStringLiteral("audio/x-wav"), sound), Storage::Chain);
        e << b.e;
    }
    {
        // An object of a kind the program does not know stays as it is.
        Builder b;
        b.whole("ID", 9).text("Number", QStringLiteral("Unknown"));
        const QByteArray ole = jetwriter::oleObject(
            "Word.Document.8", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + bytesOf(3000, 5));
        // The expected file is the whole OLE value, named after its class with ".ole".
        b.object(ole, file(QStringLiteral("Word.Document.8.ole"), QStringLiteral("application/octet-stream"), ole));
        e << b.e;
    }
    {
        // The bytes of a picture with no OLE header at all.
        Builder b;
        b.whole("ID", 10).text("Number", QStringLiteral("Bare"));
        const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + bytesOf(600, 9);
        // No OLE wrapper at all: the raw bytes are stored in one long-value row and must come back
        // unchanged as the expected file.
        b.object(jpeg, file(QStringLiteral("Picture.jpg"), QStringLiteral("image/jpeg"), jpeg), Storage::OneRow);
        e << b.e;
    }
    {
        // An older package, with its names only in ANSI.
        Builder b;
        b.whole("ID", 11).text("Number", QStringLiteral("Gif"));
        const QByteArray gif = QByteArray("GIF89a") + bytesOf(200, 13);
        // false leaves out the UTF-16 copies of the names, so only the Latin-1 ones remain.
        b.object(jetwriter::oleObject("Package", jetwriter::package(QStringLiteral("stamp.gif"),
                                                                    QStringLiteral("stamp.gif"), gif, false)),
                 file(QStringLiteral("stamp.gif"), QStringLiteral("image/gif"), gif));
        e << b.e;
    }
    {
        Builder b;
        b.whole("ID", 12).text("Number", QStringLiteral("Deleted")).text("Topic", QStringLiteral("gone"));
        // Written with the deleted flag in its row offset. It is excluded from the live counts
        // below.
        b.e.deleted = true;
        e << b.e;
    }
    {
        Builder b;
        b.whole("ID", 13).text("Number", QStringLiteral("Moved")).text("Topic", QStringLiteral("grew and moved"));
        // The writer leaves a pointer in this row's place and writes the row itself after all the
        // others.
        b.e.moved = true;
        e << b.e;
    }
    {
        Builder b;
        // ID 40 after 13 leaves a gap in the IDs, and the autonumber of 45 stays above every ID
        // kept.
        b.whole("ID", 40).text("Number", QStringLiteral("Gap")).text("Copy", QStringLiteral("Yes"));
        b.extra("Insured", QVariant(false));
        e << b.e;
    }

    QList<Entry>& l = c.listValues;
    // An invalid QVariant leaves Data unset, so that row stores NULL rather than an empty string.
    // Each value names the list it updates.
    const auto value = [&l](const QVariant& data, const char* list, bool deleted = false, bool moved = false) {
        Builder b;
        if (data.isValid())
            b.text("Data", data.toString());
        b.text("List_Update", QLatin1String(list));
        b.e.deleted = deleted;
        b.e.moved = moved;
        l << b.e;
    };
    value(QStringLiteral("Österreich"), "Country");
    value(QStringLiteral("€ 5"), "Denomination");
    value(QStringLiteral(""), "Metal");
    // Shape gets a NULL Data, unlike the empty one Metal got just above.
    value(QVariant(), "Shape");
    value(QStringLiteral("Gold"), "Metal");
    value(QStringLiteral("Silver"), "Metal", true);
    value(QStringLiteral("Bronze"), "Metal", false, true);
    // Greek is outside code page 1252, so only Jet 4 gets this value.
    if (jet4)
        value(QStringLiteral("Ελλάδα"), "Country");

    QList<jetwriter::Column> ferlo;
    for (const store::FieldDef& f : store::kEntryFields)
        ferlo << jetwriter::Column{store::latin1(f.name), jetType(f, version),
                                   f.width > 0 && f.width < 240 ? f.width : 255};
    ferlo << jetwriter::Column{QStringLiteral("Insured"), Type::Boolean};
    c.entriesFile = writeTable(version, QStringLiteral("ferlo"), ferlo, c.entries, quint32(c.autoNumber));
    const QList<jetwriter::Column> dataTbl{{QStringLiteral("Data"), Type::Text, 40},
                                           {QStringLiteral("List_Update"), Type::Text, 40}};
    c.dataFile = writeTable(version, QStringLiteral("data_tbl"), dataTbl, c.listValues);

    // Counts what a conversion must carry. With the entries above this is 13 live entries and 6
    // objects: entry 3's empty value has no decoded file, and entry 12 is deleted.
    for (const Entry& x : c.entries)
        if (!x.deleted) {
            ++c.liveEntries;
            if (x.expected.value(QStringLiteral("OLE_Picture")).object)
                ++c.objects;
        }
    // This gives 7 live list values in Jet 4 and 6 in Jet 3: Silver is deleted, while the moved
    // Bronze still counts.
    for (const Entry& x : c.listValues)
        c.liveListValues += x.deleted ? 0 : 1;
    return c;
}

} // namespace fixture
