#include "store/deleted.h"

#include "store/backup.h"
#include "store/database.h"
#include "store/photofiles.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "store/storeerror.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <sqlite3.h>

namespace store {

namespace {

bool hasTable(Database& db, const char* name)
{
    Statement st(db.handle(), QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1"));
    st.bind(1, QString::fromLatin1(name));
    return st.step();
}

// The columns of a table with their declared types, in order.
QList<std::pair<QString, QString>> declaredColumns(Database& db, const QString& table)
{
    QList<std::pair<QString, QString>> out;
    Statement st(db.handle(), QStringLiteral("SELECT name, type FROM pragma_table_info(?1) ORDER BY cid"));
    st.bind(1, table);
    while (st.step())
        out.push_back({st.column(0).toString(), st.column(1).toString()});
    return out;
}

// The kept tables take the columns of the tables they keep rows of, with
// the same declared types (so the same affinity: a value goes in and comes
// back as it was), beside their own key and time.
void ensureKeptTables(Database& db)
{
    if (!hasTable(db, kDeletedTable)) {
        QStringList cols{QStringLiteral("deleted_key INTEGER PRIMARY KEY"), QStringLiteral("deleted_at TEXT NOT NULL")};
        for (const auto& [name, type] : declaredColumns(db, QStringLiteral("ferlo")))
            cols << quotedName(name) + u' ' + (type.isEmpty() ? QString() : type.split(u' ').first());
        db.exec(u"CREATE TABLE " + QLatin1String(kDeletedTable) + u" (" + cols.join(u", ") + u')');
    }
    if (!hasTable(db, kDeletedPhotosTable)) {
        // The columns of the photos table (photofiles.cpp), without its key:
        // a photo deleted twice over may be kept twice.
        db.exec(u"CREATE TABLE " + QLatin1String(kDeletedPhotosTable) +
                u" (deleted_key INTEGER NOT NULL, id INTEGER, entry INTEGER, side TEXT, caption TEXT, position "
                u"INTEGER, turns INTEGER, file TEXT, format TEXT, bytes INTEGER, sha256 BLOB, width INTEGER, height "
                u"INTEGER, thumb BLOB)");
        db.exec(u"CREATE INDEX photos_deleted_key ON " + QLatin1String(kDeletedPhotosTable) + u" (deleted_key)");
    }
}

// The columns both tables have, quoted and joined, in the order of from.
QString commonColumns(Database& db, const QString& from, const QString& to)
{
    const QStringList target = db.columns(to);
    QStringList out;
    for (const QString& c : db.columns(from))
        if (target.contains(c) && c != u"deleted_key" && c != u"deleted_at")
            out << quotedName(c);
    return out.join(u", ");
}

const QString kFerlo = QStringLiteral("ferlo");
const QString kPhotos = QString::fromLatin1(kPhotosTable);
const QString kKept = QString::fromLatin1(kDeletedTable);
const QString kKeptPhotos = QString::fromLatin1(kDeletedPhotosTable);

} // namespace

void keepDeleted(Database& entries, qint64 id, const QDateTime& when)
{
    ensureKeptTables(entries);
    const QString cols = commonColumns(entries, kFerlo, kKept);
    {
        Statement copy(entries.handle(), u"INSERT INTO " + kKept + u" (deleted_at, " + cols + u") SELECT ?1, " + cols +
                                             u" FROM ferlo WHERE \"ID\" = ?2");
        copy.bind(1, when.toUTC().toString(Qt::ISODateWithMs));
        copy.bind(2, id);
        copy.exec();
    }
    if (sqlite3_changes(entries.handle()) != 1)
        throw StoreError(QStringLiteral("The entry %1 is not in the collection.").arg(id));
    const qint64 key = sqlite3_last_insert_rowid(entries.handle());
    if (hasTable(entries, kPhotosTable)) {
        const QString photoCols = commonColumns(entries, kPhotos, kKeptPhotos);
        Statement copy(entries.handle(), u"INSERT INTO " + kKeptPhotos + u" (deleted_key, " + photoCols +
                                             u") SELECT ?1, " + photoCols + u" FROM photos WHERE entry = ?2");
        copy.bind(1, key);
        copy.bind(2, id);
        copy.exec();
        Statement del(entries.handle(), QStringLiteral("DELETE FROM photos WHERE entry = ?1"));
        del.bind(1, id);
        del.exec();
    }
    Statement del(entries.handle(), QStringLiteral("DELETE FROM ferlo WHERE \"ID\" = ?1"));
    del.bind(1, id);
    del.exec();
}

QList<DeletedEntry> deletedEntries(Database& entries)
{
    QList<DeletedEntry> out;
    if (!hasTable(entries, kDeletedTable))
        return out;
    const bool photos = hasTable(entries, kDeletedPhotosTable);
    Statement st(entries.handle(),
                 u"SELECT deleted_key, \"ID\", \"Number\", \"Country\", \"Denomination\", \"Topic\", deleted_at, " +
                     (photos ? u"(SELECT count(*) FROM " + kKeptPhotos + u" p WHERE p.deleted_key = k.deleted_key)"
                             : QStringLiteral("0")) +
                     u" FROM " + kKept + u" k ORDER BY deleted_at DESC, deleted_key DESC");
    while (st.step()) {
        DeletedEntry e;
        e.key = st.columnInt64(0);
        e.id = st.columnInt64(1);
        e.number = st.column(2).toString();
        e.country = st.column(3).toString();
        e.denomination = st.column(4).toString();
        e.topic = st.column(5).toString();
        e.deleted = QDateTime::fromString(st.column(6).toString(), Qt::ISODateWithMs);
        e.photos = int(st.columnInt64(7));
        out << e;
    }
    return out;
}

QList<Restored> restoreDeleted(Database& entries, const QList<qint64>& keys)
{
    QList<Restored> out;
    if (keys.isEmpty())
        return out;
    // Its own transaction, before the one that puts the entries back.
    ensurePhotosTable(entries);
    inTransaction(entries, [&] {
        ensureKeptTables(entries);
        const QString cols = commonColumns(entries, kKept, kFerlo);
        const QString photoCols = commonColumns(entries, kKeptPhotos, kPhotos);
        QStringList photoColsNoId;
        for (const QString& c : entries.columns(kKeptPhotos))
            if (c != u"deleted_key" && c != u"id" && c != u"entry" && entries.columns(kPhotos).contains(c))
                photoColsNoId << quotedName(c);
        for (qint64 key : keys) {
            qint64 oldId = 0;
            {
                Statement st(entries.handle(), u"SELECT \"ID\" FROM " + kKept + u" WHERE deleted_key = ?1");
                st.bind(1, key);
                if (!st.step())
                    throw StoreError(QStringLiteral("The deleted entry is no longer kept."));
                oldId = st.columnInt64(0);
            }
            bool taken = false;
            {
                Statement st(entries.handle(), QStringLiteral("SELECT 1 FROM ferlo WHERE \"ID\" = ?1"));
                st.bind(1, oldId);
                taken = st.step();
            }
            // Every field as it was kept; a taken ID gives way to the next one free.
            QString select = cols;
            if (taken)
                select.replace(QStringLiteral("\"ID\""), QStringLiteral("NULL"));
            {
                Statement put(entries.handle(), u"INSERT INTO ferlo (" + cols + u") SELECT " + select + u" FROM " +
                                                    kKept + u" WHERE deleted_key = ?1");
                put.bind(1, key);
                put.exec();
            }
            const qint64 newId = taken ? sqlite3_last_insert_rowid(entries.handle()) : oldId;
            {
                // A photo keeps its row's ID where that is still free.
                Statement photos(entries.handle(), u"SELECT id FROM " + kKeptPhotos + u" WHERE deleted_key = ?1");
                photos.bind(1, key);
                QList<qint64> ids;
                while (photos.step())
                    ids << photos.columnInt64(0);
                for (qint64 pid : ids) {
                    Statement free(entries.handle(), QStringLiteral("SELECT 1 FROM photos WHERE id = ?1"));
                    free.bind(1, pid);
                    const bool photoTaken = free.step();
                    Statement put(entries.handle(), u"INSERT INTO photos (id, entry, " + photoColsNoId.join(u", ") +
                                                        u") SELECT " +
                                                        (photoTaken ? QStringLiteral("NULL") : QStringLiteral("id")) +
                                                        u", ?2, " + photoColsNoId.join(u", ") + u" FROM " +
                                                        kKeptPhotos + u" WHERE deleted_key = ?1 AND id = ?3");
                    put.bind(1, key);
                    put.bind(2, newId);
                    put.bind(3, pid);
                    put.exec();
                }
            }
            Q_UNUSED(photoCols);
            for (const QString& table : {kKeptPhotos, kKept}) {
                Statement del(entries.handle(), u"DELETE FROM " + table + u" WHERE deleted_key = ?1");
                del.bind(1, key);
                del.exec();
            }
            out << Restored{oldId, newId};
        }
    });
    emit WriteNotifier::instance().rewritten(entries.path(), kFerlo);
    return out;
}

int purgeDeleted(Database& entries, const QString& collectionDir, const QList<qint64>& keys)
{
    if (keys.isEmpty() || !hasTable(entries, kDeletedTable))
        return 0;
    QStringList files;
    inTransaction(entries, [&] {
        ensureKeptTables(entries);
        for (qint64 key : keys) {
            {
                Statement st(entries.handle(), u"SELECT file FROM " + kKeptPhotos + u" WHERE deleted_key = ?1");
                st.bind(1, key);
                while (st.step())
                    files << st.column(0).toString();
            }
            for (const QString& table : {kKeptPhotos, kKept}) {
                Statement del(entries.handle(), u"DELETE FROM " + table + u" WHERE deleted_key = ?1");
                del.bind(1, key);
                del.exec();
            }
        }
    });
    // The rows are gone for good; a file another row still lists stays.
    return removeUnlistedPhotoFiles(entries, collectionDir, files);
}

namespace {

const QString kStateTable = QStringLiteral("tolvane_state");
const QString kLastStart = QStringLiteral("last start");

// The clock of the last start, kept in the collection; invalid when none
// was kept. This start's takes its place, whatever it says: a clock set
// wrong once looks wrong to the next start only.
QDateTime swapLastStart(Database& entries, const QDateTime& now)
{
    QDateTime last;
    inTransaction(entries, [&] {
        entries.exec(u"CREATE TABLE IF NOT EXISTS " + kStateTable + u" (name TEXT PRIMARY KEY, value)");
        {
            Statement st(entries.handle(), u"SELECT value FROM " + kStateTable + u" WHERE name = ?1");
            st.bind(1, kLastStart);
            if (st.step())
                last = QDateTime::fromString(st.column(0).toString(), Qt::ISODateWithMs);
        }
        Statement put(entries.handle(), u"INSERT OR REPLACE INTO " + kStateTable + u" (name, value) VALUES (?1, ?2)");
        put.bind(1, kLastStart);
        put.bind(2, now.toUTC().toString(Qt::ISODateWithMs));
        put.exec();
    });
    return last;
}

// Whether the backup holds the kept entry as the collection keeps it: the
// same row among its recently deleted, and each of its photo files with the
// bytes its row records.
bool backupHolds(Database& entries, Database& backup, const QString& backupFolder, qint64 key)
{
    QString at;
    qint64 id = 0;
    {
        Statement st(entries.handle(), u"SELECT \"ID\", deleted_at FROM " + kKept + u" WHERE deleted_key = ?1");
        st.bind(1, key);
        if (!st.step())
            return false;
        id = st.columnInt64(0);
        at = st.column(1).toString();
    }
    {
        Statement st(backup.handle(), u"SELECT \"ID\", deleted_at FROM " + kKept + u" WHERE deleted_key = ?1");
        st.bind(1, key);
        if (!st.step() || st.columnInt64(0) != id || st.column(1).toString() != at)
            return false;
    }
    if (!hasTable(entries, kDeletedPhotosTable))
        return true;
    Statement photos(entries.handle(), u"SELECT file, bytes, sha256 FROM " + kKeptPhotos + u" WHERE deleted_key = ?1");
    photos.bind(1, key);
    while (photos.step()) {
        const QString file = photos.column(0).toString();
        const QByteArray sha = photos.column(2).toByteArray();
        Statement listed(backup.handle(), u"SELECT 1 FROM " + kKeptPhotos + u" WHERE deleted_key = ?1 AND file = ?2");
        listed.bind(1, key);
        listed.bind(2, file);
        QFile copy(photosFolder(backupFolder) + u'/' + file);
        if (!isPhotoFileName(file) || !listed.step() || !copy.open(QIODevice::ReadOnly) ||
            copy.size() != photos.columnInt64(1))
            return false;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!sha.isEmpty() && (!hash.addData(&copy) || hash.result() != sha))
            return false;
    }
    return true;
}

} // namespace

int purgeExpired(Database& entries, const QString& collectionDir, const QDateTime& now)
{
    if (!hasTable(entries, kDeletedTable))
        return 0;
    // A clock behind the last start's, or ahead of it by more than the
    // keeping time, may be wrong: nothing goes at such a start.
    const QDateTime last = swapLastStart(entries, now);
    if (!last.isValid() || now < last || last.addDays(kDeletedKeptDays) < now)
        return 0;
    QList<qint64> old;
    const QDateTime limit = now.addDays(-kDeletedKeptDays);
    for (const DeletedEntry& e : deletedEntries(entries))
        if (e.deleted.isValid() && e.deleted < limit)
            old << e.key;
    // An entry goes for good only when a backup that passes its check holds
    // it with its photos, the newest first.
    QList<qint64> held;
    const QStringList backups = backupFolders(collectionDir + u'/' + QLatin1String(kBackupFolderName));
    for (auto b = backups.rbegin(); b != backups.rend() && held.size() < old.size(); ++b) {
        if (!backupPassesCheck(*b))
            continue;
        try {
            auto backup = Database::openToRead(*b + u'/' + QLatin1String(kEntriesFileName), kKept);
            for (qint64 key : std::as_const(old))
                if (!held.contains(key) && backupHolds(entries, *backup, *b, key))
                    held << key;
        } catch (const StoreError&) {
            // A backup of an earlier version, or one that cannot be read, holds none.
        }
    }
    purgeDeleted(entries, collectionDir, held);
    return int(held.size());
}

} // namespace store
