#pragma once
// Copies of the collection's two files, taken with SQLite's online backup:
// each copy is the file as one moment saw it, even while another connection
// writes or the write-ahead log holds saves not yet folded in.

#include "store/storeerror.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace store {

inline constexpr const char* kBackupFolderName = "Backups";
inline constexpr int kBackupsKept = 10;
// Written into each backup once its files have passed their check: when it
// was written and its place in the order of writing, which a clock set
// wrong or a folder renamed cannot change.
inline constexpr const char* kBackupNoteName = "Backup.txt";

// The collection itself is damaged: the copy of one of its files failed
// the check, and so does the file. Nothing of the copy is left behind.
class DamagedCollection : public StoreError {
public:
    DamagedCollection(const QString& file, const QString& why);
    const QString& file() const { return m_file; }

private:
    QString m_file;
};

// A copy whose check failed while the collection's file passes it: the
// disk let it down. Its folder is kept, named "... (damaged)", and never
// counts as a backup.
class DamagedBackup : public StoreError {
public:
    using StoreError::StoreError;
};

// A backup stopped because its caller asked: nothing of it is left.
class BackupStopped : public StoreError {
public:
    BackupStopped() : StoreError(QStringLiteral("The backup was stopped.")) {}
};

// Asked before each step of a backup (a file, a run of its pages), on the
// thread that writes it; false stops the backup (BackupStopped).
using KeepGoing = std::function<bool()>;

inline constexpr const char* kDamagedSuffix = " (damaged)";

// Writes Entries.MDB and Data.mdb of the collection in collectionDir into a
// new folder inside target named by the time ("2026-12-13 18.05.09"), through
// a temporary folder, so that a copy cut short never looks whole. Each copy
// must pass SQLite's integrity check and hold as many rows in each table as
// the file did. The photo files the copied Entries.MDB lists go into the
// backup's own Photos folder as hard links to the collection's files (a
// photo's file never changes, so an unchanged photo takes no room again),
// or as copies where no link can be made; each is checked by its size, a
// copy by its hash too. Each photo's thumbnail file comes with it the same
// way when the collection has one. A listed photo the collection does not have is
// named in the backup's note. Throws DamagedCollection when the collection
// is damaged, StoreError naming the cause otherwise; nothing is left behind
// then, but for a copy that failed its check while the file passes it: its
// folder is renamed "... (damaged)" and DamagedBackup names it.
// Returns the new folder.
QString backUpCollection(const QString& collectionDir, const QString& target, const QDateTime& now,
                         const KeepGoing& keepGoing = {});

// The backups in target in the order they were written, oldest first. Only
// folders of ours count: named exactly as a backup is, not a link, holding
// the two files (and nothing but their companions, the note and a Photos
// folder of plain files named as photos are, with the folder of their
// thumbnails).
QStringList backupFolders(const QString& target);

// The newest backup in target whose files pass SQLite's integrity check
// now; empty when there is none.
QString lastGoodBackup(const QString& target);
// Whether both files of the backup in folder pass that check now.
bool backupPassesCheck(const QString& folder);

// The start-up backup: into collectionDir/Backups unless one there was
// written less than a day ago (by when it was written, not by its name),
// keeping the newest kBackupsKept by the order they were written, the new
// one among them, and clearing unfinished copies left behind. Nothing is
// removed when the backup cannot be made. Returns the new folder, or an
// empty text when none was due. Throws as backUpCollection does.
QString backUpWhenDue(const QString& collectionDir, const QDateTime& now, const KeepGoing& keepGoing = {});

} // namespace store
