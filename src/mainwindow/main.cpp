#include "mainwindow/mainwindow.h"
#include "mainwindow/places.h"
#include "store/collectionfolder.h"
#include "store/collectionlock.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "transfer/csvio.h"
#include "transfer/movein.h"
#include "transfer/package.h"
#include "ui/fonts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

const char kUsage[] = "Usage: tolvane [--browse] [FOLDER]\n"
                      "       tolvane --export-csv FILE [FOLDER]\n"
                      "       tolvane --import-csv FILE [FOLDER]\n"
                      "       tolvane --import FILE [FOLDER]\n"
                      "       tolvane --export-package FILE [FOLDER]\n"
                      "       tolvane --help | --version\n"
                      "\n"
                      "Catalogue a coin collection.\n"
                      "\n"
                      "  FOLDER             open the collection in FOLDER (Entries.MDB and Data.mdb)\n"
                      "                     instead of the usual one; a new or empty FOLDER is offered\n"
                      "                     a new collection, with sample coins or empty\n"
                      "  --browse           open the collection browser beside the main window\n"
                      "  --export-csv FILE  write every entry to FILE as CSV and end, without a window\n"
                      "  --import-csv FILE  add the rows of FILE to the collection and end, without a\n"
                      "                     window; rejected rows are listed, and nothing is added\n"
                      "                     unless every accepted row is\n"
                      "  --import FILE      add the entries and photos of an OpenNumismat collection or\n"
                      "                     a Tellico file (a CSV file as --import-csv does) and end,\n"
                      "                     without a window; all or nothing. A collection package\n"
                      "                     adds its entries, objects and photos; an entry whose ID\n"
                      "                     is taken gets a new one\n"
                      "  --export-package FILE  write the collection (entries, objects, photos and a\n"
                      "                     manifest) to the ZIP file FILE and end, without a window\n"
                      "  -h, --help         print this text and end\n"
                      "  -v, --version      print the version and end\n"
                      "\n"
                      "Exit status: 0 done, 1 nothing written, 2 command line not understood,\n"
                      "3 rows rejected by an import (the accepted ones were added).\n"
                      "\n"
                      "The collection is kept in FOLDER when one is given, else in the program's own\n"
                      "folder when it holds Entries.MDB, else in ~/.local/share/tolvane, which the\n"
                      "first start makes. Backups are kept in its Backups folder.\n";

bool is(const char* arg, const char* a, const char* b = nullptr)
{
    return std::strcmp(arg, a) == 0 || (b && std::strcmp(arg, b) == 0);
}

void say(const QString& text) { std::fprintf(stderr, "tolvane: %s\n", qPrintable(text)); }

// The password of a collection, from the terminal without echo (or from
// standard input when that is no terminal); nothing at its end.
std::optional<QString> askPassword(const QString& file, bool again)
{
    std::fprintf(stderr, "%s",
                 qPrintable(again ? QStringLiteral("That password is not right. Password: ")
                                  : QStringLiteral("\"%1\" is guarded by a password. Password: ").arg(file)));
    termios old{};
    const bool tty = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    const bool got = bool(std::getline(std::cin, line));
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::fprintf(stderr, "\n");
    }
    if (!got)
        return std::nullopt;
    return QString::fromStdString(line);
}

