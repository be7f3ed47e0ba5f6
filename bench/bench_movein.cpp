// Moving in at size: an OpenNumismat collection of TOLVANE_BENCH_MOVEIN_COINS
// coins (100,000 unless set), one in twenty with an obverse and a reverse
// photo, imported by "tolvane --import" into an empty collection; then that
// collection written as a package ("tolvane --export-package") and the
// package read into an empty collection ("tolvane --import"). Prints the
// time and the peak memory of each, and those of a collection a tenth as
// large: they stream, so their memory must not grow with the file. Fails
// (exit status 1) past 30 s for any of the three at full size.
// TOLVANE_BENCH_MOVEIN_PHOTO_EVERY=N: one coin in N has photos (0: none).

#include "../tests/transfer/moveinfixtures.h"
#include "store/database.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace moveinfixtures;

namespace {

void writeCollection(const QString& path, qint64 coins, qint64 photoEvery)
{
    QFile::remove(path);
    // Through the fixture writer's schema, then the coins in one go.
    writeNumismat(path, 10, {});
    Sql db(path);
    db.exec(QStringLiteral("BEGIN"));
    sqlite3_stmt* coin = nullptr;
    sqlite3_prepare_v2(db.handle(),
                       "INSERT INTO coins (title, value, unit, country, year, material, status, catalognum1, "
                       "payprice, note, obverseimg, reverseimg, sort_id) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &coin, nullptr);
    sqlite3_stmt* photo = nullptr;
    sqlite3_prepare_v2(db.handle(), "INSERT INTO photos (title, image) VALUES (NULL, ?)", -1, &photo, nullptr);
    const auto addPhoto = [&](const QByteArray& bytes) {
        sqlite3_reset(photo);
        sqlite3_bind_blob(photo, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        sqlite3_step(photo);
        return sqlite3_last_insert_rowid(db.handle());
    };
    for (qint64 i = 0; i < coins; ++i) {
        sqlite3_reset(coin);
        const QByteArray title = "Coin " + QByteArray::number(i);
        sqlite3_bind_text(coin, 1, title.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(coin, 2, double(i % 50) / 2);
        sqlite3_bind_text(coin, 3, "Franken", -1, SQLITE_STATIC);
        sqlite3_bind_text(coin, 4, "Schweiz", -1, SQLITE_STATIC);
        sqlite3_bind_int64(coin, 5, 1800 + i % 220);
        sqlite3_bind_text(coin, 6, "Silber", -1, SQLITE_STATIC);
        sqlite3_bind_text(coin, 7, i % 3 ? "owned" : "wish", -1, SQLITE_STATIC);
        const QByteArray km = "KM# " + QByteArray::number(i % 997);
        sqlite3_bind_text(coin, 8, km.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(coin, 9, double(i % 10000) / 100);
        sqlite3_bind_text(coin, 10, "A note of a few words about the coin.", -1, SQLITE_STATIC);
        if (photoEvery > 0 && i % photoEvery == 0) {
            const QColor c(int(i % 256), int(i / 256 % 256), 128);
            sqlite3_bind_int64(coin, 11, addPhoto(picture("JPEG", c, 320, 320)));
            sqlite3_bind_int64(coin, 12, addPhoto(picture("JPEG", c.darker(), 320, 320)));
        } else {
            sqlite3_bind_null(coin, 11);
            sqlite3_bind_null(coin, 12);
        }
        sqlite3_bind_int64(coin, 13, i);
        sqlite3_step(coin);
    }
    sqlite3_finalize(coin);
    sqlite3_finalize(photo);
    db.exec(QStringLiteral("COMMIT"));
}

// A Tellico file (a ZIP holding tellico.xml) of as many coins.
void writeTellico(const QString& path, qint64 coins)
{
    QList<TellicoEntry> entries;
    entries.reserve(coins);
    for (qint64 i = 0; i < coins; ++i)
        entries << TellicoEntry{
            {{QStringLiteral("title"), QStringLiteral("Coin %1").arg(i)},
             {QStringLiteral("denomination"), QStringLiteral("5 Franken")},
             {QStringLiteral("year"), QString::number(1800 + i % 220)},
             {QStringLiteral("country"), QStringLiteral("Schweiz")},
             {QStringLiteral("pur_price"), QString::number(double(i % 10000) / 100)},
             {QStringLiteral("comments"), QStringLiteral("A note of a few words about the coin.")}}};
    const QByteArray xml = tellicoXml(entries, {}, false);
    writeZip(path, {{QStringLiteral("tellico.xml"), xml}});
}

// Runs work in a child process of its own, so that what it takes never
// counts in the peak memory of the programs started later: a child started
// by fork counts what its parent held as its own until it runs the program.
void inChild(const std::function<void()>& work)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        work();
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

// An empty collection: an import needs its Entries.MDB only.
void makeCollection(const QString& folder)
{
    QDir().mkpath(folder);
    auto entries = store::Database::create(folder + QStringLiteral("/Entries.MDB"));
    store::createEntriesSchema(*entries);
}

struct Run {
    double seconds = 0;
    double cpuSeconds = 0; // user and system time of the import
    long peakMb = 0;
    int status = -1;
};

// Runs "tolvane COMMAND FILE FOLDER" and waits for it.
Run run(const char* command, const QString& file, const QString& folder)
{
    QElapsedTimer timer;
    timer.start();
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/tolvane"));
    const QByteArray a = QFile::encodeName(file), b = QFile::encodeName(folder);
    // What is written so far, once: the child's stdio would write it again.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/null", "w", stdout);
        execl(program.constData(), program.constData(), command, a.constData(), b.constData(), nullptr);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return {timer.elapsed() / 1000.0, cpu, usage.ru_maxrss / 1024, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 coins = qEnvironmentVariableIsSet("TOLVANE_BENCH_MOVEIN_COINS")
                             ? qEnvironmentVariable("TOLVANE_BENCH_MOVEIN_COINS").toLongLong()
                             : 100000;
    // One coin in this many has its two photos (0: none, to time the entries alone).
    const qint64 photoEvery = qEnvironmentVariableIsSet("TOLVANE_BENCH_MOVEIN_PHOTO_EVERY")
                                  ? qEnvironmentVariable("TOLVANE_BENCH_MOVEIN_PHOTO_EVERY").toLongLong()
                                  : 20;
    QTemporaryDir dir;
    bool ok = true;
    long smallPeak = 0;
    for (const qint64 n : {std::max<qint64>(coins / 10, 1), coins}) {
        const QString file = dir.filePath(QStringLiteral("coins-%1.db").arg(n));
        inChild([&] { writeCollection(file, n, photoEvery); });
        const QString folder = dir.filePath(QStringLiteral("collection-%1").arg(n));
        QDir().mkpath(folder);
        inChild([&] { makeCollection(folder); });
        const Run run = ::run("--import", file, folder);
        std::printf("import of %lld coins (%lld photos): %.1f s (%.1f s of CPU), peak memory %ld MB, exit status %d\n",
                    static_cast<long long>(n),
                    static_cast<long long>(photoEvery > 0 ? (n + photoEvery - 1) / photoEvery * 2 : 0), run.seconds,
                    run.cpuSeconds, run.peakMb, run.status);
        if (run.status != 0)
            ok = false;
        if (n == coins && coins >= 100000 && run.seconds > 30) {
            std::printf("slower than 30 s\n");
            ok = false;
        }
        if (n == coins && coins > 1 && smallPeak > 0)
            std::printf("memory at full size / a tenth of it: %.2f\n", double(run.peakMb) / double(smallPeak));
        smallPeak = run.peakMb;

        // The same number of coins from Tellico: the XML is read as a stream.
        const QString tc = dir.filePath(QStringLiteral("coins-%1.tc").arg(n));
        inChild([&] { writeTellico(tc, n); });
        const qint64 xmlBytes = [&] {
            zip_t* z = zip_open(QFile::encodeName(tc).constData(), ZIP_RDONLY, nullptr);
            zip_stat_t st;
            const bool known = z && zip_stat(z, "tellico.xml", 0, &st) == 0;
            if (z)
                zip_discard(z);
            return known ? qint64(st.size) : 0;
        }();
        const QString fromTellico = dir.filePath(QStringLiteral("tellico-%1").arg(n));
        inChild([&] { makeCollection(fromTellico); });
        const Run t = ::run("--import", tc, fromTellico);
        std::printf("Tellico file of %lld coins (%.0f MB of XML in a ZIP): %.1f s (%.1f s of CPU), peak memory %ld MB, "
                    "exit status %d\n",
                    static_cast<long long>(n), double(xmlBytes) / (1 << 20), t.seconds, t.cpuSeconds, t.peakMb,
                    t.status);
        if (t.status != 0)
            ok = false;
        QDir(fromTellico).removeRecursively();
        QFile::remove(tc);

        // The collection as a package, and that package read into an empty
        // collection.
        const QString zip = dir.filePath(QStringLiteral("package-%1.zip").arg(n));
        const Run out = ::run("--export-package", zip, folder);
        const QString back = dir.filePath(QStringLiteral("back-%1").arg(n));
        inChild([&] { makeCollection(back); });
        const Run in = ::run("--import", zip, back);
        std::printf("package of %lld entries: written in %.1f s (%.1f s of CPU, peak memory %ld MB, exit status %d), "
                    "%.0f MB, read back in %.1f s (%.1f s of CPU, peak memory %ld MB, exit status %d)\n",
                    static_cast<long long>(n), out.seconds, out.cpuSeconds, out.peakMb, out.status,
                    double(QFileInfo(zip).size()) / (1 << 20), in.seconds, in.cpuSeconds, in.peakMb, in.status);
        if (out.status != 0 || in.status != 0)
            ok = false;
        if (n == coins && coins >= 100000 && (out.seconds > 30 || in.seconds > 30)) {
            std::printf("package slower than 30 s\n");
            ok = false;
        }
        // The next size starts with the disk as free as this one did.
        QDir(folder).removeRecursively();
        QDir(back).removeRecursively();
        QFile::remove(zip);
        QFile::remove(file);
    }
    return ok ? 0 : 1;
}
