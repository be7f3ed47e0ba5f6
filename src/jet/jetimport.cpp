#include "jet/jetimport.h"

#include "jet/helperprotocol.h"
#include "jet/jetfile.h"
#include "store/collectionfolder.h"
#include "store/database.h"
#include "store/schema.h"
#include "ui/hourglass.h"
#include "ui/messagebox.h"
#include "ui/progresswindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace jet {

namespace {

QString g_program;

struct Found {
    QString fileName;    // "Entries.MDB"
    const char* what;    // the helper's name for it
    const char* table;   // the table it holds
    QString description; // "the entries"
    int version = 0;
    QString path, kept, fresh;
    qint64 rows = 0;
    qint64 objects = 0;
    QStringList notes;
};

int jetVersion(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(0x14))
        return 0;
    const QByteArray v = f.read(1);
    return v.isEmpty() ? 0 : v[0] == 0 ? 3 : 4;
}

QString quoted(const QString& s) { return u'"' + s + u'"'; }

QString number(qint64 n) { return QLocale::system().toString(n); }

// The helper's sentences follow a colon in our message.
QString continuing(QString s)
{
    if (s.size() > 1 && s[0].isUpper() && s[1].isLower())
        s[0] = s[0].toLower();
    return s;
}

// The helper writes the new file; we read what it says it did while it
// works, and the window stays alive: the progress dialog moves and its Cancel
// stops the helper.
bool runHelper(Found& f, ui::ProgressWindow& progress, QString& error)
{
    QProcess p;
    p.setProgram(converterProgram());
    p.setArguments({QString::fromLatin1(f.what), f.path, f.fresh});
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted()) {
        error = QStringLiteral("the conversion helper %1 could not be started (%2).")
                    .arg(quoted(QDir::toNativeSeparators(converterProgram())), p.errorString());
        return false;
    }
    QString refusal;
    QByteArray pending;
    const auto take = [&](const QByteArray& raw) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(QLatin1String(protocol::kProgress))) {
            const QStringList n = line.mid(int(std::strlen(protocol::kProgress))).split(u' ');
            const qint64 done = n.value(0).toLongLong();
            const qint64 total = n.value(1).toLongLong();
            if (total > 0)
                progress.step(done, total);
        } else if (line.startsWith(QLatin1String(protocol::kRows)))
            f.rows = line.mid(int(std::strlen(protocol::kRows))).toLongLong();
        else if (line.startsWith(QLatin1String(protocol::kObjects)))
            f.objects = line.mid(int(std::strlen(protocol::kObjects))).toLongLong();
        else if (line.startsWith(QLatin1String(protocol::kNote)))
            f.notes << line.mid(int(std::strlen(protocol::kNote)));
        else if (line.startsWith(QLatin1String(protocol::kError)))
            refusal = line.mid(int(std::strlen(protocol::kError)));
    };
    const auto read = [&] {
        pending += p.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            take(pending.left(end));
            pending.remove(0, end + 1);
        }
    };
    bool cancelled = false;
    QEventLoop loop;
    QObject::connect(&p, &QProcess::readyReadStandardOutput, &loop, read);
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] {
        cancelled = true;
        loop.quit();
    });
    if (p.state() != QProcess::NotRunning && !progress.wasCanceled())
        loop.exec();
    if (cancelled || progress.wasCanceled()) {
        p.kill();
        p.waitForFinished();
        error = QStringLiteral("the conversion was cancelled.");
        return false;
    }
    read();
    if (!pending.isEmpty())
        take(pending);
    if (p.exitStatus() != QProcess::NormalExit) {
        error = QStringLiteral("the conversion ended unexpectedly; the file may be damaged.");
        return false;
    }
    if (p.exitCode() != 0) {
        error = !refusal.isEmpty()
                    ? continuing(refusal)
                    : QStringLiteral("the conversion failed (the helper ended with status %1).").arg(p.exitCode());
        return false;
    }
    if (!QFileInfo(f.fresh).isFile()) {
        error = QStringLiteral("the conversion made no new file.");
        return false;
    }
    // The helper checked its file; the program checks it again before it
    // puts it in the collection's place: it must stand alone, be sound and
    // hold every row the helper read.
    const QString problem = store::Database::checkWhole(f.fresh, QString::fromLatin1(f.table), f.rows);
    if (!problem.isEmpty()) {
        error = QStringLiteral("the new file is not complete: %1").arg(continuing(problem));
        return false;
    }
    return true;
}

