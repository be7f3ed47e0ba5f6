/*
 * Moves the collection's ferlo table to and from CSV. exportFile writes each entry's non-object
 * fields in ID order through a QSaveFile. importFile reads the file twice: first through readPlan
 * for the header alone, then row by row inside one SQLite transaction. Reading goes through
 * Reader, a libcsv wrapper that hands each row of Cells to a callback; null cells mark empty
 * unquoted values, apart from a quoted empty text. Headers reach fields through key() and the
 * caption table, cells are checked against the store's field definitions, date pairs are completed
 * from either text, and the results gather in an Outcome that describe turns into a report.
 */
#include "transfer/csvio.h"

#include "dates/datetexts.h"
#include "store/database.h"
#include "store/exporttarget.h"
#include "store/fields.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "store/texts.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <cstdint>
#include <csv.h>
#include <optional>

namespace transfer::csv {

namespace {

// Captions of the main window that name one field and are not that field's
// name already ("Legend" and "Designer(s)" stand beside two boxes each).
struct CaptionName {
    const char* caption;
    const char* field;
};
// Searched only after every field name has failed to match, so a caption never shadows a field
// with the same key; "Entry ID Number", for example, leads to ID.
constexpr CaptionName kCaptionNames[] = {
    {"Entry ID Number", "ID"},        {"On loan to", "On_Loan_to"},         {"Purchase Value", "Purchase"},
    {"Current Value", "Present_day"}, {"Obverse Design", "Obverse_Design"}, {"Reverse Design", "Reverse_Design"},
};

// A header as a key: case ignored, spaces and underscores alike, a trailing
// colon dropped.
QString key(QString header)
{
    // Trims both before and after the colon goes, so " Current Value : " becomes "current_value";
    // both sides of each comparison pass through here, so "Obverse Design" and "Obverse_Design"
    // meet as "obverse_design".
    header = header.trimmed();
    if (header.endsWith(u':'))
        header.chop(1);
    return header.trimmed().toCaseFolded().replace(u' ', u'_');
}

// Returns the field a header names, or an empty string when neither a field name nor a caption
// matches; readPlan turns that empty result into a column that is not imported.
QString fieldForHeader(const QString& header)
{
    const QString k = key(header);
    for (const QString& f : fieldNames())
        if (key(f) == k)
            return f;
    for (const CaptionName& c : kCaptionNames)
        if (key(QString::fromLatin1(c.caption)) == k)
            return QString::fromLatin1(c.field);
    return {};
}

// Largest field the reader holds; a longer one is not a collection's.
constexpr size_t kMaxFieldBytes = 64u << 20;

// One parsed cell: null is set when libcsv passes no data, which with CSV_EMPTY_IS_NULL is an
// empty unquoted cell; a quoted "" arrives as zero bytes with null false.
struct Cell {
    QByteArray bytes;
    bool null = false;
};

// Reads a file row by row with libcsv. handler gets each row; false from it
// stops the reading.
class Reader {
public:
    explicit Reader(std::function<bool(QList<Cell>&)> handler) : m_handler(std::move(handler))
    {
        // CSV_STRICT makes a stray quote a parse error, and CSV_STRICT_FINI makes a quote still
        // open at the end of the file one too.
        csv_init(&m_parser, CSV_STRICT | CSV_STRICT_FINI | CSV_EMPTY_IS_NULL);
        // Spaces are part of a value: nothing is trimmed.
        csv_set_space_func(&m_parser, [](unsigned char) { return 0; });
        // The parser grows its field buffer by this much at a time; by its
        // own 128 bytes a 10 MB field would be copied some 80,000 times.
        csv_set_blk_size(&m_parser, 1 << 20);
    }
    ~Reader() { csv_free(&m_parser); }

