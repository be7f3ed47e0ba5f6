// A photographed collection: N entries, each with an obverse and a reverse
// photo (a 1,600 x 1,600 JPEG of about 300 KB), measured for
//  - the time to add a photo, and to show an entry's photos as thumbnails;
//  - opening, moving, sorting, searching and the browser's first screen,
//    against a twin of the same entries without photos (the ratio);
//  - the browser scrolled through every entry with its thumbnails, with the
//    Photos folder moved away meanwhile, so that a photo's own file cannot
//    have been read;
//  - the Photos window opening on an entry, and following the next one;
//  - the room ten backups take beside the photos themselves;
//  - the peak memory of the Photos window showing a 50-megapixel photo,
//    fitted and at 100 %, against the photo's decoded size.
//
//   bench_photos [--entries=500] [--photo-every=1] [--runs=9] [--reuse]
//                [--no-large-photo] [--only=TEXT]
//
// --photo-every=K photographs one entry in K, all with the same two photos'
// bytes (each photo its own row; the files and their thumbnails shared): the rows
// are there at the size of a large collection without its gigabytes of
// files; the backups are then not measured. --reuse takes the collections
// made by an earlier run of the same size when they are whole. --only=TEXT
// measures only the ratios whose name holds TEXT, and nothing else;
// --only=backups measures only the ten backups.
// The collections are made in TOLVANE_BENCH_DIR/photos-N[-every-K] (default:
// bench-data beside the program) and left there.

#include "browser/browsermodel.h"
#include "browser/columns.h"
#include "mainset.h"
#include "objects/photostore.h"
#include "photos/photoswindow.h"
#include "photos/photoview.h"
#include "store/backup.h"
#include "store/database.h"
#include "store/fields.h"
#include "store/photofiles.h"
#include "store/recordset.h"
#include "store/texts.h"
#include "tools/collectiongen.h"
#include "ui/entryhost.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QString dataDir()
{
    const QString d = qEnvironmentVariableIsSet("TOLVANE_BENCH_DIR")
                          ? qEnvironmentVariable("TOLVANE_BENCH_DIR")
                          : QCoreApplication::applicationDirPath() + QStringLiteral("/bench-data");
    QDir().mkpath(d);
    return d;
}

// A photograph-like picture: soft shapes and, unless plain, a fine texture.
QImage coinImage(int width, int height, quint32 seed, bool texture)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    image.fill(QColor(40, 40, 48));
    const int side = std::min(width, height);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QPoint centre(width / 2, height / 2);
        QRadialGradient g(centre, side * 0.45);
        g.setColorAt(0, QColor(220, 190, 120));
        g.setColorAt(1, QColor(120, 90, 40));
        p.setBrush(g);
        p.drawEllipse(centre, int(side * 0.45), int(side * 0.45));
        for (int i = 0; i < 400; ++i) {
            p.setPen(QColor::fromHsv(int(rng.bounded(60)), 120, 60 + int(rng.bounded(160))));
            const int d = side / 40 + int(rng.bounded(quint32(side / 10)));
            p.drawArc(int(rng.bounded(quint32(width - d))), int(rng.bounded(quint32(height - d))), d, d, 0,
                      16 * int(rng.bounded(360)));
        }
    }
    if (texture) {
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int n = int(rng.bounded(9)) - 4;
                const QRgb c = line[x];
                line[x] =
                    qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
            }
        }
    }
    return image;
}

QByteArray jpeg(const QImage& image, bool progressive = false)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(80);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// A 1,600 x 1,600 coin photograph of about 300 KB.
QByteArray coinPhoto(quint32 seed) { return jpeg(coinImage(1600, 1600, seed, true)); }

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

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

using bench::MainSet;

// The time of what a measure measures, in ms: the CPU time of the process
// (every thread), which other work on the machine changes less, and the wall
// time.
struct Times {
    double cpu = 0, wall = 0;
    Times operator/(double n) const { return {cpu / n, wall / n}; }
};

class Stopwatch {
public:
    Stopwatch()
    {
        m_wall.start();
        m_cpu = cpuNow();
    }
    Times elapsed() const { return {(cpuNow() - m_cpu) / 1e6, double(m_wall.nsecsElapsed()) / 1e6}; }

private:
    static double cpuNow()
    {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
    }
    QElapsedTimer m_wall;
    double m_cpu = 0;
};

// The ratios: each measure runs on the twin without photos and on the
// photographed collection by turns, `runs` times, and the medians compare.
// A measure returns the time of what it measures, in ms, and may do its
// setting up outside it.
struct Ratio {
    const char* name;
    std::function<Times(const QString&)> measure;
};

