#pragma once
// Entries the user deleted, kept for a while so that a delete can be taken
// back: the whole row (its object too) in the table deleted_ferlo, its photo
// rows in photos_deleted, so that the files stay listed and no clearing of
// unreferenced photo files takes them. Qt Core and SQLite only.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace store {

class Database;

inline constexpr const char* kDeletedTable = "deleted_ferlo";
inline constexpr const char* kDeletedPhotosTable = "photos_deleted";
// How long a deleted entry is kept before the start-up purge takes it.
inline constexpr int kDeletedKeptDays = 30;

// Copies the entry with this ID (every field) and its photo rows into the
// kept tables, then deletes it and its photo rows from the collection, all
// inside the caller's transaction. The photo files stay where they are.
void keepDeleted(Database& entries, qint64 id, const QDateTime& when);

// One kept entry as the window lists it.
struct DeletedEntry {
    qint64 key = 0; // its place among the kept ones
    qint64 id = 0;  // the ID it had
    QString number, country, denomination, topic;
    QDateTime deleted;
    int photos = 0;
};
// The kept entries, the last deleted first. Nothing when there are none.
QList<DeletedEntry> deletedEntries(Database& entries);

// What became of one entry put back.
struct Restored {
    qint64 oldId = 0;
    qint64 newId = 0; // differs from oldId when that ID was taken meanwhile
};
// Puts the kept entries back in the collection, with their IDs where these
// are free (else new ones), every field and every photo row as they were,
// in one transaction: all of them or none. Throws StoreError.
QList<Restored> restoreDeleted(Database& entries, const QList<qint64>& keys);

// Removes the kept entries for good: their rows in one transaction, then
// the photo files no table lists any more. Returns the files removed.
int purgeDeleted(Database& entries, const QString& collectionDir, const QList<qint64>& keys);
// The start-up purge: the entries kept longer than kDeletedKeptDays before
// now, each only when a backup in collectionDir's Backups folder that passes
// its check holds it with its photos. The clock of each start is kept in the
// collection; nothing goes at a start whose clock is behind the last start's,
// ahead of it by more than kDeletedKeptDays, or when no start was kept yet.
// Returns how many went.
int purgeExpired(Database& entries, const QString& collectionDir, const QDateTime& now);

} // namespace store
