#include "collect.h"
#include "fonts.h"
#include "module1.h"
#include "places.h"
#include "schema.h"
#include "storeerror.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <cstdio>
#include <cstring>

namespace {

const char kUsage[] = "Usage: tolvane [FOLDER]\n"
                      "       tolvane --export-csv FILE [FOLDER]\n"
                      "       tolvane --import-csv FILE [FOLDER]\n"
                      "       tolvane --help | --version\n"
                      "\n"
                      "Catalogue a coin collection.\n"
                      "\n"
                      "  FOLDER             open the collection in FOLDER (Entries.MDB and Data.mdb)\n"
                      "                     instead of the usual one\n"
                      "  --export-csv FILE  write every entry to FILE as CSV and end, without a window\n"
                      "  --import-csv FILE  add the rows of FILE to the collection and end, without a\n"
                      "                     window; rejected rows are listed, and nothing is added\n"
                      "                     unless every accepted row is\n"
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

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Coin Tolvane"));
    QApplication::setFont(ui::programFont());
    QApplication::setWindowIcon(mainwindow::programIcon());

    // Qt has taken its own options out of the arguments by now.
    const QStringList args = QApplication::arguments().mid(1);
    QString folder;
    for (const QString& a : args) {
        if (a.startsWith(u'-') || !folder.isEmpty()) {
            std::fprintf(stderr, "tolvane: %s is not understood\n\n%s", qPrintable(a), kUsage);
            return 2;
        }
        folder = a;
    }
    if (!mainwindow::chooseCollectionFolder(folder))
        return 1;

    mainwindow::Collect collect;
    if (!collect.load())
        return 1;
    mainwindow::backUpAtStart(&collect);
    collect.show();
    return app.exec();
}
