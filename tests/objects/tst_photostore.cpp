// The photos of an entry as the store keeps them: bytes back byte for byte,
// refusals that write nothing, sides, order, turns, removal with the entry,
// the clearing of files no row lists, and backups that link the photos.

#include "objects/photofixtures.h"
#include "objects/photostore.h"
#include "objects/picturereader.h"
#include "store/backup.h"
#include "store/database.h"
#include "store/deleted.h"
#include "store/exporttarget.h"
#include "store/photofiles.h"
#include "store/recordset.h"
#include "support/killedchild.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using objects::Photo;
using objects::PhotoSide;
using objects::PhotoStore;

namespace {

QList<qint64> ids(const QList<Photo>& photos)
{
    QList<qint64> out;
    for (const Photo& p : photos)
        out << p.id;
    return out;
}

// Every file under a folder with its bytes.
QMap<QString, QByteArray> contentsOf(const QString& folder)
{
    QMap<QString, QByteArray> out;
    for (const QString& name : testsupport::filesUnder(folder))
        out.insert(name, testsupport::fileBytes(folder + u'/' + name));
    return out;
}

ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The path of the thumbnail file a photo has in a Photos folder; empty when
// it has none.
QString thumbnailPath(const QString& photosFolder, const QString& file)
{
    for (const QString& name : store::thumbnailFileNames(file))
        if (QFileInfo::exists(store::thumbnailsFolder(photosFolder) + u'/' + name))
            return store::thumbnailsFolder(photosFolder) + u'/' + name;
    return {};
}

} // namespace

class TestPhotoStore : public QObject {
    Q_OBJECT
private slots:
    void addGivesTheBytesBack_data();
    void addGivesTheBytesBack();
    void orientationMarkIsHonoured();
    void refusedFileWritesNothing_data();
    void refusedFileWritesNothing();
    void wholePicturesAreTaken_data();
    void wholePicturesAreTaken();
    void noPhotoForAnEntryThatIsGone();
    void batchLandsWithTheTransaction_data();
    void batchLandsWithTheTransaction();
    void aSideIsHeldByOnePhoto();
    void furtherPhotosReorder();
    void rotateTurnsThumbnailNotBytes();
    void thumbnailIsMadeAgain_data();
    void thumbnailIsMadeAgain();
    void readOnlyOpenWritesNoThumbnail();
    void thumbnailsInTheColumnStillShow();
    void removeKeepsAFileAnotherRowNames();
    void deletingAnEntryTakesItsPhotos();
    void clearUnreferencedLeavesListedFiles();
    void nothingThroughALinkedFolder_data();
    void nothingThroughALinkedFolder();
    void photoNamedLinksAreLeft();
    void tableIsAddedToAnOlderFile();
    void backupsLinkPhotosAndRestoreAlone();
    void photoWrittenOverInPlace_data();
    void photoWrittenOverInPlace();
    void backupCopiesWhereLinksCannotGo();
    void rotationRemovesOldBackupsWithTheirPhotos();
    void killedAtAnyMomentLosesNoPhoto();
    void killedInABatchLeavesAllOrNothing();
    void exportNeverReplacesAPhoto();
};

void TestPhotoStore::addGivesTheBytesBack_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("extension");
    QTest::newRow("JPEG") << "jpeg"_ba << u"jpg"_s;
    QTest::newRow("PNG") << "png"_ba << u"png"_s;
    QTest::newRow("WebP") << "webp"_ba << u"webp"_s;
    QTest::newRow("TIFF") << "tiff"_ba << u"tif"_s;
    QTest::newRow("BMP") << "bmp"_ba << u"bmp"_s;
    QTest::newRow("GIF") << "gif"_ba << u"gif"_s;
}

void TestPhotoStore::addGivesTheBytesBack()
{
    QFETCH(QByteArray, format);
    QFETCH(QString, extension);
    testsupport::AppDir dir;
    const QByteArray bytes = photofixtures::picture(format.constData(), 8, 4);
    QVERIFY2(!bytes.isEmpty(), "Qt's image plugin for the format is missing");
    auto db = store::Database::open(dir.entries());
    PhotoStore photos(*db);

    const Photo added = photos.add(1, bytes, PhotoSide::Obverse, u"Certificate"_s);
    // The same bytes from a file, as a further photo of another entry.
    const QString outside = dir.file(u"outside."_s + extension);
    {
        QFile f(outside);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const Photo fromFile = photos.addFile(2, outside, PhotoSide::Further);

    for (const Photo& p : {added, fromFile}) {
        const QList<Photo> stored = photos.photosOf(p.entry);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().id, p.id);
        QCOMPARE(stored.first().format, QString::fromLatin1(format));
        QCOMPARE(stored.first().size, QSize(8, 4));
        QCOMPARE(stored.first().bytes, qint64(bytes.size()));
        QCOMPARE(photos.bytesOf(stored.first()), bytes);
        QCOMPARE(testsupport::fileBytes(photos.pathOf(stored.first())), bytes);
        QVERIFY(stored.first().file.endsWith(u'.' + extension));
        QCOMPARE(photos.thumbnail(p.id).size(), QSize(8, 4));
        QCOMPARE(photos.image(stored.first()).size(), QSize(8, 4));
    }
    QCOMPARE(photos.photosOf(1).first().caption, u"Certificate"_s);
    QVERIFY(added.file.startsWith(u"1 Obverse "_s));
    QVERIFY(fromFile.file.startsWith(u"2 "_s));
    // Nothing half-written is left; each photo has its thumbnail file, the
    // table's column is left empty.
    QStringList files{added.file, fromFile.file};
    files.sort();
    QCOMPARE(testsupport::photoFilesUnder(photos.photosDir()), files);
    QCOMPARE(testsupport::thumbnailedPhotos(photos.photosDir()), files);
    QCOMPARE(testsupport::query(dir.entries(), u"SELECT count(*) FROM photos WHERE thumb IS NOT NULL"_s).toInt(), 0);
}

void TestPhotoStore::orientationMarkIsHonoured()
{
    testsupport::AppDir dir;
    auto db = store::Database::open(dir.entries());
    PhotoStore photos(*db);
    const QByteArray bytes = photofixtures::jpegTurnedByMark(40, 20);
    const Photo p = photos.add(1, bytes, PhotoSide::Obverse);
    QCOMPARE(p.size, QSize(20, 40));
    QCOMPARE(photos.thumbnail(p.id).size(), QSize(20, 40));
    QCOMPARE(photos.bytesOf(p), bytes);
}

void TestPhotoStore::refusedFileWritesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("named");
    QTest::newRow("phone HEIC") << photofixtures::isoMedia("heic", "mif1heic") << u"HEIC"_s;
    QTest::newRow("HEIC by its mif1 brand") << photofixtures::isoMedia("mif1", "heic") << u"HEIC"_s;
    QTest::newRow("AVIF") << photofixtures::isoMedia("avif", "mif1avif") << u"AVIF"_s;
    QTest::newRow("PNG claiming 100,000 x 100,000")
        << photofixtures::pngClaiming(100000, 100000) << u"100000 x 100000"_s;
    QTest::newRow("cut-off JPEG") << photofixtures::picture("jpeg", 64, 64).left(30) << u"JPEG"_s;
    QTest::newRow("text") << "Obverse: a crowned shield\n"_ba << u"not a picture"_s;
    QTest::newRow("TIFF of another byte order cut short") << "MM\0*\0\0\0\x08"_ba << u"TIFF"_s;
    QTest::newRow("empty") << QByteArray() << u"empty"_s;
    // Cut short past the header: a reader that draws the part it has and
    // makes up the rest is not trusted.
    for (const char* format : {"jpeg", "png", "webp", "tiff", "bmp", "gif"})
        QTest::addRow("%s cut at two thirds", format)
            << photofixtures::picture(format, 300, 200).chopped(photofixtures::picture(format, 300, 200).size() / 3)
            << u"damaged"_s;
}