    // Empty when the whole file was read (or the handler stopped it), else
    // what is wrong with it.
    QString read(const QString& path, const std::function<bool(qint64, qint64)>& progress = {})
    {
        // Feeds the file to libcsv in 64 KiB chunks; the callbacks build m_row and hand it to the
        // handler. A stop from the handler or from progress returns empty, and m_cancelled tells
        // the two apart.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("the file cannot be read (%1).").arg(file.errorString());
        const qint64 total = file.size();
        QByteArray chunk(1 << 16, Qt::Uninitialized);
        bool first = true;
        for (;;) {
            const qint64 n = file.read(chunk.data(), chunk.size());
            if (n < 0)
                return QStringLiteral("the file cannot be read (%1).").arg(file.errorString());
            if (n == 0)
                break;
            const char* data = chunk.constData();
            size_t len = size_t(n);
            // Only the start of the first chunk can carry the mark; first is cleared even when no
            // mark was there, so the same three bytes later in the file stay data.
            if (first && len >= 3 && QByteArray(data, 3) == "\xEF\xBB\xBF") {
                data += 3;
                len -= 3;
            }
            first = false;
            // csv_parse returns how many bytes it consumed; fewer than len means a strict-mode
            // error, unless the handler had already stopped, in which case the rest does not
            // matter.
            if (csv_parse(&m_parser, data, len, onField, onRow, this) != len && !m_stop)
                return parseError();
            // Once the handler stops, the remaining chunks are not read and csv_fini is not
            // called.
            if (m_stop)
                return {};
            // The buffer holds the unfinished field carried into the next chunk; m_rowNo counts
            // completed rows, so the row in progress is m_rowNo + 1.
            if (csv_get_buffer_size(&m_parser) > kMaxFieldBytes)
                return QStringLiteral("row %1 holds a value of more than %2 MB; no collection's value is that long.")
                    .arg(m_rowNo + 1)
                    .arg(kMaxFieldBytes >> 20);
            // Returning false here leaves the file partly read and marks the read as cancelled,
            // not failed.
            if (progress && !progress(file.pos(), total)) {
                m_cancelled = true;
                return {};
            }
        }
        // csv_fini delivers the last field and row when the file has no final line break, and
        // reports an unclosed quote.
        if (csv_fini(&m_parser, onField, onRow, this) != 0 && !m_stop)
            return parseError();
        return {};
    }
    bool cancelled() const { return m_cancelled; }

private:
    // Called by libcsv for each field. After a stop, fields are dropped so m_row does not grow.
    static void onField(void* data, size_t len, void* self)
    {
        auto* r = static_cast<Reader*>(self);
        if (r->m_stop)
            return;
        Cell c;
        if (data)
            c.bytes = QByteArray(static_cast<const char*>(data), qsizetype(len));
        else
            c.null = true;
        r->m_row.append(std::move(c));
    }
    // Called at each row end; the handler may change the row, which is cleared afterwards either
    // way, and m_rowNo advances even after a stop.
    static void onRow(int, void* self)
    {
        auto* r = static_cast<Reader*>(self);
        if (!r->m_stop && !r->m_handler(r->m_row))
            r->m_stop = true;
        ++r->m_rowNo;
        r->m_row.clear();
    }
    // m_rowNo is the count of rows completed before the error, so a stray quote in the third line
    // reads as "after row 2".
    QString parseError() const
    {
        return QStringLiteral("after row %1 the file is not CSV as RFC 4180 has it (%2): a quote inside a value "
                              "that is not in quotes, or a quoted value that does not end.")
            .arg(m_rowNo)
            .arg(QString::fromLatin1(csv_strerror(csv_error(const_cast<csv_parser*>(&m_parser)))));
    }

