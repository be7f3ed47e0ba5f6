// Writes a collection of N entries with plausible, varied coin data, the same
// for the same seed:  mkcollection OUTPUT_FILE N [SEED] [PICKLIST_SOURCE]
// Used by the benchmarks; handy for trying the program on a large collection.

#include "tools/collectiongen.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: mkcollection OUTPUT_FILE N [SEED] [PICKLIST_SOURCE]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const qint64 n = QByteArray(argv[2]).toLongLong();
    const quint32 seed = argc > 3 ? QByteArray(argv[3]).toUInt() : 1;
    const QString lists = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    QString error;
    if (!collectiongen::generate(out, n, seed, lists, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("wrote %lld entries to %s\n", n, qPrintable(out));
    return 0;
}
