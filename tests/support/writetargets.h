#pragma once
// The places no file the user names may be written: the collection's own
// files (also through links), what is no plain file, and anything in the
// collection's Photos or Backups folder. One table for every window that
// writes such a file.

#include <QString>

namespace testsupport {

// Adds the columns "target" (a name for makeWriteTarget) and "reason" (what
// the refusal says) and a row for each place.
void addRefusedWriteTargets();

// Sets up target beside the collection in folder and returns the path a
// write is asked to go to; empty when it cannot be made here.
QString makeWriteTarget(const QString& folder, const QString& target);

// What is at path, to compare before and after a refused write: its kind,
// and its bytes when it is a plain file.
QByteArray writeTargetState(const QString& path);

} // namespace testsupport
