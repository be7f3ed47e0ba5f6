#pragma once
// Writing the entries a listing shows to a CSV file: UTF-8, a header of the
// field names, each record written by the CSV export's own writer.

#include <QString>
#include <QStringList>

namespace browser {

class Listing;

// Writes every row of the listing, with the given fields, to path. The file
// appears whole or not at all; a path an export must not replace
// (store::exportTargetProblem) is refused. Empty on success; otherwise what went wrong,
// for the user.
QString writeCsv(const QString& path, const Listing& listing, const QStringList& fields);

} // namespace browser
