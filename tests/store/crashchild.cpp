// Saves entries through the record-set engine for ever, reporting each save
// on standard output once it is committed: "begin <op> <id> <token>" before
// and "done" after. The crash test kills it at random moments.
//   crashchild FILE SEED

#include "store/storeerror.h"
#include "support/killedchild.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Any other argument count ends the run with exit code 2, before the file is touched.
    if (argc != 3)
        return 2;
    // A given seed gives the same sequence of operations, rows and tokens; a seed that is not a
    // number reads as 0.
    QRandomGenerator rng(quint32(QByteArray(argv[2]).toUInt()));
    store::RecordSet rs;
    testsupport::TextBinding number, topic;
    rs.setDatabaseName(QString::fromLocal8Bit(argv[1]));
    rs.setRecordSource(QStringLiteral("ferlo"));
    rs.bind(QStringLiteral("Number"), &number);
    rs.bind(QStringLiteral("Topic"), &topic);
    try {
        rs.refresh();
        for (int i = 0;; ++i) {
            // The loop index makes each token distinct within a run, e.g. 1234567890 % 1000000000
            // = 234567890 and i = 3 give "234567890-3".
            const QString token = QString::number(rng.generate() % 1000000000) + u'-' + QString::number(i);
            // Under five rows it always adds; otherwise add, edit and delete are chosen evenly.
            const int op = rs.recordCount() < 5 ? 0 : int(rng.bounded(3));
            if (op == 0) {
                std::printf("begin add 0 %s\n", qPrintable(token));
                // Flushing before the save lets the parent see the begin line even when the kill
                // lands mid-save.
                std::fflush(stdout);
                rs.addNew();
                number.text = token;
                // The move saves the new row, so the key printed is the last row's once saved.
                rs.moveLast();
                std::printf("done add %lld %s\n", rs.currentKey().value_or(-1), qPrintable(token));
            } else {
                rs.moveFirst();
                // Steps from 0 to count - 1 pick a random existing row.
                const int steps = int(rng.bounded(rs.recordCount()));
                for (int s = 0; s < steps; ++s)
                    rs.moveNext();
                const qint64 id = rs.currentKey().value_or(-1);
                if (op == 1) {
                    std::printf("begin edit %lld %s\n", id, qPrintable(token));
                    std::fflush(stdout);
                    topic.text = token;
                    rs.commitBoundFields();
                    std::printf("done edit %lld %s\n", id, qPrintable(token));
                } else {
                    std::printf("begin delete %lld -\n", id);
                    std::fflush(stdout);
                    rs.deleteCurrent();
                    std::printf("done delete %lld -\n", id);
                }
            }
            // The done line must reach the parent before the next begin, or a kill could hide a
            // committed save.
            std::fflush(stdout);
        }
    } catch (const store::StoreError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}
