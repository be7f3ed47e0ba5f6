/*
 * Writes a listing's rows to CSV through a store::TargetFile, which is opened, fed the header of
 * field names and then the rows in chunks, and at the end committed, or cancelled when the store
 * fails mid-way. Each value is turned to text by valueText, except the picture column: its length
 * is read with the rows, and its object is then read whole by key and named by objectText. Every
 * failure returns one message built by `failed`; the empty string means success.
 */
#include "browser/csvwriter.h"

#include "browser/listing.h"
#include "store/database.h"
#include "store/exporttarget.h"
#include "store/objectformat.h"
#include "store/storeerror.h"
#include "transfer/csvio.h"

#include <QDir>
#include <QFileInfo>

namespace browser {

namespace {

// A picture or sound is named by its file name (or the file a link points
// to): the bytes themselves have no place in a table.
QString objectText(const QByteArray& stored)
{
    // An entry without an object gives an empty cell, not "(damaged object)".
    if (stored.isEmpty())
        return {};
    const auto object = store::decodeObject(stored);
    if (!object.ok())
        return QStringLiteral("(damaged object)");
    // A linked object is named by the path it points to; an embedded one by its file name.
    return object.value->kind == store::EntryObject::Kind::Linked ? object.value->linkPath : object.value->fileName;
}

} // namespace

QString writeCsv(const QString& path, const Listing& listing, const QStringList& fields)
{
    const auto failed = [&](const QString& why) {
        return QStringLiteral("The entries could not be written to \"%1\": %2")
            .arg(QDir::toNativeSeparators(path), why);
    };
    store::TargetFile file(path, QFileInfo(listing.recipe().path).absolutePath());
    if (!file.open())
        return failed(file.errorString());
    // The byte order mark tells spreadsheets that the text is UTF-8.
    if (!file.write("\xEF\xBB\xBF" + transfer::csv::record(fields)))
        return failed(file.errorString());
    // -1 when the picture is not among the fields, so no column matches and every value goes
    // through valueText.
    const qsizetype picture = fields.indexOf(QStringLiteral("OLE_Picture"));
    // Rows are read 1024 at a time: with 2500 entries, the reads start at 0, 1024 and 2048, and
    // the last one gets 452 rows because readRows clamps the count to what is left.
    constexpr int kChunk = 1024;
    try {
        for (int first = 0; first < listing.size(); first += kChunk) {
            const auto rows = listing.readRows(first, kChunk, fields);
            QByteArray chunk;
            for (size_t r = 0; r < rows.size(); ++r) {
                QStringList texts;
                texts.reserve(fields.size());
                for (qsizetype c = 0; c < fields.size(); ++c) {
                    // readRows gives an object field as its length, so a value above zero means
                    // stored bytes exist; only then is the whole object read by the row's key.
                    if (c == picture)
                        texts << (rows[r][c].toLongLong() > 0
                                      ? objectText(listing.readObject(listing.keyAt(first + int(r))))
                                      : QString());
                    else
                        texts << valueText(fields[c], rows[r][c]);
                }
                chunk += transfer::csv::record(texts);
            }
            if (!file.write(chunk))
                return failed(file.errorString());
        }
    } catch (const store::StoreError& e) {
        // The target is cancelled so that the partly written file does not appear.
        file.cancel();
        return failed(e.message());
    }
    // A failed commit is reported like any write error, so success is only returned once the file
    // is in place.
    if (!file.commit())
        return failed(file.errorString());
    return {};
}

} // namespace browser
