/*
 * Keeps coin photos as one row per photo in the photos table of the entries database and one file
 * per distinct content in the collection's Photos folder, named from the entry, the side and the
 * start of the SHA-256 hash. check accepts or rejects bytes from their header and a thumbnail read
 * alone. add writes the file as a .part file, renames it into place and syncs the folder before it
 * inserts the row, so a row is added only after its file is in place. PhotoBatch inserts its rows
 * at once but defers syncing and renaming the files to place; discard unlinks the part files not
 * yet placed. Side, order, caption and rotation changes touch only rows, and removal also deletes
 * files that no row names any more.
 */
#include "objects/photostore.h"

#include "objects/photostoreparts.h"
#include "objects/picturereader.h"
#include "store/backup.h"
#include "store/database.h"
#include "store/storeerror.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>
#include <QSet>
#include <QTransform>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace objects {

using detail::encodedThumbnail;
using detail::native;
using detail::plainName;

namespace {

// photoFrom reads the columns by index, so their order here must match it.
const QString kColumns =
    QStringLiteral("id, entry, side, caption, position, turns, file, format, bytes, sha256, width, height");
// Obverse, reverse, edge, then the further photos by their place.
const QString kOrder =
    QStringLiteral("CASE side WHEN 'Obverse' THEN 0 WHEN 'Reverse' THEN 1 WHEN 'Edge' THEN 2 ELSE 3 END, position, id");

struct Format {
    const char* qt;        // as QImageReader names it
    const char* name;      // for the user
    const char* extension; // of the file
};
// Only these formats are accepted: qt matches what QImageReader::format returns, and extension
// becomes the stored file's ending.
constexpr Format kFormats[] = {
    {"jpeg", "JPEG", "jpg"}, {"png", "PNG", "png"}, {"webp", "WebP", "webp"},
    {"tiff", "TIFF", "tif"}, {"bmp", "BMP", "bmp"}, {"gif", "GIF", "gif"},
};
// check also uses this text as a substring test against the sniffed format name.
const QString kTaken = QStringLiteral("JPEG, PNG, WebP, TIFF, BMP or GIF");

// Null for any format QImageReader recognises but that is not in kFormats; check then rejects the
// bytes.
const Format* formatOf(const QByteArray& qtName)
{
    for (const Format& f : kFormats)
        if (qtName == f.qt)
            return &f;
    return nullptr;
}

Photo photoFrom(const store::Statement& st)
{
    Photo p;
    p.id = st.columnInt64(0);
    p.entry = st.columnInt64(1);
    p.side = sideFromName(st.column(2).toString());
    p.caption = st.column(3).toString();
    p.position = int(st.columnInt64(4));
    // Brings stored turns into 0..3: for example, -1 gives ((-1 % 4) + 4) % 4 = 3, and 6 gives 2.
    p.turns = int(((st.columnInt64(5) % 4) + 4) % 4);
    p.file = st.column(6).toString();
    p.format = st.column(7).toString();
    p.bytes = st.columnInt64(8);
    p.sha256 = st.column(9).toByteArray();
    p.size = QSize(int(st.columnInt64(10)), int(st.columnInt64(11)));
    return p;
}

// Writes bytes into a new file at path and, when durable, makes them
// durable. The error text for the user when it cannot.
QString writeFile(const QString& path, const QByteArray& bytes, bool durable)
{
    // O_EXCL makes the open fail when the file exists, so an existing file is never overwritten.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    qint64 done = 0;
    int err = 0;
    // Loops because write may write fewer bytes than asked; EINTR retries the same call.
    while (done < bytes.size()) {
        // A nonzero store::fileFault result is taken as the write's error, and no further write is
        // tried.
        if (const int fault = store::fileFault(store::FileCall::Write)) {
            err = fault;
            break;
        }
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        done += n;
    }
    // Only a durable write is fsynced; a batch leaves this to syncParts.
    if (!err && durable)
        err = store::fileFault(store::FileCall::Sync);
    if (!err && durable && ::fsync(fd) != 0)
        err = errno;
    // A close error counts only when nothing failed before it, so the first error is the one
    // reported.
    if (::close(fd) != 0 && !err)
        err = errno;
    if (!err)
        return {};
    ::unlink(QFile::encodeName(path).constData());
    return store::fileFailure(path, err);
}

// The size a picture's header claims, for the formats whose reader gives
// none until it has read further (a PNG cut after its header); read from
// the bytes, never decoded.
QSize claimedSize(const QByteArray& bytes)
{
    const auto byte = [&](qsizetype i) { return quint32(quint8(bytes[i])); };
    // Width and height are the big-endian 32-bit values at offsets 16 and 20, right after the IHDR
    // chunk name at 12, which is why 24 bytes are required.
    if (bytes.size() >= 24 && bytes.startsWith("\x89PNG") && bytes.mid(12, 4) == "IHDR") {
        const quint32 w = byte(16) << 24 | byte(17) << 16 | byte(18) << 8 | byte(19);
        const quint32 h = byte(20) << 24 | byte(21) << 16 | byte(22) << 8 | byte(23);
        // A value above INT_MAX cannot fit in QSize, so it yields an invalid size instead.
        if (w <= quint32(INT_MAX) && h <= quint32(INT_MAX))
            return QSize(int(w), int(h));
    }
    return {};
}

QByteArray sha256Of(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

} // namespace

QString sideName(PhotoSide side)
{
    switch (side) {
    case PhotoSide::Obverse:
        return QStringLiteral("Obverse");
    case PhotoSide::Reverse:
        return QStringLiteral("Reverse");
    case PhotoSide::Edge:
        return QStringLiteral("Edge");
    case PhotoSide::Further:
        // Further photos get the empty name, which is how the table stores them (side = '').
        break;
    }
    return {};
}

PhotoSide sideFromName(const QString& name)
{
    for (PhotoSide s : {PhotoSide::Obverse, PhotoSide::Reverse, PhotoSide::Edge})
        if (name == sideName(s))
            return s;
    // Any other name, the empty one included, reads as a further photo.
    return PhotoSide::Further;
}

QString sniffedFormatName(const QByteArray& head)
{
    const auto at = [&](qsizetype offset, QByteArrayView magic) {
        // at is false whenever head is too short, so a short input is never read past its end.
        return head.size() >= offset + magic.size() && QByteArrayView(head).sliced(offset, magic.size()) == magic;
    };
    using namespace Qt::StringLiterals;
    if (at(0, "\xFF\xD8\xFF"))
        return QStringLiteral("JPEG");
    if (at(0, "\x89PNG\r\n\x1A\n"))
        return QStringLiteral("PNG");
    if (at(0, "RIFF") && at(8, "WEBP"))
        return QStringLiteral("WebP");
    if (at(0, "II*\0"_ba) || at(0, "MM\0*"_ba))
        return QStringLiteral("TIFF");
    if (at(0, "GIF87a") || at(0, "GIF89a"))
        return QStringLiteral("GIF");
    if (at(0, "BM"))
        return QStringLiteral("BMP");
    if (at(4, "ftyp")) {
        // An ISO media file: its brands say what it holds.
        QList<QByteArray> brands{head.mid(8, 4)};
        // The ftyp box's size is its first four bytes, big-endian. The compatible brands are read
        // in 4-byte steps from offset 16 up to the end of the box or of head, whichever comes
        // first, after the major brand at 8.
        const qsizetype boxSize = qsizetype(quint8(head[0])) << 24 | qsizetype(quint8(head[1])) << 16 |
                                  qsizetype(quint8(head[2])) << 8 | qsizetype(quint8(head[3]));
        for (qsizetype i = 16; i + 4 <= qMin(boxSize, head.size()); i += 4)
            brands << head.mid(i, 4);
        const auto has = [&](std::initializer_list<const char*> names) {
            for (const char* n : names)
                if (brands.contains(QByteArray(n)))
                    return true;
            return false;
        };
        if (has({"avif", "avis"}))
            return QStringLiteral("AVIF");
        if (has({"heic", "heix", "hevc", "hevx", "heim", "heis", "hevm", "hevs", "mif1", "msf1"}))
            return QStringLiteral("HEIC");
        if (has({"crx "}))
            return QStringLiteral("Canon raw (CR3)");
        if (has({"qt  "}))
            return QStringLiteral("QuickTime video");
        // An ftyp file with none of the known brands is reported as MP4.
        return QStringLiteral("MP4");
    }
    if (at(0, "\xFF\x0A") || at(4, "JXL "))
        return QStringLiteral("JPEG XL");
    if (at(0, "\0\0\0\x0CjP  "_ba))
        return QStringLiteral("JPEG 2000");
    if (at(0, "%PDF"))
        return QStringLiteral("PDF");
    if (at(0, "8BPS"))
        return QStringLiteral("Photoshop (PSD)");
    if (at(0, "\0\0\1\0"_ba))
        return QStringLiteral("icon (ICO)");
    if (at(0, "PK\x03\x04"))
        return QStringLiteral("ZIP");
    return {};
}

QImage turnedImage(const QImage& image, int quarterTurns)
{
    // Any count, negative or large, reduces to 0..3 quarter turns: for example, -1 becomes 3, a
    // 270-degree rotation.
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (turns == 0 || image.isNull())
        return image;
    return image.transformed(QTransform().rotate(90.0 * turns));
}

PhotoStore::PhotoStore(store::Database& entries, QString collectionDir)
    : m_db(&entries, [](store::Database*) {}), m_dir(std::move(collectionDir))
{
    init();
}

PhotoStore::PhotoStore(std::shared_ptr<store::Database> entries, QString collectionDir)
    : m_db(std::move(entries)), m_dir(std::move(collectionDir))
{
    init();
}

PhotoStore::~PhotoStore() = default;

void PhotoStore::init()
{
    // When no collection folder is given, the database file's own folder is used.
    if (m_dir.isEmpty())
        m_dir = QFileInfo(m_db->path()).absolutePath();
    // The table is made if needed at construction, so every later query can rely on it.
    ensureTable(*m_db);
}

void PhotoStore::ensureTable(store::Database& entries) { store::ensurePhotosTable(entries); }

QString PhotoStore::photosDir() const { return store::photosFolder(m_dir); }

QList<Photo> PhotoStore::select(const QString& where, qint64 key) const
{
    // where is pasted into the SQL text and must name its single key as ?1.
    store::Statement st(m_db->handle(),
                        u"SELECT " + kColumns + u" FROM photos WHERE " + where + u" ORDER BY " + kOrder);
    st.bind(1, key);
    QList<Photo> out;
    while (st.step())
        out << photoFrom(st);
    return out;
}

QList<Photo> PhotoStore::photosOf(qint64 entry) const { return select(QStringLiteral("entry = ?1"), entry); }

std::optional<Photo> PhotoStore::photo(qint64 photoId) const
{
    const QList<Photo> found = select(QStringLiteral("id = ?1"), photoId);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

bool PhotoStore::hasPhotos(qint64 entry) const
{
    store::Statement st(m_db->handle(), QStringLiteral("SELECT 1 FROM photos WHERE entry = ?1 LIMIT 1"));
    st.bind(1, entry);
    // True when at least one row exists; LIMIT 1 stops at the first.
    return st.step();
}

std::optional<Photo> PhotoStore::firstPhoto(qint64 entry) const
{
    store::Statement st(m_db->handle(),
                        u"SELECT " + kColumns + u" FROM photos WHERE entry = ?1 ORDER BY " + kOrder + u" LIMIT 1");
    st.bind(1, entry);
    if (!st.step())
        return std::nullopt;
    return photoFrom(st);
}

bool PhotoStore::readOnly() const { return m_db->readOnly(); }

QHash<qint64, QImage> PhotoStore::firstThumbnails(const QList<qint64>& entries) const
{
    QHash<qint64, QImage> out;
    // A bounded number of bound values per query.
    constexpr qsizetype kChunk = 400;
    // Entries are queried in chunks: for example, 1000 entries make queries of 400, 400 and 200
    // keys.
    for (qsizetype from = 0; from < entries.size(); from += kChunk) {
        const qsizetype n = qMin(kChunk, entries.size() - from);
        QStringList marks;
        for (qsizetype i = 0; i < n; ++i)
            marks << QStringLiteral("?%1").arg(i + 1);
        store::Statement st(m_db->handle(), u"SELECT entry, file, thumb, turns FROM photos WHERE entry IN (" +
                                                marks.join(u',') + u") ORDER BY entry, " + kOrder);
        for (qsizetype i = 0; i < n; ++i)
            st.bind(int(i + 1), entries[from + i]);
        qint64 last = 0;
        bool any = false;
        while (st.step()) {
            const qint64 entry = st.columnInt64(0);
            // Rows arrive sorted by entry and then in display order, so each entry's first row is
            // its first photo; the rest of that entry's rows are skipped.
            if (any && entry == last)
                continue;
            any = true;
            last = entry;
            // The thumbnail is turned by the photo's own stored turns.
            out.insert(entry, turnedImage(keptThumbnail(st.column(1).toString(), st.column(2).toByteArray()),
                                          int(st.columnInt64(3))));
        }
    }
    return out;
}

QString PhotoStore::pathOf(const Photo& photo) const { return photosDir() + u'/' + photo.file; }

QByteArray PhotoStore::bytesOf(const Photo& photo) const
{
    const QString path = pathOf(photo);
    QFile f(path);
    // When plainName rejects the file name, nothing is opened and the message says there is no
    // such file.
    if (!plainName(photo.file) || !f.open(QIODevice::ReadOnly))
        throw PhotoError(
            QStringLiteral("The photo file \"%1\" cannot be read: %2.")
                .arg(native(path), plainName(photo.file) ? f.errorString() : QStringLiteral("no such file")));
    QByteArray bytes = f.readAll();
    // A read error after a successful open is reported too, rather than partial bytes being
    // returned.
    if (f.error() != QFileDevice::NoError)
        throw PhotoError(
            QStringLiteral("The photo file \"%1\" cannot be read: %2.").arg(native(path), f.errorString()));
    return bytes;
}

QImage PhotoStore::image(const Photo& photo, const QSize& fit) const
{
    if (!plainName(photo.file))
        return {};
    // The picture is turned after it is read, so for an odd number of turns the box is swapped:
    // for example, a 400x300 fit with one turn reads into 300x400, which the turn makes 400x300.
    const QSize box = fit.isValid() && photo.turns % 2 ? fit.transposed() : fit;
    return turnedImage(readPicture(pathOf(photo), {box, true}), photo.turns);
}

Photo PhotoStore::addFile(qint64 entry, const QString& path, PhotoSide side, const QString& caption)
{
    QFile f(path);
    const QFileInfo info(path);
    // A folder is refused with its own message, before any attempt to open it.
    if (info.isDir())
        throw PhotoError(QStringLiteral("\"%1\" is a folder, not a photo. Nothing was added.").arg(native(path)));
    if (!f.open(QIODevice::ReadOnly))
        throw PhotoError(QStringLiteral("The file \"%1\" cannot be read: %2. Nothing was added.")
                             .arg(native(path), f.errorString()));
    // Rejects by the reported size before reading; kMostPhotoBytes >> 20 gives the limit in whole
    // MB for the message.
    if (f.size() > kMostPhotoBytes)
        throw PhotoError(QStringLiteral("The file \"%1\" is larger than Coin Tolvane takes as a photo (%2 MB at "
                                        "most). Nothing was added.")
                             .arg(native(path))
                             .arg(kMostPhotoBytes >> 20));
    // At most one byte past the limit, whatever the file says its size is.
    const QByteArray bytes = f.read(kMostPhotoBytes + 1);
    if (f.error() != QFileDevice::NoError)
        throw PhotoError(QStringLiteral("The file \"%1\" cannot be read: %2. Nothing was added.")
                             .arg(native(path), f.errorString()));
    try {
        // Errors from add are thrown again with the file's path in front.
        return add(entry, bytes, side, caption);
    } catch (const PhotoError& e) {
        throw PhotoError(QStringLiteral("\"%1\": %2").arg(native(path), e.message()));
    }
}

store::Statement& PhotoStore::kept(std::unique_ptr<store::Statement>& slot, const QString& sql) const
{
    // The statement is prepared once per slot; later calls only reset it so it can be used again.
    if (!slot)
        slot = std::make_unique<store::Statement>(m_db->handle(), sql);
    else
        slot->reset();
    return *slot;
}

void PhotoStore::checkEntry(qint64 entry) const
{
    store::Statement& st = kept(m_hasEntry, QStringLiteral("SELECT 1 FROM ferlo WHERE ID = ?1"));
    st.bind(1, entry);
    const bool there = st.step();
    st.reset(); // no read left open
    if (!there)
        throw PhotoError(QStringLiteral("The entry is no longer in the collection. Nothing was added."));
}

PhotoStore::Checked PhotoStore::check(qint64 entry, const QByteArray& bytes, PhotoSide side) const
{
    // The entry must exist before anything about the bytes is checked.
    checkEntry(entry);
    if (bytes.isEmpty())
        throw PhotoError(QStringLiteral("The file is empty. Nothing was added."));
    if (bytes.size() > kMostPhotoBytes)
        throw PhotoError(QStringLiteral("The file is larger than Coin Tolvane takes as a photo (%1 MB at most). "
                                        "Nothing was added.")
                             .arg(kMostPhotoBytes >> 20));
    // What the bytes are, from their header only: nothing is decoded yet.
    const Format* format = nullptr;
    QSize header;
    bool turnedByMark = false;
    {
        // QBuffer needs a non-const QByteArray, so it reads a copy, and the caller's bytes stay
        // untouched.
        QByteArray data = bytes;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // The format is judged from the content, not from a file name. Auto transform makes the
        // reader report the orientation mark through transformation().
        reader.setDecideFormatFromContent(true);
        reader.setAutoTransform(true);
        if (reader.canRead())
            format = formatOf(reader.format());
        if (format) {
            header = reader.size();
            // A mark that turns the picture by a quarter swaps its width and height, which is used
            // below to give the upright size.
            turnedByMark = reader.transformation() & QImageIOHandler::TransformationRotate90;
        }
    }
    if (!header.isValid())
        header = claimedSize(bytes);
    // Only the first 64 bytes are sniffed; the sniffed name is used only to choose the error
    // message.
    const QString sniffed = sniffedFormatName(bytes.left(64));
    if (!format) {
        // For example, a sniffed "HEIC" is not in kTaken, so the message says the format cannot be
        // read; a sniffed "PNG" that the reader refused is reported as damaged instead.
        if (!sniffed.isEmpty() && !kTaken.contains(sniffed))
            throw PhotoError(QStringLiteral("The file is in the %1 format, which Coin Tolvane cannot read; it takes "
                                            "%2 photos. Save it as JPEG or PNG and add that. Nothing was added.")
                                 .arg(sniffed, kTaken));
        if (!sniffed.isEmpty())
            throw PhotoError(
                QStringLiteral("The file looks like a %1 picture, but it is damaged or Coin Tolvane cannot read it. "
                               "Nothing was added.")
                    .arg(sniffed));
        throw PhotoError(QStringLiteral("The file is not a picture Coin Tolvane can read; it takes %1 photos. "
                                        "Nothing was added.")
                             .arg(kTaken));
    }
    // The pixel count is computed in 64 bits, so a huge claimed size cannot overflow, and an
    // oversized picture is rejected before any pixels are decoded.
    if (header.isValid() && qint64(header.width()) * header.height() > kMostPicturePixels)
        throw PhotoError(QStringLiteral("The picture claims %1 x %2 pixels, more than Coin Tolvane reads (%3 "
                                        "megapixels at most). Nothing was added.")
                             .arg(header.width())
                             .arg(header.height())
                             .arg(kMostPicturePixels >> 20));
    // The thumbnail is the check that the picture reads, to its last byte
    // (a file cut short is damaged, whatever its reader would draw); its size upright
    // comes from the header, or from reading it where the header has none.
    const QImage small = readPicture(bytes, {QSize(kThumbnailSide, kThumbnailSide), true, true});
    // The size is invalid when the thumbnail failed. Otherwise it is the header's size, transposed
    // when the mark turns the picture, or else whatever pictureSize reads.
    const QSize size = small.isNull()     ? QSize()
                       : header.isValid() ? (turnedByMark ? header.transposed() : header)
                                          : pictureSize(bytes, true);
    if (!size.isValid() || small.isNull())
        throw PhotoError(QStringLiteral("The %1 picture is damaged or too large for Coin Tolvane to read (%2 "
                                        "megapixels at most). Nothing was added.")
                             .arg(QLatin1String(format->name))
                             .arg(kMostPicturePixels >> 20));
    const QByteArray thumb = encodedThumbnail(small);

    Checked c;
    c.photo.entry = entry;
    c.photo.side = side;
    c.photo.format = QLatin1String(format->qt);
    c.photo.bytes = bytes.size();
    c.photo.sha256 = sha256Of(bytes);
    c.photo.size = size;
    c.thumb = thumb;
    // A further photo's stem is the entry alone; a side photo's adds the side name, for example
    // "12 Obverse".
    c.stem = side == PhotoSide::Further ? QString::number(entry) : QString::number(entry) + u' ' + sideName(side);
    c.extension = QLatin1String(format->extension);
    return c;
}

QString PhotoStore::partFolder() const
{
    const QString part = photosDir() + u'/' + QLatin1String(store::kPhotosPartFolderName);
    // The link check comes before mkpath, so nothing is ever made through a linked Photos folder;
    // mkpath also makes Photos itself when it is missing.
    if (const QString linked = store::linkedPhotoFolder(m_dir); !linked.isEmpty())
        throw store::StoreError(QStringLiteral("The photo folder \"%1\" is a link to another folder: Coin Tolvane "
                                               "writes no photo through it, so that nothing outside the collection "
                                               "folder is changed. Make it a plain folder to add photos.")
                                    .arg(native(linked)));
    if (!QDir().mkpath(part))
        throw store::StoreError(QStringLiteral("The photo folder \"%1\" cannot be made.").arg(native(photosDir())));
    return part;
}

// Whether the file at path holds bytes, by size and hash.
static bool holdsBytes(const QString& path, qint64 size, const QByteArray& hash)
{
    QFile f(path);
    // The size is compared first, so a file of another size is never hashed.
    return f.open(QIODevice::ReadOnly) && f.size() == size && sha256Of(f.readAll()) == hash;
}

QString PhotoStore::writePart(const QByteArray& bytes, bool durable) const
{
    const QString temp =
        partFolder() + u'/' + QString::number(QRandomGenerator::global()->generate64(), 16) + QStringLiteral(".part");
    if (const QString why = writeFile(temp, bytes, durable); !why.isEmpty())
        throw store::StoreError(
            QStringLiteral("The photo could not be written into \"%1\": %2.").arg(native(photosDir()), why));
    return temp;
}

void PhotoStore::placePart(const QString& temp, const QString& name) const
{
    const QString folder = photosDir();
    if (!store::renameFile(temp, folder + u'/' + name)) {
        // errno is taken before unlink can change it, and the part file is removed so it does not
        // linger.
        const int err = errno;
        ::unlink(QFile::encodeName(temp).constData());
        throw store::StoreError(QStringLiteral("The photo could not be written into \"%1\": %2.")
                                    .arg(native(folder), store::fileFailure(folder, err)));
    }
}

void PhotoStore::syncParts(const QStringList& temps) const
{
    if (temps.isEmpty())
        return;
    // A nonzero store::fileFault result fails the sync before anything is flushed, naming the
    // first part file.
    if (const int err = store::fileFault(store::FileCall::Sync))
        throw store::StoreError(QStringLiteral("The photo could not be written into \"%1\": %2.")
                                    .arg(native(photosDir()), store::fileFailure(temps.first(), err)));
#if defined(Q_OS_LINUX)
    // One flush of the whole file system makes every file written durable at
    // once, where a flush of each file would wait for the disk once a file.
    // Since Linux 5.8 it reports a file that could not be written; the flush
    // of each file below says which.
    const int fd = ::open(QFile::encodeName(partFolder()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        const bool synced = ::syncfs(fd) == 0;
        ::close(fd);
        // The function returns only when the file-system flush succeeded; otherwise each file is
        // flushed in turn below.
        if (synced)
            return;
    }
#endif
    // The first file that cannot be opened or fsynced is named in the error, and the rest are not
    // tried.
    for (const QString& temp : temps) {
        const int f = ::open(QFile::encodeName(temp).constData(), O_RDONLY | O_CLOEXEC);
        int err = f < 0 ? errno : 0;
        if (!err && ::fsync(f) != 0)
            err = errno;
        if (f >= 0)
            ::close(f);
        if (err)
            throw store::StoreError(QStringLiteral("The photo could not be written into \"%1\": %2.")
                                        .arg(native(photosDir()), store::fileFailure(temp, err)));
    }
}

void PhotoStore::syncPhotosFolder() const
{
    // Syncing the folder itself is what makes the renames into it durable.
    if (!store::syncPath(photosDir())) {
        const QString why = store::fileFailure(photosDir(), errno);
        throw store::StoreError(
            QStringLiteral("The photo could not be written into \"%1\": %2.").arg(native(photosDir()), why));
    }
}

void PhotoStore::insertRow(Photo& p)
{
    // Taking a side first moves the photo already on that side to the end of the further photos; a
    // side photo always has position 0.
    if (p.side != PhotoSide::Further) {
        placeSide(p.entry, p.side, 0);
        p.position = 0;
    } else {
        // A further photo goes after the last one: for example, positions 0, 1 and 4 give 5, and
        // no further photos give 0.
        store::Statement& st = kept(m_lastPosition, QStringLiteral("SELECT coalesce(max(position) + 1, 0) FROM photos "
                                                                   "WHERE entry = ?1 AND side = ''"));
        st.bind(1, p.entry);
        st.step();
        p.position = int(st.columnInt64(0));
        // Resetting the statement leaves no read open before the insert.
        st.reset();
    }
    store::Statement& ins =
        kept(m_insert, QStringLiteral("INSERT INTO photos (entry, side, caption, position, turns, file, format, "
                                      "bytes, sha256, width, height) VALUES (?1, ?2, ?3, ?4, 0, ?5, ?6, ?7, ?8, "
                                      "?9, ?10)"));
    ins.bind(1, p.entry);
    ins.bind(2, sideName(p.side));
    ins.bind(3, p.caption);
    ins.bind(4, p.position);
    ins.bind(5, p.file);
    ins.bind(6, p.format);
    ins.bind(7, p.bytes);
    ins.bind(8, p.sha256);
    ins.bind(9, p.size.width());
    ins.bind(10, p.size.height());
    ins.exec();
    // The new row's id is the last rowid inserted on this connection.
    p.id = sqlite3_last_insert_rowid(m_db->handle());
}

Photo PhotoStore::add(qint64 entry, const QByteArray& bytes, PhotoSide side, const QString& caption)
{
    Checked c = check(entry, bytes, side);
    Photo& p = c.photo;
    p.caption = caption;

    // The file, durable in its place before any row names it.
    const QString hex = QString::fromLatin1(p.sha256.toHex());
    const QString folder = photosDir();
    // Called before the name is chosen, only for its link check and the folders it makes.
    partFolder();
    // The short name is the stem plus the first 10 hex digits, as in "12 3f2a9c1b7d.jpg"; the full
    // hash is used only when the short name already holds other bytes.
    QString name = c.stem + u' ' + hex.left(10) + u'.' + c.extension;
    if (QFileInfo::exists(folder + u'/' + name) && !holdsBytes(folder + u'/' + name, p.bytes, p.sha256))
        name = c.stem + u' ' + hex + u'.' + c.extension;
    p.file = name;
    const QString final = folder + u'/' + name;
    // Identical bytes already in place are not written again, so several rows may name one file.
    if (!QFileInfo::exists(final) || !holdsBytes(final, p.bytes, p.sha256)) {
        placePart(writePart(bytes), name);
        syncPhotosFolder();
    }
    writeThumbnail(name, c.thumb);

    // The entry check and the insert share one transaction, so no row is added for an entry that
    // has gone.
    store::inTransaction(*m_db, [&] {
        // The entry may have gone while the files were written; they are
        // then left for clearUnreferenced.
        checkEntry(entry);
        insertRow(p);
    });
    return p;
}

PhotoBatch::PhotoBatch(PhotoStore& store) : m_store(store) {}

PhotoBatch::~PhotoBatch() { discard(); }

Photo PhotoBatch::add(qint64 entry, const QByteArray& bytes, PhotoSide side, const QString& caption)
{
    PhotoStore::Checked c = m_store.check(entry, bytes, side);
    Photo& p = c.photo;
    p.caption = caption;
    const QString hex = QString::fromLatin1(p.sha256.toHex());
    const QString folder = m_store.photosDir();
    // The name a file of the batch or one in place already has for these
    // bytes; the long name when the short one holds other bytes.
    const auto taken = [&](const QString& name) {
        // A name given earlier in this batch is judged by its recorded hash, since its file is
        // still only a part file.
        if (const auto it = m_names.constFind(name); it != m_names.constEnd())
            return it.value() != p.sha256;
        return QFileInfo::exists(folder + u'/' + name) && !holdsBytes(folder + u'/' + name, p.bytes, p.sha256);
    };
    QString name = c.stem + u' ' + hex.left(10) + u'.' + c.extension;
    if (taken(name))
        name = c.stem + u' ' + hex + u'.' + c.extension;
    p.file = name;
    // Each name is queued once, and not at all when identical bytes are already in place.
    if (!m_names.contains(name) && !holdsBytes(folder + u'/' + name, p.bytes, p.sha256)) {
        // Made durable all together by place.
        m_pending << Pending{m_store.writePart(bytes, false), name};
        m_names.insert(name, p.sha256);
    }
    // A thumbnail is queued only when it is neither queued already nor on disk.
    if (!m_thumbs.contains(name) && !m_store.hasThumbnailFile(name))
        m_thumbs.insert(name, c.thumb);
    // The row is inserted now, while its file waits for place.
    m_store.insertRow(p);
    return p;
}

void PhotoBatch::place()
{
    if (!m_pending.isEmpty()) {
        // Every file durable before any takes its name.
        QStringList temps;
        for (const Pending& p : std::as_const(m_pending))
            temps << p.temp;
        m_store.syncParts(temps);
        while (!m_pending.isEmpty()) {
            // Each file is taken off the list before it is placed, so after a failed rename,
            // discard (also run by the destructor) unlinks only those still pending; placePart
            // itself unlinks the one that failed.
            const Pending next = m_pending.takeFirst();
            m_store.placePart(next.temp, next.name);
        }
        // The names are cleared once their files are placed; later adds judge names by the files
        // now in place.
        m_names.clear();
        m_store.syncPhotosFolder();
    }
    // The thumbnails once their photos are in place; one not written is
    // made again when it is first shown.
    for (auto it = m_thumbs.cbegin(); it != m_thumbs.cend(); ++it)
        m_store.writeThumbnail(it.key(), it.value());
    m_thumbs.clear();
}

void PhotoBatch::discard()
{
    // Only unplaced part files are removed; rows already inserted and files already placed stay.
    for (const Pending& p : std::as_const(m_pending))
        ::unlink(QFile::encodeName(p.temp).constData());
    m_pending.clear();
    m_names.clear();
    m_thumbs.clear();
}

// The photo that holds side on the entry (but except) becomes the last of
// its further photos.
void PhotoStore::placeSide(qint64 entry, PhotoSide side, qint64 except)
{
    // The displaced photo's new position is one past the last further photo, computed in the same
    // statement. except spares the photo that is taking the side, and insertRow passes 0.
    store::Statement& st =
        kept(m_placeSide, QStringLiteral("UPDATE photos SET side = '', position = (SELECT coalesce(max(position) + 1, "
                                         "0) FROM photos WHERE entry = ?1 AND side = '') WHERE entry = ?1 AND side = "
                                         "?2 AND id <> ?3"));
    st.bind(1, entry);
    st.bind(2, sideName(side));
    st.bind(3, except);
    st.exec();
}

void PhotoStore::setSide(qint64 photoId, PhotoSide side, const QString& caption)
{
    store::inTransaction(*m_db, [&] {
        const std::optional<Photo> p = photo(photoId);
        if (!p)
            throw PhotoError(QStringLiteral("The photo is no longer there."));
        // A further photo that stays further keeps its position; one leaving a side goes to the
        // end of the further photos.
        int position = p->position;
        if (side != PhotoSide::Further) {
            placeSide(p->entry, side, photoId);
            position = 0;
        } else if (p->side != PhotoSide::Further) {
            store::Statement st(m_db->handle(), QStringLiteral("SELECT coalesce(max(position) + 1, 0) FROM photos "
                                                               "WHERE entry = ?1 AND side = ''"));
            st.bind(1, p->entry);
            st.step();
            position = int(st.columnInt64(0));
        }
        store::Statement up(m_db->handle(),
                            QStringLiteral("UPDATE photos SET side = ?2, caption = ?3, position = ?4 WHERE id = ?1"));
        up.bind(1, photoId);
        up.bind(2, sideName(side));
        up.bind(3, caption);
        up.bind(4, position);
        up.exec();
    });
}

void PhotoStore::setCaption(qint64 photoId, const QString& caption)
{
    store::Statement up(m_db->handle(), QStringLiteral("UPDATE photos SET caption = ?2 WHERE id = ?1"));
    up.bind(1, photoId);
    up.bind(2, caption);
    up.exec();
}

void PhotoStore::rotate(qint64 photoId, int quarterTurns)
{
    store::Statement up(m_db->handle(),
                        QStringLiteral("UPDATE photos SET turns = (((turns + ?2) % 4) + 4) % 4 WHERE id = ?1"));
    up.bind(1, photoId);
    // The bound value is first reduced to -3..3: for example, 5 becomes 1.
    up.bind(2, qint64(quarterTurns % 4));
    up.exec();
}

void PhotoStore::move(qint64 photoId, int newIndex)
{
    store::inTransaction(*m_db, [&] {
        const std::optional<Photo> p = photo(photoId);
        // Only further photos have an order; a missing photo or a side photo is left as it is.
        if (!p || p->side != PhotoSide::Further)
            return;
        QList<qint64> order;
        for (const Photo& q : photosOf(p->entry))
            if (q.side == PhotoSide::Further && q.id != photoId)
                order << q.id;
        // The index is clamped: for example, 99 with 3 other further photos puts this one last, at
        // 3.
        order.insert(qBound(0, newIndex, int(order.size())), photoId);
        store::Statement up(m_db->handle(), QStringLiteral("UPDATE photos SET position = ?2 WHERE id = ?1"));
        // Every further photo of the entry is renumbered 0..n-1 in the new order, closing any
        // gaps.
        for (int i = 0; i < order.size(); ++i) {
            up.reset();
            up.bind(1, order[i]);
            up.bind(2, i);
            up.exec();
        }
    });
}

void PhotoStore::remove(qint64 photoId)
{
    const std::optional<Photo> p = photo(photoId);
    if (!p)
        return;
    // The row goes first, for good; then the file, when no row names it.
    store::Statement del(m_db->handle(), QStringLiteral("DELETE FROM photos WHERE id = ?1"));
    del.bind(1, photoId);
    del.exec();
    // The row's file goes only when no remaining row names it, since rows may share a file.
    store::removeUnlistedPhotoFiles(*m_db, m_dir, {p->file});
}

void PhotoStore::removeAllOf(qint64 entry)
{
    QStringList files;
    // The rows are deleted inside the transaction, and their files are handled after it commits.
    store::inTransaction(*m_db, [&] { files = store::deletePhotoRows(*m_db, entry); });
    store::removeUnlistedPhotoFiles(*m_db, m_dir, files);
}

} // namespace objects