// Whole pictures of every format taken, small and large: the check that
// they decode to their last byte finds nothing wrong with them.
void TestPhotoStore::wholePicturesAreTaken_data()
{
    QTest::addColumn<QByteArray>("bytes");
    for (const char* format : {"jpeg", "png", "webp", "tiff", "bmp", "gif"})
        for (const QSize size : {QSize(1, 1), QSize(300, 200), QSize(1200, 900)})
            QTest::addRow("%s %dx%d", format, size.width(), size.height())
                << photofixtures::picture(format, size.width(), size.height());
}

void TestPhotoStore::wholePicturesAreTaken()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!bytes.isEmpty());
    QCOMPARE(objects::pictureDamage(bytes), QString());
    testsupport::AppDir dir;
    auto db = store::Database::open(dir.entries());
    PhotoStore photos(*db);
    const Photo added = photos.add(1, bytes, PhotoSide::Obverse);
    QCOMPARE(photos.bytesOf(added), bytes);
}

void TestPhotoStore::refusedFileWritesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, named);
    testsupport::AppDir dir;
    auto db = store::Database::open(dir.entries());
    PhotoStore photos(*db);
    const QString path = dir.file(u"picture.jpg"_s);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    for (bool fromFile : {false, true}) {
        try {
            if (fromFile)
                photos.addFile(1, path, PhotoSide::Obverse);
            else
                photos.add(1, bytes, PhotoSide::Obverse);
            QFAIL("the file was taken");
        } catch (const objects::PhotoError& e) {
            QVERIFY2(e.message().contains(named), qPrintable(e.message()));
            QVERIFY2(e.message().contains(u"Nothing was added."_s), qPrintable(e.message()));
        }
    }
    QVERIFY(testsupport::filesUnder(photos.photosDir()).isEmpty());
    QCOMPARE(testsupport::query(dir.entries(), u"SELECT count(*) FROM photos"_s).toInt(), 0);
}

void TestPhotoStore::noPhotoForAnEntryThatIsGone()
{
    testsupport::AppDir dir;
    auto db = store::Database::open(dir.entries());
    PhotoStore photos(*db);
    QVERIFY_THROWS_EXCEPTION(objects::PhotoError, photos.add(999, photofixtures::picture("png"), PhotoSide::Obverse));
    QVERIFY(testsupport::filesUnder(photos.photosDir()).isEmpty());
    QVERIFY(!photos.hasPhotos(999));
}

void TestPhotoStore::batchLandsWithTheTransaction_data()
{
    QTest::addColumn<bool>("commit");
    QTest::newRow("committed") << true;
    QTest::newRow("rolled back") << false;
}

// Photos added as a batch inside the caller's transaction: no file is in
// place before place(); committed, each gives its bytes back, sides pass on
// as in add and the same bytes twice make one file; rolled back, neither a
// row nor a file is left. A refused photo in the middle changes nothing.
void TestPhotoStore::batchLandsWithTheTransaction()
{
    QFETCH(bool, commit);
    testsupport::AppDir dir;
    auto db = store::Database::open(dir.entries());
    PhotoStore photos(*db);
    const QByteArray a = photofixtures::picture("jpeg", 8, 4, 1), b = photofixtures::picture("png", 6, 6, 2),
                     c = photofixtures::picture("gif", 5, 3, 3);
    QList<Photo> added;
    {
        objects::PhotoBatch batch(photos);
        db->exec(u"BEGIN IMMEDIATE"_s);
        added << batch.add(1, a, PhotoSide::Obverse, u"first"_s);
        added << batch.add(1, b, PhotoSide::Obverse);
        QVERIFY_THROWS_EXCEPTION(objects::PhotoError, batch.add(1, "no picture"_ba, PhotoSide::Reverse));
        added << batch.add(2, c, PhotoSide::Further, u"c"_s);
        added << batch.add(2, c, PhotoSide::Further, u"c again"_s);
        QCOMPARE(batch.pending(), 3);
        QCOMPARE(added[2].file, added[3].file);
        QCOMPARE(QDir(photos.photosDir()).entryList(QDir::Files), QStringList());
        if (commit) {
            batch.place();
            db->exec(u"COMMIT"_s);
        } else {
            db->exec(u"ROLLBACK"_s);
        }
    }
    if (!commit) {
        QVERIFY(!photos.hasPhotos(1));
        QVERIFY(!photos.hasPhotos(2));
        QCOMPARE(testsupport::filesUnder(photos.photosDir()), QStringList());
        return;
    }
    const QList<Photo> one = photos.photosOf(1), two = photos.photosOf(2);
    QCOMPARE(one.size(), 2);
    QCOMPARE(one[0].side, PhotoSide::Obverse);
    QCOMPARE(photos.bytesOf(one[0]), b);
    QCOMPARE(one[1].side, PhotoSide::Further);
    QCOMPARE(one[1].caption, u"first"_s);
    QCOMPARE(photos.bytesOf(one[1]), a);
    QCOMPARE(two.size(), 2);
    QCOMPARE(two[0].caption, u"c"_s);
    QCOMPARE(two[1].caption, u"c again"_s);
    QCOMPARE(two[1].position, 1);
    for (const Photo& p : two)
        QCOMPARE(photos.bytesOf(p), c);
    QCOMPARE(photos.thumbnail(one[0].id).size(), QSize(6, 6));
    QStringList files{added[0].file, added[1].file, added[2].file};
    files.sort();
    QCOMPARE(testsupport::photoFilesUnder(photos.photosDir()), files);
    QCOMPARE(testsupport::thumbnailedPhotos(photos.photosDir()), files);
}

void TestPhotoStore::aSideIsHeldByOnePhoto()
{
    testsupport::AppDir dir;
    auto db = store::Database::open(dir.entries());
    PhotoStore photos(*db);
    const Photo first = photos.add(1, photofixtures::picture("png", 8, 4, 1), PhotoSide::Obverse, u"Slab"_s);
    const Photo edge = photos.add(1, photofixtures::picture("png", 8, 4, 2), PhotoSide::Edge);
    const Photo second = photos.add(1, photofixtures::picture("png", 8, 4, 3), PhotoSide::Obverse);
    // The new obverse takes the side; the old one becomes a further photo
    // with its caption.
    QList<Photo> now = photos.photosOf(1);
    QCOMPARE(ids(now), QList<qint64>({second.id, edge.id, first.id}));
    QCOMPARE(now[2].side, PhotoSide::Further);
    QCOMPARE(now[2].caption, u"Slab"_s);

    photos.setSide(first.id, PhotoSide::Reverse, u"Detail"_s);
    photos.setSide(second.id, PhotoSide::Edge, {});
    now = photos.photosOf(1);
    QCOMPARE(ids(now), QList<qint64>({first.id, second.id, edge.id}));
    QCOMPARE(now[0].side, PhotoSide::Reverse);
    QCOMPARE(now[0].caption, u"Detail"_s);
    QCOMPARE(now[1].side, PhotoSide::Edge);
    QCOMPARE(now[2].side, PhotoSide::Further);
    QCOMPARE(photos.firstPhoto(1)->id, first.id);
    QCOMPARE(photos.firstThumbnails({1, 2}).keys(), QList<qint64>({1}));
    // Another entry's sides are its own.
    photos.add(2, photofixtures::picture("png", 8, 4, 4), PhotoSide::Reverse);
    QCOMPARE(photos.photosOf(1)[0].side, PhotoSide::Reverse);
}

