#pragma once
// The photos of an entry: its obverse, reverse and edge, and any number of
// further photos with a caption each. They sit beside the entry's object,
// which stays as it is.
//
// A photo's bytes are a file in the collection folder's "Photos" folder,
// written once and never changed: its name holds the entry, the side and a
// short hash of the bytes ("Photos/12 Obverse 3f2a9c1b7d.jpg"), so the same
// name always means the same bytes. The table "photos" of Entries.MDB lists
// them, with each photo's side, caption, place, quarter turns and size.
// Turning a photo changes its turns, never its bytes. Each photo's thumbnail
// is a file of its own in Photos/.thumbnails, named after the photo's file
// (store::thumbnailFileNames), made when the photo is added and never
// changed, so that a backup links it as it links the photo; a collection of
// an earlier version keeps its thumbnails in the table's column "thumb",
// which is read where it holds one (new photos leave it empty).
//
// A file is written under Photos/.part first, made durable, renamed into
// place, and only then is its row committed; a row is deleted (committed)
// before its file goes. So a kill at any moment leaves no row without its
// file, and at worst a file no row refers to, which clearUnreferenced
// sets aside at a later start. A thumbnail is derived from its photo: it is
// written without being made durable, and one missing or damaged is made
// again from the photo when it is asked for. Nothing is written or removed
// through a Photos folder, or a folder in it, that is a link.
//
// Qt Core and Qt Gui only: no widget.

#include "store/photofiles.h"
#include "store/usererror.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace store {
class Database;
class Statement;
} // namespace store

namespace objects {

enum class PhotoSide { Obverse, Reverse, Edge, Further };

// "Obverse", "Reverse", "Edge", and "" for a further photo: what the table
// holds and what the user reads.
QString sideName(PhotoSide side);
// The side a stored name means; Further for "" and for any other text.
PhotoSide sideFromName(const QString& name);

// The folder and table names (store::kPhotosFolderName ...) are in
// store/photofiles.h, which the backup and the entry delete share.
// The longest side of a thumbnail, in pixels.
inline constexpr int kThumbnailSide = 160;
// The largest photo file taken, in bytes.
inline constexpr qint64 kMostPhotoBytes = qint64(256) << 20;

struct Photo {
    qint64 id = 0;
    qint64 entry = 0;
    PhotoSide side = PhotoSide::Further;
    QString caption;
    // The place among the entry's further photos, from 0 (0 for a side).
    int position = 0;
    // Quarter turns clockwise, 0 to 3, on top of the picture's own
    // orientation mark.
    int turns = 0;
    // The file's name inside the Photos folder.
    QString file;
    // The format read from the bytes: "jpeg", "png", "webp", "tiff", "bmp",
    // "gif".
    QString format;
    qint64 bytes = 0;
    QByteArray sha256;
    // The picture's size upright as its orientation mark says, before turns.
    QSize size;
    // The size as shown, with turns applied.
    QSize shownSize() const { return turns % 2 ? size.transposed() : size; }
};

// A photo that cannot be taken or found: the text is for the user.
class PhotoError : public store::UserError {
public:
    using UserError::UserError;
};

// The name of the picture format the first bytes of a file show, for a
// message: "JPEG", "PNG", "HEIC", "AVIF", "JPEG XL", "PDF" ...; empty when
// they show none known.
QString sniffedFormatName(const QByteArray& head);

// A picture turned by quarter turns clockwise (any whole number, negative
// ones turn back).
QImage turnedImage(const QImage& image, int quarterTurns);

class PhotoBatch;

class PhotoStore {
public:
    // Works on the open Entries.MDB of the collection in collectionDir (empty:
    // the folder that holds the file) and makes the photos table and its
    // index when missing, touching nothing else. The Database must outlive
    // the store when passed by reference. Throws store::StoreError when the
    // table cannot be made.
    PhotoStore(store::Database& entries, QString collectionDir = {});
    PhotoStore(std::shared_ptr<store::Database> entries, QString collectionDir = {});
    ~PhotoStore();
    PhotoStore(const PhotoStore&) = delete;
    PhotoStore& operator=(const PhotoStore&) = delete;

    // Makes the photos table and its index when missing, touching nothing
    // else; does nothing when they are there (store::ensurePhotosTable).
    static void ensureTable(store::Database& entries);

    const QString& collectionDir() const { return m_dir; }
    // collectionDir()/Photos
    QString photosDir() const;