void syncFolder(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void removeFresh(const Found& f)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(f.fresh + QLatin1String(suffix));
}

// Puts the new file in place of the Jet file, which keeps its bytes under
// its new name. A second name is made first (a hard link), so that the
// collection's name always stands for a complete file, then the new file is
// renamed over the old name in one step.
bool swapIn(const Found& f, QString& error)
{
    const QByteArray original = QFile::encodeName(f.path);
    const QByteArray kept = QFile::encodeName(f.kept);
    const QByteArray fresh = QFile::encodeName(f.fresh);
    bool linked = ::link(original.constData(), kept.constData()) == 0;
    if (!linked) {
        // Some file systems have no hard links: a rename keeps the bytes too.
        if (errno == EEXIST || ::rename(original.constData(), kept.constData()) != 0) {
            error = QStringLiteral("%1 could not be kept as %2 (%3).")
                        .arg(quoted(f.fileName), quoted(QFileInfo(f.kept).fileName()),
                             QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    if (::rename(fresh.constData(), original.constData()) != 0) {
        const int e = errno;
        if (linked)
            ::unlink(kept.constData());
        else
            ::rename(kept.constData(), original.constData());
        error = QStringLiteral("the new file could not take the place of %1 (%2).")
                    .arg(quoted(f.fileName), QString::fromLocal8Bit(std::strerror(e)));
        return false;
    }
    syncFolder(QFileInfo(f.path).absolutePath());
    return true;
}

QString question(const QList<Found>& found)
{
    QString text = QStringLiteral("Coin Tolvane found a collection kept in the Jet database format:\n\n");
    QStringList kept;
    for (const Found& f : found) {
        text += QStringLiteral("    %1: %2 (Jet %3)\n").arg(quoted(f.fileName), f.description).arg(f.version);
        kept << quoted(QFileInfo(f.kept).fileName());
    }
    text += QStringLiteral("\nIt will be converted into the program's own format. The Jet %1 kept unchanged, as %2.\n\n"
                           "Choose OK to convert now, or Cancel to end the program without changing anything.")
                .arg(found.size() == 1 ? QStringLiteral("file is") : QStringLiteral("files are"),
                     kept.join(QStringLiteral(" and ")));
    return text;
}

QString report(const QList<Found>& done)
{
    QString text = QStringLiteral("The collection was converted.\n\n");
    QStringList kept, notes;
    for (const Found& f : done) {
        if (QLatin1String(f.what) == QLatin1String(protocol::kEntries))
            text += QStringLiteral("Entries: %1, %2 of them with an object.\n").arg(number(f.rows), number(f.objects));
        else
            text += QStringLiteral("Pick-list values: %1.\n").arg(number(f.rows));
        kept << quoted(QFileInfo(f.kept).fileName());
        notes << f.notes;
    }
    text +=
        QStringLiteral("\nThe Jet %1 kept beside the new %2, as %3.")
            .arg(done.size() == 1 ? QStringLiteral("file was") : QStringLiteral("files were"),
                 done.size() == 1 ? QStringLiteral("one") : QStringLiteral("ones"), kept.join(QStringLiteral(" and ")));
    for (const QString& n : notes)
        text += QStringLiteral("\n\n") + n;
    return text;
}

bool fail(QWidget* parent, const Found& f, const QString& why)
{
    ui::defaultPointer();
    ui::message(parent,
                QStringLiteral("%1 could not be converted: %2\n\nNothing was changed. Coin Tolvane will end.")
                    .arg(quoted(f.fileName), why),
                ui::Icon::Stop);
    return false;
}

} // namespace

QString converterProgram()
{
    if (!g_program.isEmpty())
        return g_program;
    // Beside the program in the build folder; an installed program keeps its
    // helper in PREFIX/libexec/tolvane.
    const QString dir = QCoreApplication::applicationDirPath();
    const QString beside = dir + QStringLiteral("/jetconvert");
    const QString installed = dir + QStringLiteral("/../libexec/tolvane/jetconvert");
    return QFileInfo::exists(beside) || !QFileInfo::exists(installed) ? beside : QDir::cleanPath(installed);
}

void setConverterProgram(const QString& path) { g_program = path; }

QString keptName(const QString& folder, const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString stem = dot < 0 ? fileName : fileName.left(dot);
    const QString ext = dot < 0 ? QString() : fileName.mid(dot);
    for (int n = 1;; ++n) {
        const QString name = stem + (n == 1 ? QStringLiteral(".jet") : QStringLiteral(".jet%1").arg(n)) + ext;
        if (!QFileInfo::exists(QDir(folder).filePath(name)))
            return name;
    }
}

bool convertIfNeeded(QWidget* parent)
{
    const struct {
        const char* fileName;
        const char* what;
        const char* table;
        const char* description;
    } files[] = {{store::kEntriesFileName, protocol::kEntries, "ferlo", "the entries"},
                 {store::kDataFileName, protocol::kData, "data_tbl", "the pick lists"}};
    QList<Found> found;
    for (const auto& file : files) {
        Found f;
        f.fileName = QString::fromLatin1(file.fileName);
        f.path = store::appFile(f.fileName);
        if (!isJetFile(f.path))
            continue;
        f.what = file.what;
        f.table = file.table;
        f.description = QString::fromLatin1(file.description);
        f.version = jetVersion(f.path);
        f.kept = store::appFile(keptName(store::appDir(), f.fileName));
        f.fresh = f.path + QStringLiteral(".converting");
        found << f;
    }
    if (found.isEmpty())
        return true;
    if (ui::message(parent, question(found), ui::Icon::Information, ui::Buttons::OkCancel) != ui::Answer::Ok)
        return false;

    // Every file is converted before any takes its new place, so that a
    // failure leaves the folder as it was.
    ui::ProgressWindow progress(parent, {.objectName = "JetProgress", .title = QStringLiteral("Coin Tolvane")});
    for (Found& f : found) {
        removeFresh(f);
        progress.setLabelText(QStringLiteral("Converting %1 (%2)...").arg(quoted(f.fileName), f.description));
        progress.setValue(0);
        progress.show();
        QString why;
        const bool converted = runHelper(f, progress, why);
        if (!converted) {
            progress.hide();
            for (const Found& g : found)
                removeFresh(g);
            return fail(parent, f, why);
        }
    }
    progress.hide();
    ui::Hourglass busy;
    for (qsizetype i = 0; i < found.size(); ++i) {
        QString why;
        if (!swapIn(found[i], why)) {
            for (const Found& g : found)
                removeFresh(g);
            if (i == 0)
                return fail(parent, found[i], why);
            // The first file already has its new form; say so rather than
            // claim nothing changed. The next start converts the rest.
            ui::message(parent,
                        QStringLiteral("%1 could not be converted: %2\n\n%3 was converted; the Jet file is kept as %4. "
                                       "Coin Tolvane will end.")
                            .arg(quoted(found[i].fileName), why, quoted(found[0].fileName),
                                 quoted(QFileInfo(found[0].kept).fileName())),
                        ui::Icon::Stop);
            return false;
        }
    }
    busy.done();
    ui::message(parent, report(found));
    return true;
}

} // namespace jet
