// Writing and reading the collection package.
#include "transfer/package.h"

#include "objects/photostore.h"
#include "store/database.h"
#include "store/exporttarget.h"
#include "store/photofiles.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "transfer/csvio.h"
#include "transfer/safezip.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <zip.h>

namespace transfer::package {

namespace {

// The one member that import reads before any other and that lists the hashes of all the rest; it
// is never listed in its own "files".
const QString kManifest = QStringLiteral("manifest.json");
const QString kEntries = QStringLiteral("entries.csv");
// 64 << 20 is 67,108,864 bytes, 64 MB: the most importPackage reads of manifest.json into memory
// before parsing it.
constexpr qint64 kMostManifest = qint64(64) << 20;

// Both export and import reach the collection through this database file in collectionDir.
QString entriesOf(const QString& dir) { return dir + QStringLiteral("/Entries.MDB"); }

// Lowercase hex of SHA-256, 64 characters; the manifest stores hashes in this form and import
// compares them as strings.
QString hashOf(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Marked noreturn so the branches that call it need no return value after it.
[[noreturn]] void fail(const QString& why) { throw store::StoreError(why); }

// The SHA-256 of a member of the ZIP, read in pieces, each piece also
// written to out when given; empty with why set when it cannot be read
// (why starts with "!" when out cannot be written).
QString hashOfMember(SafeZip& zip, const QString& name, qint64 limit, QIODevice* out, QString& why)
{
    // stream refuses an absent member, one over limit, or one read too often, and leaves the cause
    // in zip.refusal().
    const auto in = zip.stream(name, limit);
    if (!in) {
        why = zip.refusal();
        return {};
    }
    QCryptographicHash h(QCryptographicHash::Sha256);
    // 64 KiB at a time, so a member as large as limit never sits whole in memory.
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in->read(chunk.data(), chunk.size());
        if (n < 0) {
            why = in->errorString();
            return {};
        }
        // MemberDevice reports 0 only once its length and CRC checks at the end have passed, so a
        // hash is returned only for a member that unpacked whole and intact.
        if (n == 0)
            break;
        h.addData(QByteArrayView(chunk.constData(), n));
        if (out && out->write(chunk.constData(), n) != n) {
            // The "!" prefix lets the caller tell a local disk failure from a damaged package.
            why = u'!' + out->errorString();
            return {};
        }
    }
    return QString::fromLatin1(h.result().toHex());
}

} // namespace

// Builds entries.csv and one temporary file per object in a temporary folder, hashes every member
// into manifest.json, writes the ZIP under ".part" and renames it into place. Every failure throws
// through fail, and the temporary folder goes with work when the function leaves.
Counts exportPackage(const QString& collectionDir, const QString& zipFile)
{
    // Never over the collection's own files, a database, or what is no plain file.
    const auto checkTarget = [&] {
        // exportTargetProblem returns an empty string when zipFile may be written, else the
        // reason.
        if (const QString refused = store::exportTargetProblem(zipFile, collectionDir); !refused.isEmpty())
            fail(QStringLiteral("\"%1\" cannot be written: %2.").arg(zipFile, refused));
    };
    // Checked before any work, so a refused target costs nothing.
    checkTarget();
    Counts counts;
    QTemporaryDir work;
    if (!work.isValid())
        fail(QStringLiteral("No temporary folder can be made."));
    const QString csvFile = work.filePath(kEntries);
    // The CSV export's return value is the entry count that goes into the manifest and the result.
    counts.entries = csv::exportFile(entriesOf(collectionDir), csvFile);

    // Every file as it goes into the ZIP: its name and where its bytes are.
    struct Member {
        QString name;
        QString path;     // a file on disk
        QByteArray bytes; // or these
    };
    // Members go into the ZIP in this order: entries.csv first, then objects, then photos, and the
    // manifest last.
    QList<Member> members{{kEntries, csvFile, {}}};
    QJsonArray objects, photos;
    auto db = store::Database::openToRead(entriesOf(collectionDir));
    {
        // Only entries with an object get a member; ORDER BY ID keeps the order of members and of
        // the manifest's "objects" stable.
        store::Statement st(
            db->handle(),
            QStringLiteral("SELECT ID, OLE_Picture FROM ferlo WHERE OLE_Picture IS NOT NULL ORDER BY ID"));
        while (st.step()) {
            // For example the entry with ID 42 gives "objects/42.object", and the manifest pairs
            // entry 42 with that name.
            const QString name = QStringLiteral("objects/%1.object").arg(st.columnInt64(0));
            // On disk until the ZIP is written, not in memory.
            const QString path = work.filePath(QStringLiteral("object-%1").arg(st.columnInt64(0)));
            QFile f(path);
            const QByteArray bytes = st.column(1).toByteArray();
            // The flush makes a failed write show here rather than when libzip reads the file
            // during zip_close.
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
                fail(QStringLiteral("No temporary file can be written (%1).").arg(f.errorString()));
            members << Member{name, path, {}};
            objects << QJsonObject{{QStringLiteral("entry"), st.columnInt64(0)}, {QStringLiteral("file"), name}};
            ++counts.objects;
        }
    }
    // A collection without a photos table exports no photos and an empty "photos" array.
    if (store::hasPhotosTable(*db)) {
        QList<qint64> entries;
        {
            // The entries are gathered and this statement is gone before PhotoStore reads the
            // photos of each one.
            store::Statement st(db->handle(), QStringLiteral("SELECT DISTINCT entry FROM photos ORDER BY entry"));
            while (st.step())
                entries << st.columnInt64(0);
        }
        objects::PhotoStore store(db, collectionDir);
        for (qint64 entry : entries) {
            // Numbers the photos without a side within one entry: two such photos of entry 7 with
            // suffix jpg become "photos/7 Photo 1.jpg" and "photos/7 Photo 2.jpg", while a photo
            // whose side name is S becomes "photos/7 S.jpg".
            int further = 0;
            for (const objects::Photo& p : store.photosOf(entry)) {
                const QString side = objects::sideName(p.side);
                const QString ext = QFileInfo(p.file).suffix();
                const QString name = side.isEmpty()
                                         ? QStringLiteral("photos/%1 Photo %2.%3").arg(entry).arg(++further).arg(ext)
                                         : QStringLiteral("photos/%1 %2.%3").arg(entry).arg(side, ext);
                // The photo's stored file goes in as it is; only its name in the ZIP is new.
                members << Member{name, store.pathOf(p), {}};
                // Side, caption and turns travel in the manifest, not in the file, so import can
                // hand them back to batch.add and store.rotate.
                photos << QJsonObject{{QStringLiteral("entry"), entry},
                                      {QStringLiteral("side"), side},
                                      {QStringLiteral("caption"), p.caption},
                                      {QStringLiteral("turns"), p.turns},
                                      {QStringLiteral("file"), name}};
                ++counts.photos;
            }
        }
    }
    // Maps each member name to its hash; import refuses any member not named here or whose hash
    // differs.
    QJsonObject files;
    for (Member& m : members) {
        if (!m.path.isEmpty()) {
            // Files on disk are hashed as a stream through addData(QIODevice*), without loading
            // them whole.
            QFile f(m.path);
            if (!f.open(QIODevice::ReadOnly))
                fail(QStringLiteral("\"%1\" cannot be read: %2.").arg(m.path, f.errorString()));
            QCryptographicHash h(QCryptographicHash::Sha256);
            h.addData(&f);
            files.insert(m.name, QString::fromLatin1(h.result().toHex()));
        } else {
            files.insert(m.name, hashOf(m.bytes));
        }
    }
    // Import compares "format" as an exact string and "version" against kVersion, so a package
    // with any other text or number there is refused.
    const QJsonObject manifest{{QStringLiteral("format"), QStringLiteral("Coin Tolvane collection package")},
                               {QStringLiteral("version"), kVersion},
                               {QStringLiteral("entries"), counts.entries},
                               {QStringLiteral("objects"), objects},
                               {QStringLiteral("photos"), photos},
                               {QStringLiteral("files"), files}};
    // Added after the hashes are taken, so the manifest is the one member without a hash of its
    // own.
    members << Member{kManifest, {}, QJsonDocument(manifest).toJson()};

    // Writing goes to "<zipFile>.part" so that an existing zipFile is replaced only once a
    // complete ZIP exists.
    const QString temp = zipFile + QStringLiteral(".part");
    // A leftover .part from an earlier run would make the ZIP_EXCL open below fail.
    QFile::remove(temp);
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(temp).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!z)
        fail(QStringLiteral("\"%1\" cannot be written.").arg(zipFile));
    for (const Member& m : members) {
        // With freep 0 libzip does not free the buffer, so m.bytes must live until zip_close, as
        // the members list does. zip_source_file with start 0 and length -1 takes the whole file.
        zip_source_t* s = m.path.isEmpty() ? zip_source_buffer(z, m.bytes.constData(), zip_uint64_t(m.bytes.size()), 0)
                                           : zip_source_file(z, QFile::encodeName(m.path).constData(), 0, -1);
        // On success zip_file_add owns the source; only on failure is it freed here. Names are
        // stored flagged as UTF-8, the way SafeZip reads them back.
        if (!s || zip_file_add(z, m.name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8) < 0) {
            if (s)
                zip_source_free(s);
            // zip_discard drops the archive without writing it; the half-made .part is then
            // removed.
            zip_discard(z);
            QFile::remove(temp);
            fail(QStringLiteral("\"%1\" cannot be written (%2).").arg(zipFile, m.name));
        }
    }
    // zip_close is where the archive is written; if it fails z is still open and must be
    // discarded.
    if (zip_close(z) != 0) {
        const QString why = QString::fromLocal8Bit(zip_strerror(z));
        zip_discard(z);
        QFile::remove(temp);
        fail(QStringLiteral("\"%1\" cannot be written (%2).").arg(zipFile, why));
    }
    // Again: the name may have been given to something else meanwhile.
    try {
        checkTarget();
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    // QFile::rename does not overwrite an existing file, so the old one is removed first.
    QFile::remove(zipFile);
    if (!QFile::rename(temp, zipFile))
        fail(QStringLiteral("\"%1\" cannot be written.").arg(zipFile));
    return counts;
}

// Checks the whole package (names, sizes, hashes, manifest) before touching the collection, then
// lets csv::importFile add the entries and, through along.write with the same database, the
// objects and photos; progress runs 0 to 500 for rows and 500 to 1000 for photos.
Counts importPackage(const QString& collectionDir, const QString& zipFile, const Progress& progress)
{
    // Every failure owing to the package gets "Nothing was added."; failures of local temporary
    // files go through fail without it.
    const auto cannot = [&](const QString& why) {
        fail(QStringLiteral("\"%1\" cannot be imported: %2\nNothing was added.").arg(zipFile, why));
    };
    // open refuses names that leave the folder, links, duplicates and oversized or overpacked
    // members before anything is unpacked.
    SafeZip zip;
    if (!zip.open(zipFile))
        cannot(zip.refusal());
    QByteArray manifestBytes;
    if (!zip.read(kManifest, kMostManifest, manifestBytes))
        cannot(zip.refusal());
    QJsonParseError parseError;
    // object() of anything but a JSON object is empty, so such a manifest fails the format check
    // too.
    const QJsonObject manifest = QJsonDocument::fromJson(manifestBytes, &parseError).object();
    if (parseError.error != QJsonParseError::NoError ||
        manifest.value(QStringLiteral("format")).toString() != u"Coin Tolvane collection package")
        cannot(QStringLiteral("it is not a collection package of Coin Tolvane."));
    // Only the exact version is taken: a version 2 package is refused while kVersion is 1.
    if (manifest.value(QStringLiteral("version")).toInt() != kVersion)
        cannot(QStringLiteral("it is a package of version %1; this Coin Tolvane reads version %2.")
                   .arg(manifest.value(QStringLiteral("version")).toInt())
                   .arg(kVersion));
    // Every file is checked before anything is written; entries.csv is
    // copied to a temporary file on the way, each file read in pieces.
    const QJsonObject files = manifest.value(QStringLiteral("files")).toObject();
    // zip.names() holds no folders, so every file besides the manifest must be listed and none
    // escapes the hash check.
    for (const QString& name : zip.names())
        if (name != kManifest && !files.contains(name))
            cannot(QStringLiteral("it holds \"%1\", which its manifest does not list.").arg(name));
    // A listed file missing from the ZIP is caught by stream in the loop below; entries.csv must
    // in addition be listed.
    if (!files.contains(kEntries))
        cannot(QStringLiteral("it holds no file \"%1\".").arg(kEntries));
    QTemporaryDir work;
    QFile csvFile(work.filePath(kEntries));
    if (!work.isValid() || !csvFile.open(QIODevice::WriteOnly))
        fail(QStringLiteral("No temporary file can be written."));
    // Each listed member is unpacked once in full and its hash compared; entries.csv may be as
    // large as the ZIP's whole unpacked cap and is copied out on the way, while every other
    // member, objects included, is capped at kMostPhotoBytes.
    for (auto it = files.begin(); it != files.end(); ++it) {
        const bool isCsv = it.key() == kEntries;
        QString why;
        const QString hash = hashOfMember(zip, it.key(), isCsv ? SafeZip::kMostUnpacked : objects::kMostPhotoBytes,
                                          isCsv ? &csvFile : nullptr, why);
        // The "!" from hashOfMember marks a local write failure, reported without blaming the
        // package.
        if (why.startsWith(u'!'))
            fail(QStringLiteral("No temporary file can be written (%1).").arg(why.mid(1)));
        if (!why.isEmpty())
            cannot(why);
        // A hash that is missing or not a string reads as empty and so never matches.
        if (hash != it.value().toString())
            cannot(QStringLiteral("its file \"%1\" is not the one the manifest lists (its checksum differs).")
                       .arg(it.key()));
    }
    // Flushing before close makes a failed write to the temporary CSV an error here rather than a
    // short file.
    if (!csvFile.flush())
        fail(QStringLiteral("No temporary file can be written (%1).").arg(csvFile.errorString()));
    csvFile.close();
    const QString entries = entriesOf(collectionDir);
    Counts counts;
    // The entries get their IDs as a CSV import gives them (their own while
    // it is free, else a new one); their objects and photos follow them, in
    // the same transaction.
    QHash<qint64, qint64> ids;
    // The first file ID met twice, 0 while none has been.
    qint64 twice = 0;
    QString refused; // why along.write wrote nothing
    bool stopped = false;
    // The entries take the first half of the way, the photos the second.
    const auto rowsRead = [&](qint64 done, qint64 total) {
        stopped = progress && !progress(total > 0 ? int(done * 500 / total) : 0);
        return !stopped;
    };
    csv::Along along;
    // Called for each added row: file ID 5 kept as 5 stores ids[5] = 5; file ID 5 already taken
    // and given 12 stores ids[5] = 12 and counts one new ID. File IDs of 0 or less are never
    // recorded.
    along.added = [&](qint64 fileId, qint64 id) {
        if (fileId > 0 && ids.contains(fileId) && !twice)
            twice = fileId;
        if (fileId > 0)
            ids.insert(fileId, id);
        if (fileId != id)
            ++counts.newIds;
    };
    // Runs with the database of the CSV import; an empty return lets it go on, any other text
    // names why nothing may be written.
    const auto write = [&](store::Database& db) -> QString {
        // With a duplicate file ID the manifest's entry numbers cannot be matched to one row, so
        // nothing further is written.
        if (twice)
            return QStringLiteral("its entries.csv gives the ID %1 to two entries.").arg(twice);
        // ids.value gives 0 for an unknown ID, which marks an entry the manifest names but the CSV
        // did not add.
        const auto idOf = [&](const QJsonValue& v, QString& problem) -> qint64 {
            const qint64 fileId = v[QStringLiteral("entry")].toInteger();
            const qint64 id = ids.value(fileId);
            if (!id)
                problem =
                    QStringLiteral("its manifest names the entry %1, which entries.csv does not hold.").arg(fileId);
            return id;
        };
        QString problem;
        // One prepared UPDATE serves every object; reset clears its last run before the new values
        // are bound.
        store::Statement set(db.handle(), QStringLiteral("UPDATE ferlo SET OLE_Picture = ? WHERE ID = ?"));
        for (const QJsonValue& v : manifest.value(QStringLiteral("objects")).toArray()) {
            const qint64 id = idOf(v, problem);
            if (!problem.isEmpty())
                return problem;
            QByteArray bytes;
            // Objects are read whole into memory, up to 1 << 30 bytes, 1 GB.
            if (!zip.read(v[QStringLiteral("file")].toString(), qint64(1) << 30, bytes))
                return zip.refusal();
            set.reset();
            set.bind(1, bytes);
            set.bind(2, id);
            set.exec();
            ++counts.objects;
        }
        const QJsonArray photos = manifest.value(QStringLiteral("photos")).toArray();
        // Without photos no PhotoStore or batch is made.
        if (photos.isEmpty())
            return {};
        objects::PhotoStore store(db, collectionDir);
        objects::PhotoBatch batch(store);
        qint64 done = 0;
        for (const QJsonValue& v : photos) {
            // The second half of the way: with 10 photos, the fourth reports 500 + 3 * 500 / 10 =
            // 650.
            if (progress && !progress(int(500 + done++ * 500 / photos.size()))) {
                stopped = true;
                // The returned text only makes the write refuse; stopped makes the caller report a
                // cancel instead of an error.
                return QStringLiteral("stopped");
            }
            const qint64 id = idOf(v, problem);
            if (!problem.isEmpty())
                return problem;
            QByteArray bytes;
            if (!zip.read(v[QStringLiteral("file")].toString(), objects::kMostPhotoBytes, bytes))
                return zip.refusal();
            try {
                const objects::Photo p =
                    batch.add(id, bytes, objects::sideFromName(v[QStringLiteral("side")].toString()),
                              v[QStringLiteral("caption")].toString());
                // Only a nonzero turns rotates the added photo.
                if (const int turns = v[QStringLiteral("turns")].toInt(); turns)
                    store.rotate(p.id, turns);
            } catch (const objects::PhotoError& e) {
                QString message = e.message();
                // Removed because cannot appends the same sentence.
                message.remove(QStringLiteral(" Nothing was added."));
                return QStringLiteral("its photo \"%1\" cannot be taken: %2")
                    .arg(v[QStringLiteral("file")].toString(), message);
            }
            ++counts.photos;
        }
        // The files in place and durable before the commit makes their rows count.
        batch.place();
        return {};
    };
    along.write = [&](store::Database& db) {
        // Kept so that, after importFile returns, the cause the write gave can be named.
        refused = write(db);
        return refused;
    };
    // All rows or none: a row the import would reject stops it before the commit.
    const csv::Outcome o = csv::importFile(
        entries, work.filePath(kEntries), rowsRead, [](const csv::Outcome& so_far) { return so_far.rejectedRows == 0; },
        true, along);
    // Checked first: a cancel, during rows or photos, is a result with cancelled set, not an
    // error.
    if (stopped)
        return Counts{.cancelled = true};
    // Only the first rejected row is described, together with the count of all.
    if (o.rejectedRows > 0) {
        const csv::Rejected& r = o.rejected.constFirst();
        cannot(QStringLiteral("%1 of its entries cannot be read back (row %2 of entries.csv, %3: %4).")
                   .arg(o.rejectedRows)
                   .arg(r.row)
                   .arg(r.field, r.reason));
    }
    if (!refused.isEmpty())
        cannot(refused);
    // Any other refusal or cancel of the CSV import is described by csv::describe.
    if (!o.refusal.isEmpty() || o.cancelled)
        cannot(csv::describe(o, 5));
    // The entries added come from the CSV outcome; objects, photos and new IDs were counted along
    // the way.
    counts.entries = o.added;
    return counts;
}

} // namespace transfer::package