// --export-csv and --import-csv: no window, no display. Exit status 0 when
// all went well, 3 when rows were rejected (the others were added), 1 when
// nothing was written.
int csvCommand(int argc, char* argv[], bool import, bool anyKind = false, bool package = false)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(2);
    if (args.isEmpty() || args.size() > 2) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    const QString file = args[0];
    if (args.size() == 2) {
        if (!QFileInfo(args[1]).isDir()) {
            say(QStringLiteral("the folder \"%1\" does not exist.").arg(args[1]));
            return 1;
        }
        store::setAppDir(QFileInfo(args[1]).absoluteFilePath());
    }
    const QString entries = store::appFile(QString::fromLatin1(store::kEntriesFileName));
    if (!QFileInfo::exists(entries)) {
        say(QStringLiteral("there is no collection in \"%1\" (no %2).")
                .arg(QDir::toNativeSeparators(store::appDir()), QString::fromLatin1(store::kEntriesFileName)));
        return 1;
    }
    try {
        if (package) {
            const auto c = transfer::package::exportPackage(store::appDir(), file);
            std::printf("%lld entries, %lld objects and %lld photos written to %s\n", static_cast<long long>(c.entries),
                        static_cast<long long>(c.objects), static_cast<long long>(c.photos), qPrintable(file));
            return 0;
        }
        if (!import) {
            const qint64 rows = transfer::csv::exportFile(entries, file);
            std::printf("%lld entries written to %s\n", static_cast<long long>(rows), qPrintable(file));
            return 0;
        }
        // Another program's collection: read (its password asked) before the
        // collection is locked.
        std::unique_ptr<transfer::movein::Source> other;
        const bool isPackage = anyKind && QFileInfo(file).isFile() &&
                               transfer::movein::detectKind(file) == transfer::movein::Kind::Package;
        if (!isPackage && anyKind && QFileInfo(file).isFile() &&
            transfer::movein::detectKind(file) != transfer::movein::Kind::Csv) {
            other = transfer::movein::Source::open(file, [&file](bool again) { return askPassword(file, again); });
            if (!other->refusal().isEmpty()) {
                say(other->refusal() + QStringLiteral("\nNothing was added."));
                return 1;
            }
        }
        // The file is read before the collection is locked: a pipe or a FIFO
        // is read whole here, once, however slowly its writer goes.
        const std::optional<transfer::csv::Source> csvSource =
            other || isPackage ? std::nullopt : std::make_optional<transfer::csv::Source>(file);
        if (csvSource && !csvSource->refusal().isEmpty()) {
            say(csvSource->refusal() + QStringLiteral("\nNothing was added."));
            return 1;
        }
        // The window's own lock: no import into a collection a copy has open.
        store::LockHolder holder;
        const auto lock = store::takeCollectionLock(&holder);
        if (!lock) {
            say(QStringLiteral("the collection in \"%1\" is open in another copy of Coin Tolvane%2. Nothing "
                               "was added.")
                    .arg(QDir::toNativeSeparators(store::appDir()),
                         holder.pid > 0 ? QStringLiteral(" (process %1)").arg(holder.pid) : QString()));
            return 1;
        }
        if (isPackage) {
            const auto c = transfer::package::importPackage(store::appDir(), file);
            std::printf("%lld entries, %lld objects and %lld photos were added.\n", static_cast<long long>(c.entries),
                        static_cast<long long>(c.objects), static_cast<long long>(c.photos));
            if (c.newIds == 1)
                std::printf("1 entry got a new ID, since the one in the package was taken.\n");
            else if (c.newIds)
                std::printf("%lld entries got a new ID, since the one in the package was taken.\n",
                            static_cast<long long>(c.newIds));
            return 0;
        }
        if (other) {
            const auto o = transfer::movein::importSource(entries, *other, transfer::movein::defaultRoutes(*other), {},
                                                          {}, transfer::movein::collectionPhotos(store::appDir()));
            const QString report = transfer::movein::describe(o);
            if (!o.refusal.isEmpty() || o.cancelled) {
                say(report);
                return 1;
            }
            std::printf("%s\n", qPrintable(report));
            return 0;
        }
        const transfer::csv::Outcome o = transfer::csv::importFile(entries, *csvSource);
        const QString report = transfer::csv::describe(o, 1000);
        if (!o.refusal.isEmpty()) {
            say(report);
            return 1;
        }
        std::printf("%s\n", qPrintable(report));
        return o.rejectedRows > 0 ? 3 : 0;
    } catch (const store::UserError& e) {
        say(e.message());
        return 1;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // What needs no window is answered before anything asks for a display.
    for (int i = 1; i < argc; ++i) {
        if (is(argv[i], "--help", "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (is(argv[i], "--version", "-v")) {
            std::printf("tolvane %s\n", TOLVANE_VERSION);
            return 0;
        }
    }
    if (argc > 1 && (is(argv[1], "--export-csv") || is(argv[1], "--import-csv") || is(argv[1], "--import") ||
                     is(argv[1], "--export-package")))
        return csvCommand(argc, argv, is(argv[1], "--import-csv") || is(argv[1], "--import"), is(argv[1], "--import"),
                          is(argv[1], "--export-package"));

#if defined(__GLIBC__)
    // One heap for every thread: the browser builds its list on a worker
    // thread, and a heap of its own could not reuse what the main window
    // freed, adding some 15 MB to the peak on a million entries.
    mallopt(M_ARENA_MAX, 1);
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Coin Tolvane"));
    QApplication::setFont(ui::programFont());
    QApplication::setWindowIcon(mainwindow::programIcon());

    // Qt has taken its own options out of the arguments by now.
    // The folder by its bytes: its name need not be UTF-8 text.
    QString folder;
    bool browse = false;
    for (int i = 1; i < argc; ++i) {
        const QString a = QFile::decodeName(argv[i]);
        if (a == u"--browse" && !browse) {
            browse = true;
            continue;
        }
        if (a.startsWith(u'-') || !folder.isEmpty()) {
            std::fprintf(stderr, "tolvane: %s is not understood\n\n%s", qPrintable(a), kUsage);
            return 2;
        }
        folder = store::folderNamed(argv[i]);
    }
    if (!mainwindow::chooseCollectionFolder(folder))
        return 1;

    mainwindow::MainWindow collect;
    if (!collect.load())
        return 1;
    mainwindow::rememberCollection(store::appDir());
    collect.show();
    // Written on a worker thread while the user works; the first start of
    // the day is as quick as any other.
    collect.startDailyBackup(QDateTime::currentDateTime());
    if (browse)
        collect.browseCollection();
    return app.exec();
}