    // The entry's photos: obverse, reverse, edge, then the further ones by
    // position.
    QList<Photo> photosOf(qint64 entry) const;
    std::optional<Photo> photo(qint64 photoId) const;
    bool hasPhotos(qint64 entry) const;
    // The photo that stands for the entry (a list's column): its obverse,
    // else its first photo.
    std::optional<Photo> firstPhoto(qint64 entry) const;

    // The photo's thumbnail, turned as the photo is shown, at most
    // kThumbnailSide on its longest side: the one kept in the table by an
    // earlier version, else its file. The photo's own file is read only when
    // the thumbnail is missing or damaged: it is then made again, and its
    // file written unless the collection is open only to read (a backup
    // looked at is never written). A null image when there is none.
    QImage thumbnail(qint64 photoId) const;
    // The thumbnails of the first photos of many entries (firstPhoto), by
    // entry, in one query; entries with no photo are left out.
    QHash<qint64, QImage> firstThumbnails(const QList<qint64>& entries) const;

    // The photo's bytes as they were added, byte for byte. Throws PhotoError
    // when the file is missing or cannot be read.
    QByteArray bytesOf(const Photo& photo) const;
    QString pathOf(const Photo& photo) const;
    // The photo as it is shown (its mark and its turns applied), fitted into
    // fit when valid (never enlarged); a null image when it cannot be read.
    QImage image(const Photo& photo, const QSize& fit = {}) const;

    // Adds a photo of the entry. A side is held by one photo: the photo that
    // held it before becomes the entry's last further photo, keeping its
    // caption. Refuses with PhotoError, writing nothing, what readPicture
    // cannot read (naming the format when the bytes show it, e.g. "HEIC"),
    // a picture past kMostPicturePixels (never decoded), an empty file, one
    // past kMostPhotoBytes, and an entry that is not in the collection. Throws store::StoreError when the row cannot
    // be written (the file written is then left for clearUnreferenced).
    Photo add(qint64 entry, const QByteArray& bytes, PhotoSide side, const QString& caption = {});
    // The same, reading the file at path; PhotoError names the file when it
    // cannot be read.
    Photo addFile(qint64 entry, const QString& path, PhotoSide side, const QString& caption = {});

    // Gives the photo a side (the photo that held it becomes a further photo,
    // as in add) or makes it a further photo (the last), and its caption.
    // The file keeps its name: a name says the side the photo was added as.
    // Throws PhotoError when the photo is gone.
    void setSide(qint64 photoId, PhotoSide side, const QString& caption);
    void setCaption(qint64 photoId, const QString& caption);
    // Adds quarter turns clockwise (negative: back); turns stay 0 to 3.
    void rotate(qint64 photoId, int quarterTurns);
    // Moves a further photo to newIndex among the entry's further photos
    // (clamped to the list); does nothing for a side.
    void move(qint64 photoId, int newIndex);
    // Deletes the photo's row, then its file when no row refers to it.
    void remove(qint64 photoId);
    // Deletes the rows of the entry's photos, then their files: the entry
    // was deleted.
    void removeAllOf(qint64 entry);

