#pragma once
// The schema of the two collection files, and the code that makes them from
// the text sources kept with the program.

#include <QString>
#include <QStringList>

namespace store {

class Database;

QStringList ferloColumns();
QStringList dataTblColumns();

void createEntriesSchema(Database& db);
void createDataSchema(Database& db);
// The next entry added gets an ID above both lastId and every ID in ferlo.
void continueIdsAfter(Database& db, qint64 lastId);

// Reads a tab-separated file whose first line names the columns. Throws
// StoreError naming the file and line when it is malformed.
struct TsvTable {
    QStringList header;
    QList<QStringList> rows;
};
TsvTable readTsv(const QString& path);

// Make "Entries.MDB" / "Data.mdb" at path from the rows of a source file.
// Both refuse to touch a file that already exists and return false then.
bool makeEntriesFile(const QString& path, const TsvTable& rows);
bool makeDataFile(const QString& path, const TsvTable& rows);

// Opens the entry file, checks its table and fields; throws StoreError.
void checkEntriesFile(const QString& path);
void checkDataFile(const QString& path);

inline constexpr const char* kEntriesFileName = "Entries.MDB";
inline constexpr const char* kDataFileName = "Data.mdb";

} // namespace store
