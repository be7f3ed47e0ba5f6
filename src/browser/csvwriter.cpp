#include "browser/csvwriter.h"

#include "browser/listing.h"
#include "store/database.h"
#include "store/exporttarget.h"
#include "store/objectformat.h"
#include "store/storeerror.h"
#include "transfer/csvio.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

namespace browser {

namespace {

// Why a write of the file failed, in the user's words: a full disk is named
// as such (the file's own text for it is "Unknown error").
QString writeFailure(const QSaveFile& file, const QString& path, int err)
{
    return store::diskFull(path, err) ? QStringLiteral("the disk is full") : file.errorString();
}

// A picture or sound is named by its file name (or the file a link points
// to): the bytes themselves have no place in a table.
QString objectText(const QByteArray& stored)
{
    if (stored.isEmpty())
        return {};
    const auto object = store::decodeObject(stored);
    if (!object.ok())
        return QStringLiteral("(damaged object)");
    return object.value->kind == store::EntryObject::Kind::Linked ? object.value->linkPath : object.value->fileName;
}

} // namespace

QString writeCsv(const QString& path, const Listing& listing, const QStringList& fields)
{
    const auto failed = [&](const QString& why) {
        return QStringLiteral("The entries could not be written to \"%1\": %2")
            .arg(QDir::toNativeSeparators(path), why);
    };
    const auto refused = [&] {
        return store::exportTargetProblem(path,
                                          store::collectionFiles(QFileInfo(listing.recipe().path).absolutePath()));
    };
    if (const QString why = refused(); !why.isEmpty())
        return failed(why + u'.');
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    // The byte order mark tells spreadsheets that the text is UTF-8.
    file.write("\xEF\xBB\xBF");
    file.write(transfer::csv::record(fields));
    const qsizetype picture = fields.indexOf(QStringLiteral("OLE_Picture"));
    constexpr int kChunk = 1024;
    try {
        for (int first = 0; first < listing.size(); first += kChunk) {
            const auto rows = listing.readRows(first, kChunk, fields);
            QByteArray chunk;
            for (size_t r = 0; r < rows.size(); ++r) {
                QStringList texts;
                texts.reserve(fields.size());
                for (qsizetype c = 0; c < fields.size(); ++c) {
                    if (c == picture)
                        texts << (rows[r][c].toLongLong() > 0
                                      ? objectText(listing.readObject(listing.keyAt(first + int(r))))
                                      : QString());
                    else
                        texts << valueText(fields[c], rows[r][c]);
                }
                chunk += transfer::csv::record(texts);
            }
            if (file.write(chunk) != chunk.size())
                return failed(writeFailure(file, path, errno));
        }
    } catch (const store::StoreError& e) {
        file.cancelWriting();
        return failed(e.message());
    }
    // Again: the name may have been given to something else meanwhile.
    if (const QString why = refused(); !why.isEmpty()) {
        file.cancelWriting();
        return failed(why + u'.');
    }
    if (!file.commit())
        return failed(writeFailure(file, path, errno));
    return {};
}

} // namespace browser
