// Writing CSV: the one writer of a field and a record, and the export of
// every entry.
#include "transfer/csvio.h"

#include "store/database.h"
#include "store/exporttarget.h"
#include "store/fields.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "store/texts.h"

#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStringDecoder>
#include <cerrno>

namespace transfer::csv {

namespace {

// A null value writes nothing, leaving an empty gap between commas. An empty string goes through
// writeField and becomes "", so null and empty text stay apart in the file.
void writeValue(QByteArray& out, const QVariant& v)
{
    if (v.isNull())
        return;
    QString text;
    switch (v.typeId()) {
    case QMetaType::Double:
        // Gives the shortest text that reads back as the same double, e.g. 2.5 → "2.5" rather than
        // "2.50000".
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
    writeField(out, &text);
}

} // namespace

// Entry fields in kEntryFields order, with Object-typed fields left out. exportFile uses this one
// list for both the header and the SELECT, so each value lands under its own name.
QStringList fieldNames()
{
    QStringList out;
    for (const store::FieldDef& f : store::kEntryFields)
        if (f.type != store::FieldType::Object)
            out << store::latin1(f.name);
    return out;
}

// A null pointer writes nothing, which is a null cell. A value is quoted when it is empty, when it
// starts or ends with whitespace (so spaces survive), or when it holds a comma, quote, CR or LF.
// Quotes inside it are doubled, e.g. 5" coin → "5"" coin".
void writeField(QByteArray& out, const QString* text)
{
    if (!text)
        return;
    bool quote = text->isEmpty() || text->front().isSpace() || text->back().isSpace();
    for (qsizetype i = 0; i < text->size() && !quote; ++i) {
        const QChar c = text->at(i);
        quote = c == u',' || c == u'"' || c == u'\r' || c == u'\n';
    }
    if (!quote) {
        out += text->toUtf8();
        return;
    }
    out += '"';
    out += text->toUtf8().replace('"', "\"\"");
    out += '"';
}

QByteArray record(const QStringList& fields)
{
    QByteArray out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            out += ',';
        // Empty strings are passed as null, so {"a", "", "b c"} gives a,,b c followed by CR LF.
        writeField(out, fields[i].isEmpty() ? nullptr : &fields[i]);
    }
    out += "\r\n";
    return out;
}

// Returns the number of data rows written, or -1 when progress asks to stop. Failures throw
// StoreError. QSaveFile writes beside the target and replaces it only on commit, so a stop or
// failure leaves any existing file as it was.
qint64 exportFile(const QString& entriesFile, const QString& csvFile, const Progress& progress)
{
    const auto checkTarget = [&] {
        const QString refused = store::exportTargetProblem(csvFile, QFileInfo(entriesFile).absolutePath());
        if (!refused.isEmpty())
            throw store::StoreError(QStringLiteral("\"%1\" cannot be written: %2.").arg(csvFile, refused));
    };
    checkTarget();
    // Only read: a read-only collection or a backup copy is left as it was.
    auto db = store::Database::openToRead(entriesFile, QStringLiteral("ferlo"), store::ferloColumns());
    const QStringList fields = fieldNames();
    QStringList quoted;
    for (const QString& f : fields)
        quoted << store::quotedName(f);
    qint64 total = 0;
    {
        // The count is taken first so that progress can report a fraction. Its statement is scoped
        // so it is finished before the main query begins.
        store::Statement count(db->handle(), QStringLiteral("SELECT count(*) FROM ferlo"));
        if (count.step())
            total = count.columnInt64(0);
    }
    QSaveFile out(csvFile);
    if (!out.open(QIODevice::WriteOnly))
        throw store::StoreError(QStringLiteral("\"%1\" cannot be written: %2.").arg(csvFile, out.errorString()));
    QByteArray buffer = fields.join(u',').toUtf8() + "\r\n";
    store::Statement st(db->handle(), u"SELECT " + quoted.join(u", ") + u" FROM ferlo ORDER BY \"ID\"");
    qint64 rows = 0;
    // Progress is called once at (0, total) before any row, then after every 1000 rows.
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
        // Output is flushed to the file once the buffer passes 1 MiB (1 << 20 bytes). A short
        // write ends the row loop.
        if (buffer.size() > (1 << 20)) {
            if (out.write(buffer) != buffer.size())
                break;
            buffer.clear();
        }
        if (progress && rows % 1000 == 0 && !progress(rows, total)) {
            out.cancelWriting();
            return -1;
        }
    }
    // Writes whatever is left below the flush threshold.
    out.write(buffer);
    try {
        db->checkUnchanged();
        checkTarget(); // again: the name may have been given to something else meanwhile
    } catch (...) {
        out.cancelWriting();
        throw;
    }
    if (!out.commit()) {
        // errno is read at once, before any other call can change it, so diskFull can tell a full
        // disk apart from other errors.
        const int err = errno;
        throw store::StoreError(
            QStringLiteral("\"%1\" cannot be written: %2.")
                .arg(csvFile, store::diskFull(csvFile, err) ? QStringLiteral("the disk is full") : out.errorString()));
    }
    return rows;
}

} // namespace transfer::csv
