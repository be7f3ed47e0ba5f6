#pragma once
// The crash tests' two halves. A child process changes a collection for
// ever and says "begin ..." before and "done ..." after each change it has
// committed; the test kills it at a random moment and checks the file
// against what it said.

#include "store/recordset.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QThread>
#include <csignal>

namespace testsupport {

// A bound field with no window: the child sets text and the record set saves it.
class TextBinding : public store::FieldBinding {
public:
    QString text, loaded;
    void load(const QVariant& v) override { text = loaded = v.toString(); }
    bool isDirty() const override { return text != loaded; }
    QVariant value() const override { return text; }
    void markClean() override { loaded = text; }
};

struct KilledRun {
    QStringList lines; // every line the child wrote; the last may be cut short
    QString failure;   // why the run went wrong (the child ended by itself), or empty
};

// Starts program and kills it once it has said "done" `wanted` times and
// then written `extraLines` more lines, after a random pause of up to
// maxPauseMicros, so that the kill lands anywhere in a change however fast the
// machine is.
inline KilledRun runUntilKilled(const QString& program, const QStringList& args, int wanted, int extraLines,
                                QRandomGenerator& rng, quint32 maxPauseMicros)
{
    KilledRun run;
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted()) {
        run.failure = p.errorString();
        return run;
    }
    int done = 0;
    while (done < wanted || extraLines > 0) {
        if (!p.canReadLine() && !p.waitForReadyRead(-1)) {
            run.failure = QStringLiteral("the child ended by itself: ") + QString::fromUtf8(p.readAllStandardError());
            return run;
        }
        while (p.canReadLine() && (done < wanted || extraLines > 0)) {
            run.lines << QString::fromUtf8(p.readLine()).trimmed();
            if (done < wanted)
                done += run.lines.last().startsWith(u"done ") ? 1 : 0;
            else
                --extraLines;
        }
    }
    QThread::usleep(rng.bounded(maxPauseMicros));
    ::kill(pid_t(p.processId()), SIGKILL);
    p.waitForFinished(-1);
    run.lines += QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    return run;
}

} // namespace testsupport
