#include "store/collectionfolder.h"

#include "store/database.h"
#include "store/schema.h"
#include "store/storeerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace store {

namespace {
QString g_appDir;
QString g_sharedDir;

QString programDir() { return QCoreApplication::applicationDirPath(); }

// The links folderNamed() makes, removed (the links, never what they lead
// to) when the program ends.
std::unique_ptr<QTemporaryDir>& standIns()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

// Copies a shared file into the collection folder, writable by its owner
// (the shared copy may be read-only); empty, or the reason it could not.
QString copyIn(const QString& source, const QString& target)
{
    QFile file(source);
    if (file.copy(target)) {
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
        return {};
    }
    // Qt names a failed write only as such.
    const QStorageInfo disk(QFileInfo(target).absolutePath());
    if (diskFull(target) || (disk.isValid() && disk.bytesAvailable() < file.size()))
        return QStringLiteral("the disk is full");
    return file.errorString();
}
} // namespace

QString appDir()
{
    if (g_appDir.isEmpty())
        g_appDir = defaultAppDir();
    return g_appDir;
}

void setAppDir(const QString& dir) { g_appDir = dir; }

QString defaultAppDir()
{
    // A folder that holds the collection beside the program (the build
    // folder, a portable copy) is used exactly as it is.
    if (QFileInfo::exists(programDir() + u'/' + QLatin1String(kEntriesFileName)))
        return programDir();
    return userDataDir();
}

QString userDataDir()
{
    // The program's own name, whatever name the windows show. A relative
    // XDG_DATA_HOME is invalid and counts as unset (the XDG base directory
    // rules); Qt takes it as it is, which would put the collection wherever
    // the program was started from.
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (QDir::isRelativePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/tolvane");
}

QString sharedDir()
{
    if (!g_sharedDir.isEmpty())
        return g_sharedDir;
    const QString installed = programDir() + QStringLiteral("/../share/tolvane");
    if (QFileInfo(installed).isDir())
        return QDir(installed).canonicalPath();
    return programDir();
}

void setSharedDir(const QString& dir) { g_sharedDir = dir; }

QString folderNamed(const QByteArray& bytes)
{
    const QString name = QFile::decodeName(bytes);
    if (bytes.isEmpty() || QFile::encodeName(name) == bytes)
        return name;
    QByteArray absolute = bytes;
    if (!absolute.startsWith('/')) {
        char* here = ::getcwd(nullptr, 0);
        if (here)
            absolute = QByteArray(here) + '/' + bytes;
        std::free(here);
    }
    auto& links = standIns();
    if (!links)
        links = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tolvane-folder-XXXXXX"));
    static int made = 0;
    const QString link = links->isValid() ? links->filePath(QString::number(++made)) : QString();
    if (link.isEmpty() || ::symlink(absolute.constData(), QFile::encodeName(link).constData()) != 0)
        return name; // the bytes as near as text can name them
    return link;
}

bool isStandIn(const QString& dir)
{
    const auto& links = standIns();
    return links && links->isValid() && QFileInfo(dir).absolutePath() == links->path();
}

QString collectionSource()
{
    const QString shared = sharedDir() + QStringLiteral("/collection");
    if (!g_sharedDir.isEmpty() || QFileInfo(shared).isDir())
        return shared;
    const QString built = programDir() + QStringLiteral("/../share/collection");
    return QFileInfo(built).isDir() ? QDir(built).canonicalPath() : shared;
}

bool isCollectionFile(const QString& name)
{
    return name.compare(QLatin1String(kEntriesFileName), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String(kDataFileName), Qt::CaseInsensitive) == 0 || name == QLatin1String(kLockFileName);
}

QString appFile(const QString& name)
{
    const QString own = appDir() + u'/' + name;
    if (isCollectionFile(name) || QFileInfo::exists(own))
        return own;
    const QString shared = sharedDir() + u'/' + name;
    return QFileInfo::exists(shared) ? shared : own;
}

QStringList appFolders()
{
    QStringList folders{appDir()};
    const QString shared = sharedDir();
    if (QDir(shared).canonicalPath() != QDir(folders.first()).canonicalPath())
        folders << shared;
    return folders;
}

bool makeCollection(const QString& dir, bool sample, QString* error)
{
    const QString from = collectionSource() + u'/';
    const QString entries = dir + u'/' + QLatin1String(kEntriesFileName);
    const QString data = dir + u'/' + QLatin1String(kDataFileName);
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (!QDir().mkpath(dir))
        return fail(QStringLiteral("The folder \"%1\" cannot be made.").arg(QDir::toNativeSeparators(dir)));
    if (!QFileInfo::exists(data)) {
        const QString source = from + QLatin1String(kDataFileName);
        if (const QString why = copyIn(source, data); !why.isEmpty())
            return fail(QStringLiteral("The standard pick lists \"%1\" cannot be copied to \"%2\": %3.")
                            .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(dir), why));
    }
    if (!QFileInfo::exists(entries)) {
        if (sample) {
            const QString source = from + QLatin1String(kEntriesFileName);
            if (const QString why = copyIn(source, entries); !why.isEmpty())
                return fail(QStringLiteral("The sample collection \"%1\" cannot be copied to \"%2\": %3.")
                                .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(dir), why));
        } else {
            try {
                makeEntriesFile(entries, TsvTable{ferloColumns(), {}});
            } catch (const StoreError& e) {
                return fail(e.message());
            }
        }
    }
    return true;
}

} // namespace store