void compare(const QString& plain, const QString& photographed, int runs, const std::vector<Ratio>& measures,
             const QString& only)
{
    std::printf("\n%-52s %11s %11s %6s %11s %11s %6s\n", "against the same entries without photos (median)",
                "without cpu", "with cpu", "ratio", "without wall", "with wall", "ratio");
    double worst = 0;
    for (const Ratio& r : measures) {
        if (!only.isEmpty() && !QString::fromLatin1(r.name).contains(only))
            continue;
        std::vector<double> cpuA, cpuB, wallA, wallB;
        r.measure(plain); // warms the file cache of both alike
        r.measure(photographed);
        for (int i = 0; i < runs; ++i) {
            const Times a = r.measure(plain), b = r.measure(photographed);
            cpuA.push_back(a.cpu);
            wallA.push_back(a.wall);
            cpuB.push_back(b.cpu);
            wallB.push_back(b.wall);
        }
        const double cpuRatio = median(cpuB) / std::max(median(cpuA), 1e-9);
        const double wallRatio = median(wallB) / std::max(median(wallA), 1e-9);
        worst = std::max(worst, cpuRatio);
        std::printf("%-52s %11.3f %11.3f %6.2f %11.3f %11.3f %6.2f\n", r.name, median(cpuA), median(cpuB), cpuRatio,
                    median(wallA), median(wallB), wallRatio);
        std::fflush(stdout);
    }
    std::printf("%-52s %11s %11s %6.2f (CPU time)\n", "largest ratio", "", "", worst);
}

double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

std::vector<Ratio> entryMeasures(qint64 entries)
{
    const int moves = int(std::min<qint64>(entries - 1, 5000));
    return {
        {"open to the first entry by Number",
         [](const QString& f) {
             Stopwatch t;
             MainSet m(f);
             return t.elapsed();
         }},
        {"next entry (ms a move)",
         [moves](const QString& f) {
             MainSet m(f);
             Stopwatch t;
             for (int i = 0; i < moves; ++i)
                 m.rs.moveNext();
             return t.elapsed() / std::max(moves, 1);
         }},
        {"goto by ID (ms a goto)",
         [entries](const QString& f) {
             MainSet m(f);
             Stopwatch t;
             qint64 id = 1;
             for (int i = 0; i < 100; ++i) {
                 m.rs.findFirst(QStringLiteral("ID = ") + QString::number(id));
                 id = (id * 7919) % entries + 1;
             }
             return t.elapsed() / 100;
         }},
        {"reorder by Country",
         [](const QString& f) {
             MainSet m(f);
             Stopwatch t;
             m.rs.setRecordSource(QStringLiteral("select * from ferlo order by Country"));
             m.rs.refresh();
             m.rs.moveFirst();
             return t.elapsed();
         }},
        {"first search, late hit (after a save)",
         [](const QString& f) {
             MainSet m(f);
             m.save();
             Stopwatch t;
             m.rs.findFirst(QStringLiteral("Metal Like '*Nickel*' and Notes Like '*lustre lustre*'"));
             return t.elapsed();
         }},
        {"first search, no hit (after a save)",
         [](const QString& f) {
             MainSet m(f);
             m.save();
             Stopwatch t;
             m.rs.findFirst(QStringLiteral("Metal Like '*unobtainium*'"));
             return t.elapsed();
         }},
        {"browser: first screen as the window makes it",
         [](const QString& f) {
             Stopwatch t;
             browser::BrowserModel model(store::Database::open(f));
             model.setFilter(QString());
             for (int r = 0; r < std::min(40, model.rowCount()); ++r)
                 for (int c = 0; c < model.columnCount(); ++c)
                     model.data(model.index(r, c), Qt::DisplayRole);
             return t.elapsed();
         }},
    };
}

// What the Photos window needs of the main window: its record set.
class Host : public ui::EntryHost {
public:
    explicit Host(const QString& file) : m_set(file) {}
    QWidget* hostWindow() override { return &m_window; }
    store::RecordSet& mainRecordSet() override { return m_set.rs; }
    QString fieldText(const QString& field) const override
    {
        return field == u"Number" ? QStringLiteral("bench") : QString();
    }
    void setFieldText(const QString&, const QString&) override {}
    bool commitEntry() override { return true; }

private:
    QWidget m_window;
    MainSet m_set;
};