void TestPhotoStore::furtherPhotosReorder()
{
    testsupport::AppDir dir;
    auto db = store::Database::open(dir.entries());
    PhotoStore photos(*db);
    const Photo obverse = photos.add(1, photofixtures::picture("png", 8, 4, 9), PhotoSide::Obverse);
    QList<qint64> further;
    for (quint32 seed = 1; seed <= 3; ++seed)
        further << photos.add(1, photofixtures::picture("png", 8, 4, seed), PhotoSide::Further).id;
    const qint64 a = further[0], b = further[1], c = further[2];
    photos.move(c, 0);
    QCOMPARE(ids(photos.photosOf(1)), QList<qint64>({obverse.id, c, a, b}));
    photos.move(c, 99);
    QCOMPARE(ids(photos.photosOf(1)), QList<qint64>({obverse.id, a, b, c}));
    photos.move(b, -1);
    QCOMPARE(ids(photos.photosOf(1)), QList<qint64>({obverse.id, b, a, c}));
    photos.move(obverse.id, 2);
    QCOMPARE(ids(photos.photosOf(1)), QList<qint64>({obverse.id, b, a, c}));
    // A photo that leaves its side goes last.
    photos.setSide(obverse.id, PhotoSide::Further, {});
    QCOMPARE(ids(photos.photosOf(1)), QList<qint64>({b, a, c, obverse.id}));
}

void TestPhotoStore::rotateTurnsThumbnailNotBytes()
{
    testsupport::AppDir dir;
    auto db = store::Database::open(dir.entries());
    PhotoStore photos(*db);
    const QByteArray bytes = photofixtures::picture("jpeg", 40, 20);
    const Photo p = photos.add(1, bytes, PhotoSide::Obverse);
    const QImage upright = photos.thumbnail(p.id);
    photos.rotate(p.id, 1);
    Photo turned = *photos.photo(p.id);
    QCOMPARE(turned.turns, 1);
    QCOMPARE(turned.shownSize(), QSize(20, 40));
    QCOMPARE(photos.thumbnail(p.id), objects::turnedImage(upright, 1));
    QCOMPARE(photos.image(turned).size(), QSize(20, 40));
    QCOMPARE(photos.image(turned, QSize(10, 10)).size(), QSize(5, 10));
    photos.rotate(p.id, -2);
    QCOMPARE(photos.photo(p.id)->turns, 3);
    photos.rotate(p.id, 5);
    QCOMPARE(photos.photo(p.id)->turns, 0);
    QCOMPARE(photos.thumbnail(p.id), upright);
    QCOMPARE(testsupport::fileBytes(photos.pathOf(turned)), bytes);
    QCOMPARE(testsupport::photoFilesUnder(photos.photosDir()), QStringList{p.file});
}

void TestPhotoStore::thumbnailIsMadeAgain_data()
{
    QTest::addColumn<QByteArray>("left");
    QTest::addColumn<bool>("removed");
    QTest::newRow("removed") << QByteArray() << true;
    QTest::newRow("emptied") << QByteArray() << false;
    QTest::newRow("cut short") << QByteArray("cut") << false;
    QTest::newRow("not a picture") << QByteArray(300, 'x') << false;
}

// A thumbnail file missing or damaged is made again from its photo when it
// is asked for, and written again: the next time it is read from its file.
void TestPhotoStore::thumbnailIsMadeAgain()
{
    QFETCH(QByteArray, left);
    QFETCH(bool, removed);
    testsupport::AppDir dir;
    auto db = store::Database::open(dir.entries());
    PhotoStore photos(*db);
    const Photo p = photos.add(1, photofixtures::picture("jpeg", 40, 20), PhotoSide::Obverse);
    const QString path = thumbnailPath(photos.photosDir(), p.file);
    QVERIFY(!path.isEmpty());
    const QByteArray whole = testsupport::fileBytes(path);
    if (removed) {
        QVERIFY(QFile::remove(path));
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(left == "cut" ? whole.left(whole.size() / 2) : left);
    }
    QCOMPARE(photos.thumbnail(p.id).size(), QSize(40, 20));
    QCOMPARE(testsupport::thumbnailedPhotos(photos.photosDir()), QStringList{p.file});
    QVERIFY(!QImage::fromData(testsupport::fileBytes(thumbnailPath(photos.photosDir(), p.file))).isNull());
    QCOMPARE(testsupport::fileBytes(thumbnailPath(photos.photosDir(), p.file)).size(), whole.size());
    // The many-entries way too, once more after a removal; the photo itself
    // gone, nothing can be made.
    QVERIFY(QFile::remove(thumbnailPath(photos.photosDir(), p.file)));
    QCOMPARE(photos.firstThumbnails({1}).value(1).size(), QSize(40, 20));
    QVERIFY(!thumbnailPath(photos.photosDir(), p.file).isEmpty());
    QVERIFY(QFile::remove(thumbnailPath(photos.photosDir(), p.file)));
    QVERIFY(QFile::remove(photos.pathOf(p)));
    QVERIFY(photos.thumbnail(p.id).isNull());
    QVERIFY(testsupport::thumbnailedPhotos(photos.photosDir()).isEmpty());
}

// A collection open only to read (a backup looked at) is never written: a
// missing thumbnail is made in memory.
void TestPhotoStore::readOnlyOpenWritesNoThumbnail()
{
    testsupport::AppDir dir;
    Photo p;
    {
        auto db = store::Database::open(dir.entries());
        PhotoStore photos(*db);
        p = photos.add(1, photofixtures::picture("png", 30, 10), PhotoSide::Obverse);
        QVERIFY(QFile::remove(thumbnailPath(photos.photosDir(), p.file)));
    }
    QVERIFY(store::Database::settle(dir.entries()));
    const QStringList before = testsupport::filesUnder(dir.path());
    auto db = store::Database::openToRead(dir.entries(), u"ferlo"_s);
    QVERIFY(db->readOnly());
    PhotoStore photos(db);
    QCOMPARE(photos.thumbnail(p.id).size(), QSize(30, 10));
    QCOMPARE(photos.firstThumbnails({1}).value(1).size(), QSize(30, 10));
    db.reset();
    QCOMPARE(testsupport::filesUnder(dir.path()), before);
}

