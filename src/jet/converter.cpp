/*
 * Converts one table of a Jet file, the entries or the pick lists, into a new store database.
 * convertJetFile matches our fields to the stored columns by name and checks with accepts that
 * each column type fits. It then reads every row and turns each value through ValueConverter into
 * what our column holds, writing all rows inside one transaction. Entries without an ID are
 * written last, then the new file is checked and synced. On a failure after the target is first
 * cleared, the target and its side files are removed. Notes for the user, including rounded
 * currency amounts, are gathered in the ConversionSummary.
 */
#include "jet/converter.h"

#include "jet/jetreader.h"
#include "jet/oleobject.h"
#include "store/database.h"
#include "store/fields.h"
#include "store/objectformat.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "store/tablerows.h"
#include "store/texts.h"

#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <span>
#include <unistd.h>

namespace jet {

namespace {

// Column types each kind of field of ours can take in without losing anything.
bool accepts(store::FieldType target, int type)
{
    // Date and time columns fall through to the final false: no field of ours takes them, so a
    // field matched to one stops the conversion.
    switch (JetType(type)) {
    case JetType::Text:
    case JetType::Memo:
    case JetType::Boolean:
        return target == store::FieldType::Text;
    case JetType::Byte:
    case JetType::Integer:
    case JetType::LongInteger:
    case JetType::Currency:
    case JetType::Single:
    case JetType::Double:
        // Numbers fit a text, whole or decimal field; a whole field still refuses a value with a
        // fraction when whole() meets it.
        return target != store::FieldType::Object;
    case JetType::OleObject:
    case JetType::Binary:
        return target == store::FieldType::Object;
    case JetType::DateTime:
        break;
    }
    return false;
}

// The shortest decimal that reads back as the same number. A Single is
// written at its own precision: 38.6, not the 38.59999847... it widens to.
QString shortestText(double d, bool single)
{
    // std::to_chars without a precision writes the shortest text that parses back to the same
    // value, and the float overload makes it the shortest for a float. 64 chars hold any such
    // text.
    char buf[64];
    const auto r = single ? std::to_chars(buf, buf + sizeof buf, float(d)) : std::to_chars(buf, buf + sizeof buf, d);
    return QString::fromLatin1(buf, r.ptr - buf);
}

QString fewIds(const QList<qint64>& ids)
{
    QStringList shown;
    for (qsizetype i = 0; i < ids.size() && i < 10; ++i)
        shown << QString::number(ids[i]);
    QString out = shown.join(QStringLiteral(", "));
    if (ids.size() > 10)
        out += QStringLiteral(" and %1 more").arg(ids.size() - 10);
    return out;
}

// Names the row being converted in a message; made only when one is needed.
struct Entry {
    bool entries = true;
    qint64 number = 0;
    QVariant id;

