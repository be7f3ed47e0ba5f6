#pragma once
// The backups' own folders, told from anything else in a Backups folder:
// what the backups' code shares; not for other callers.

#include <QDateTime>
#include <QList>
#include <QString>

namespace store::detail {

struct Backup {
    QString path;
    qint64 number = 0; // its place in the order of writing; 0 for a backup of an earlier version
    QDateTime written;
};

// A backup's name and nothing more: the time it was made, then " (2)",
// " (3)" ... when that name was taken, then ".part" (part) while it is
// written.
bool isOurName(const QString& name, bool part);
// Removes a backup folder (finished) or an unfinished copy, only when it
// holds nothing but what a backup writes.
bool removeOurs(const QString& folder, bool finished);
// The backups in target, in the order they were written.
QList<Backup> findBackups(const QString& target);

} // namespace store::detail
