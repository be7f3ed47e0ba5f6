#pragma once
// Where the collection lives and where the program's shared files are.

#include <QString>
#include <QStringList>

namespace store {

// The folder of the collection: the one place that answers "which folder".
// It holds Entries.MDB, Data.mdb, the lock, the Backups folder and the user's
// own report templates. Chosen at first use: the program's own folder when it
// holds Entries.MDB (the build folder, a portable copy), else the user's data
// folder (~/.local/share/tolvane). "tolvane FOLDER" sets it.
QString appDir();
void setAppDir(const QString& dir); // empty: choose again at the next use
QString defaultAppDir();
QString userDataDir();

// The standard files an installed program ships (templates, help, banner,
// the standard pick lists and the sample collection under "collection"):
// PREFIX/share/tolvane beside PREFIX/bin, else the program's own folder.
QString sharedDir();
void setSharedDir(const QString& dir); // tests keep everything in one folder

inline constexpr const char* kLockFileName = "Tolvane.lock";
// The collection's own files live only in appDir(); the shared copies are
// never opened in their place.
bool isCollectionFile(const QString& name);

// A file the program opens: the collection folder's copy when there is one
// (or the file is one of the collection's own), else the shared folder's.
QString appFile(const QString& name);
// The folders a file is looked for in, the collection's first.
QStringList appFolders();

// The folder whose name on the command line is bytes. A name that is not
// UTF-8 text cannot be held in a QString: that folder is reached through a
// link of a name that can, in a private folder of this process removed when
// it ends (isStandIn() tells such a link).
QString folderNamed(const QByteArray& bytes);
bool isStandIn(const QString& dir);

// Where a new collection's files are copied from: "collection" in the
// shared folder, or where the build puts them (share/collection beside the
// build's bin folder).
QString collectionSource();

// Makes a new collection in dir: the standard pick lists and an empty
// collection, or a copy of the sample. Files already there are kept.
bool makeCollection(const QString& dir, bool sample, QString* error);

} // namespace store