// A collection of an earlier version keeps its thumbnails in the table: they
// are shown from there, with no file written and no photo read.
void TestPhotoStore::thumbnailsInTheColumnStillShow()
{
    testsupport::AppDir dir;
    auto db = store::Database::open(dir.entries());
    PhotoStore photos(*db);
    const Photo p = photos.add(2, photofixtures::picture("jpeg", 40, 20), PhotoSide::Reverse);
    QVERIFY(QDir(photos.photosDir()).removeRecursively());
    // What an earlier version kept: told apart here by its size.
    const QByteArray kept = photofixtures::picture("png", 12, 6);
    store::Statement st(db->handle(), u"UPDATE photos SET thumb = ?1, turns = 1 WHERE id = ?2"_s);
    st.bind(1, kept);
    st.bind(2, p.id);
    st.exec();
    QCOMPARE(photos.thumbnail(p.id).size(), QSize(6, 12));
    QCOMPARE(photos.firstThumbnails({2, 3}).keys(), QList<qint64>{2});
    QCOMPARE(photos.firstThumbnails({2}).value(2).size(), QSize(6, 12));
    QVERIFY(!QFileInfo::exists(photos.photosDir()));
}

void TestPhotoStore::removeKeepsAFileAnotherRowNames()
{
    testsupport::AppDir dir;
    auto db = store::Database::open(dir.entries());
    PhotoStore photos(*db);
    const QByteArray bytes = photofixtures::picture("png");
    // The same picture twice: one file, two rows.
    const Photo one = photos.add(1, bytes, PhotoSide::Further, u"Detail"_s);
    const Photo two = photos.add(1, bytes, PhotoSide::Further, u"Detail again"_s);
    QCOMPARE(one.file, two.file);
    photos.remove(one.id);
    QCOMPARE(ids(photos.photosOf(1)), QList<qint64>{two.id});
    QCOMPARE(photos.bytesOf(two), bytes);
    photos.remove(two.id);
    QVERIFY(!photos.hasPhotos(1));
    QVERIFY(testsupport::filesUnder(photos.photosDir()).isEmpty());
    QVERIFY_THROWS_EXCEPTION(objects::PhotoError, photos.bytesOf(two));
}

void TestPhotoStore::deletingAnEntryTakesItsPhotos()
{
    testsupport::AppDir dir;
    store::RecordSet entries;
    entries.setDatabaseName(dir.entries());
    entries.setRecordSource(u"ferlo"_s);
    entries.refresh();
    QVERIFY(entries.recordCount() >= 2);
    const qint64 gone = *entries.currentKey();
    entries.moveNext();
    const qint64 kept = *entries.currentKey();
    entries.moveFirst();
    PhotoStore photos(entries.database());
    const Photo keptPhoto = photos.add(kept, photofixtures::picture("png", 8, 4, 1), PhotoSide::Obverse);
    photos.add(gone, photofixtures::picture("png", 8, 4, 2), PhotoSide::Obverse);
    photos.add(gone, photofixtures::picture("jpeg", 8, 4, 3), PhotoSide::Further);
    // The kept entry shares a picture with the deleted one: its file stays.
    photos.add(gone, photofixtures::picture("png", 8, 4, 1), PhotoSide::Reverse);
    const Photo shared = photos.add(kept, photofixtures::picture("png", 8, 4, 2), PhotoSide::Reverse);
    QVERIFY(shared.file != photos.photosOf(gone).first().file);

    entries.deleteCurrent();
    QCOMPARE(testsupport::query(dir.entries(), u"SELECT count(*) FROM photos WHERE entry = ?1"_s, {gone}).toInt(), 0);
    QVERIFY(!photos.hasPhotos(gone));
    QCOMPARE(photos.photosOf(kept).size(), 2);
    // The deleted entry is kept for a while with its photo files; purged,
    // it takes them, and a file the kept entry shares stays.
    QCOMPARE(testsupport::photoFilesUnder(photos.photosDir()).size(), 5);
    QCOMPARE(testsupport::thumbnailedPhotos(photos.photosDir()).size(), 5);
    QCOMPARE(photos.clearUnreferenced().files(), 0);
    store::purgeDeleted(*entries.database(), dir.path(), {store::deletedEntries(*entries.database()).first().key});
    QStringList keptFiles{keptPhoto.file, shared.file};
    keptFiles.sort();
    QCOMPARE(testsupport::photoFilesUnder(photos.photosDir()), keptFiles);
    QCOMPARE(testsupport::thumbnailedPhotos(photos.photosDir()), keptFiles);

    photos.removeAllOf(kept);
    QVERIFY(testsupport::filesUnder(photos.photosDir()).isEmpty());
}

void TestPhotoStore::clearUnreferencedLeavesListedFiles()
{
    testsupport::AppDir dir;
    auto db = store::Database::open(dir.entries());
    PhotoStore photos(*db);
    const Photo listed = photos.add(1, photofixtures::picture("png", 8, 4, 1), PhotoSide::Obverse);
    const QString folder = photos.photosDir();
    // What a kill leaves: a file renamed into place whose row never came,
    // and one half-written.
    const Photo orphan = photos.add(2, photofixtures::picture("png", 8, 4, 2), PhotoSide::Obverse);
    db->exec(u"DELETE FROM photos WHERE id = "_s + QString::number(orphan.id));
    QVERIFY(QFile::copy(photos.pathOf(listed), folder + u"/.part/8c1f0a.part"_s));
    // A file another table of photos lists (a bin of deleted ones, or any
    // table with a column of that name) stays, with its thumbnail, and so do
    // a file and a folder the user put there, among the thumbnails too.
    QVERIFY(QFile::copy(photos.pathOf(listed), folder + u"/7 Reverse 0123456789.png"_s));
    db->exec(u"CREATE TABLE photos_deleted (id INTEGER PRIMARY KEY, file TEXT)"_s);
    db->exec(u"INSERT INTO photos_deleted (file) VALUES ('7 Reverse 0123456789.png')"_s);
    QVERIFY(QFile::copy(photos.pathOf(listed), folder + u"/8 0123456789.png"_s));
    db->exec(u"CREATE TABLE imported (\"File\" TEXT)"_s);
    db->exec(u"INSERT INTO imported VALUES ('8 0123456789.png')"_s);
    QVERIFY(QFile::copy(photos.pathOf(listed), folder + u"/notes.png"_s));
    QVERIFY(QDir(folder).mkdir(u"Kept by hand"_s));
    QVERIFY(QFile::copy(photos.pathOf(listed), folder + u"/Kept by hand/a.png"_s));
    const QString thumbs = store::thumbnailsFolder(folder);
    QString listedThumb;
    for (const QString& name : store::thumbnailFileNames(listed.file))
        if (QFile::exists(thumbs + u'/' + name))
            listedThumb = u".thumbnails/"_s + name;
    QVERIFY(!listedThumb.isEmpty());
    QVERIFY(QFile::copy(folder + u'/' + listedThumb, thumbs + u"/7 Reverse 0123456789.png.jpg"_s));
    QVERIFY(QFile::copy(folder + u'/' + listedThumb, thumbs + u"/mine.jpg"_s));
    QCOMPARE(testsupport::thumbnailedPhotos(folder).size(), 3);

    // The orphan set aside whole, never deleted; its thumbnail and the
    // half-written file removed.
    const PhotoStore::Clearing done = photos.clearUnreferenced();
    QCOMPARE(done.setAside, 1);
    QCOMPARE(done.removed, 2);
    QVERIFY(done.linked.isEmpty());
    QStringList left{u"7 Reverse 0123456789.png"_s,
                     u"8 0123456789.png"_s,
                     u"Set aside/"_s + orphan.file,
                     listed.file,
                     u"Kept by hand/a.png"_s,
                     u"notes.png"_s,
                     listedThumb,
                     u".thumbnails/7 Reverse 0123456789.png.jpg"_s,
                     u".thumbnails/mine.jpg"_s};
    left.sort();
    QCOMPARE(testsupport::filesUnder(folder), left);
    QCOMPARE(testsupport::fileBytes(folder + u"/Set aside/"_s + orphan.file), photofixtures::picture("png", 8, 4, 2));
    const QString notice = photos.clearingNotice(done);
    QVERIFY2(notice.contains(u"One photo file"_s) &&
                 notice.contains(QDir::toNativeSeparators(folder + u"/Set aside"_s)),
             qPrintable(notice));
    QCOMPARE(photos.clearUnreferenced().files(), 0);
    QVERIFY(photos.clearingNotice(photos.clearUnreferenced()).isEmpty());

    // Set aside again under the same name: the same bytes are that photo
    // (the copy goes), other bytes take a numbered name beside it.
    QVERIFY(QFile::copy(folder + u"/Set aside/"_s + orphan.file, folder + u'/' + orphan.file));
    QCOMPARE(photos.clearUnreferenced().setAside, 1);
    QVERIFY(!QFile::exists(folder + u'/' + orphan.file));
    {
        QFile other(folder + u'/' + orphan.file);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("other bytes");
    }
    QCOMPARE(photos.clearUnreferenced().setAside, 1);
    const QString numbered = orphan.file.chopped(4) + u" (2).png"_s;
    QCOMPARE(testsupport::fileBytes(folder + u"/Set aside/"_s + numbered), "other bytes"_ba);
    QCOMPARE(testsupport::fileBytes(folder + u"/Set aside/"_s + orphan.file), photofixtures::picture("png", 8, 4, 2));
}

