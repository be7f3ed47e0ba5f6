#pragma once
// Copies of the collection's two files, taken with SQLite's online backup:
// each copy is the file as one moment saw it, even while another connection
// writes or the write-ahead log holds saves not yet folded in.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace store {

inline constexpr const char* kBackupFolderName = "Backups";
inline constexpr int kBackupsKept = 10;

// Writes Entries.MDB and Data.mdb of the collection in collectionDir into a
// new folder inside target named by the time ("2026-12-13 18.05.09"), through
// a temporary folder, so that a copy cut short never looks whole. Throws
// StoreError naming the cause; nothing is left behind then. Returns the new
// folder.
QString backUpCollection(const QString& collectionDir, const QString& target, const QDateTime& now);

// The backups in target, oldest first.
QStringList backupFolders(const QString& target);

// The start-up backup: into collectionDir/Backups when the newest one there
// is older than a day (or from a time still to come), keeping the newest
// kBackupsKept. Returns the new folder, or an empty text when none was due.
// Throws StoreError as backUpCollection does.
QString backUpWhenDue(const QString& collectionDir, const QDateTime& now);

} // namespace store
