// A photographed collection: N entries, each with an obverse and a reverse
// photo (a 1,600 x 1,600 JPEG of about 300 KB), measured for the time to add
// a photo, to show an entry's photos as thumbnails, and for the room ten
// backups take beside the photos themselves.
//   bench_photos [--entries=500]
// The collection is made afresh in TOLVANE_BENCH_DIR/photos-N (default:
// bench-data beside the program) and left there.

#include "objects/photostore.h"
#include "store/backup.h"
#include "store/database.h"
#include "tools/collectiongen.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSet>
#include <cstdio>
#include <sys/stat.h>

namespace {

QString dataDir()
{
    const QString d = qEnvironmentVariableIsSet("TOLVANE_BENCH_DIR")
                          ? qEnvironmentVariable("TOLVANE_BENCH_DIR")
                          : QCoreApplication::applicationDirPath() + QStringLiteral("/bench-data");
    QDir().mkpath(d);
    return d;
}

// A photograph-like JPEG: soft shapes and a fine texture, at about 300 KB.
QByteArray coinPhoto(quint32 seed)
{
    QImage image(1600, 1600, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    image.fill(QColor(40, 40, 48));
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QRadialGradient g(800, 800, 720);
        g.setColorAt(0, QColor(220, 190, 120));
        g.setColorAt(1, QColor(120, 90, 40));
        p.setBrush(g);
        p.drawEllipse(QPoint(800, 800), 720, 720);
        for (int i = 0; i < 400; ++i) {
            p.setPen(QColor::fromHsv(int(rng.bounded(60)), 120, 60 + int(rng.bounded(160))));
            p.drawArc(int(rng.bounded(1400)), int(rng.bounded(1400)), 40 + int(rng.bounded(160)),
                      40 + int(rng.bounded(160)), 0, 16 * int(rng.bounded(360)));
        }
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(rng.bounded(9)) - 4;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "JPEG", 80);
    return bytes;
}

// Room the files under folder take on the disk, each file once however many
// names it has.
qint64 diskUse(const QStringList& folders)
{
    QSet<QPair<quint64, quint64>> seen;
    qint64 total = 0;
    for (const QString& folder : folders) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            struct stat st {};
            if (::lstat(QFile::encodeName(it.next()).constData(), &st) != 0)
                continue;
            const QPair<quint64, quint64> key(st.st_dev, st.st_ino);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            total += qint64(st.st_blocks) * 512;
        }
    }
    return total;
}

double mb(qint64 bytes) { return double(bytes) / (1024.0 * 1024.0); }

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qint64 entries = 500;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a.startsWith("--entries="))
            entries = qMax<qint64>(1, a.mid(10).toLongLong());
    }
    const QString dir = dataDir() + QStringLiteral("/photos-%1").arg(entries);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    QString error;
    if (!collectiongen::generate(dir + u"/Entries.MDB", entries, 7,
                                 QStringLiteral(TOLVANE_SOURCE_DIR "/data/picklists.tsv"), &error) ||
        !collectiongen::generatePickLists(dir + u"/Data.mdb", 100, &error))
        qFatal("%s", qPrintable(error));

    // A few photographs, each made unique per photo by bytes after its end,
    // which a reader ignores: encoding 10,000 photos would measure the
    // encoder, not the store.
    std::printf("making photos...\n");
    QList<QByteArray> bases;
    for (quint32 s = 1; s <= 4; ++s)
        bases << coinPhoto(s);
    std::printf("photo size: %.0f KB\n", double(bases.first().size()) / 1024.0);

    auto db = store::Database::open(dir + u"/Entries.MDB");
    objects::PhotoStore photos(*db);
    QList<qint64> ids;
    {
        store::Statement st(db->handle(), QStringLiteral("SELECT ID FROM ferlo ORDER BY ID"));
        while (st.step())
            ids << st.columnInt64(0);
    }
    QElapsedTimer t;
    t.start();
    qint64 added = 0;
    for (qint64 id : ids) {
        for (objects::PhotoSide side : {objects::PhotoSide::Obverse, objects::PhotoSide::Reverse}) {
            QByteArray bytes = bases[int(added % bases.size())];
            bytes += "tolvane-bench " + QByteArray::number(added);
            photos.add(id, bytes, side);
            ++added;
        }
    }
    const double addMs = double(t.nsecsElapsed()) / 1e6;
    std::printf("%-44s %10.2f ms/photo (%lld photos)\n", "add a photo (checked, thumbnail, durable)",
                addMs / double(added), static_cast<long long>(added));

    // An entry's photos shown: the list and every thumbnail, from the table.
    t.restart();
    qint64 thumbs = 0;
    for (qint64 id : ids)
        for (const objects::Photo& p : photos.photosOf(id))
            thumbs += photos.thumbnail(p.id).isNull() ? 0 : 1;
    std::printf("%-44s %10.3f ms/entry (%lld thumbnails)\n", "photosOf + thumbnails of an entry",
                double(t.nsecsElapsed()) / 1e6 / double(ids.size()), static_cast<long long>(thumbs));
    t.restart();
    qint64 column = 0;
    for (qsizetype from = 0; from < ids.size(); from += 50)
        column += photos.firstThumbnails(ids.mid(from, 50)).size();
    std::printf("%-44s %10.3f ms/50 rows (%lld thumbnails)\n", "firstThumbnails of a page of 50 entries",
                double(t.nsecsElapsed()) / 1e6 / double((ids.size() + 49) / 50), static_cast<long long>(column));

    // Ten backups of the unchanged photos.
    const QString target = dir + u"/Backups";
    const QDateTime start = QDateTime::currentDateTime();
    QStringList made;
    t.restart();
    for (int i = 0; i < store::kBackupsKept; ++i)
        made << store::backUpCollection(dir, target, start.addSecs(i));
    const double backupMs = double(t.nsecsElapsed()) / 1e6;
    const qint64 photoRoom = diskUse({photos.photosDir()});
    const qint64 backupRoom = diskUse(made);
    const qint64 backupPhotoRoom = diskUse({made.first() + u"/Photos"});
    const qint64 filesRoom = backupRoom - backupPhotoRoom;
    std::printf("%-44s %10.0f ms/backup\n", "back up (files copied, photos linked)", backupMs / double(made.size()));
    std::printf("%-44s %10.1f MB\n", "photos in the collection", mb(photoRoom));
    std::printf("%-44s %10.1f MB (%.2fx the photos)\n", "ten backups, all told", mb(backupRoom),
                double(backupRoom) / double(qMax<qint64>(1, photoRoom)));
    std::printf("%-44s %10.1f MB\n", "  of which the entries and pick lists", mb(filesRoom));
    std::printf("%-44s %10.1f MB (%.2fx the photos)\n", "collection and ten backups together",
                mb(diskUse(QStringList{photos.photosDir()} + made)),
                double(diskUse(QStringList{photos.photosDir()} + made)) / double(qMax<qint64>(1, photoRoom)));
    return 0;
}
