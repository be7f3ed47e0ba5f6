#pragma once
// Putting a backup back: what each backup holds and whether it is whole, the
// whole collection replaced by one, or chosen entries of one put back into
// the collection. Qt Core and SQLite only; the window only shows this.

#include "store/deleted.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace store {

class Database;

// One backup as the restore window lists it.
struct BackupSummary {
    QString folder;
    QDateTime written;   // from its note; the time its entries file was written for one without
    qint64 entries = -1; // -1 when the file cannot be read
    qint64 bytes = 0;    // its files together, photos included
    bool whole = false;  // both files pass SQLite's integrity check and every photo they list is there
    QString problem;     // what is wrong when it is not whole
};

// Looks at one backup folder: reads its files only, never writes them.
BackupSummary summarizeBackup(const QString& folder);
// The backups in target (store::backupFolders), the newest first.
QList<BackupSummary> listBackups(const QString& target);

// One entry of a backup, as the window lists it.
struct BackupEntry {
    qint64 id = 0;
    QString number, country, denomination, topic;
    bool inCollection = false; // an entry with this ID is in the collection now
};
// The entries of the backup, by ID; inCollection is filled from collection
// when it is given. Throws StoreError when the backup cannot be read.
QList<BackupEntry> backupEntries(const QString& backupFolder, Database* collection = nullptr);

// Replaces the collection in collectionDir by the backup: first the
// collection as it stands is kept as a backup of its own in its Backups
// folder (returned), then Entries.MDB, Data.mdb and the photos of the backup
// take the place of the collection's, all or nothing: each is copied beside
// the file it replaces under a temporary name and made durable, then moved
// into place; on any failure the collection is left as it was. No connection
// may have the collection's files open. Throws StoreError.
QString restoreWholeCollection(const QString& collectionDir, const QString& backupFolder, const QDateTime& now);

// Puts the entries of the backup with these IDs back into the collection,
// with their IDs, every field and their photos, in one transaction. An entry
// of the collection that has one of these IDs is replaced, and kept among
// the recently deleted (so that nothing is lost). Throws StoreError.
QList<Restored> restoreChosenEntries(Database& entries, const QString& collectionDir, const QString& backupFolder,
                                     const QList<qint64>& ids, const QDateTime& now);

// For tests: called with the name of each step of a whole restore ("copy",
// "photos", "replace", "moved one"); a throw there is a failure at that step.
void setRestoreStepHook(std::function<void(const QString& step)> hook);

} // namespace store
