#pragma once
// What the store itself knows of an entry's photos (objects/photostore.h has
// the rest): where their files live, the table that lists them, and how an
// entry's delete takes its photos with it. Qt Core and SQLite only.

#include <QString>
#include <QStringList>

namespace store {

class Database;

// The folder of photo files inside the collection folder, and the folder
// inside it where a file is written before it is moved into place.
inline constexpr const char* kPhotosFolderName = "Photos";
inline constexpr const char* kPhotosPartFolderName = ".part";
// The table in Entries.MDB that lists them.
inline constexpr const char* kPhotosTable = "photos";

// The folder inside the Photos folder that holds the photos' thumbnails, a
// file each, named after its photo's file with the thumbnail's own format
// after it ("12 Obverse 3f2a9c1b7d.jpg.jpg", "12 3f2a9c1b7d.png.png" for one
// with transparency). A thumbnail is written once and never changed, like
// its photo, and made again from the photo when it is missing or damaged.
inline constexpr const char* kThumbnailsFolderName = ".thumbnails";

// The folder inside the Photos folder that takes the photo files no table
// lists when the collection starts (a photo added after the backup that an
// Entries.MDB was put back from by hand): moved there, never deleted then,
// and moved back once a table lists them again. One goes for good only
// when a backup that passes its check holds the same bytes, or when the
// user deletes it.
inline constexpr const char* kSetAsideFolderName = "Set aside";

// collectionDir/Photos
QString photosFolder(const QString& collectionDir);
// photosFolder/.thumbnails
QString thumbnailsFolder(const QString& photosFolder);
// photosFolder/Set aside
QString setAsideFolder(const QString& photosFolder);
// The SHA-256 of the file at path, read in pieces; empty when it cannot be
// read.
QByteArray sha256OfFile(const QString& path);
// Whether the plain files at a and b (not links) hold the same bytes: the
// same file, or the same size and hash.
bool sameBytes(const QString& a, const QString& b);
// Whether the file or folder at path is itself a symbolic link (lstat). The
// program writes and deletes nothing through a Photos folder, or a folder
// inside it, that is one: that would reach out of the collection's folder,
// into another collection's photos or a user's files.
bool isLink(const QString& path);
// The first of the folders a photo file is written through (the Photos
// folder of collectionDir and its .part folder) that is a link; empty when
// neither is.
QString linkedPhotoFolder(const QString& collectionDir);
// Moves the file at from to to without ever replacing a file at to (nor
// following a link there); false (errno set) when it could not.
bool moveNoReplace(const QString& from, const QString& to);
// The names the thumbnail of the photo file photoFile may have, the one
// looked for first first.
QStringList thumbnailFileNames(const QString& photoFile);
// The photo file a thumbnail's name is named after; empty when name is not
// a thumbnail's.
QString photoOfThumbnail(const QString& name);
// Puts the thumbnails of the photo file photoFile that the Photos folder
// fromPhotos holds into the Photos folder toPhotos under the same names: a
// hard link where the disk allows one, else a copy (through partFolder when
// it is given, so that no half copy ever has a thumbnail's name). One that
// is there already, or cannot be put there, is left: a thumbnail is made
// again from its photo when needed; nothing is put there when toPhotos, its
// thumbnails' folder or partFolder is a link. Returns the paths added.
QStringList shareThumbnails(const QString& fromPhotos, const QString& toPhotos, const QString& photoFile,
                            const QString& partFolder = {});
// Whether name is one the collection gives a photo's file: the entry, the
// side when it has one, the hash of the bytes, the extension of the format
// ("12 Obverse 3f2a9c1b7d.jpg", "12 3f2a9c1b7d.png").
bool isPhotoFileName(const QString& name);

// Makes the photos table and its index in Entries.MDB when missing, touching
// nothing else; inside the caller's transaction when one is open. Throws
// StoreError when they cannot be made.
void ensurePhotosTable(Database& entries);
bool hasPhotosTable(Database& entries);

// Deletes the rows of the entry's photos, inside the caller's transaction
// when there is one, and returns the names of their files (to be removed
// with removeUnlistedPhotoFiles once the deletion is committed). Nothing
// when the file has no photos table.
QStringList deletePhotoRows(Database& entries, qint64 entry);
// Removes those of files (names inside the Photos folder of collectionDir)
// that no row lists any more, with their thumbnails. Returns how many photo
// files went. Removes nothing through a linked Photos folder
// (linkedPhotoFolder).
int removeUnlistedPhotoFiles(Database& entries, const QString& collectionDir, const QStringList& files);

// The names of the files the collection's tables list: the photos table, the
// recently deleted ones' and any other table with a column "file" (a table
// that might list photo files counts as listing them).
QStringList listedPhotoFiles(Database& entries);

} // namespace store

namespace store {

// Makes what was written to the file or folder at path durable (fsync);
// false (errno set) when it could not be.
bool syncPath(const QString& path);
// Moves the file at from to to (rename); false (errno set) when it could not.
bool renameFile(const QString& from, const QString& to);
// Copies the file at from to a new file at to; false when it could not.
bool copyFile(const QString& from, const QString& to);
// Why a file call beside path failed with the system error err, for the
// user: "the disk is full" when it came of a full disk, else the system's
// own words.
QString fileFailure(const QString& path, int err);

// For tests: the file calls that photos and restores make outside SQLite (a
// write, a sync, a rename or link) ask fileFaultHook first; it answers 0 to
// let the call go, or the system error it fails with instead. Unset, the
// cost is one test of a pointer.
enum class FileCall { Write, Sync, Rename };
using FileFaultHook = int (*)(FileCall call);
inline FileFaultHook fileFaultHook = nullptr;
inline int fileFault(FileCall call) { return fileFaultHook ? fileFaultHook(call) : 0; }

} // namespace store
