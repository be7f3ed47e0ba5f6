#pragma once
// Where an export may write. An export replaces its file through a temporary
// one renamed over it, so a wrong name would put a CSV file in the place of
// the collection, another database or a device: such names are refused
// before anything is written.

#include <QString>
#include <QStringList>

namespace store {

// The files of the collection in folder that no export may replace:
// Entries.MDB and Data.mdb, the log, index and journal SQLite keeps beside
// each, the lock, the photo files in its Photos folder and the copies of
// them its backups hold.
QStringList collectionFiles(const QString& folder);

// Empty when an export may write path; otherwise why not, for the user
// ("it is a device, ..."). Refused: one of keep (also through a symbolic or
// a hard link), an existing SQLite database or log under any name, and
// anything there that is not a plain file (a folder, a pipe, a device, a
// socket). A plain file that is there may be replaced; asking first is the
// caller's part.
QString exportTargetProblem(const QString& path, const QStringList& keep);

} // namespace store
