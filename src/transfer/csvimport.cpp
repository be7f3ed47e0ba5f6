// Reading CSV: a file read once, record by record, its header matched to
// fields, its rows checked and added in one transaction.
#include "transfer/csvio.h"

#include "dates/datetexts.h"
#include "store/database.h"
#include "store/exporttarget.h"
#include "store/fields.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "store/tablerows.h"
#include "store/texts.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <cmath>
#include <cstdint>
#include <csv.h>
#include <deque>
#include <memory>
#include <optional>
#include <sqlite3.h>
#if defined(Q_OS_UNIX)
#include <cerrno>
#include <sys/stat.h>
#endif

namespace transfer::csv {

namespace {

// Captions of the main window that name one field and are not that field's
// name already ("Legend" and "Designer(s)" stand beside two boxes each).
struct CaptionName {
    const char* caption;
    const char* field;
};
constexpr CaptionName kCaptionNames[] = {
    {"Entry ID Number", "ID"},        {"On loan to", "On_Loan_to"},         {"Purchase Value", "Purchase"},
    {"Current Value", "Present_day"}, {"Obverse Design", "Obverse_Design"}, {"Reverse Design", "Reverse_Design"},
};

// A header as a key: case ignored, spaces and underscores alike, a trailing
// colon dropped, and a byte-order mark that a tool wrote twice.
QString key(QString header)
{
    if (header.startsWith(QChar(0xFEFF)))
        header.remove(0, 1);
    header = header.trimmed();
    if (header.endsWith(u':'))
        header.chop(1);
    return header.trimmed().toCaseFolded().replace(u' ', u'_');
}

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
// Cells kept of a row: no spreadsheet has more columns. Further cells are
// only counted, so that a line of commas takes no memory.
constexpr qsizetype kMaxColumns = 16384;
// The largest ID: an import takes IDs from 1 to this.
constexpr qint64 kMaxId = INT32_MAX;

struct Cell {
    QByteArray bytes;
    bool null = false;
};

struct Record {
    QList<Cell> cells; // the first kMaxColumns cells
    qint64 width = 0;  // how many cells it has
    qint64 row = 0;    // the row a spreadsheet shows it in, the first line being row 1
};

QString cannot(const QString& path, const QString& why)
{
    return QStringLiteral("\"%1\" cannot be imported: %2").arg(path, why);
}

// Reads a file record by record with libcsv, in one pass, and numbers the
// records as a spreadsheet numbers its rows.
class Reader {
public:
    explicit Reader(QIODevice& in, Progress progress = {}) : m_in(in), m_progress(std::move(progress))
    {
        // Every line end outside a value is reported, so that blank lines
        // are counted as rows.
        csv_init(&m_parser, CSV_STRICT | CSV_STRICT_FINI | CSV_EMPTY_IS_NULL | CSV_REPALL_NL);
        // Spaces are part of a value: nothing is trimmed.
        csv_set_space_func(&m_parser, [](unsigned char) { return 0; });
        // The parser grows its field buffer by this much at a time; by its
        // own 128 bytes a 10 MB field would be copied some 80,000 times.
        csv_set_blk_size(&m_parser, 1 << 20);
        // A byte-order mark at the very start is the file's; anywhere else
        // it is part of a value.
        if (m_in.peek(3) == "\xEF\xBB\xBF")
            m_in.skip(3);
    }
    ~Reader() { csv_free(&m_parser); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The next record: false at the end of the file, when it cannot be read
    // further (error() says why) or when progress said stop.
    bool next(Record& out)
    {
        while (m_ready.empty()) {
            if (m_end || !m_error.isEmpty() || m_cancelled)
                return false;
            readChunk();
        }
        out = std::move(m_ready.front());
        m_ready.pop_front();
        return true;
    }
    const QString& error() const { return m_error; }
    bool cancelled() const { return m_cancelled; }

private:
    void readChunk()
    {
        const qint64 n = m_in.read(m_chunk.data(), m_chunk.size());
        if (n < 0) {
            m_error = QStringLiteral("the file cannot be read (%1).").arg(m_in.errorString());
        } else if (n == 0) {
            m_end = true;
            if (csv_fini(&m_parser, onField, onRow, this) != 0)
                m_error = parseError();
        } else if (csv_parse(&m_parser, m_chunk.constData(), size_t(n), onField, onRow, this) != size_t(n)) {
            m_error = parseError();
        } else if (csv_get_buffer_size(&m_parser) > kMaxFieldBytes) {
            m_error = QStringLiteral("row %1 holds a value of more than %2 MB; no collection's value is that long.")
                          .arg(m_rows + 1)
                          .arg(kMaxFieldBytes >> 20);
        } else if (m_progress && !m_progress(m_in.pos(), m_in.size())) {
            m_cancelled = true;
        }
    }
    static void onField(void* data, size_t len, void* self)
    {
        Record& r = static_cast<Reader*>(self)->m_current;
        if (r.width++ >= kMaxColumns)
            return;
        Cell c;
        if (data)
            c.bytes = QByteArray(static_cast<const char*>(data), qsizetype(len));
        else
            c.null = true;
        r.cells.append(std::move(c));
    }
    static void onRow(int end, void* self)
    {
        auto* r = static_cast<Reader*>(self);
        const int before = r->m_lastEnd;
        r->m_lastEnd = end;
        if (r->m_current.width == 0) {
            // A line end outside a record: a blank row, or the LF of a CR LF.
            if (!(end == '\n' && before == '\r'))
                ++r->m_rows;
            return;
        }
        r->m_current.row = ++r->m_rows;
        r->m_ready.push_back(std::move(r->m_current));
        r->m_current = Record();
    }
    QString parseError() const
    {
        return QStringLiteral("row %1 is not CSV as RFC 4180 has it (%2): a quote inside a value that is not in "
                              "quotes, or a quoted value that does not end.")
            .arg(m_rows + 1)
            .arg(QString::fromLatin1(csv_strerror(csv_error(const_cast<csv_parser*>(&m_parser)))));
    }

    csv_parser m_parser{};
    QIODevice& m_in;
    Progress m_progress;
    QByteArray m_chunk = QByteArray(1 << 16, Qt::Uninitialized);
    Record m_current;
    std::deque<Record> m_ready;
    qint64 m_rows = 0; // rows of a spreadsheet read so far, blank ones too
    int m_lastEnd = 0;
    bool m_end = false;
    bool m_cancelled = false;
    QString m_error;
};

bool isRegularFile(QFile& file)
{
#if defined(Q_OS_UNIX)
    // Qt calls a character device such as /dev/zero a file that can be read again.
    struct stat st;
    return ::fstat(file.handle(), &st) == 0 && S_ISREG(st.st_mode);
#else
    return !file.isSequential();
#endif
}

// The source, opened at its start; null when it cannot be read (why: error).
std::unique_ptr<QIODevice> openSource(const Source& source, QString& error)
{
    if (source.inMemory()) {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(source.bytes());
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    }
    auto file = std::make_unique<QFile>(source.path());
    if (!file->open(QIODevice::ReadOnly)) {
        error = QStringLiteral("the file cannot be read (%1).").arg(file->errorString());
        return nullptr;
    }
    return file;
}

// Characters as the user counts them: a letter with its accents, a flag or
// an emoji is one.
qsizetype characters(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype n = 0;
    while (finder.toNextBoundary() >= 0)
        ++n;
    return n;
}

std::optional<QString> decode(const Cell& c)
{
    if (c.null)
        return QString();
    // A byte-order mark that opens a value is part of it.
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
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
    const QChar c = v.front();
    if (c == u'=' || c == u'@')
        return true;
    return (c == u'+' || c == u'-') && v.size() > 1 && !v.at(1).isDigit() && v.at(1) != u'.' && v.at(1) != u' ';
}

const QString kNotUtf8 = QStringLiteral("Save it from the spreadsheet as \"CSV UTF-8\".");

// Reads the header into plan.columns: what is wrong with it, or empty.
QString readHeader(Reader& reader, Plan& plan)
{
    Record header;
    if (!reader.next(header)) {
        if (!reader.error().isEmpty())
            return reader.error();
        return reader.cancelled() ? QString() : QStringLiteral("it is empty: the first line must name the fields.");
    }
    if (header.width > kMaxColumns)
        return QStringLiteral("its first line has %1 columns, more than a spreadsheet has (%2).")
            .arg(header.width)
            .arg(kMaxColumns);
    QHash<QString, int> seen;
    bool any = false;
    for (const Cell& cell : header.cells) {
        const auto h = decode(cell);
        if (!h)
            return QStringLiteral("it is not UTF-8 text (row %1). ").arg(header.row) + kNotUtf8;
        Column c{*h, fieldForHeader(*h), {}};
        if (c.field.isEmpty()) {
            c.note = QStringLiteral("no field of that name");
        } else if (seen.contains(c.field)) {
            return QStringLiteral("the columns \"%1\" and \"%2\" both name the field %3.")
                .arg(plan.columns[seen[c.field]].header, *h, c.field);
        }
        any = any || !c.field.isEmpty();
        seen.insert(c.field, int(plan.columns.size()));
        plan.columns << c;
    }
    if (!any)
        return QStringLiteral("its first line names no field of the collection (such as Number, Country or Metal).");
    return {};
}

QString moneyText(double v) { return QLocale(QLocale::English).toString(v, 'f', 2); }

} // namespace

Source::Source(const QString& path, qint64 maxPipedBytes) : m_path(path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_refusal = cannot(path, QStringLiteral("the file cannot be read (%1).").arg(file.errorString()));
        return;
    }
    if (isRegularFile(file))
        return;
    m_inMemory = true;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0) {
            m_refusal = cannot(path, QStringLiteral("the file cannot be read (%1).").arg(file.errorString()));
            break;
        }
        if (n == 0)
            return;
        if (m_bytes.size() + n > maxPipedBytes) {
            m_refusal = cannot(path, QStringLiteral("it is not a file on a disk and holds more than %1 MB, which are "
                                                    "read into memory. Save it as a file and import that.")
                                         .arg(maxPipedBytes >> 20));
            break;
        }
        m_bytes.append(chunk.constData(), n);
    }
    m_bytes = QByteArray();
}