    QString text() const
    {
        // Once the ID is converted it names the row; before that, or when there is none, the row's
        // 1-based place in the read order serves.
        if (id.isValid())
            return QStringLiteral("the entry with ID %1").arg(id.toLongLong());
        return entries ? QStringLiteral("entry %1").arg(number) : QStringLiteral("list value %1").arg(number);
    }
};

void syncToDisk(const QString& path)
{
    // The file is opened read-only just to get a descriptor for fsync. A failure to open or to
    // sync throws, closing the descriptor if it was opened.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw JetError(QStringLiteral("The new file could not be written to the disk."));
    }
    ::close(fd);
}

void removeFile(const QString& path)
{
    // Also removes the journal, write-ahead log and shared-memory files SQLite may keep beside a
    // database, so none is left from an earlier attempt.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// Turns one stored value into what our column of that kind holds.
class ValueConverter {
public:
    // Holds the summary by reference to count the objects it keeps; convertJetFile sets currentId
    // for each row and reads rounded at the end.
    ValueConverter(ConversionSummary& summary) : m_summary(summary) {}

    QVariant convert(const store::FieldDef& f, int type, const JetValue& v, const Entry& entry)
    {
        // A stored null becomes an invalid QVariant, the missing value, whatever the field's kind.
        if (v.isNull())
            return {};
        switch (f.type) {
        case store::FieldType::Text:
            return text(type, v);
        case store::FieldType::Integer:
            return whole(f, v, entry);
        case store::FieldType::Decimal:
            return decimal(f, type, v, entry);
        case store::FieldType::Object:
            return object(v, entry);
        }
        return {};
    }

    QList<qint64> rounded; // IDs of entries with a currency value a REAL cannot hold exactly
    // The ID of the row being converted, set before its values are; it is 0 when the row has none.
    qint64 currentId = 0;

private:
    static QVariant text(int type, const JetValue& v)
    {
        switch (v.kind) {
        case JetValue::Kind::Text:
            // An empty text stays an empty text, apart from a missing one.
            return v.text.isNull() ? QVariant(QStringLiteral("")) : QVariant(v.text);
        case JetValue::Kind::Whole:
            // The program keeps its own flags as the texts "Yes" and "No".
            if (JetType(type) == JetType::Boolean)
                return v.whole ? QStringLiteral("Yes") : QStringLiteral("No");
            return QString::number(v.whole);
        case JetValue::Kind::Currency:
            // Currency goes to a text field as an exact decimal, so 123450 gives 12.345.
            return currencyText(v.whole);
        case JetValue::Kind::Real:
            return shortestText(v.real, JetType(type) == JetType::Single);
        // Any other kind of value gives a missing value.
        default:
            return {};
        }
    }

    static QVariant whole(const store::FieldDef& f, const JetValue& v, const Entry& entry)
    {
        switch (v.kind) {
        case JetValue::Kind::Whole:
            return QVariant(qlonglong(v.whole));
        case JetValue::Kind::Currency:
            // Currency counts in ten-thousandths, so only a multiple of 10000 is whole: 50000
            // gives 5, while 12345 falls through to the error.
            if (v.whole % 10000 == 0)
                return QVariant(qlonglong(v.whole / 10000));
            break;
        case JetValue::Kind::Real:
            // The bound stays below 2^53, where every double is an exact integer, and keeps the
            // cast within qint64.
            if (std::isfinite(v.real) && v.real == std::trunc(v.real) && std::fabs(v.real) < 9.0e15)
                return QVariant(qlonglong(v.real));
            break;
        default:
            break;
        }
        // Reached for a fraction, an infinite or too large real, or any other kind of value.
        throw JetError(QStringLiteral("The field \"%1\" of %2 holds a value that is not a whole number.")
                           .arg(store::latin1(f.name), entry.text()));
    }

    QVariant decimal(const store::FieldDef& f, int type, const JetValue& v, const Entry& entry)
    {
        switch (v.kind) {
        case JetValue::Kind::Whole:
            return QVariant(double(v.whole));
        case JetValue::Kind::Currency: {
            const double d = currencyToReal(v.whole);
            // A rounding is noted once per entry: a second rounded field in the same row finds its
            // ID already last in the list.
            if (!currencyKeptExactly(v.whole, d))
                if (rounded.isEmpty() || rounded.last() != currentId)
                    rounded << currentId;
            return QVariant(d);
        }
        case JetValue::Kind::Real:
            // SQLite would keep a NaN as a missing value.
            if (std::isnan(v.real))
                break;
            // A Single holds about seven digits; the amount is the decimal it
            // stands for (12.3), not its binary value widened (12.30000019...).
            if (JetType(type) == JetType::Single && std::isfinite(v.real)) {
                // Only finite Singles go through their text; an infinity is kept as it is below.
                const QByteArray digits = shortestText(v.real, true).toLatin1();
                double d = 0.0;
                std::from_chars(digits.constData(), digits.constData() + digits.size(), d);
                return QVariant(d);
            }
            return QVariant(v.real);
        default:
            break;
        }
        // Reached for a NaN and for kinds of value that are not numbers.
        throw JetError(QStringLiteral("The field \"%1\" of %2 holds a value that is not a number.")
                           .arg(store::latin1(f.name), entry.text()));
    }

    QVariant object(const JetValue& v, const Entry& entry)
    {
        if (v.bytes.isEmpty())
            return QVariant(QByteArray("", 0)); // an empty value, not a missing one
        // The OLE wrapping is turned into our object and encoded again; an object that cannot be
        // encoded stops the conversion, naming the entry.
        const store::EntryObject o = objectFromOle(v.bytes);
        const store::Result<QByteArray> stored = store::encodeObject(o);
        if (!stored.ok())
            throw JetError(QStringLiteral("The object of %1 cannot be kept: %2").arg(entry.text(), stored.error));
        // Only non-empty objects that were kept are counted.
        ++m_summary.objects;
        return QVariant(*stored.value);
    }

    ConversionSummary& m_summary;
};

} // namespace

// Writes ten-thousandths as a decimal with trailing zeros dropped: -123450 gives -12.345, 50000
// gives 5. The magnitude is negated as unsigned, so the most negative qint64 does not overflow.
QString currencyText(qint64 v)
{
    const bool negative = v < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(v) : quint64(v);
    QString out = (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 10000);
    if (const quint64 frac = magnitude % 10000) {
        // The fraction is padded to four digits first, so 500 becomes 0500 and then .05, not .5.
        QString digits = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(u'0'))
            digits.chop(1);
        out += u'.' + digits;
    }
    return out;
}