void TestPhotoStore::nothingThroughALinkedFolder_data()
{
    // The folder inside the collection that is a link, and whether a photo
    // is then refused (its file would be written through the link).
    QTest::addColumn<QString>("linked");
    QTest::addColumn<bool>("addRefused");
    QTest::newRow("Photos, to another collection's") << u"Photos"_s << true;
    QTest::newRow("Photos/.part") << u"Photos/.part"_s << true;
    QTest::newRow("Photos/.thumbnails") << u"Photos/.thumbnails"_s << false;
    QTest::newRow("Photos/Set aside") << u"Photos/Set aside"_s << false;
}

// A link in the collection's Photos folder leads out of it: nothing is
// cleared, set aside, written or replaced there, whatever its files are
// named; thumbnails are then made in memory.
void TestPhotoStore::nothingThroughALinkedFolder()
{
    QFETCH(QString, linked);
    QFETCH(bool, addRefused);
    testsupport::AppDir dir;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(u"target"_s);
    auto db = store::Database::open(dir.entries());
    PhotoStore photos(*db);
    const Photo listed = photos.add(1, photofixtures::picture("png", 8, 4, 1), PhotoSide::Obverse);
    const Photo orphan = photos.add(2, photofixtures::picture("png", 8, 4, 2), PhotoSide::Obverse);
    db->exec(u"DELETE FROM photos WHERE id = "_s + QString::number(orphan.id));
    const QString folder = photos.photosDir();
    const QString link = dir.file(linked);
    if (linked == u"Photos") {
        // Another collection's photos: none of them listed here.
        QVERIFY(QDir().rename(folder, target));
    } else {
        QVERIFY(QDir(link).removeRecursively());
        QVERIFY(QDir().mkpath(target));
        // Files of a stranger's named as ours: a photo, its thumbnail, a
        // half-written file, and files named as the listed photo's
        // thumbnails.
        QStringList names{u"5 Obverse 0123456789.png"_s, u"5 Obverse 0123456789.png.jpg"_s, u"8c1f0a.part"_s};
        names << store::thumbnailFileNames(listed.file);
        for (const QString& name : names) {
            QFile f(target + u'/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("a stranger's " + name.toUtf8());
        }
    }
    QVERIFY(QFile::link(target, link));
    const QMap<QString, QByteArray> before = contentsOf(target);

    const PhotoStore::Clearing done = photos.clearUnreferenced(dir.file(u"Backups"_s));
    QCOMPARE(contentsOf(target), before);
    QCOMPARE(done.linked, QStringList{link});
    QVERIFY(photos.clearingNotice(done).contains(QDir::toNativeSeparators(link)));
    if (linked == u"Photos/Set aside")
        QVERIFY(QFile::exists(folder + u'/' + orphan.file));

    // The thumbnail shows, made from the photo.
    const QImage thumb = photos.thumbnail(listed.id);
    QCOMPARE(thumb.size(), QSize(8, 4));
    QCOMPARE(contentsOf(target), before);
    bool refused = false;
    try {
        photos.add(3, photofixtures::picture("png", 8, 4, 3), PhotoSide::Obverse);
    } catch (const store::StoreError& e) {
        refused = true;
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(link)) && e.message().contains(u"a link"_s),
                 qPrintable(e.message()));
    }
    QCOMPARE(refused, addRefused);
    photos.remove(listed.id);
    QCOMPARE(contentsOf(target), before);
    // A restore's thumbnails from a backup's Photos folder.
    QTemporaryDir backup;
    QVERIFY(QDir().mkpath(store::thumbnailsFolder(backup.path())));
    {
        QFile thumbFile(store::thumbnailsFolder(backup.path()) + u"/9 0123456789.png.png"_s);
        QVERIFY(thumbFile.open(QIODevice::WriteOnly));
        thumbFile.write(photofixtures::picture("png", 4, 2, 9));
    }
    store::shareThumbnails(backup.path(), folder, u"9 0123456789.png"_s, folder + u"/.part"_s);
    QCOMPARE(contentsOf(target), before);
    QVERIFY(QFileInfo(link).isSymLink());
}

// Links in Photos and in Set aside named as photos, leading to a stranger's
// files elsewhere: the clearing neither moves nor removes them, nor touches
// what they lead to.
void TestPhotoStore::photoNamedLinksAreLeft()
{
    testsupport::AppDir dir;
    QTemporaryDir elsewhere;
    auto db = store::Database::open(dir.entries());
    PhotoStore photos(*db);
    photos.add(1, photofixtures::picture("png", 8, 4, 1), PhotoSide::Obverse);
    const QString folder = photos.photosDir();
    const QString aside = store::setAsideFolder(folder);
    QVERIFY(QDir().mkpath(aside));
    QStringList links;
    for (const QString& at : {folder, aside}) {
        const QString target = elsewhere.filePath(QFileInfo(at).fileName() + u".png"_s);
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("a stranger's file");
        f.close();
        links << at + u"/7 0123456789.png"_s;
        QVERIFY(QFile::link(target, links.last()));
    }
    // A backup holding a photo of that name and those bytes, so that a file
    // set aside would be cleared for good.
    const QString backup = store::backUpCollection(dir.path(), dir.file(u"Backups"_s), QDateTime::currentDateTime());
    QFile held(backup + u"/Photos/7 0123456789.png"_s);
    QVERIFY(held.open(QIODevice::WriteOnly));
    held.write("a stranger's file");
    held.close();
    const QMap<QString, QByteArray> before = contentsOf(elsewhere.path());

    photos.clearUnreferenced(dir.file(u"Backups"_s));
    photos.clearUnreferenced(dir.file(u"Backups"_s));
    for (const QString& link : links)
        QVERIFY2(QFileInfo(link).isSymLink(), qPrintable(link));
    QCOMPARE(contentsOf(elsewhere.path()), before);
}