    csv_parser m_parser{};
    std::function<bool(QList<Cell>&)> m_handler;
    QList<Cell> m_row;
    // Rows finished so far, the header included.
    qint64 m_rowNo = 0;
    // Set once the handler returns false; from then on onField drops data and onRow no longer
    // calls the handler.
    bool m_stop = false;
    // Set only when progress returned false.
    bool m_cancelled = false;
};

// A null cell gives a null QString, which importFile leaves as no value; bytes that are not valid
// UTF-8 give nullopt, which readPlan and importFile both turn into a refusal of the whole file.
std::optional<QString> decode(const Cell& c)
{
    if (c.null)
        return QString();
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = d(c.bytes);
    if (d.hasError())
        return std::nullopt;
    return s;
}

// Whether a spreadsheet would run the text as a formula.
bool looksLikeFormula(const QString& v)
{
    if (v.isEmpty())
        return false;
    // A leading = or @ counts, and so does + or - followed by anything but a digit, a point or a
    // space: "-12", "-.5" and "- note" pass as plain text, "+A1" counts, and a lone "-" does not.
    const QChar c = v.front();
    if (c == u'=' || c == u'@')
        return true;
    return (c == u'+' || c == u'-') && v.size() > 1 && !v.at(1).isDigit() && v.at(1) != u'.' && v.at(1) != u' ';
}

bool needsQuotes(const QString& v)
{
    if (v.isEmpty())
        return true; // an empty text, told apart from no value
    if (v.front().isSpace() || v.back().isSpace())
        return true;
    // Comma, quote, CR and LF are the characters RFC 4180 requires a quoted field for.
    for (QChar c : v)
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n')
            return true;
    return false;
}

// Null appends nothing, so the two commas around it read back as a null cell; other values become
// text by type and, if needsQuotes asks, are quoted with inner quotes doubled, so a"b becomes
// "a""b".
void writeValue(QByteArray& out, const QVariant& v)
{
    if (v.isNull())
        return;
    QString text;
    switch (v.typeId()) {
    case QMetaType::Double:
        // The shortest text that reads back as the same double, e.g. 0.1 rather than
        // 0.10000000000000001.
        text = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        break;
    case QMetaType::LongLong:
    case QMetaType::Int:
        text = QString::number(v.toLongLong());
        break;
    case QMetaType::QByteArray: {
        // A byte order mark at the start is part of the stored value.
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        text = utf8(v.toByteArray());
        break;
    }
    default:
        text = v.toString();
    }
    if (!needsQuotes(text)) {
        out += text.toUtf8();
        return;
    }
    out += '"';
    out += text.toUtf8().replace('"', "\"\"");
    out += '"';
}

// The two texts of a date pair, from either of them or from a date as the
// user's locale writes it.
std::optional<dates::DateTexts> parseDate(const QString& text)
{
    // The display form is day, three-letter month, year, e.g. "7,Mar,1998"; the sortable form is
    // year, two-digit month, two-digit day, e.g. "1998,03,07".
    static const QRegularExpression display(QStringLiteral("^(\\d{1,2}),([A-Za-z]{3}),(\\d{1,4})$"));
    static const QRegularExpression sortable(QStringLiteral("^(\\d{1,4}),(\\d{2}),(\\d{2})$"));
    QDate date;
    if (const auto m = display.match(text); m.hasMatch()) {
        int month = 0;
        // The three letters are compared without case; with no match, month stays 0, the QDate is
        // invalid and nullopt is returned below.
        for (int i = 0; i < 12; ++i)
            if (QString::fromLatin1(dates::kMonths[i].display.substr(1, 3))
                    .compare(m.captured(2), Qt::CaseInsensitive) == 0)
                month = i + 1;
        date = QDate(m.captured(3).toInt(), month, m.captured(1).toInt());
    } else if (const auto s = sortable.match(text); s.hasMatch()) {
        date = QDate(s.captured(1).toInt(), s.captured(2).toInt(), s.captured(3).toInt());
    } else {
        const QLocale locale;
        // The locale's short form with two-digit years and with four.
        QString shortForm = locale.dateFormat(QLocale::ShortFormat);
        QString fullYear = shortForm;
        if (!fullYear.contains(QStringLiteral("yyyy")))
            fullYear.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
        // The first valid result wins: a four-digit year in the short form, then the short form
        // itself, then the long form, then ISO, so "07/03/1998" parses in a locale whose short
        // form uses yy.
        for (const QString& format :
             {fullYear, shortForm, locale.dateFormat(QLocale::LongFormat), QStringLiteral("yyyy-MM-dd")}) {
            date = locale.toDate(text, format);
            if (date.isValid())
                break;
        }
    }
    // QDate accepts years before 1, and those are refused here as well as invalid days such as
    // "31,Feb,2001".
    if (!date.isValid() || date.year() < 1)
        return std::nullopt;
    return dates::dateTexts(date.day(), date.month(), date.year());
}

struct DatePair {
    const char* display;
    const char* sortable;
};
// Each display field with its sortable twin; importFile puts both of a pair into the INSERT
// whenever the file names either.
constexpr DatePair kDatePairs[] = {{"Date", "Date_"}, {"On_Loan_Date", "On_Loan_Date_"}};

} // namespace

// The order follows store::kFerloFields, which fixes the column order of both the exported header
// and the SELECT that fills it.
QStringList fieldNames()
{
    QStringList out;
    for (const store::FieldDef& f : store::kFerloFields)
        if (f.type != store::FieldType::Object)
            out << store::latin1(f.name);
    return out;
}

qint64 exportFile(const QString& entriesFile, const QString& csvFile, const Progress& progress)
{
    // Asks store::exportTargetProblem whether csvFile may be replaced, given the files of the
    // collection's folder; runs before the database is opened and again just before commit.
    const auto checkTarget = [&] {
        const QString refused =
            store::exportTargetProblem(csvFile, store::collectionFiles(QFileInfo(entriesFile).absolutePath()));
        if (!refused.isEmpty())
            throw store::StoreError(QStringLiteral("\"%1\" cannot be written: %2.").arg(csvFile, refused));
    };
    checkTarget();
    // Only read: a read-only collection or a backup copy is left as it was.
    auto db = store::Database::openToRead(entriesFile, QStringLiteral("ferlo"), store::ferloColumns());
    const QStringList fields = fieldNames();
    QStringList quoted;
    for (const QString& f : fields)
        quoted << u'"' + f + u'"';
    qint64 total = 0;
    {
        // Used only as the progress total; stays 0 if the count yields no row.
        store::Statement count(db->handle(), QStringLiteral("SELECT count(*) FROM ferlo"));
        if (count.step())
            total = count.columnInt64(0);
    }
    // Nothing replaces csvFile until commit, so a cancelled or failed export leaves an existing
    // csvFile untouched.
    QSaveFile out(csvFile);
    if (!out.open(QIODevice::WriteOnly))
        throw store::StoreError(QStringLiteral("\"%1\" cannot be written: %2.").arg(csvFile, out.errorString()));
    // The header holds the bare field names, which fieldForHeader maps back on import.
    QByteArray buffer = fields.join(u',').toUtf8() + "\r\n";
    store::Statement st(db->handle(), u"SELECT " + quoted.join(u", ") + u" FROM ferlo ORDER BY \"ID\"");
    qint64 rows = 0;
    if (progress && !progress(0, total)) {
        out.cancelWriting();
        return -1;
    }
    while (st.step()) {
        for (int i = 0; i < fields.size(); ++i) {
            if (i)
                buffer += ',';
            writeValue(buffer, st.column(i));
        }
        buffer += "\r\n";
        ++rows;
        // Flushes about once per MiB; a short write leaves the loop, QSaveFile then refuses to
        // commit, and the error is thrown below.
        if (buffer.size() > (1 << 20)) {
            if (out.write(buffer) != buffer.size())
                break;
            buffer.clear();
        }
        // Progress is asked every 1000 rows; false discards the temporary file and returns -1.
        if (progress && rows % 1000 == 0 && !progress(rows, total)) {
            out.cancelWriting();
            return -1;
        }
    }
    out.write(buffer);
    // Both checks run after writing but before commit; whatever either throws cancels the save
    // file and is passed on, so csvFile is not replaced then.
    try {
        db->checkUnchanged();
        checkTarget(); // again: the name may have been given to something else meanwhile
    } catch (...) {
        out.cancelWriting();
        throw;
    }
    if (!out.commit())
        throw store::StoreError(QStringLiteral("\"%1\" cannot be written: %2.").arg(csvFile, out.errorString()));
    return rows;
}

// The handler stops after the header when previewRows is 0, otherwise after previewRows data rows;
// null cells become null strings in the preview.
Plan readPlan(const QString& csvFile, int previewRows)
{
    Plan plan;
    QString bad;
    Reader reader([&](QList<Cell>& row) {
        QStringList texts;
        for (const Cell& c : row) {
            const auto t = decode(c);
            if (!t) {
                // The header counts as row 0 here and the first data row as 1.
                bad = QStringLiteral("it is not UTF-8 text (row %1). Save it from the spreadsheet as \"CSV UTF-8\".")
                          .arg(plan.columns.isEmpty() ? 0 : plan.preview.size() + 1);
                return false;
            }
            texts << *t;
        }
        if (plan.columns.isEmpty()) {
            QHash<QString, int> seen;
            for (const QString& h : texts) {
                Column c{h, fieldForHeader(h), {}};
                // A header with no field is kept as a column with a note, so cell positions still
                // line up; two headers that name the same field refuse the file.
                if (c.field.isEmpty())
                    c.note = QStringLiteral("no field of that name");
                else if (seen.contains(c.field)) {
                    bad = QStringLiteral("the columns \"%1\" and \"%2\" both name the field %3.")
                              .arg(plan.columns[seen[c.field]].header, h, c.field);
                    return false;
                }
                // The index the column is about to get, used by the message that quotes the
                // earlier header.
                seen.insert(c.field, int(plan.columns.size()));
                plan.columns << c;
            }
            return previewRows > 0;
        }
        plan.preview << texts;
        return plan.preview.size() < previewRows;
    });
    // After the handler stops, read returns empty, so at most one message reaches bad.
    const QString error = reader.read(csvFile);
    if (!error.isEmpty())
        bad = error;
    bool any = false;
    for (const Column& c : plan.columns)
        any = any || !c.field.isEmpty();
    // No columns means no row reached the handler; a header naming only unknown fields is refused
    // as well, since nothing could be imported.
    if (bad.isEmpty() && plan.columns.isEmpty())
        bad = QStringLiteral("it is empty: the first line must name the fields.");
    else if (bad.isEmpty() && !any)
        bad = QStringLiteral("its first line names no field of the collection (such as Number, Country or Metal).");
    if (!bad.isEmpty())
        plan.refusal = QStringLiteral("\"%1\" cannot be imported: %2").arg(csvFile, bad);
    return plan;
}

Outcome importFile(const QString& entriesFile, const QString& csvFile, const Progress& progress,
                   const std::function<bool(const Outcome&)>& confirm)
{
    Outcome outcome;
    // previewRows 0 makes readPlan stop right after the header, so the file is read once for its
    // columns and again in full inside the transaction.
    const Plan plan = readPlan(csvFile, 0);
    if (!plan.refusal.isEmpty()) {
        outcome.refusal = plan.refusal;
        return outcome;
    }
    auto db = store::Database::open(entriesFile, QStringLiteral("ferlo"), store::ferloColumns());

    // The fields the rows give, and the date fields made from their pair.
    QStringList fields;
    QList<int> columnOf; // index into a row, -1: made from the pair
    for (int i = 0; i < plan.columns.size(); ++i)
        if (!plan.columns[i].field.isEmpty()) {
            fields << plan.columns[i].field;
            columnOf << i;
        }
    // If either field of a pair is mapped, the other is appended with -1; a file with Date but no
    // Date_ then gets Date_ from the parsed date.
    for (const DatePair& p : kDatePairs)
        for (const char* f : {p.display, p.sortable})
            if (fields.contains(QString::fromLatin1(p.display)) || fields.contains(QString::fromLatin1(p.sortable)))
                if (!fields.contains(QString::fromLatin1(f))) {
                    fields << QString::fromLatin1(f);
                    columnOf << -1;
                }
    QStringList quoted, marks;
    for (const QString& f : fields) {
        quoted << u'"' + f + u'"';
        marks << QStringLiteral("?");
    }
    const qsizetype idAt = fields.indexOf(QStringLiteral("ID"));
    // A pair whose two columns are both in the file stands as the file has
    // it; one column alone must hold a date, to make the other text from.
    QList<bool> pairInFile;
    for (const DatePair& p : kDatePairs) {
        const qsizetype di = fields.indexOf(QString::fromLatin1(p.display));
        const qsizetype si = fields.indexOf(QString::fromLatin1(p.sortable));
        // True only when both texts come from file columns; then one text beside an empty twin may
        // stay as it is even if it is no date.
        pairInFile << (di >= 0 && si >= 0 && columnOf[di] >= 0 && columnOf[si] >= 0);
    }
    for (const Column& c : plan.columns)
        if (c.field.isEmpty())
            outcome.ignored << c.header;

    // IMMEDIATE takes SQLite's write lock at once, so no other writer changes the table between
    // the ID lookups and the inserts, and one ROLLBACK undoes every insert.
    db->exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        store::Statement insert(db->handle(),
                                u"INSERT INTO ferlo (" + quoted.join(u", ") + u") VALUES (" + marks.join(u", ") + u")");
        // Sees rows inserted earlier in this same transaction, so an ID repeated within the file
        // is also renumbered when it comes again.
        store::Statement taken(db->handle(), QStringLiteral("SELECT 1 FROM ferlo WHERE \"ID\" = ?"));
        const qsizetype width = plan.columns.size();
        qint64 rowNo = -1;
        // Reused for every row; each slot is cleared first, so no value carries over from the
        // previous row.
        QList<QVariant> values(fields.size());
        Reader reader([&](QList<Cell>& row) {
            if (++rowNo == 0)
                return true; // the header
            ++outcome.rows;
            QList<Rejected> faults;
            // A row of the wrong width gets one Rejected entry with no field, and none of its
            // cells is checked.
            if (row.size() != width) {
                faults << Rejected{
                    rowNo, {}, QStringLiteral("it has %1 cells where the header has %2").arg(row.size()).arg(width)};
            } else {
                for (int i = 0; i < fields.size(); ++i) {
                    values[i] = QVariant();
                    if (columnOf[i] < 0)
                        continue;
                    const auto text = decode(row[columnOf[i]]);
                    if (!text) {
                        // Bad UTF-8 in any cell refuses the whole import, not just the row: the
                        // reader stops and the transaction is rolled back below.
                        outcome.refusal =
                            QStringLiteral("\"%1\" cannot be imported: it is not UTF-8 text (row %2, %3). Save it "
                                           "from the spreadsheet as \"CSV UTF-8\".")
                                .arg(csvFile)
                                .arg(rowNo)
                                .arg(fields[i]);
                        return false;
                    }
                    if (text->isNull())
                        continue;
                    const store::FieldDef* f = store::ferloField(fields[i].toStdString());
                    const QString& v = *text;
                    // Only counted for the report; the text is stored as it is.
                    if (looksLikeFormula(v))
                        ++outcome.formulas;
                    switch (f->type) {
                    case store::FieldType::Integer: {
                        bool ok = false;
                        const qint64 n = v.toLongLong(&ok);
                        // An ID must be 1 or more and any integer must fit in 32 bits, so "0" as
                        // an ID or "3000000000" anywhere is rejected.
                        if (!ok || n < (f->name == "ID" ? 1 : INT32_MIN) || n > INT32_MAX)
                            faults << Rejected{
                                rowNo, fields[i],
                                QStringLiteral("\"%1\" is not a whole number%2")
                                    .arg(v.left(40), f->name == "ID" ? QStringLiteral(" above 0") : QString())};
                        else
                            values[i] = n;
                        break;
                    }
                    case store::FieldType::Decimal: {
                        bool ok = false;
                        // C-locale form first, then the user's locale, so "12.5" and, where the
                        // decimal mark is a comma, "12,5" both give 12.5; more than 24 characters
                        // is refused even if it parses.
                        double d = v.toDouble(&ok);
                        if (!ok)
                            d = QLocale().toDouble(v, &ok);
                        if (!ok || v.size() > 24)
                            faults << Rejected{rowNo, fields[i],
                                               QStringLiteral("\"%1\" is not a number").arg(v.left(40))};
                        else
                            values[i] = d;
                        break;
                    }
                    default:
                        // Copy takes only Yes or No, in any case, stored in that spelling; other
                        // texts must fit the field width, counted in UTF-16 units.
                        if (f->name == "Copy" && !v.isEmpty()) {
                            if (v.compare(u"Yes", Qt::CaseInsensitive) == 0)
                                values[i] = QStringLiteral("Yes");
                            else if (v.compare(u"No", Qt::CaseInsensitive) == 0)
                                values[i] = QStringLiteral("No");
                            else
                                faults << Rejected{rowNo, fields[i],
                                                   QStringLiteral("\"%1\" is neither Yes nor No").arg(v.left(40))};
                        } else if (v.size() > f->width) {
                            faults << Rejected{
                                rowNo, fields[i],
                                QStringLiteral("%1 characters, where the field takes %2").arg(v.size()).arg(f->width)};
                        } else {
                            values[i] = v;
                        }
                    }
                }
                // A date pair: both texts given stand as they are (unless
                // they name two dates); one of them makes the other.
                for (int pi = 0; pi < int(std::size(kDatePairs)); ++pi) {
                    const DatePair& p = kDatePairs[pi];
                    const qsizetype di = fields.indexOf(QString::fromLatin1(p.display));
                    const qsizetype si = fields.indexOf(QString::fromLatin1(p.sortable));
                    if (di < 0)
                        continue;
                    // A value that was null or rejected above reads as an empty string here.
                    const QString d = values[di].toString();
                    const QString s = values[si].toString();
                    if (d.isEmpty() && s.isEmpty())
                        continue;
                    const auto fromDisplay = d.isEmpty() ? std::nullopt : parseDate(d);
                    const auto fromSortable = s.isEmpty() ? std::nullopt : parseDate(s);
                    // With both texts given they stay as written; only two parsable texts naming
                    // different days reject the row.
                    if (!d.isEmpty() && !s.isEmpty()) {
                        if (fromDisplay && fromSortable && fromDisplay->sortable != fromSortable->sortable)
                            faults << Rejected{rowNo, QString::fromLatin1(p.display),
                                               QStringLiteral("\"%1\" and %2 \"%3\" are two dates")
                                                   .arg(d, QString::fromLatin1(p.sortable), s)};
                        continue;
                    }
                    const auto texts = d.isEmpty() ? fromSortable : fromDisplay;
                    if (!texts && pairInFile[pi])
                        continue; // as the collection held it: one text without the other
                    if (!texts) {
                        faults << Rejected{rowNo, QString::fromLatin1(d.isEmpty() ? p.sortable : p.display),
                                           QStringLiteral("\"%1\" is not a date").arg((d.isEmpty() ? s : d).left(40))};
                        continue;
                    }
                    // Date "7,Mar,1998" alone thus sets Date_ from dateTexts(7, 3, 1998) and
                    // rewrites Date in that result's display form.
                    values[di] = texts->display;
                    values[si] = texts->sortable;
                }
            }
            if (!faults.isEmpty()) {
                ++outcome.rejectedRows;
                // Details stop once about 10000 entries are kept, whole rows at a time, while
                // rejectedRows still counts every rejected row.
                if (outcome.rejected.size() < 10000)
                    outcome.rejected << faults;
                return true;
            }
            // A taken ID is cleared to null and counted; the row is still inserted.
            if (idAt >= 0 && !values[idAt].isNull()) {
                taken.reset();
                taken.bind(1, values[idAt]);
                if (taken.step()) {
                    values[idAt] = QVariant();
                    ++outcome.newIds;
                }
            }
            insert.reset();
            for (int i = 0; i < values.size(); ++i)
                insert.bind(i + 1, values[i]);
            insert.exec();
            ++outcome.added;
            return true;
        });
        const QString error = reader.read(csvFile, progress);
        // A UTF-8 refusal set by the handler wins over a reader message.
        if (!error.isEmpty() && outcome.refusal.isEmpty())
            outcome.refusal = QStringLiteral("\"%1\" cannot be imported: %2").arg(csvFile, error);
        outcome.cancelled = reader.cancelled();
        // confirm sees the full outcome while the transaction is still open, and is asked only
        // when nothing was refused or stopped.
        if (outcome.refusal.isEmpty() && !outcome.cancelled && confirm && !confirm(outcome))
            outcome.cancelled = true;
        if (!outcome.refusal.isEmpty() || outcome.cancelled) {
            // Reset so the outcome does not report rows that the rollback removes.
            outcome.added = 0;
            db->exec(QStringLiteral("ROLLBACK"));
        } else {
            db->exec(QStringLiteral("COMMIT"));
        }
    } catch (...) {
        // A failing ROLLBACK is swallowed so that the original exception is the one passed on.
        try {
            db->exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        throw;
    }
    return outcome;
}

// A refusal or a cancellation replaces the whole report; otherwise the counts come first and the
// rejected entries last.
QString describe(const Outcome& o, int maxLines)
{
    if (!o.refusal.isEmpty())
        return o.refusal + QStringLiteral("\nNothing was added.");
    if (o.cancelled)
        return QStringLiteral("The import was stopped. Nothing was added.");
    QString text = QStringLiteral("%1 of %2 rows were added to the collection.").arg(o.added).arg(o.rows);
    if (!o.ignored.isEmpty())
        text +=
            QStringLiteral("\nColumns that name no field were left out: %1.").arg(o.ignored.join(QStringLiteral(", ")));
    if (o.newIds)
        text += QStringLiteral("\n%1 rows got a new ID, since theirs was taken.").arg(o.newIds);
    if (o.formulas)
        text += QStringLiteral("\n%1 cells begin like a spreadsheet formula (=, +, -, @); they were taken as plain "
                               "text.")
                    .arg(o.formulas);
    if (o.rejectedRows) {
        text += QStringLiteral("\n%1 rows were not added:").arg(o.rejectedRows);
        int n = 0;
        // Entries are per cell, not per row; with maxLines 2 and three entries, two lines print
        // and then "...", which appears only when more entries remain.
        for (const Rejected& r : o.rejected) {
            if (n++ == maxLines) {
                text += QStringLiteral("\n...");
                break;
            }
            text += QStringLiteral("\nrow %1%2: %3")
                        .arg(r.row)
                        .arg(r.field.isEmpty() ? QString() : u", " + r.field, r.reason);
        }
    }
    return text;
}

} // namespace transfer::csv