double currencyToReal(qint64 v)
{
    // Parsing the exact decimal rounds once, to the nearest REAL; dividing a
    // double would round twice for the largest amounts.
    const QByteArray text = currencyText(v).toLatin1();
    double d = 0.0;
    std::from_chars(text.constData(), text.constData() + text.size(), d);
    return d;
}

// True when d times 10000 lies within half a unit of v, so rounding d back to four decimals gives
// v again. A non-finite d never qualifies, and zero matches only zero.
bool currencyKeptExactly(qint64 v, double d)
{
    if (!std::isfinite(d))
        return false;
    if (d == 0.0)
        return v == 0;
    // d = mantissa * 2^exponent exactly; compare d * 10000 with v without
    // rounding anything on the way.
    int exponent = 0;
    const double fraction = std::frexp(d, &exponent);
    // frexp gives a fraction in [0.5, 1); times 2^53 it is a whole number holding all of d's bits.
    // For d = 5.0: fraction 0.625, exponent 3, mantissa 5·2^50, shift 50.
    const auto mantissa = qint64(std::ldexp(fraction, 53));
    const int shift = 53 - exponent; // d = mantissa / 2^shift
    const quint64 magnitude = v < 0 ? quint64(0) - quint64(v) : quint64(v);
    // bits is the length of |v| in bits; it keeps v·2^shift inside the 128-bit range below.
    const int bits = magnitude == 0 ? 0 : 64 - __builtin_clzll(magnitude);
    // Beyond these d and v are too far apart to be the same amount.
    if (shift < 0 || shift + bits > 120)
        return false;
    // Both sides are scaled by 2^shift to stay whole, comparing mantissa·10000 with v·2^shift. For
    // d = 5.0 and v = 50000 they are equal and diff is 0.
    const __int128 scaled = __int128(mantissa) * 10000;
    const __int128 target = __int128(v) * (__int128(1) << shift);
    const __int128 diff = scaled - target;
    if (shift == 0)
        return diff == 0;
    // half is 0.5 in these units; the bounds are strict, so an exact tie does not count as kept.
    const __int128 half = __int128(1) << (shift - 1);
    return diff > -half && diff < half;
}

