// The start-up clearing of the Photos folder: half-written files, the
// photo files no table lists (set aside, never deleted), those set aside
// that a table lists again or a checked backup holds, and thumbnails of
// unlisted photos; nothing through a link.

#include "objects/photostore.h"
#include "objects/photostoreparts.h"

#include "store/backup.h"
#include "store/database.h"
#include "store/photofiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <unistd.h>

namespace objects {

using detail::native;

namespace {

// The plain files of folder (not links) with a photo's name.
QStringList photoFilesIn(const QString& folder)
{
    QStringList out;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (!f.isSymLink() && store::isPhotoFileName(f.fileName()))
            out << f.fileName();
    return out;
}

// Moves the photo file name of photos into aside, never over a file there:
// a file of the same name with the same bytes there already is the same
// photo (the one here then goes), one with other bytes leaves this one a
// numbered name ("12 3f2a9c1b7d (2).jpg"). False when it stays where it is.
bool moveAside(const QString& photos, const QString& aside, const QString& name)
{
    const QString from = photos + u'/' + name;
    if (store::moveNoReplace(from, aside + u'/' + name))
        return true;
    if (errno != EEXIST)
        return false;
    if (store::sameBytes(from, aside + u'/' + name))
        return ::unlink(QFile::encodeName(from).constData()) == 0;
    const qsizetype dot = name.lastIndexOf(u'.');
    for (int n = 2; n < 1000; ++n) {
        if (store::moveNoReplace(from, aside + u'/' + name.left(dot) + QStringLiteral(" (%1)").arg(n) + name.mid(dot)))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

} // namespace

PhotoStore::Clearing PhotoStore::clearUnreferenced(const QString& backupsFolder)
{
    Clearing out;
    const QString folder = photosDir();
    // A linked Photos folder is another folder's, perhaps another
    // collection's: nothing of it is touched.
    if (store::isLink(folder)) {
        out.linked << folder;
        return out;
    }
    if (!QFileInfo(folder).isDir())
        return out;
    const QStringList listed = store::listedPhotoFiles(*m_db);
    const QSet<QString> kept(listed.begin(), listed.end());
    bool changed = false;

    // Everything left half-written: a name the program gave.
    const QString partPath = folder + u'/' + QLatin1String(store::kPhotosPartFolderName);
    if (store::isLink(partPath)) {
        out.linked << partPath;
    } else {
        QDir part(partPath);
        for (const QString& name : part.entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (name.endsWith(u".part") && part.remove(name))
                ++out.removed;
    }

    const QString aside = store::setAsideFolder(folder);
    const bool asideLinked = store::isLink(aside);
    if (asideLinked) {
        out.linked << aside;
    } else if (QFileInfo(aside).isDir()) {
        QList<QString> checked, passed;
        const QStringList backups = backupsFolder.isEmpty() ? QStringList() : store::backupFolders(backupsFolder);
        for (const QString& name : photoFilesIn(aside)) {
            const QString path = aside + u'/' + name;
            if (kept.contains(name)) {
                // Listed again (the newer Entries.MDB put back): home again.
                if (store::moveNoReplace(path, folder + u'/' + name)) {
                    ++out.broughtBack;
                    changed = true;
                }
                continue;
            }
            // Newest first: the likeliest to hold a photo set aside.
            for (auto b = backups.rbegin(); b != backups.rend(); ++b) {
                if (!store::sameBytes(path, store::photosFolder(*b) + u'/' + name))
                    continue;
                if (!checked.contains(*b)) {
                    checked << *b;
                    if (store::backupPassesCheck(*b))
                        passed << *b;
                }
                if (passed.contains(*b)) {
                    if (QFile::remove(path))
                        ++out.cleared;
                    break;
                }
            }
        }
        if (out.cleared)
            store::syncPath(aside);
    }

    // The photo files no table lists: set aside, never deleted here (an
    // Entries.MDB put back by hand lists none of the photos added since).
    if (!asideLinked) {
        for (const QString& name : photoFilesIn(folder)) {
            if (kept.contains(name))
                continue;
            if (!QFileInfo(aside).isDir() && !QDir(folder).mkdir(QLatin1String(store::kSetAsideFolderName)))
                break;
            if (moveAside(folder, aside, name)) {
                ++out.setAside;
                changed = true;
            }
        }
        if (out.setAside)
            store::syncPath(aside);
    }

    // The thumbnails of the photos no table lists: made again from the
    // photo should it come back.
    const QString thumbsPath = store::thumbnailsFolder(folder);
    if (store::isLink(thumbsPath)) {
        out.linked << thumbsPath;
    } else {
        QDir thumbs(thumbsPath);
        for (const QString& name : thumbs.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const QString photo = store::photoOfThumbnail(name);
            if (!photo.isEmpty() && !kept.contains(photo) && thumbs.remove(name))
                ++out.removed;
        }
    }
    if (changed || out.removed)
        store::syncPath(folder);
    return out;
}

QString PhotoStore::clearingNotice(const Clearing& done) const
{
    QStringList parts;
    const QString photos = native(photosDir());
    const QString aside = native(store::setAsideFolder(photosDir()));
    if (done.setAside == 1)
        parts << QStringLiteral("One photo file in \"%1\" that no entry lists (as after an older Entries.MDB was put "
                                "back) was moved into \"%2\"; nothing was deleted. Put the newer Entries.MDB back "
                                "and it returns by itself at the next start; once you no longer need it, delete it "
                                "there.")
                     .arg(photos, aside);
    else if (done.setAside > 1)
        parts << QStringLiteral("%1 photo files in \"%2\" that no entry lists (as after an older Entries.MDB was "
                                "put back) were moved into \"%3\"; nothing was deleted. Put the newer Entries.MDB "
                                "back and they return by themselves at the next start; once you no longer need "
                                "them, delete them there.")
                     .arg(QString::number(done.setAside), photos, aside);
    for (const QString& folder : done.linked)
        parts << QStringLiteral("The folder \"%1\" is a link to another folder: Coin Tolvane writes and deletes "
                                "nothing through it. Make it a plain folder inside the collection folder.")
                     .arg(native(folder));
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace objects
