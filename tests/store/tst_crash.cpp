// A process that saves entries is killed at random moments; every save it
// reported done must be in the file afterwards, and the file must be sound.

#include "store/database.h"
#include "support/testsupport.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>
#include <csignal>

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
    QElapsedTimer clock;
    clock.start();
    int reported = 0;
    for (int round = 0; round < kills; ++round) {
        QProcess p;
        p.start(child, {dir.entries(), QString::number(rng.generate())});
        QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
        QThread::msleep(10 + rng.bounded(100));
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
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
    qInfo("%d kills, %d saves reported done, %lld ms", kills, reported, clock.elapsed());
    // The child got real work done between kills: about one save a kill or
    // more, fewer when it starts slowly (a sanitizer build on a busy machine).
    QVERIFY2(reported > kills / 2, qPrintable(QStringLiteral("%1 saves in %2 kills").arg(reported).arg(kills)));
}

QTEST_GUILESS_MAIN(TestCrash)
#include "tst_crash.moc"