void TestPhotoStore::tableIsAddedToAnOlderFile()
{
    testsupport::AppDir dir;
    const auto schema = [&] {
        return testsupport::queryColumn(dir.entries(),
                                        u"SELECT type || ' ' || name || ' ' || coalesce(sql, '') FROM sqlite_master "
                                        "ORDER BY name"_s);
    };
    const QVariantList before = schema();
    const QVariant entries = testsupport::query(dir.entries(), u"SELECT group_concat(Number, '|') FROM ferlo"_s);
    {
        auto db = store::Database::open(dir.entries());
        PhotoStore photos(*db);
        PhotoStore again(*db);
    }
    QVariantList after = schema();
    QVariantList added;
    for (const QVariant& row : after)
        if (!before.contains(row))
            added << row.toString().section(u' ', 0, 1);
    QCOMPARE(added, QVariantList({u"table photos"_s, u"index photos_entry"_s}));
    QCOMPARE(after.size(), before.size() + 2);
    QCOMPARE(testsupport::query(dir.entries(), u"SELECT group_concat(Number, '|') FROM ferlo"_s), entries);
    // The file stays one that plain sqlite3 reads.
    const QString sqlite3 = QStandardPaths::findExecutable(u"sqlite3"_s);
    if (!sqlite3.isEmpty()) {
        QVERIFY(store::Database::settle(dir.entries()));
        QProcess p;
        p.start(sqlite3, {dir.entries(), u"SELECT count(*) FROM photos; PRAGMA integrity_check;"_s});
        QVERIFY(p.waitForFinished(-1));
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), u"0\nok\n"_s);
    }
}

void TestPhotoStore::backupsLinkPhotosAndRestoreAlone()
{
    testsupport::AppDir dir;
    QHash<QString, QByteArray> original;
    {
        auto db = store::Database::open(dir.entries());
        PhotoStore photos(*db);
        for (quint32 seed = 1; seed <= 3; ++seed) {
            const Photo p = photos.add(seed, photofixtures::picture("jpeg", 16, 16, seed), PhotoSide::Obverse);
            photos.rotate(p.id, int(seed));
            original.insert(p.file, photos.bytesOf(p));
        }
    }
    const QString target = dir.file(u"Backups"_s);
    QStringList made;
    for (int i = 0; i < 3; ++i)
        made << store::backUpCollection(dir.path(), target, QDateTime::currentDateTime().addSecs(i));
    // Every backup holds the photos and their thumbnails, never as the
    // collection's own files (another program may write over those): the
    // first backup's copies, which the later ones share.
    for (const QString& backup : made) {
        QCOMPARE(store::backupFolders(target).contains(backup), true);
        QCOMPARE(store::changedPhotos(backup), QStringList());
        for (auto it = original.begin(); it != original.end(); ++it) {
            const QString copy = backup + u"/Photos/"_s + it.key();
            QCOMPARE(testsupport::fileBytes(copy), it.value());
            QVERIFY(inodeOf(copy) != inodeOf(dir.file(u"Photos/"_s + it.key())));
            QCOMPARE(inodeOf(copy), inodeOf(made[0] + u"/Photos/"_s + it.key()));
            const QString thumb = thumbnailPath(dir.file(u"Photos"_s), it.key());
            QVERIFY(!thumb.isEmpty());
            const QString thumbCopy = thumbnailPath(backup + u"/Photos"_s, it.key());
            QCOMPARE(testsupport::fileBytes(thumbCopy), testsupport::fileBytes(thumb));
            QVERIFY(inodeOf(thumbCopy) != inodeOf(thumb));
            QCOMPARE(inodeOf(thumbCopy), inodeOf(thumbnailPath(made[0] + u"/Photos"_s, it.key())));
        }
    }
    // The collection's photos go; a backup, copied back alone, has them all.
    QVERIFY(QDir(dir.file(u"Photos"_s)).removeRecursively());
    testsupport::AppDir restored(testsupport::AppDir::NoFiles);
    for (const QString& name : testsupport::filesUnder(made[1])) {
        QVERIFY(QDir().mkpath(QFileInfo(restored.file(name)).absolutePath()));
        QVERIFY(QFile::copy(made[1] + u'/' + name, restored.file(name)));
    }
    auto db = store::Database::open(restored.entries());
    PhotoStore photos(*db);
    QCOMPARE(photos.clearUnreferenced().files(), 0);
    int seen = 0;
    for (qint64 entry = 1; entry <= 3; ++entry) {
        for (const Photo& p : photos.photosOf(entry)) {
            QCOMPARE(photos.bytesOf(p), original.value(p.file));
            QCOMPARE(p.turns, int(entry));
            QCOMPARE(photos.thumbnail(p.id).size(), QSize(16, 16));
            ++seen;
        }
    }
    QCOMPARE(seen, 3);
    // Shown from the thumbnails the backup holds, none made again.
    QStringList files = original.keys();
    files.sort();
    QCOMPARE(testsupport::thumbnailedPhotos(photos.photosDir()), files);
}

// A photo another program writes over in place (the same file) changes no
// backup; the next backup notices it by its size, its time or its hash,
// names it, holds the last good copy instead (or none, when no backup had
// one) and goes on; a file only touched, its bytes the same, is linked as
// before.
void TestPhotoStore::photoWrittenOverInPlace_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("backedUpBefore"); // a backup was made before the change
    QTest::newRow("same size") << u"same size"_s << true;
    QTest::newRow("other size") << u"other size"_s << true;
    QTest::newRow("same size, its time set back") << u"time kept"_s << true;
    QTest::newRow("touched, the same bytes") << u"touched"_s << true;
    QTest::newRow("same size, before any backup") << u"same size"_s << false;
}

void TestPhotoStore::photoWrittenOverInPlace()
{
    QFETCH(QString, how);
    QFETCH(bool, backedUpBefore);
    testsupport::AppDir dir;
    Photo p, other;
    QByteArray bytes, sha;
    {
        auto db = store::Database::open(dir.entries());
        PhotoStore photos(*db);
        p = photos.add(1, photofixtures::picture("png", 16, 16, 1), PhotoSide::Obverse);
        other = photos.add(2, photofixtures::picture("jpeg", 16, 16, 2), PhotoSide::Obverse);
        bytes = photos.bytesOf(p);
        sha = p.sha256;
    }
    const QString own = dir.file(u"Photos/"_s + p.file);
    const QString target = dir.file(u"Backups"_s);
    const QDateTime t0 = QDateTime::currentDateTime().addDays(-5);
    QStringList made;
    if (backedUpBefore)
        made << store::backUpCollection(dir.path(), target, t0);
    const ino_t inode = inodeOf(own);
    {
        struct stat before {};
        QVERIFY(::stat(QFile::encodeName(own).constData(), &before) == 0);
        QFile f(own);
        QVERIFY(f.open(QIODevice::ReadWrite));
        if (how == u"other size")
            QVERIFY(f.write(bytes + "more") == bytes.size() + 4);
        else if (how == u"touched")
            QVERIFY(f.write(bytes) == bytes.size());
        else
            QVERIFY(f.write(QByteArray(bytes.size(), 'x')) == bytes.size());
        f.close();
        if (how == u"time kept") {
            const timespec times[2] = {before.st_atim, before.st_mtim};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(own).constData(), times, 0) == 0);
        }
    }
    QCOMPARE(inodeOf(own), inode);
    const bool changed = how != u"touched";
    for (int day = 1; day <= 2; ++day) {
        const QString backup = store::backUpCollection(dir.path(), target, t0.addDays(day));
        made << backup;
        QCOMPARE(store::changedPhotos(backup), changed ? QStringList{p.file} : QStringList());
        // What each backup holds is what its table records, and the other
        // photo went on as ever.
        for (const QString& b : std::as_const(made)) {
            const QString copy = b + u"/Photos/"_s + p.file;
            if (backedUpBefore) {
                QCOMPARE(testsupport::fileBytes(copy), bytes);
                QCOMPARE(inodeOf(copy), inodeOf(made[0] + u"/Photos/"_s + p.file));
            } else {
                QVERIFY(!QFileInfo::exists(copy));
            }
            QVERIFY(inodeOf(copy) != inode);
            QCOMPARE(testsupport::fileBytes(b + u"/Photos/"_s + other.file),
                     testsupport::fileBytes(dir.file(u"Photos/"_s + other.file)));
        }
    }
    QCOMPARE(store::backupFolders(target), made);
    QCOMPARE(QCryptographicHash::hash(testsupport::fileBytes(made.last() + u"/Photos/"_s + p.file),
                                      QCryptographicHash::Sha256) == sha,
             backedUpBefore);
}

