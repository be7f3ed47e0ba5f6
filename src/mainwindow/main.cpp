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
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <cstdio>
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

// What the command line asks for. The parser reads the options; the texts
// said are the program's own (kUsage).
struct CommandLine {
    enum class Ask { Window, Help, Version, Command, Usage, NotUnderstood };
    Ask ask = Ask::Window;
    QString command;  // export-csv, import-csv, import or export-package
    QString file;     // the command's FILE
    QString folder;   // FOLDER as text; empty when none is given
    int folderAt = 0; // where FOLDER is among the arguments
    bool browse = false;
    QString notUnderstood; // the argument named when the line is not understood
};

// The name of an option as written ("--import-csv=x" names "import-csv").
QString optionName(const QString& arg) { return arg.mid(arg.startsWith(u"--") ? 2 : 1).section(u'=', 0, 0); }

// The arguments (the program's name first) as the user gave them, and how
// they are understood.
CommandLine readCommandLine(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QStringList commands{QStringLiteral("export-csv"), QStringLiteral("import-csv"), QStringLiteral("import"),
                               QStringLiteral("export-package")};
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, {}});
    parser.addOption({{QStringLiteral("v"), QStringLiteral("version")}, {}});
    parser.addOption({QStringLiteral("browse"), {}});
    for (const QString& c : commands)
        parser.addOption({c, {}, QStringLiteral("FILE")});
    const bool parsed = parser.parse(args);

    CommandLine line;
    const QStringList names = parser.optionNames();
    // Help and version are answered whatever else is there, the first asked.
    for (const QString& name : names) {
        if (name == u"h" || name == u"help") {
            line.ask = CommandLine::Ask::Help;
            return line;
        }
        if (name == u"v" || name == u"version") {
            line.ask = CommandLine::Ask::Version;
            return line;
        }
    }
    const QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty()) {
        line.folder = positional.front();
        line.folderAt = int(args.indexOf(line.folder, 1));
    }
    for (const QString& c : commands) {
        if (!names.contains(c))
            continue;
        // A command takes its FILE and a FOLDER, nothing more.
        line.ask =
            parsed && names.size() == 1 && positional.size() <= 1 ? CommandLine::Ask::Command : CommandLine::Ask::Usage;
        line.command = c;
        line.file = parser.value(c);
        return line;
    }
    line.browse = names.contains(u"browse");
    // The argument named: an option not known, --browse again, or a second
    // folder.
    const auto written = [&args](const QString& name, int nth) {
        for (qsizetype i = 1; i < args.size(); ++i)
            if (args[i].startsWith(u'-') && optionName(args[i]) == name && nth-- == 0)
                return args[i];
        return QString();
    };
    if (!parser.unknownOptionNames().isEmpty())
        line.notUnderstood = written(parser.unknownOptionNames().front(), 0);
    else if (names.count(u"browse") > 1)
        line.notUnderstood = written(QStringLiteral("browse"), 1);
    else if (positional.size() > 1)
        line.notUnderstood = positional[1];
    else if (!parsed)
        line.notUnderstood = args.value(1);
    if (!line.notUnderstood.isNull())
        line.ask = CommandLine::Ask::NotUnderstood;
    return line;
}

QStringList argumentsOf(int argc, char* argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QFile::decodeName(argv[i]));
    return args;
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
int csvCommand(int argc, char* argv[], const CommandLine& line)
{
    QCoreApplication app(argc, argv);
    const bool package = line.command == u"export-package";
    const bool anyKind = line.command == u"import";
    const bool import = anyKind || line.command == u"import-csv";
    const QString& file = line.file;
    if (!line.folder.isEmpty()) {
        if (!QFileInfo(line.folder).isDir()) {
            say(QStringLiteral("the folder \"%1\" does not exist.").arg(line.folder));
            return 1;
        }
        store::setAppDir(QFileInfo(line.folder).absoluteFilePath());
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
    const CommandLine asked = readCommandLine(argumentsOf(argc, argv));
    switch (asked.ask) {
    case CommandLine::Ask::Help:
        std::fputs(kUsage, stdout);
        return 0;
    case CommandLine::Ask::Version:
        std::printf("tolvane %s\n", TOLVANE_VERSION);
        return 0;
    case CommandLine::Ask::Usage:
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    case CommandLine::Ask::Command:
        return csvCommand(argc, argv, asked);
    default:
        break; // the rest once Qt has taken its own options out
    }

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
    const CommandLine line = readCommandLine(argumentsOf(argc, argv));
    if (line.ask != CommandLine::Ask::Window) {
        std::fprintf(stderr, "tolvane: %s is not understood\n\n%s", qPrintable(line.notUnderstood), kUsage);
        return 2;
    }
    // The folder by its bytes: its name need not be UTF-8 text.
    const QString folder = line.folderAt > 0 ? store::folderNamed(argv[line.folderAt]) : QString();
    const bool browse = line.browse;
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
