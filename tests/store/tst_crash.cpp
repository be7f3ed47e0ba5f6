// A process that saves entries is killed at random moments, each time after it
// has reported at least one save; every save it reported done must be in the
// file afterwards, and the file must be sound.

#include "store/database.h"
#include "support/killedchild.h"
#include "support/testsupport.h"

#include <QRandomGenerator>
#include <QtTest>

class TestCrash : public QObject {
    Q_OBJECT
private slots:
    void killedSaverLosesNothing();
};

void TestCrash::killedSaverLosesNothing()
{
    testsupport::AppDir dir(testsupport::AppDir::EmptyCollection);
    const QString child = QCoreApplication::applicationDirPath() + QStringLiteral("/crashchild");
    QRandomGenerator rng(20261213);
    const int kills =
        qEnvironmentVariableIntValue("TOLVANE_KILLS") > 0 ? qEnvironmentVariableIntValue("TOLVANE_KILLS") : 300;

    // What the file must hold: for each entry its Number and Topic, or absent.
    struct Expect {
        QString number, topic;
        bool deleted = false;
    };
    QHash<qint64, Expect> expected;
    int reported = 0;
    for (int round = 0; round < kills; ++round) {
        // The kill comes after the child has reported a save or a few, and
        // then after a random number of lines and a random moment.
        const int wanted = 1 + int(rng.bounded(3));
        const int extraLines = int(rng.bounded(4));
        testsupport::KilledRun run = testsupport::runUntilKilled(
            child, {dir.entries(), QString::number(rng.generate())}, wanted, extraLines, rng, 2000);
        QVERIFY2(run.failure.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(run.failure)));
        QStringList& lines = run.lines;
        const auto savedBeforeKill =
            std::count_if(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith(u"done "); });
        QVERIFY2(savedBeforeKill >= 1, qPrintable(QStringLiteral("round %1 was killed before a save").arg(round)));
        // An operation begun but not reported done may or may not be in the file.
        QString inFlight;
        for (const QString& line : lines) {
            const QStringList w = line.split(u' ');
            if (w.size() != 4)
                continue; // cut off by the kill
            if (w[0] == u"begin") {
                inFlight = line;
                continue;
            }
            inFlight.clear();
            ++reported;
            const qint64 id = w[2].toLongLong();
            if (w[1] == u"add")
                expected[id] = {w[3], QString(), false};
            else if (w[1] == u"edit")
                expected[id].topic = w[3];
            else
                expected[id].deleted = true;
        }
        const QVariant check = testsupport::query(dir.entries(), QStringLiteral("PRAGMA integrity_check"));
        QCOMPARE(check.toString(), QStringLiteral("ok"));
        const QStringList flight = inFlight.split(u' ');
        QHash<qint64, QString> file;
        for (const QVariant& v : testsupport::queryColumn(
                 dir.entries(),
                 QStringLiteral("SELECT ID || '|' || Number || '|' || coalesce(Topic, '') FROM ferlo"))) {
            const QString s = v.toString();
            const qsizetype bar = s.indexOf(u'|');
            file.insert(s.left(bar).toLongLong(), s.mid(bar + 1));
        }
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            QStringList row;
            if (file.contains(it.key()))
                row << file.value(it.key());
            const bool inFlightHere = flight.size() == 4 && flight[2].toLongLong() == it.key();
            if (it->deleted) {
                QVERIFY2(row.isEmpty(), qPrintable(QStringLiteral("entry %1 came back").arg(it.key())));
                continue;
            }
            if (row.isEmpty() && inFlightHere && flight[1] == u"delete") {
                it->deleted = true; // the delete reached the file before the kill
                continue;
            }
            QVERIFY2(!row.isEmpty(),
                     qPrintable(QStringLiteral("entry %1 lost after round %2").arg(it.key()).arg(round)));
            const QString want = it->number + u'|' + it->topic;
            const QString got = row.first();
            if (got != want && inFlightHere && flight[1] == u"edit" && got == it->number + u'|' + flight[3]) {
                it->topic = flight[3];
                continue;
            }
            QCOMPARE(got, want);
        }
        // An add that reached the file unreported is adopted from the file.
        if (flight.size() == 4 && flight[1] == u"add") {
            const QVariant id = testsupport::query(
                dir.entries(), QStringLiteral("SELECT ID FROM ferlo WHERE Number = ?1"), {flight[3]});
            if (id.isValid())
                expected[id.toLongLong()] = {flight[3], QString(), false};
        }
    }
    qInfo("%d kills, %d saves reported done", kills, reported);
}

QTEST_GUILESS_MAIN(TestCrash)
#include "tst_crash.moc"