// Throws JetError on any failure. Failures before the target is first cleared leave the target as
// it was; later ones remove it.
ConversionSummary convertJetFile(CollectionFile which, const QString& source, const QString& target,
                                 const Progress& progress)
{
    const bool entries = which == CollectionFile::Entries;
    const QString table = entries ? store::latin1(store::kEntriesTable) : store::latin1(store::kDataTable);
    const std::span<const store::FieldDef> fields = entries ? std::span<const store::FieldDef>(store::kEntryFields)
                                                            : std::span<const store::FieldDef>(store::kDataTblFields);

    JetDatabase db(source);
    if (!db.hasTable(table))
        throw JetError(entries ? QStringLiteral("The file holds no table \"ferlo\"; it is not a collection of entries.")
                               : QStringLiteral("The file holds no table \"data_tbl\"; it holds no pick lists."));
    const QList<JetColumn> columns = db.columns(table);

    // Where each of our fields lies among the stored columns; -1 when the
    // file does not have it (every entry then has it empty).
    QList<int> source_of;
    // Our fields are matched to columns by name, ignoring case; a field with no column stays -1.
    for (const store::FieldDef& f : fields) {
        int found = -1;
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].name.compare(store::latin1(f.name), Qt::CaseInsensitive) == 0)
                found = i;
        // A column type that would lose data stops the conversion before anything is written.
        if (found >= 0 && !accepts(f.type, columns[found].type))
            throw JetError(QStringLiteral("The field \"%1\" holds %2 values, which the program cannot keep in it.")
                               .arg(store::latin1(f.name), typeName(columns[found].type)));
        source_of << found;
    }
    ConversionSummary summary;
    QStringList leftBehind;
    // Stored columns that no field of ours names are only reported in a note, not copied.
    for (const JetColumn& c : columns) {
        bool ours = false;
        for (const store::FieldDef& f : fields)
            ours = ours || c.name.compare(store::latin1(f.name), Qt::CaseInsensitive) == 0;
        if (!ours)
            leftBehind << u'"' + c.name + u'"';
    }
    if (!leftBehind.isEmpty())
        summary.notes
            << (leftBehind.size() == 1
                    ? QStringLiteral(
                          "The table \"%1\" of \"%2\" also has the field %3, which the program does not use; "
                          "it stays in the kept Jet file.")
                    : QStringLiteral(
                          "The table \"%1\" of \"%2\" also has the fields %3, which the program does not use; "
                          "they stay in the kept Jet file."))
                   .arg(table, QFileInfo(source).fileName(), leftBehind.join(QStringLiteral(", ")));
    // Only the entries table has an ID; its index among our fields lets each row's ID be converted
    // first.
    const int idColumn =
        entries
            ? int(std::find_if(fields.begin(), fields.end(), [](const store::FieldDef& f) { return f.name == "ID"; }) -
                  fields.begin())
            : -1;

    // counts gives the row total for progress and the stored auto number from which new IDs
    // continue.
    const JetDatabase::TableCounts counts = db.counts(table);
    if (progress)
        progress(0, counts.rows);
    // Anything an earlier attempt left at the target is cleared before the new file is created.
    removeFile(target);
    ValueConverter convert(summary);
    try {
        {
            // A rollback journal, not a log: when the file is closed it holds
            // everything by itself, and a write that fails on the way fails
            // the conversion instead of a checkpoint at close that nobody
            // hears of.
            auto out = store::Database::create(target, store::Database::Journal::Rollback);
            if (entries)
                store::createEntriesSchema(*out);
            else
                store::createDataSchema(*out);
            QStringList names;
            for (const store::FieldDef& f : fields)
                names << store::latin1(f.name);
            // All rows, and the continuation of IDs, are written inside one transaction.
            store::inTransaction(*out, [&] {
                store::RowWriter insert(*out, table, names);
                const auto insertRow = [&](const QVariantList& values, const Entry& entry) {
                    try {
                        insert.add(values);
                    } catch (const store::StoreError& e) {
                        // A failed insert is reported as a duplicate ID only when that ID is
                        // already in the new table; any other store error names the row and gives
                        // the store's message.
                        if (idColumn >= 0 && values[idColumn].isValid() && store::hasEntryId(*out, values[idColumn]))
                            throw JetError(QStringLiteral("Two entries have the ID %1; the program needs every entry's "
                                                          "ID to be different.")
                                               .arg(values[idColumn].toLongLong()));
                        throw JetError(QStringLiteral("%1 cannot be kept: %2").arg(entry.text(), e.message()));
                    }
                };
                // Entries without an ID get new ones after all the others, so
                // that no new ID can take one an entry already has.
                QList<std::pair<QVariantList, Entry>> withoutId;
                db.readRows(table, [&](const QList<JetValue>& row) {
                    // The row's number is its 1-based place in the read order, counted before this
                    // row is added.
                    Entry entry{entries, summary.rows + 1, {}};
                    // The ID is converted before the other values, so their error messages and the
                    // record of rounded amounts name it.
                    if (idColumn >= 0 && source_of[idColumn] >= 0) {
                        const int from = source_of[idColumn];
                        entry.id = convert.convert(fields[idColumn], columns[from].type, row[from], entry);
                    }
                    const QVariant& id = entry.id;
                    convert.currentId = id.isValid() ? id.toLongLong() : 0;
                    QVariantList values;
                    for (qsizetype i = 0; i < qsizetype(fields.size()); ++i) {
                        const int from = source_of[i];
                        // The already converted ID is reused in its column, and a field the file
                        // lacks stays missing.
                        values << (i == idColumn ? id
                                   : from < 0    ? QVariant()
                                                 : convert.convert(fields[i], columns[from].type, row[from], entry));
                    }
                    if (entries && !id.isValid())
                        withoutId << std::make_pair(values, entry);
                    else
                        insertRow(values, entry);
                    ++summary.rows;
                    // Progress is reported every 1000 rows, plus once before the first and once
                    // after the last.
                    if (progress && summary.rows % 1000 == 0)
                        progress(summary.rows, counts.rows);
                });
                // Deferred rows are inserted in read order, after every stored ID is in place.
                for (const auto& [values, entry] : std::as_const(withoutId))
                    insertRow(values, entry);
                // One row gives "1 entry had no ID; the program gave it a new ID."; three give "3
                // entries … gave them new IDs."
                if (!withoutId.isEmpty())
                    summary.notes << QStringLiteral("%1 entr%2 had no ID; the program gave %3 new ID%4.")
                                         .arg(withoutId.size())
                                         .arg(withoutId.size() == 1 ? QStringLiteral("y") : QStringLiteral("ies"))
                                         .arg(withoutId.size() == 1 ? QStringLiteral("it a") : QStringLiteral("them"))
                                         .arg(withoutId.size() == 1 ? QString() : QStringLiteral("s"));
                // New IDs continue after the file's stored auto number, or after 0 when that
                // number is negative.
                if (entries)
                    store::continueIdsAfter(*out, std::max<qint64>(counts.autoNumber, 0));
            });
        }
        // The block above has ended the database's scope, so the check reads the finished file,
        // given the table and the number of rows converted.
        const QString problem = store::Database::checkWhole(target, table, summary.rows);
        if (!problem.isEmpty())
            throw JetError(QStringLiteral("The new file is not complete: %1").arg(problem));
        // Only a file that passed the check is synced; a failing sync throws, and the file is
        // removed below.
        syncToDisk(target);
        if (progress)
            progress(summary.rows, summary.rows);
    } catch (const store::StoreError& e) {
        removeFile(target);
        throw JetError(QStringLiteral("The new file cannot be written: %1").arg(e.message()));
    } catch (...) {
        removeFile(target);
        throw;
    }
    // The rounding note is added only once the file is complete, naming the entries by ID.
    if (!convert.rounded.isEmpty())
        summary.notes << QStringLiteral("%1 entr%2 (ID %3) had a currency amount too large to be held exactly; "
                                        "it was rounded to the nearest value the program can hold. "
                                        "The kept Jet file has the exact amount.")
                             .arg(convert.rounded.size())
                             .arg(convert.rounded.size() == 1 ? QStringLiteral("y") : QStringLiteral("ies"))
                             .arg(fewIds(convert.rounded));
    return summary;
}

} // namespace jet
