#include "support/writetargets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace testsupport {

namespace {

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

void addRefusedWriteTargets()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    const QString own = u"it is the collection's own file "_s;
    QTest::newRow("Entries.MDB") << u"Entries.MDB"_s << own + u"Entries.MDB"_s;
    QTest::newRow("Data.mdb") << u"Data.mdb"_s << own + u"Data.mdb"_s;
    QTest::newRow("a link to Data.mdb") << u"link to Data.mdb"_s << own + u"Data.mdb"_s;
    QTest::newRow("a hard link to Entries.MDB") << u"hard link"_s << own + u"Entries.MDB"_s;
    QTest::newRow("a FIFO") << u"fifo"_s << u"it is a pipe (FIFO), not a plain file"_s;
    QTest::newRow("a device") << u"device"_s << u"it is a device, not a plain file"_s;
    QTest::newRow("another photo in Photos")
        << u"Photos/1-obverse.jpg"_s << u"it is in the collection's Photos folder"_s;
    QTest::newRow("a link in Photos") << u"Photos/elsewhere.png"_s << u"it is in the collection's Photos folder"_s;
    QTest::newRow("a file in Backups") << u"Backups/notes.txt"_s << u"it is in the collection's Backups folder"_s;
    QTest::newRow("a new file in Backups") << u"Backups/new"_s << u"it is in the collection's Backups folder"_s;
}

QString makeWriteTarget(const QString& folder, const QString& target)
{
    const QDir dir(folder);
    const QString path = dir.filePath(target);
    const QByteArray name = QFile::encodeName(path);
    if (target == u"link to Data.mdb")
        return QFile::link(dir.filePath(u"Data.mdb"_s), path) ? path : QString();
    if (target == u"hard link")
        return ::link(QFile::encodeName(dir.filePath(u"Entries.MDB"_s)).constData(), name.constData()) == 0 ? path
                                                                                                            : QString();
    if (target == u"fifo")
        return ::mkfifo(name.constData(), 0600) == 0 ? path : QString();
    if (target == u"device") // the null device's numbers: harmless if anything ever were written to it
        return ::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0 ? path : QString();
    dir.mkpath(QFileInfo(path).absolutePath());
    if (target == u"Photos/1-obverse.jpg" || target == u"Backups/notes.txt")
        return writeBytes(path, "the user's own bytes") ? path : QString();
    if (target == u"Photos/elsewhere.png") // leads out of the folder, to a file not there yet
        return QFile::link(dir.filePath(u"outside.png"_s), path) ? path : QString();
    return path;
}

QByteArray writeTargetState(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return "missing";
    QByteArray state =
        QByteArray::number(uint(st.st_mode & S_IFMT), 8) + ' ' + QByteArray::number(qulonglong(st.st_ino));
    if (S_ISLNK(st.st_mode))
        return state + " to " + writeTargetState(QFileInfo(path).symLinkTarget());
    if (S_ISREG(st.st_mode)) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            state += ' ' + f.readAll();
    }
    return state;
}

} // namespace testsupport