Plan readPlan(const Source& source, int previewRows)
{
    Plan plan;
    if (!source.refusal().isEmpty()) {
        plan.refusal = source.refusal();
        return plan;
    }
    QString bad;
    const auto in = openSource(source, bad);
    if (in) {
        Reader reader(*in);
        bad = readHeader(reader, plan);
        Record record;
        while (bad.isEmpty() && plan.preview.size() < previewRows && reader.next(record)) {
            QStringList texts;
            for (const Cell& c : record.cells) {
                const auto t = decode(c);
                if (!t) {
                    bad = QStringLiteral("it is not UTF-8 text (row %1). ").arg(record.row) + kNotUtf8;
                    break;
                }
                texts << *t;
            }
            plan.preview << texts;
            plan.previewRows << record.row;
        }
        if (bad.isEmpty())
            bad = reader.error();
    }
    if (!bad.isEmpty())
        plan.refusal = cannot(source.path(), bad);
    return plan;
}

Plan readPlan(const QString& csvFile, int previewRows) { return readPlan(Source(csvFile), previewRows); }

Outcome importFile(const QString& entriesFile, const Source& source, const Progress& progress,
                   const std::function<bool(const Outcome&)>& confirm, bool wholeTexts, const Along& along)
{
    Outcome outcome;
    if (!source.refusal().isEmpty()) {
        outcome.refusal = source.refusal();
        return outcome;
    }
    QString bad;
    const auto in = openSource(source, bad);
    if (!in) {
        outcome.refusal = cannot(source.path(), bad);
        return outcome;
    }
    // The header and the rows come from one reading of the file.
    Reader reader(*in, progress);
    Plan plan;
    bad = readHeader(reader, plan);
    if (!bad.isEmpty()) {
        outcome.refusal = cannot(source.path(), bad);
        return outcome;
    }
    if (reader.cancelled()) {
        outcome.cancelled = true;
        return outcome;
    }
    auto db = store::Database::open(entriesFile, QStringLiteral("ferlo"), store::ferloColumns());

    // The fields the rows give, the date fields made from their pair, and
    // the ID, which every row is given.
    QStringList fields;
    QList<int> columnOf; // index into a row, -1: not from the file
    for (int i = 0; i < plan.columns.size(); ++i)
        if (!plan.columns[i].field.isEmpty()) {
            fields << plan.columns[i].field;
            columnOf << i;
        }
    for (const dates::DatePair& p : dates::kDatePairs)
        for (std::string_view f : {p.display, p.sortable})
            if (fields.contains(store::latin1(p.display)) || fields.contains(store::latin1(p.sortable)))
                if (!fields.contains(store::latin1(f))) {
                    fields << store::latin1(f);
                    columnOf << -1;
                }
    if (!fields.contains(QStringLiteral("ID"))) {
        fields << QStringLiteral("ID");
        columnOf << -1;
    }
    const qsizetype idAt = fields.indexOf(QStringLiteral("ID"));
    // A pair whose two columns are both in the file stands as the file has
    // it; one column alone must hold a date, to make the other text from.
    QList<bool> pairInFile;
    for (const dates::DatePair& p : dates::kDatePairs) {
        const qsizetype di = fields.indexOf(store::latin1(p.display));
        const qsizetype si = fields.indexOf(store::latin1(p.sortable));
        pairInFile << (di >= 0 && si >= 0 && columnOf[di] >= 0 && columnOf[si] >= 0);
    }
    for (const Column& c : plan.columns)
        if (c.field.isEmpty())
            outcome.ignored << c.header;
    const auto entryCount = [&db] {
        store::Statement st(db->handle(), QStringLiteral("SELECT count(*) FROM ferlo"));
        return st.step() ? st.columnInt64(0) : 0;
    };

    const bool kept = store::inTransaction(*db, [&] {
        store::RowWriter insert(*db, QStringLiteral("ferlo"), fields);
        store::Statement taken(db->handle(), QStringLiteral("SELECT 1 FROM ferlo WHERE \"ID\" = ?"));
        const auto isTaken = [&taken](qint64 id) {
            taken.reset();
            taken.bind(1, id);
            return taken.step();
        };
        // New IDs follow the largest ID the collection has given, as the
        // collection's own numbering does; once that is the largest an
        // import takes, they are the free ones from 1 up.
        qint64 top = 0;
        {
            store::Statement st(db->handle(), QStringLiteral("SELECT max(\"ID\") FROM ferlo"));
            if (st.step() && !st.columnIsNull(0))
                top = st.columnInt64(0);
        }
        if (!db->columns(QStringLiteral("sqlite_sequence")).isEmpty()) {
            store::Statement st(db->handle(), QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'ferlo'"));
            if (st.step() && !st.columnIsNull(0))
                top = std::max(top, st.columnInt64(0));
        }
        store::Statement gap(
            db->handle(), QStringLiteral("SELECT a.\"ID\" + 1 FROM ferlo AS a WHERE a.\"ID\" >= ?1 AND a.\"ID\" < ?2 "
                                         "AND NOT EXISTS (SELECT 1 FROM ferlo AS b WHERE b.\"ID\" = a.\"ID\" + 1) "
                                         "ORDER BY a.\"ID\" LIMIT 1"));
        qint64 gapFrom = 1; // no free ID below it
        // A new ID, or kNumbered when the collection's own numbering gives
        // the one after the largest (it finds that without a search), or 0
        // when none is left.
        constexpr qint64 kNumbered = -1;
        const auto newId = [&]() -> qint64 {
            if (top < kMaxId) {
                ++top;
                return kNumbered;
            }
            if (gapFrom > kMaxId)
                return 0;
            if (!isTaken(gapFrom))
                return gapFrom++;
            gap.reset();
            gap.bind(1, gapFrom);
            gap.bind(2, kMaxId);
            if (!gap.step()) {
                gapFrom = kMaxId + 1;
                return 0;
            }
            gapFrom = gap.columnInt64(0) + 1;
            return gapFrom - 1;
        };
        const qint64 before = entryCount();
        const qsizetype width = plan.columns.size();
        QList<QVariant> values(fields.size());
        // Checks a row and adds it when it is sound; false stops the import.
        const auto add = [&](const Record& record) {
            ++outcome.rows;
            const qint64 rowNo = record.row;
            QList<Rejected> faults;
            if (record.width != width) {
                faults << Rejected{
                    rowNo, {}, QStringLiteral("it has %1 cells where the header has %2").arg(record.width).arg(width)};
            } else {
                for (int i = 0; i < fields.size(); ++i) {
                    values[i] = QVariant();
                    if (columnOf[i] < 0)
                        continue;
                    const auto text = decode(record.cells[columnOf[i]]);
                    if (!text) {
                        outcome.refusal = cannot(
                            source.path(),
                            QStringLiteral("it is not UTF-8 text (row %1, %2). ").arg(rowNo).arg(fields[i]) + kNotUtf8);
                        return false;
                    }
                    if (text->isNull())
                        continue;
                    const store::FieldDef* f = store::entryField(fields[i].toStdString());
                    const QString& v = *text;
                    if (looksLikeFormula(v))
                        ++outcome.formulas;
                    switch (f->type) {
                    case store::FieldType::Integer: {
                        bool ok = false;
                        const qint64 n = v.toLongLong(&ok);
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
                        double d = v.toDouble(&ok);
                        if (!ok)
                            d = QLocale().toDouble(v, &ok);
                        if (!ok || v.size() > 24 || std::isnan(d))
                            faults << Rejected{rowNo, fields[i],
                                               QStringLiteral("\"%1\" is not a number").arg(v.left(40))};
                        else if (!(std::abs(d) <= kMostMoney)) // infinity too
                            faults << Rejected{rowNo, fields[i],
                                               QStringLiteral("\"%1\" is outside what the field holds, %2 to %3")
                                                   .arg(v.left(40), moneyText(-kMostMoney), moneyText(kMostMoney))};
                        else
                            values[i] = d;
                        break;
                    }
                    default:
                        if (f->name == "Copy" && !v.isEmpty()) {
                            if (v.compare(u"Yes", Qt::CaseInsensitive) == 0)
                                values[i] = QStringLiteral("Yes");
                            else if (v.compare(u"No", Qt::CaseInsensitive) == 0)
                                values[i] = QStringLiteral("No");
                            else
                                faults << Rejected{rowNo, fields[i],
                                                   QStringLiteral("\"%1\" is neither Yes nor No").arg(v.left(40))};
                        } else if (!wholeTexts && v.size() > f->width && characters(v) > f->width) {
                            faults << Rejected{rowNo, fields[i],
                                               QStringLiteral("%1 characters, where the field takes %2")
                                                   .arg(characters(v))
                                                   .arg(f->width)};
                        } else {
                            values[i] = v;
                        }
                    }
                }
                // A date pair: both texts given stand as they are (unless
                // they name two dates); one of them makes the other.
                for (size_t pi = 0; pi < dates::kDatePairs.size(); ++pi) {
                    const dates::DatePair& p = dates::kDatePairs[pi];
                    const qsizetype di = fields.indexOf(store::latin1(p.display));
                    const qsizetype si = fields.indexOf(store::latin1(p.sortable));
                    if (di < 0)
                        continue;
                    const QString d = values[di].toString();
                    const QString s = values[si].toString();
                    if (d.isEmpty() && s.isEmpty())
                        continue;
                    const auto fromDisplay = d.isEmpty() ? std::nullopt : dates::readDate(d);
                    const auto fromSortable = s.isEmpty() ? std::nullopt : dates::readDate(s);
                    if (!d.isEmpty() && !s.isEmpty()) {
                        if (fromDisplay && fromSortable && fromDisplay->sortable != fromSortable->sortable)
                            faults << Rejected{rowNo, store::latin1(p.display),
                                               QStringLiteral("\"%1\" and %2 \"%3\" are two dates")
                                                   .arg(d, store::latin1(p.sortable), s)};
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
                    values[di] = texts->display;
                    values[si] = texts->sortable;
                }
            }
            if (!faults.isEmpty()) {
                ++outcome.rejectedRows;
                if (outcome.rejected.size() < 10000)
                    outcome.rejected << faults;
                return true;
            }
            // The row's ID: its own while it is free, else a new one.
            const bool given = !values[idAt].isNull();
            const qint64 fileId = given ? values[idAt].toLongLong() : 0;
            const bool takenAlready = given && isTaken(fileId);
            if (given && !takenAlready) {
                top = std::max(top, values[idAt].toLongLong());
            } else {
                const qint64 id = newId();
                if (id == 0) {
                    ++outcome.rejectedRows;
                    if (outcome.rejected.size() < 10000)
                        outcome.rejected << Rejected{rowNo, QStringLiteral("ID"),
                                                     QStringLiteral("no ID from 1 to %1 is free").arg(kMaxId)};
                    return true;
                }
                values[idAt] = id == kNumbered ? QVariant() : QVariant(id);
                if (takenAlready)
                    ++outcome.newIds;
            }
            const qint64 added = insert.add(values);
            ++outcome.added;
            if (along.added)
                along.added(fileId, values[idAt].isNull() ? added : values[idAt].toLongLong());
            return true;
        };
        Record record;
        while (reader.next(record))
            if (!add(record))
                break;
        if (outcome.refusal.isEmpty() && !reader.error().isEmpty())
            outcome.refusal = cannot(source.path(), reader.error());
        outcome.cancelled = reader.cancelled();
        // What is reported added is what the collection holds more.
        if (outcome.refusal.isEmpty() && !outcome.cancelled && entryCount() - before != outcome.added)
            outcome.refusal = cannot(source.path(), QStringLiteral("%1 rows were written, but the collection took "
                                                                   "%2.")
                                                        .arg(outcome.added)
                                                        .arg(entryCount() - before));
        if (outcome.refusal.isEmpty() && !outcome.cancelled && confirm && !confirm(outcome))
            outcome.cancelled = true;
        if (outcome.refusal.isEmpty() && !outcome.cancelled && along.write)
            outcome.refusal = along.write(*db);
        if (!outcome.refusal.isEmpty() || outcome.cancelled) {
            outcome.added = 0;
            return false;
        }
        return true;
    });
    if (kept)
        emit store::WriteNotifier::instance().rewritten(entriesFile, QStringLiteral("ferlo"));
    return outcome;
}

Outcome importFile(const QString& entriesFile, const QString& csvFile, const Progress& progress,
                   const std::function<bool(const Outcome&)>& confirm, bool wholeTexts, const Along& along)
{
    return importFile(entriesFile, Source(csvFile), progress, confirm, wholeTexts, along);
}

namespace {
QString rowCount(qint64 n) { return n == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(n); }
} // namespace

QString describe(const Outcome& o, int maxLines, When when)
{
    if (!o.refusal.isEmpty())
        return o.refusal + QStringLiteral("\nNothing was added.");
    if (o.cancelled)
        return QStringLiteral("The import was stopped. Nothing was added.");
    const bool before = when == When::Before;
    const bool one = o.added == 1;
    QString text =
        QStringLiteral("%1 of %2 %3 to the collection.")
            .arg(o.added)
            .arg(rowCount(o.rows),
                 before ? (one ? QStringLiteral("is ready to be added") : QStringLiteral("are ready to be added"))
                        : (one ? QStringLiteral("was added") : QStringLiteral("were added")));
    if (before)
        text += QStringLiteral(" Nothing has been added yet.");
    if (!o.ignored.isEmpty())
        text += QStringLiteral("\nColumns that name no field %1: %2.")
                    .arg(before ? QStringLiteral("will be left out") : QStringLiteral("were left out"),
                         o.ignored.join(QStringLiteral(", ")));
    if (o.newIds)
        text +=
            before
                ? QStringLiteral("\n%1 will get a new ID, since the one in the file is taken.").arg(rowCount(o.newIds))
                : QStringLiteral("\n%1 got a new ID, since the one in the file was taken.").arg(rowCount(o.newIds));
    if (o.formulas)
        text += QStringLiteral("\n%1 cells begin like a spreadsheet formula (=, +, -, @); they %2 as plain text.")
                    .arg(o.formulas)
                    .arg(before ? QStringLiteral("will be taken") : QStringLiteral("were taken"));
    if (o.rejectedRows) {
        text += QStringLiteral("\n%1 %2 (rows as a spreadsheet numbers them, the first line being row 1):")
                    .arg(rowCount(o.rejectedRows), before ? QStringLiteral("cannot be added")
                                                          : (o.rejectedRows == 1 ? QStringLiteral("was not added")
                                                                                 : QStringLiteral("were not added")));
        int n = 0;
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