void TestPhotoStore::backupCopiesWhereLinksCannotGo()
{
    // Another file system than the collection's: no hard link reaches it.
    QTemporaryDir other(u"/dev/shm/tolvane-photos-XXXXXX"_s);
    testsupport::AppDir dir;
    struct stat a {
    }, b{};
    if (!other.isValid() || ::stat(QFile::encodeName(other.path()).constData(), &a) != 0 ||
        ::stat(QFile::encodeName(dir.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        QSKIP("no second file system to back up to");
    QByteArray bytes;
    QString file;
    {
        auto db = store::Database::open(dir.entries());
        PhotoStore photos(*db);
        bytes = photofixtures::picture("webp", 16, 16);
        file = photos.add(1, bytes, PhotoSide::Reverse).file;
    }
    const QString made = store::backUpCollection(dir.path(), other.path(), QDateTime::currentDateTime());
    QVERIFY(inodeOf(made + u"/Photos/"_s + file) != 0);
    QCOMPARE(testsupport::fileBytes(made + u"/Photos/"_s + file), bytes);
    QCOMPARE(testsupport::fileBytes(thumbnailPath(made + u"/Photos"_s, file)),
             testsupport::fileBytes(thumbnailPath(dir.file(u"Photos"_s), file)));
    QCOMPARE(store::backupFolders(other.path()), QStringList{made});
}

void TestPhotoStore::rotationRemovesOldBackupsWithTheirPhotos()
{
    testsupport::AppDir dir;
    Photo p;
    {
        auto db = store::Database::open(dir.entries());
        PhotoStore photos(*db);
        p = photos.add(1, photofixtures::picture("png", 16, 16), PhotoSide::Obverse);
    }
    const QString target = dir.file(u"Backups"_s);
    const QDateTime start = QDateTime::currentDateTime().addDays(-40);
    QStringList made;
    for (int i = 0; i <= store::kBackupsKept; ++i)
        made << store::backUpCollection(dir.path(), target, start.addDays(2 * i));
    // A backup whose Photos folder holds something not ours is not ours.
    QFile stranger(made[1] + u"/Photos/notes.txt"_s);
    QVERIFY(stranger.open(QIODevice::WriteOnly));
    stranger.close();
    QCOMPARE(store::backupFolders(target), made.mid(0, 1) + made.mid(2));
    QVERIFY(!store::backUpWhenDue(dir.path(), QDateTime::currentDateTime()).isEmpty());
    QVERIFY(!QFileInfo::exists(made[0]));
    QVERIFY(QFileInfo::exists(made[1] + u"/Photos/"_s + p.file));
    QCOMPARE(store::backupFolders(target).size(), store::kBackupsKept);
    QCOMPARE(testsupport::fileBytes(dir.file(u"Photos/"_s + p.file)),
             testsupport::fileBytes(made[2] + u"/Photos/"_s + p.file));
}

// A process that adds, turns and removes photos and deletes entries is killed
// at random moments, each time after it has reported at least one change:
// every photo it reported added is there with its bytes and its turns until
// it reported it removed, no row names a file that is missing or holds other
// bytes, and once a start has cleared them no file is left that no row
// names.
void TestPhotoStore::killedAtAnyMomentLosesNoPhoto()
{
    testsupport::AppDir dir;
    const QString child = QCoreApplication::applicationDirPath() + u"/photochild"_s;
    QRandomGenerator rng(20261214);
    const int kills =
        qEnvironmentVariableIntValue("TOLVANE_KILLS") > 0 ? qEnvironmentVariableIntValue("TOLVANE_KILLS") : 150;
    struct Expect {
        qint64 entry = 0;
        QByteArray sha;
        int turns = 0;
        bool removed = false;
    };
    QHash<qint64, Expect> expected;
    int reported = 0;
    for (int round = 0; round < kills; ++round) {
        // As the entries' crash test: after a change or a few, then a
        // random number of lines and a random moment.
        const int wanted = 1 + int(rng.bounded(3));
        const int extra = int(rng.bounded(4));
        testsupport::KilledRun run = testsupport::runUntilKilled(
            child, {dir.entries(), QString::number(rng.generate())}, wanted, extra, rng, 3000);
        QVERIFY2(run.failure.isEmpty(), qPrintable(u"round %1: %2"_s.arg(round).arg(run.failure)));
        const QStringList& lines = run.lines;

        QStringList flight;
        qint64 addingTo = 0;
        for (const QString& line : lines) {
            const QStringList w = line.split(u' ');
            if (w.size() != 4)
                continue; // cut off by the kill
            if (w[0] == u"begin") {
                flight = w;
                if (w[1] == u"add")
                    addingTo = w[2].toLongLong();
                continue;
            }
            flight.clear();
            ++reported;
            const qint64 id = w[2].toLongLong();
            if (w[1] == u"add")
                expected[id] = {addingTo, w[3].toLatin1(), 0, false};
            else if (w[1] == u"rotate" && expected.contains(id))
                expected[id].turns = w[3].toInt();
            else if (w[1] == u"remove")
                expected[id].removed = true;
            else if (w[1] == u"delete")
                for (Expect& e : expected)
                    e.removed = e.removed || e.entry == id;
        }

        QCOMPARE(testsupport::query(dir.entries(), u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
        QCOMPARE(testsupport::query(dir.entries(),
                                    u"SELECT count(*) FROM photos WHERE entry NOT IN (SELECT ID FROM ferlo)"_s)
                     .toInt(),
                 0);
        QHash<qint64, QStringList> rows;
        for (const QVariant& v : testsupport::queryColumn(
                 dir.entries(), u"SELECT id || '|' || entry || '|' || file || '|' || bytes || '|' || "
                                "lower(hex(sha256)) || '|' || turns FROM photos"_s)) {
            const QStringList r = v.toString().split(u'|');
            rows.insert(r[0].toLongLong(), r);
            // No row names a file that is missing or other than its bytes.
            const QByteArray bytes = testsupport::fileBytes(dir.file(u"Photos/"_s + r[2]));
            QVERIFY2(bytes.size() == r[3].toLongLong(),
                     qPrintable(u"round %1: the file of photo %2 is missing or cut"_s.arg(round).arg(r[0])));
            QCOMPARE(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(), r[4].toLatin1());
        }
        const bool flying = flight.size() == 4;
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            const bool here = rows.contains(it.key());
            const bool inFlight = flying && ((flight[1] != u"add" && flight[2].toLongLong() == it.key()) ||
                                             (flight[1] == u"delete" && flight[2].toLongLong() == it->entry));
            if (it->removed) {
                QVERIFY2(!here, qPrintable(u"photo %1 came back in round %2"_s.arg(it.key()).arg(round)));
                continue;
            }
            if (!here && inFlight && (flight[1] == u"remove" || flight[1] == u"delete")) {
                it->removed = true; // the removal reached the file before the kill
                continue;
            }
            QVERIFY2(here, qPrintable(u"photo %1 lost in round %2"_s.arg(it.key()).arg(round)));
            const QStringList& r = rows[it.key()];
            QCOMPARE(r[4].toLatin1(), it->sha);
            if (r[5].toInt() != it->turns && inFlight && flight[1] == u"rotate" && r[5] == flight[3])
                it->turns = r[5].toInt();
            QCOMPARE(r[5].toInt(), it->turns);
        }
        // A photo whose add reached the file unreported is taken from the
        // file; no other row is new.
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            if (expected.contains(it.key()))
                continue;
            QVERIFY2(flying && flight[1] == u"add" && flight[3] == it.value()[4],
                     qPrintable(u"round %1: photo %2 nobody added"_s.arg(round).arg(it.key())));
            expected[it.key()] = {it.value()[1].toLongLong(), flight[3].toLatin1(), it.value()[5].toInt(), false};
        }
    }
    // A start clears what the kills left: then the folder holds just the
    // files the rows name, those of deleted entries kept for a while too.
    auto db = store::Database::open(dir.entries());
    PhotoStore photos(*db);
    photos.clearUnreferenced();
    QStringList named = store::listedPhotoFiles(*db);
    named.removeDuplicates();
    named.sort();
    QCOMPARE(testsupport::photoFilesUnder(photos.photosDir()), named);
    QCOMPARE(testsupport::thumbnailedPhotos(photos.photosDir()), named);
    qInfo("%d kills, %d changes reported done, %lld photos kept", kills, reported,
          static_cast<long long>(named.size()));
}

// An entry and its photos added in one transaction through a batch, killed
// at random moments: every entry the child added has all its photos, each
// file whole, or the entry is not there; every entry it reported is there.
// A start clears the files the kills left without a row.
void TestPhotoStore::killedInABatchLeavesAllOrNothing()
{
    testsupport::AppDir dir;
    const QString child = QCoreApplication::applicationDirPath() + u"/photochild"_s;
    QRandomGenerator rng(20261215);
    const int kills =
        qEnvironmentVariableIntValue("TOLVANE_KILLS") > 0 ? qEnvironmentVariableIntValue("TOLVANE_KILLS") / 3 : 50;
    QSet<qint64> reported;
    for (int round = 0; round < kills; ++round) {
        const int wanted = 1 + int(rng.bounded(3));
        testsupport::KilledRun run = testsupport::runUntilKilled(
            child, {dir.entries(), QString::number(rng.generate()), u"batch"_s}, wanted, 0, rng, 3000);
        QVERIFY2(run.failure.isEmpty(), qPrintable(u"round %1: %2"_s.arg(round).arg(run.failure)));
        const QStringList& lines = run.lines;
        for (const QString& line : lines) {
            const QStringList w = line.split(u' ');
            if (w.size() == 4 && w[0] == u"done")
                reported.insert(w[2].toLongLong());
        }

        QCOMPARE(testsupport::query(dir.entries(), u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
        QHash<qint64, int> photosOf;
        for (const QVariant& v : testsupport::queryColumn(
                 dir.entries(),
                 u"SELECT entry || '|' || file || '|' || bytes || '|' || lower(hex(sha256)) FROM photos"_s)) {
            const QStringList r = v.toString().split(u'|');
            ++photosOf[r[0].toLongLong()];
            const QByteArray bytes = testsupport::fileBytes(dir.file(u"Photos/"_s + r[1]));
            QVERIFY2(bytes.size() == r[2].toLongLong(),
                     qPrintable(u"round %1: the file %2 is missing or cut"_s.arg(round).arg(r[1])));
            QCOMPARE(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(), r[3].toLatin1());
        }
        QSet<qint64> present;
        for (const QVariant& v : testsupport::queryColumn(
                 dir.entries(), u"SELECT ID || '|' || Number FROM ferlo WHERE Number LIKE 'batch %'"_s)) {
            const QStringList r = v.toString().split(u'|');
            const qint64 entry = r[0].toLongLong();
            present.insert(entry);
            QVERIFY2(photosOf.value(entry) == r[1].mid(6).toInt(),
                     qPrintable(u"round %1: entry %2 (%3) has %4 photos"_s.arg(round).arg(entry).arg(r[1]).arg(
                         photosOf.value(entry))));
        }
        for (qint64 entry : std::as_const(reported))
            QVERIFY2(present.contains(entry), qPrintable(u"round %1: entry %2 lost"_s.arg(round).arg(entry)));
    }
    auto db = store::Database::open(dir.entries());
    PhotoStore photos(*db);
    photos.clearUnreferenced();
    QStringList named;
    for (const QVariant& v : testsupport::queryColumn(dir.entries(), u"SELECT DISTINCT file FROM photos"_s))
        named << v.toString();
    named.sort();
    QCOMPARE(testsupport::photoFilesUnder(photos.photosDir()), named);
    QCOMPARE(testsupport::thumbnailedPhotos(photos.photosDir()), named);
    qInfo("%d kills, %lld batches reported done, %lld photos kept", kills, static_cast<long long>(reported.size()),
          static_cast<long long>(named.size()));
}

void TestPhotoStore::exportNeverReplacesAPhoto()
{
    testsupport::AppDir dir;
    Photo p;
    {
        auto db = store::Database::open(dir.entries());
        PhotoStore photos(*db);
        p = photos.add(1, photofixtures::picture("png"), PhotoSide::Obverse);
    }
    const QString made = store::backUpCollection(dir.path(), dir.file(u"Backups"_s), QDateTime::currentDateTime());
    // A photo set aside at start is the user's as much.
    const QString aside = dir.file(u"Photos/Set aside/1 0123456789.png"_s);
    QVERIFY(QDir().mkpath(QFileInfo(aside).path()));
    QVERIFY(QFile::copy(dir.file(u"Photos/"_s + p.file), aside));
    for (const QString& path : {dir.file(u"Photos/"_s + p.file), aside})
        QCOMPARE(store::exportTargetProblem(path, dir.path()),
                 u"it is in the collection's Photos folder; an export never writes there"_s);
    QCOMPARE(store::exportTargetProblem(made + u"/Photos/"_s + p.file, dir.path()),
             u"it is in the collection's Backups folder; an export never writes there"_s);
    // A link elsewhere to the photo, by the file it names.
    QTemporaryDir elsewhere;
    const QString linked = elsewhere.filePath(u"copy.png"_s);
    QVERIFY(QFile::link(dir.file(u"Photos/"_s + p.file), linked));
    QVERIFY(store::exportTargetProblem(linked, dir.path()).startsWith(u"it is in the collection's Photos folder"_s));
}

QTEST_MAIN(TestPhotoStore)
#include "tst_photostore.moc"