// The peak resident memory since the last reset, and the resident memory
// now, in bytes.
qint64 statusBytes(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// The browser scrolled screen by screen through every entry (the first
// 20,000 of a larger collection), each screen's pictures waited for. The
// photos are moved away meanwhile, their thumbnails left: every photographed
// entry still gets its picture, from the kept thumbnails.
void scrollBrowser(const QString& collectionDir)
{
    const QString photosDir = store::photosFolder(collectionDir);
    const QString away = collectionDir + QStringLiteral("/Photos-away");
    if (!QDir().rename(photosDir, away) || !QDir().mkdir(photosDir) ||
        (QFileInfo::exists(store::thumbnailsFolder(away)) &&
         !QDir().rename(store::thumbnailsFolder(away), store::thumbnailsFolder(photosDir))))
        qFatal("the Photos folder could not be moved away");
    {
        browser::BrowserModel model(store::Database::open(collectionDir + u"/Entries.MDB"));
        model.setFilter(QString());
        model.completeNow();
        const int pictureColumn = int(model.fields().indexOf(QStringLiteral("OLE_Picture")));
        auto db = store::Database::open(collectionDir + u"/Entries.MDB");
        QSet<qint64> withPhotos;
        {
            store::Statement st(db->handle(), QStringLiteral("SELECT DISTINCT entry FROM photos"));
            while (st.step())
                withPhotos.insert(st.columnInt64(0));
        }
        constexpr int kScreen = 40;
        qint64 shown = 0, missing = 0, photographedRows = 0;
        int screens = 0;
        std::vector<double> perScreen;
        QElapsedTimer all;
        all.start();
        // Every row, or the first 20,000 of a larger collection.
        const int rows = std::min(model.rowCount(), 20000);
        for (int top = 0; top < rows; top += kScreen) {
            QElapsedTimer t;
            t.start();
            const int end = std::min(top + kScreen, rows);
            for (int r = top; r < end; ++r)
                model.data(model.index(r, pictureColumn), Qt::DecorationRole);
            model.thumbnails().waitForDone();
            perScreen.push_back(msSince(t));
            ++screens;
            for (int r = top; r < end; ++r) {
                const qint64 key = model.keyAt(r);
                QImage image;
                const bool ready =
                    model.thumbnails().lookup(key, &image) == browser::Thumbnails::State::Ready && !image.isNull();
                if (withPhotos.contains(key)) {
                    ++photographedRows;
                    (ready ? shown : missing) += 1;
                }
            }
        }
        const double total = msSince(all);
        std::printf("\n%-52s %10.0f ms (%d rows, %d screens of 40, %.1f ms a screen, median %.1f, slowest %.1f)\n",
                    "browser scrolled through the entries with pictures", total, rows, screens,
                    total / std::max(screens, 1), median(perScreen),
                    perScreen.empty() ? 0 : *std::max_element(perScreen.begin(), perScreen.end()));
        std::printf("%-52s %10lld of %lld photographed entries scrolled past (%lld without; the photos "
                    "away)\n",
                    "  pictures shown from the kept thumbnails", static_cast<long long>(shown),
                    static_cast<long long>(photographedRows), static_cast<long long>(missing));
        // With the photos away a missing thumbnail cannot be made again:
        // it is counted here as without.
    }
    if ((QFileInfo::exists(store::thumbnailsFolder(photosDir)) &&
         !QDir().rename(store::thumbnailsFolder(photosDir), store::thumbnailsFolder(away))) ||
        !QDir(photosDir).removeRecursively() || !QDir().rename(away, photosDir))
        qFatal("the Photos folder could not be put back");
}

// Drops the file's pages from the system's cache, so that the next read
// comes from the disk.
void dropFromCache(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// The Photos window opened on photographed entries, their files first out
// of the system's cache, then again with them in it; and following the next
// entry, each drawn: the photos read from their files.
void photosWindow(const QString& collectionDir, const QList<qint64>& photographed, int runs)
{
    std::vector<double> cold, warm, follow;
    bool allShown = true;
    const auto openOn = [&](Host& host, std::vector<double>& times) {
        QElapsedTimer t;
        t.start();
        auto* w = new photos::PhotosWindow(host);
        w->show();
        w->grab();
        QCoreApplication::processEvents();
        times.push_back(msSince(t));
        allShown = allShown && !w->leftView()->held().isNull() && !w->rightView()->held().isNull();
        return w;
    };
    for (int i = 0; i < runs && i < photographed.size(); ++i) {
        Host host(collectionDir + u"/Entries.MDB");
        host.mainRecordSet().findFirst(QStringLiteral("ID = %1").arg(photographed[i]));
        {
            auto db = store::Database::open(collectionDir + u"/Entries.MDB");
            objects::PhotoStore store(*db);
            for (const objects::Photo& p : store.photosOf(photographed[i]))
                dropFromCache(store.pathOf(p));
        }
        delete openOn(host, cold);
        auto* w = openOn(host, warm);
        // The next entry by Number, with the window open.
        QElapsedTimer t;
        t.start();
        host.mainRecordSet().moveNext();
        w->grab();
        QCoreApplication::processEvents();
        follow.push_back(msSince(t));
        w->close();
        delete w;
    }
    const auto slowest = [](const std::vector<double>& v) {
        return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
    };
    std::printf("\n%-52s %10.1f ms (median of %zu; slowest %.1f)%s\n",
                "Photos window opened on an entry, drawn (files cold)", median(cold), cold.size(), slowest(cold),
                allShown ? "" : "  PHOTOS NOT SHOWN");
    std::printf("%-52s %10.1f ms (median; slowest %.1f)\n", "the same, the files in the system's cache", median(warm),
                slowest(warm));
    std::printf("%-52s %10.1f ms (median; slowest %.1f)\n", "Photos window following the next entry, drawn",
                median(follow), slowest(follow));
}

// The peak memory of showing a 50-megapixel photo (8,660 x 5,774), fitted
// into the window and alone at 100 %, baseline and progressive JPEG.
void largePhotoMemory()
{
    const QString dir = dataDir() + QStringLiteral("/photos-large");
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    QString error;
    if (!collectiongen::generate(dir + u"/Entries.MDB", 4, 7, QStringLiteral(TOLVANE_SOURCE_DIR "/data/picklists.tsv"),
                                 &error))
        qFatal("%s", qPrintable(error));
    const QSize size(8660, 5774);
    const double decoded = double(size.width()) * size.height() * 4;
    std::vector<std::pair<const char*, qint64>> added;
    {
        auto db = store::Database::open(dir + u"/Entries.MDB");
        objects::PhotoStore store(*db);
        QList<qint64> ids;
        store::Statement st(db->handle(), QStringLiteral("SELECT ID FROM ferlo ORDER BY ID LIMIT 2"));
        while (st.step())
            ids << st.columnInt64(0);
        QByteArray bytes;
        {
            const QImage image = coinImage(size.width(), size.height(), 3, false);
            bytes = jpeg(image);
            store.add(ids[0], bytes, objects::PhotoSide::Obverse);
            bytes = jpeg(image, true);
        }
        store.add(ids[1], bytes, objects::PhotoSide::Obverse);
        added = {{"baseline", ids[0]}, {"progressive", ids[1]}};
    }
    std::printf("\n50-megapixel photo (%d x %d, %.0f MB decoded), peak memory above what was held before:\n",
                size.width(), size.height(), decoded / 1048576.0);
    for (const auto& [kind, id] : added) {
        Host host(dir + u"/Entries.MDB");
        host.mainRecordSet().findFirst(QStringLiteral("ID = %1").arg(id));
        QCoreApplication::processEvents();
        if (!resetPeak()) {
            std::printf("  (the peak cannot be reset here: not measured)\n");
            return;
        }
        const qint64 before = statusBytes("VmRSS:");
        auto* w = new photos::PhotosWindow(host);
        w->show();
        w->grab();
        QCoreApplication::processEvents();
        const qint64 fitted = statusBytes("VmHWM:") - before;
        const objects::Photo photo = w->photos().first();
        w->showAlone(photo.id);
        w->singleView()->setZoom(1.0);
        w->grab();
        QCoreApplication::processEvents();
        const qint64 full = statusBytes("VmHWM:") - before;
        std::printf("  %-12s fitted in the window %7.1f MB (%.2fx); alone at 100 %% %7.1f MB (%.2fx), held %d x %d\n",
                    kind, mb(fitted), double(fitted) / decoded, mb(full), double(full) / decoded,
                    w->singleView()->held().width(), w->singleView()->held().height());
        w->close();
        delete w;
    }
    QDir(dir).removeRecursively();
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qint64 entries = 500;
    int every = 1, runs = 9;
    bool reuse = false, largePhoto = true;
    QString only;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a.startsWith("--entries="))
            entries = qMax<qint64>(2, a.mid(10).toLongLong());
        else if (a.startsWith("--photo-every="))
            every = qMax(1, a.mid(14).toInt());
        else if (a.startsWith("--runs="))
            runs = qMax(1, a.mid(7).toInt());
        else if (a == "--reuse")
            reuse = true;
        else if (a.startsWith("--only="))
            only = QString::fromUtf8(a.mid(7));
        else if (a == "--no-large-photo")
            largePhoto = false;
    }
    const QString root = dataDir() + QStringLiteral("/photos-%1").arg(entries) +
                         (every > 1 ? QStringLiteral("-every-%1").arg(every) : QString());
    // The Photos window keeps its place in the settings: the bench's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + u"/config"));
    QApplication app(argc, argv);
    const QString plainDir = root + u"/plain", dir = root + u"/photographed";
    const QString plain = plainDir + u"/Entries.MDB", photographed = dir + u"/Entries.MDB";
    const QString made = root + u"/made.txt";

    std::printf("making photos...\n");
    QList<QByteArray> bases;
    for (quint32 s = 1; s <= 4; ++s)
        bases << coinPhoto(s);
    std::printf("photo size: %.0f KB\n", double(bases.first().size()) / 1024.0);

    if (!reuse || !QFile::exists(made)) {
        QDir(root).removeRecursively();
        QDir().mkpath(plainDir);
        QDir().mkpath(dir);
        QString error;
        std::printf("generating %lld entries...\n", static_cast<long long>(entries));
        if (!collectiongen::generate(plain, entries, 7, QStringLiteral(TOLVANE_SOURCE_DIR "/data/picklists.tsv"),
                                     &error) ||
            !collectiongen::generatePickLists(plainDir + u"/Data.mdb", 100, &error))
            qFatal("%s", qPrintable(error));
        if (!store::Database::settle(plain) || !QFile::copy(plain, photographed) ||
            !QFile::copy(plainDir + u"/Data.mdb", dir + u"/Data.mdb"))
            qFatal("the twin could not be made");

        auto db = store::Database::open(photographed);
        objects::PhotoStore photos(*db);
        QList<qint64> ids;
        {
            store::Statement st(db->handle(), QStringLiteral("SELECT ID FROM ferlo ORDER BY ID"));
            for (qint64 i = 0; st.step(); ++i)
                if (i % every == 0)
                    ids << st.columnInt64(0);
        }
        // Each photo made unique by bytes after its end, which a reader
        // ignores: encoding 10,000 photos would measure the encoder, not the
        // store. One in K: the first entry's two photos added, the others'
        // rows copied from theirs, naming the same two files.
        QElapsedTimer t;
        t.start();
        qint64 added = 0;
        for (qint64 id : every > 1 ? ids.mid(0, 1) : ids) {
            for (objects::PhotoSide side : {objects::PhotoSide::Obverse, objects::PhotoSide::Reverse}) {
                QByteArray bytes = bases[int(added % bases.size())];
                bytes += "tolvane-bench " + QByteArray::number(added);
                photos.add(id, bytes, side);
                ++added;
            }
        }
        const double addMs = msSince(t);
        std::printf("%-52s %10.2f ms/photo (%lld photos)\n", "add a photo (checked, thumbnail, durable)",
                    addMs / double(added), static_cast<long long>(added));
        if (every > 1) {
            store::inTransaction(*db, [&] {
                store::Statement copy(db->handle(),
                                      QStringLiteral("INSERT INTO photos (entry, side, caption, position, turns, file, "
                                                     "format, bytes, sha256, width, height, thumb) SELECT ?1, side, "
                                                     "caption, position, turns, file, format, bytes, sha256, width, "
                                                     "height, thumb FROM photos WHERE entry = ?2 ORDER BY id"));
                for (qint64 id : ids.mid(1)) {
                    copy.reset();
                    copy.bind(1, id);
                    copy.bind(2, ids.first());
                    copy.exec();
                }
            });
        }
        db.reset();
        store::Database::settle(photographed);
        QFile note(made);
        note.open(QIODevice::WriteOnly);
    }

    auto db = store::Database::open(photographed);
    objects::PhotoStore photos(*db);
    QList<qint64> ids;
    {
        store::Statement st(db->handle(), QStringLiteral("SELECT DISTINCT entry FROM photos ORDER BY entry"));
        while (st.step())
            ids << st.columnInt64(0);
    }
    store::Statement count(db->handle(), QStringLiteral("SELECT count(*) FROM photos"));
    count.step();
    std::printf("%lld entries, %lld photographed, %lld photos; Entries.MDB %.1f MB with photos, %.1f MB without\n",
                static_cast<long long>(entries), static_cast<long long>(ids.size()),
                static_cast<long long>(count.columnInt64(0)), mb(QFileInfo(photographed).size()),
                mb(QFileInfo(plain).size()));

    const bool backupsOnly = only == u"backups";
    if (only.isEmpty()) {
        // An entry's photos shown: the list and every thumbnail, from the table.
        QElapsedTimer t;
        t.start();
        qint64 thumbs = 0;
        for (qint64 id : ids)
            for (const objects::Photo& p : photos.photosOf(id))
                thumbs += photos.thumbnail(p.id).isNull() ? 0 : 1;
        std::printf("%-52s %10.3f ms/entry (%lld thumbnails)\n", "photosOf + thumbnails of an entry",
                    msSince(t) / double(ids.size()), static_cast<long long>(thumbs));
        t.restart();
        qint64 column = 0;
        for (qsizetype from = 0; from < ids.size(); from += 50)
            column += photos.firstThumbnails(ids.mid(from, 50)).size();
        std::printf("%-52s %10.3f ms/50 rows (%lld thumbnails)\n", "firstThumbnails of a page of 50 entries",
                    msSince(t) / double((ids.size() + 49) / 50), static_cast<long long>(column));
        std::fflush(stdout);
    }
    if (!backupsOnly) {
        compare(plain, photographed, runs, entryMeasures(entries), only);
        if (!only.isEmpty())
            return 0;
        scrollBrowser(dir);
        photosWindow(dir, ids, runs);
        std::fflush(stdout);
    }

    if (every == 1) {
        // Ten backups of the unchanged photos.
        const QString target = dir + u"/Backups";
        QDir(target).removeRecursively();
        const QDateTime start = QDateTime::currentDateTime();
        QStringList backups;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < store::kBackupsKept; ++i)
            backups << store::backUpCollection(dir, target, start.addSecs(i));
        const double backupMs = msSince(t);
        // The photos alone, without their thumbnails' folder inside theirs.
        const qint64 photoRoom = diskUse({photos.photosDir()}) - diskUse({store::thumbnailsFolder(photos.photosDir())});
        const qint64 backupRoom = diskUse(backups);
        const qint64 backupPhotoRoom = diskUse({backups.first() + u"/Photos"});
        const qint64 filesRoom = backupRoom - backupPhotoRoom;
        std::printf("\n%-52s %10.0f ms/backup\n", "back up (files copied, photos copied once, then linked)",
                    backupMs / double(backups.size()));
        std::printf("%-52s %10.1f MB\n", "photos in the collection", mb(photoRoom));
        std::printf("%-52s %10.1f MB (%.3fx the photos)\n", "ten backups, all told", mb(backupRoom),
                    double(backupRoom) / double(qMax<qint64>(1, photoRoom)));
        std::printf("%-52s %10.1f MB (%.1f MB a backup)\n", "  of which the entries and pick lists", mb(filesRoom),
                    mb(filesRoom) / store::kBackupsKept);
        // What of each copy of Entries.MDB the thumbnails of an earlier
        // version are, and the room the thumbnails' files take, once.
        store::Statement thumbs(db->handle(), QStringLiteral("SELECT sum(length(thumb)), count(*) FROM photos"));
        thumbs.step();
        std::printf("%-52s %10.1f MB a backup (%.1f KB a photo, %.2f %% of its bytes)\n",
                    "  of which thumbnails kept in Entries.MDB", mb(thumbs.columnInt64(0)),
                    double(thumbs.columnInt64(0)) / 1024.0 / double(qMax<qint64>(1, thumbs.columnInt64(1))),
                    100.0 * double(thumbs.columnInt64(0)) / double(qMax<qint64>(1, photoRoom)));
        const qint64 thumbRoom = diskUse({store::thumbnailsFolder(photos.photosDir())});
        std::printf("%-52s %10.1f MB (%.2f %% of the photos), copied once, linked among the backups\n",
                    "thumbnail files in the collection", mb(thumbRoom),
                    100.0 * double(thumbRoom) / double(qMax<qint64>(1, photoRoom)));
        const qint64 together = diskUse(QStringList{photos.photosDir()} + backups);
        std::printf("%-52s %10.1f MB (%.3fx the photos)\n", "collection's photos and ten backups together",
                    mb(together), double(together) / double(qMax<qint64>(1, photoRoom)));
        QDir(target).removeRecursively();
    }
    if (largePhoto && !backupsOnly)
        largePhotoMemory();
    return 0;
}
