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

const QString kManifest = QStringLiteral("manifest.json");
const QString kEntries = QStringLiteral("entries.csv");
constexpr qint64 kMostManifest = qint64(64) << 20;

QString entriesOf(const QString& dir) { return dir + QStringLiteral("/Entries.MDB"); }

QString hashOf(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

[[noreturn]] void fail(const QString& why) { throw store::StoreError(why); }

} // namespace

Counts exportPackage(const QString& collectionDir, const QString& zipFile)
{
    // Never over the collection's own files, a database, or what is no plain file.
    if (const QString refused = store::exportTargetProblem(zipFile, store::collectionFiles(collectionDir));
        !refused.isEmpty())
        fail(QStringLiteral("\"%1\" cannot be written: %2.").arg(zipFile, refused));
    Counts counts;
    QTemporaryDir work;
    if (!work.isValid())
        fail(QStringLiteral("No temporary folder can be made."));
    const QString csvFile = work.filePath(kEntries);
    counts.entries = csv::exportFile(entriesOf(collectionDir), csvFile);

    // Every file as it goes into the ZIP: its name and where its bytes are.
    struct Member {
        QString name;
        QString path;     // a file on disk
        QByteArray bytes; // or these
    };
    QList<Member> members{{kEntries, csvFile, {}}};
    QJsonArray objects, photos;
    auto db = store::Database::openToRead(entriesOf(collectionDir));
    {
        store::Statement st(
            db->handle(),
            QStringLiteral("SELECT ID, OLE_Picture FROM ferlo WHERE OLE_Picture IS NOT NULL ORDER BY ID"));
        while (st.step()) {
            const QString name = QStringLiteral("objects/%1.object").arg(st.columnInt64(0));
            members << Member{name, {}, st.column(1).toByteArray()};
            objects << QJsonObject{{QStringLiteral("entry"), st.columnInt64(0)}, {QStringLiteral("file"), name}};
            ++counts.objects;
        }
    }
    if (store::hasPhotosTable(*db)) {
        QList<qint64> entries;
        {
            store::Statement st(db->handle(), QStringLiteral("SELECT DISTINCT entry FROM photos ORDER BY entry"));
            while (st.step())
                entries << st.columnInt64(0);
        }
        objects::PhotoStore store(db, collectionDir);
        for (qint64 entry : entries) {
            int further = 0;
            for (const objects::Photo& p : store.photosOf(entry)) {
                const QString side = objects::sideName(p.side);
                const QString ext = QFileInfo(p.file).suffix();
                const QString name = side.isEmpty()
                                         ? QStringLiteral("photos/%1 Photo %2.%3").arg(entry).arg(++further).arg(ext)
                                         : QStringLiteral("photos/%1 %2.%3").arg(entry).arg(side, ext);
                members << Member{name, store.pathOf(p), {}};
                photos << QJsonObject{{QStringLiteral("entry"), entry},
                                      {QStringLiteral("side"), side},
                                      {QStringLiteral("caption"), p.caption},
                                      {QStringLiteral("turns"), p.turns},
                                      {QStringLiteral("file"), name}};
                ++counts.photos;
            }
        }
    }
    QJsonObject files;
    for (Member& m : members) {
        if (!m.path.isEmpty()) {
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
    const QJsonObject manifest{{QStringLiteral("format"), QStringLiteral("Coin Tolvane collection package")},
                               {QStringLiteral("version"), kVersion},
                               {QStringLiteral("entries"), counts.entries},
                               {QStringLiteral("objects"), objects},
                               {QStringLiteral("photos"), photos},
                               {QStringLiteral("files"), files}};
    members << Member{kManifest, {}, QJsonDocument(manifest).toJson()};

    const QString temp = zipFile + QStringLiteral(".part");
    QFile::remove(temp);
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(temp).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!z)
        fail(QStringLiteral("\"%1\" cannot be written.").arg(zipFile));
    for (const Member& m : members) {
        zip_source_t* s = m.path.isEmpty() ? zip_source_buffer(z, m.bytes.constData(), zip_uint64_t(m.bytes.size()), 0)
                                           : zip_source_file(z, QFile::encodeName(m.path).constData(), 0, -1);
        if (!s || zip_file_add(z, m.name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8) < 0) {
            if (s)
                zip_source_free(s);
            zip_discard(z);
            QFile::remove(temp);
            fail(QStringLiteral("\"%1\" cannot be written (%2).").arg(zipFile, m.name));
        }
    }
    if (zip_close(z) != 0) {
        const QString why = QString::fromLocal8Bit(zip_strerror(z));
        zip_discard(z);
        QFile::remove(temp);
        fail(QStringLiteral("\"%1\" cannot be written (%2).").arg(zipFile, why));
    }
    QFile::remove(zipFile);
    if (!QFile::rename(temp, zipFile))
        fail(QStringLiteral("\"%1\" cannot be written.").arg(zipFile));
    return counts;
}

Counts importPackage(const QString& collectionDir, const QString& zipFile)
{
    const auto cannot = [&](const QString& why) {
        fail(QStringLiteral("\"%1\" cannot be imported: %2\nNothing was added.").arg(zipFile, why));
    };
    SafeZip zip;
    if (!zip.open(zipFile))
        cannot(zip.refusal());
    QByteArray manifestBytes;
    if (!zip.read(kManifest, kMostManifest, manifestBytes))
        cannot(zip.refusal());
    QJsonParseError parseError;
    const QJsonObject manifest = QJsonDocument::fromJson(manifestBytes, &parseError).object();
    if (parseError.error != QJsonParseError::NoError ||
        manifest.value(QStringLiteral("format")).toString() != u"Coin Tolvane collection package")
        cannot(QStringLiteral("it is not a collection package of Coin Tolvane."));
    if (manifest.value(QStringLiteral("version")).toInt() != kVersion)
        cannot(QStringLiteral("it is a package of version %1; this Coin Tolvane reads version %2.")
                   .arg(manifest.value(QStringLiteral("version")).toInt())
                   .arg(kVersion));
    // Every file is checked before anything is written.
    const QJsonObject files = manifest.value(QStringLiteral("files")).toObject();
    for (const QString& name : zip.names())
        if (name != kManifest && !files.contains(name))
            cannot(QStringLiteral("it holds \"%1\", which its manifest does not list.").arg(name));
    for (auto it = files.begin(); it != files.end(); ++it) {
        QByteArray bytes;
        if (!zip.read(it.key(), objects::kMostPhotoBytes, bytes))
            cannot(zip.refusal());
        if (hashOf(bytes) != it.value().toString())
            cannot(QStringLiteral("its file \"%1\" is not the one the manifest lists (its checksum differs).")
                       .arg(it.key()));
    }
    const QString entries = entriesOf(collectionDir);
    {
        auto db = store::Database::open(entries, QStringLiteral("ferlo"), store::ferloColumns());
        store::Statement st(db->handle(), QStringLiteral("SELECT count(*) FROM ferlo"));
        if (st.step() && st.columnInt64(0) > 0)
            cannot(QStringLiteral("a package is read into an empty collection, and this one holds entries."));
    }
    Counts counts;
    QTemporaryDir work;
    QByteArray csvBytes;
    if (!zip.read(kEntries, qint64(4) << 30, csvBytes))
        cannot(zip.refusal());
    {
        QFile f(work.filePath(kEntries));
        if (!f.open(QIODevice::WriteOnly) || f.write(csvBytes) != csvBytes.size())
            fail(QStringLiteral("No temporary file can be written."));
    }
    // Every row, object and photo, or none: they go in one transaction,
    // which a row the import would reject stops before the commit. The
    // photo files are written beside their place and moved into it just
    // before the commit; after a failure those not yet in place go, and
    // one in place that no row names is cleared at a later start.
    std::unique_ptr<objects::PhotoStore> photos;
    std::unique_ptr<objects::PhotoBatch> batch;
    const auto objectsAndPhotos = [&](store::Database& db) {
        store::Statement set(db.handle(), QStringLiteral("UPDATE ferlo SET OLE_Picture = ? WHERE ID = ?"));
        for (const QJsonValue& v : manifest.value(QStringLiteral("objects")).toArray()) {
            QByteArray bytes;
            if (!zip.read(v[QStringLiteral("file")].toString(), qint64(1) << 30, bytes))
                cannot(zip.refusal());
            set.reset();
            set.bind(1, bytes);
            set.bind(2, v[QStringLiteral("entry")].toInteger());
            set.exec();
            ++counts.objects;
        }
        photos = std::make_unique<objects::PhotoStore>(db, collectionDir);
        batch = std::make_unique<objects::PhotoBatch>(*photos);
        for (const QJsonValue& v : manifest.value(QStringLiteral("photos")).toArray()) {
            QByteArray bytes;
            if (!zip.read(v[QStringLiteral("file")].toString(), objects::kMostPhotoBytes, bytes))
                cannot(zip.refusal());
            const objects::Photo p = batch->add(v[QStringLiteral("entry")].toInteger(), bytes,
                                                objects::sideFromName(v[QStringLiteral("side")].toString()),
                                                v[QStringLiteral("caption")].toString());
            if (const int turns = v[QStringLiteral("turns")].toInt(); turns)
                photos->rotate(p.id, turns);
            ++counts.photos;
        }
        batch->place();
    };
    csv::Outcome o;
    try {
        o = csv::importFile(
            entries, work.filePath(kEntries), {}, [](const csv::Outcome& so_far) { return so_far.rejectedRows == 0; },
            true, objectsAndPhotos);
    } catch (...) {
        if (batch)
            batch->discard();
        throw;
    }
    if (o.rejectedRows > 0) {
        const csv::Rejected& r = o.rejected.constFirst();
        cannot(QStringLiteral("%1 of its entries cannot be read back (row %2 of entries.csv, %3: %4).")
                   .arg(o.rejectedRows)
                   .arg(r.row)
                   .arg(r.field, r.reason));
    }
    if (!o.refusal.isEmpty() || o.cancelled)
        cannot(csv::describe(o, 5));
    counts.entries = o.added;
    return counts;
}

} // namespace transfer::package