    // What the start-up clearing did.
    struct Clearing {
        // Half-written files and thumbnails of photos no table lists, removed.
        int removed = 0;
        // Photo files no table lists, moved into the Set aside folder.
        int setAside = 0;
        // Files of the Set aside folder a table lists again, moved back.
        int broughtBack = 0;
        // Files of the Set aside folder removed: a backup that passes its
        // check holds the same bytes.
        int cleared = 0;
        // The folders that are links, through which nothing was done.
        QStringList linked;
        // How many files were moved or removed.
        int files() const { return removed + setAside + broughtBack + cleared; }
    };
    // The start-up clearing, with the collection's lock held, so that no add
    // is under way. Moves the files in the Photos folder with a photo's name
    // (store::isPhotoFileName) that no table lists (listedPhotoFiles) into
    // Photos/Set aside, never deleting one, and those there that a table
    // lists again back (where the Photos folder has no file of that name);
    // removes the thumbnails in Photos/.thumbnails of the photos no table
    // lists and the half-written files in Photos/.part. With backupsFolder,
    // a file of the Set aside folder no table lists goes for good when a
    // backup there that passes its check (store::backupFolders) holds a
    // plain file of the same name with the same bytes. Nothing is done
    // through a folder that is a link (linked names it): a linked Photos
    // folder is left whole. A file or folder the user put there stays.
    Clearing clearUnreferenced(const QString& backupsFolder = {});
    // What the user is told of a clearing at start, once: the files set
    // aside and where they are, and the linked folders left alone. Empty
    // when there is nothing to say.
    QString clearingNotice(const Clearing& done) const;

private:
    friend class PhotoBatch;
    // A photo checked and ready to be written: its row but for the caption,
    // the file and the place, and its thumbnail.
    struct Checked {
        Photo photo;
        QByteArray thumb;
        QString stem, extension;
    };
    // The checks and refusals of add, writing nothing.
    Checked check(qint64 entry, const QByteArray& bytes, PhotoSide side) const;
    void checkEntry(qint64 entry) const;
    // Photos/.part, made when missing. Throws store::StoreError when Photos
    // or Photos/.part is a link (store::linkedPhotoFolder).
    QString partFolder() const;
    // A new file under Photos/.part holding bytes, durable unless told
    // otherwise; its path.
    QString writePart(const QByteArray& bytes, bool durable = true) const;
    // Makes the files written by writePart(..., false) durable.
    void syncParts(const QStringList& temps) const;
    // Renames the file at temp to name in the Photos folder (the folder is
    // not synced); removes it when it cannot.
    void placePart(const QString& temp, const QString& name) const;
    void syncPhotosFolder() const;
    // Inserts p's row (its side taken from the photo that held it, its
    // place), inside the caller's transaction; sets its id and position.
    void insertRow(Photo& p);
    // The thumbnail of the photo file named file: from column (what an
    // earlier version kept in the table) when it holds one, else from its
    // thumbnail file, else made again from the photo (see thumbnail).
    QImage keptThumbnail(const QString& file, const QByteArray& column) const;
    // Writes the thumbnail of the photo file named file when it has none,
    // through Photos/.part, not made durable; false when it could not be.
    bool writeThumbnail(const QString& file, const QByteArray& thumb) const;
    bool hasThumbnailFile(const QString& file) const;
    // Whether the collection is open only to read.
    bool readOnly() const;
    // Whether thumbnail files may be read from Photos/.thumbnails (not a
    // link), and written and removed there (nor Photos or its .part folder
    // a link either, nor the collection open only to read). Otherwise a
    // thumbnail is made in memory from its photo.
    bool thumbnailsReadable() const;
    bool thumbnailsWritable() const;
    void init();
    QList<Photo> select(const QString& where, qint64 key) const;
    void placeSide(qint64 entry, PhotoSide side, qint64 except);
    // The statement of sql, prepared once and kept: an import adds thousands.
    store::Statement& kept(std::unique_ptr<store::Statement>& slot, const QString& sql) const;
    std::shared_ptr<store::Database> m_db;
    QString m_dir;
    mutable std::unique_ptr<store::Statement> m_hasEntry, m_lastPosition, m_placeSide, m_insert;
};

// Many photos added inside a transaction the caller has open on the store's
// Database, so that they are committed together with what else it writes
// (an import's entries) or not at all:
//
//     begin; for each photo: batch.add(...); batch.place(); commit
//
// add checks the photo as PhotoStore::add does, writes its file under
// Photos/.part and inserts its row, uncommitted. place makes every file
// written durable (one flush of the file system where the system has it),
// renames them into place and makes the Photos folder durable once; it must
// come before the commit, so that a committed row never names a missing or
// partly written file. After a rollback, discard (or the destructor) removes the
// files not yet placed. A kill leaves either the rows and their files, or
// no rows and at worst files no row names, which clearUnreferenced sets
// aside at a later start.
class PhotoBatch {
public:
    explicit PhotoBatch(PhotoStore& store);
    ~PhotoBatch();
    PhotoBatch(const PhotoBatch&) = delete;
    PhotoBatch& operator=(const PhotoBatch&) = delete;

    // Refuses as PhotoStore::add does, writing nothing; throws
    // store::StoreError when the file or the row cannot be written.
    Photo add(qint64 entry, const QByteArray& bytes, PhotoSide side, const QString& caption = {});
    // Throws store::StoreError when a file cannot be moved into place or the
    // folder made durable: the caller then rolls back.
    void place();
    void discard();
    // Files written and not yet placed.
    qsizetype pending() const { return m_pending.size(); }

private:
    struct Pending {
        QString temp, name;
    };
    PhotoStore& m_store;
    QList<Pending> m_pending;
    // The thumbnails to write once the files are in place, by photo file.
    QHash<QString, QByteArray> m_thumbs;
    // The names of the pending files, with the hash of their bytes.
    QHash<QString, QByteArray> m_names;
};

} // namespace objects
