/*
 * Lists the backups of a collection, checks each one, and restores from one either the whole
 * collection or chosen entries. summarizeBackup opens the backup's entries and data files to read,
 * counts their rows, checks both files and the photos they list, and sets whole only when every
 * check passes; restoreWholeCollection refuses a backup that is not whole. The whole restore
 * settles the live files and keeps a backup of the collection first. It then stages copies, brings
 * in photos and thumbnails, sets the live files aside and renames the copies over them, undoing
 * all of this when any step throws. restoreChosenEntries reads every row first, brings in the
 * photo files, syncs their folder, then writes the rows in one transaction.
 */
#include "store/restore.h"

#include "store/backup.h"
#include "store/database.h"
#include "store/deleted.h"
#include "store/photofiles.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "store/tablerows.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace store {

namespace {

// One hook for the whole program, set through setRestoreStepHook. It stays empty until it is set.
std::function<void(const QString&)>& stepHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// Called with the stage names copy, photos, replace and moved one, so the hook can act between
// stages. With no hook it does nothing.
void step(const QString& name)
{
    if (stepHook())
        stepHook()(name);
}

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

QString entriesOf(const QString& folder) { return folder + u'/' + QLatin1String(kEntriesFileName); }
QString dataOf(const QString& folder) { return folder + u'/' + QLatin1String(kDataFileName); }

// Takes the first valid ISO time with milliseconds that follows the 9-character prefix written: in
// the note. Without one, it takes the entries file's modification time.
QDateTime writtenOf(const QString& folder)
{
    QFile note(folder + u'/' + QLatin1String(kBackupNoteName));
    if (note.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : note.readAll().split('\n')) {
            const QString text = QString::fromUtf8(line).trimmed();
            if (text.startsWith(u"written: ")) {
                const QDateTime t = QDateTime::fromString(text.mid(9), Qt::ISODateWithMs);
                if (t.isValid())
                    return t;
            }
        }
    }
    return QFileInfo(entriesOf(folder)).lastModified();
}

// The photo files the entries file lists, read only.
QStringList photosListed(Database& db)
{
    QStringList out;
    if (!hasPhotosTable(db))
        return out;
    // DISTINCT lists a file shared by several entries once, so it is copied and counted once.
    Statement st(db.handle(), QStringLiteral("SELECT DISTINCT file FROM photos"));
    while (st.step())
        out << st.column(0).toString();
    return out;
}

// The photo files of the recently deleted entries the entries file keeps
// (not already among listed), read only.
QStringList deletedPhotosListed(Database& db, const QStringList& listed)
{
    QStringList out;
    // When the deleted-photos table has no file column, no deleted photos are listed.
    if (!db.columns(QLatin1String(kDeletedPhotosTable)).contains(QStringLiteral("file")))
        return out;
    const QSet<QString> known(listed.begin(), listed.end());
    Statement st(db.handle(), u"SELECT DISTINCT file FROM " + QLatin1String(kDeletedPhotosTable));
    while (st.step())
        if (const QString f = st.column(0).toString(); !known.contains(f))
            out << f;
    return out;
}

// Copies one photo file into the collection's Photos folder under its own
// name, through the folder for unfinished files, unless it is there already
// (a photo's name says its bytes). True when it was added.
bool bringPhoto(const QString& from, const QString& photos, const QString& name)
{
    // The name is checked before it is joined to the folder, so nothing is written under a name
    // that isPhotoFileName refuses.
    if (!isPhotoFileName(name))
        throw StoreError(
            QStringLiteral("The backup lists a photo file \"%1\" of a name the collection never gives.").arg(name));
    const QString target = photos + u'/' + name;
    const QString part = photos + u'/' + QLatin1String(kPhotosPartFolderName);
    // Nothing is written through a link out of the collection's folder.
    for (const QString& folder : {photos, part})
        if (isLink(folder))
            throw StoreError(QStringLiteral("The photo folder \"%1\" is a link to another folder: Coin Tolvane "
                                            "writes no photo through it, so that nothing outside the collection "
                                            "folder is changed. Make it a plain folder to restore photos.")
                                 .arg(native(folder)));
    // A file already under that name is taken to be the same photo and left alone. Returning false
    // keeps it out of what an undo removes.
    if (QFileInfo::exists(target))
        return false;
    if (!QDir().mkpath(part))
        throw StoreError(QStringLiteral("The folder \"%1\" cannot be written.").arg(native(part)));
    // The copy goes to a unique temporary name in the unfinished-files folder. The photo gets its
    // own name only through the rename, so a partial copy never carries a photo's name.
    const QString temp = part + u'/' + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".part");
    if (!copyFile(from, temp) || !syncPath(temp)) {
        // errno is saved before QFile::remove can change it.
        const int err = errno;
        QFile::remove(temp);
        throw StoreError(QStringLiteral("The photo \"%1\" could not be copied into the collection: %2.")
                             .arg(native(from), fileFailure(part, err)));
    }
    if (!renameFile(temp, target)) {
        const int err = errno;
        QFile::remove(temp);
        throw StoreError(QStringLiteral("The photo \"%1\" could not be put in place: %2.")
                             .arg(native(target), fileFailure(photos, err)));
    }
    return true;
}

bool moveOver(const QString& from, const QString& to) { return renameFile(from, to); }

// A second name for the file, so that it can be put back: a hard link where
// the disk allows one, else a copy.
bool keepAside(const QString& file, const QString& aside)
{
    // The old aside name goes first, because link fails when its target exists. When fileFault
    // reports an error for renames, that error is put in errno and false is returned before any
    // link is tried.
    QFile::remove(aside);
    if (const int err = fileFault(FileCall::Rename)) {
        errno = err;
        return false;
    }
    // A hard link copies nothing. After the staged file is renamed over the original name, the
    // aside name still holds the old content.
    if (::link(QFile::encodeName(file).constData(), QFile::encodeName(aside).constData()) == 0)
        return true;
    // Where no link can be made, a full copy is made and synced to disk instead.
    return copyFile(file, aside) && syncPath(aside);
}

} // namespace

void setRestoreStepHook(std::function<void(const QString&)> hook) { stepHook() = std::move(hook); }

BackupSummary summarizeBackup(const QString& folder)
{
    BackupSummary s;
    s.folder = folder;
    s.written = writtenOf(folder);
    // The size counts every file under the folder, hidden and system files and those in subfolders
    // (the photos among them).
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        s.bytes += it.fileInfo().size();
    }
    QStringList photos;
    // It stays -1 until the data file has been counted.
    qint64 dataRows = -1;
    try {
        {
            auto db = Database::openToRead(entriesOf(folder), QStringLiteral("ferlo"));
            s.entries = rowCount(*db, QStringLiteral("ferlo"));
            photos = photosListed(*db);
        }
        {
            auto db = Database::openToRead(dataOf(folder), QStringLiteral("data_tbl"));
            dataRows = rowCount(*db, QStringLiteral("data_tbl"));
        }
    } catch (const StoreError& e) {
        s.problem = e.message();
        return s;
    }
    // checkWhole gets the row count just read. An empty reason means the file passed.
    QString why = Database::checkWhole(entriesOf(folder), QStringLiteral("ferlo"), s.entries);
    if (!why.isEmpty()) {
        s.problem = QStringLiteral("%1: %2").arg(QLatin1String(kEntriesFileName), why);
        return s;
    }
    why = Database::checkWhole(dataOf(folder), QStringLiteral("data_tbl"), dataRows);
    if (!why.isEmpty()) {
        s.problem = QStringLiteral("%1: %2").arg(QLatin1String(kDataFileName), why);
        return s;
    }
    // A photo counts as missing when its name is not a photo name or the backup's photo folder has
    // no such file. Example: two missing give 2 photos are missing, and whole stays false.
    int missing = 0;
    for (const QString& p : photos)
        if (!isPhotoFileName(p) || !QFileInfo(photosFolder(folder) + u'/' + p).isFile())
            ++missing;
    if (missing) {
        s.problem =
            missing == 1 ? QStringLiteral("1 photo is missing") : QStringLiteral("%1 photos are missing").arg(missing);
        return s;
    }
    s.whole = true;
    return s;
}

QList<BackupSummary> listBackups(const QString& target)
{
    QList<BackupSummary> out;
    const QStringList folders = backupFolders(target);
    // Walks backwards, so the list comes in the reverse of the order of backupFolders.
    for (auto f = folders.rbegin(); f != folders.rend(); ++f)
        out << summarizeBackup(*f);
    return out;
}

QList<BackupEntry> backupEntries(const QString& backupFolder, Database* collection)
{
    QList<BackupEntry> out;
    auto db = Database::openToRead(entriesOf(backupFolder), QStringLiteral("ferlo"));
    readEntries(
        *db,
        {QStringLiteral("Number"), QStringLiteral("Country"), QStringLiteral("Denomination"), QStringLiteral("Topic")},
        [&](qint64 id, const QVariantList& v) {
            out << BackupEntry{id, v[0].toString(), v[1].toString(), v[2].toString(), v[3].toString(), false};
        });
    db->checkUnchanged();
    // Without a collection, every inCollection stays false.
    if (collection) {
        for (BackupEntry& e : out)
            e.inCollection = hasEntryId(*collection, e.id);
    }
    return out;
}

QString restoreWholeCollection(const QString& collectionDir, const QString& backupFolder, const QDateTime& now)
{
    // The backup is checked in full first, so a broken one throws before the collection is
    // touched.
    const BackupSummary summary = summarizeBackup(backupFolder);
    if (!summary.whole)
        throw StoreError(QStringLiteral("The backup \"%1\" is not whole (%2); nothing was restored.")
                             .arg(native(backupFolder), summary.problem));
    QStringList photos, deletedPhotos;
    {
        auto db = Database::openToRead(entriesOf(backupFolder), QStringLiteral("ferlo"));
        photos = photosListed(*db);
        deletedPhotos = deletedPhotosListed(*db, photos);
    }
    // The recently deleted entries' photos come too, so that they can be put
    // back after the restore; one the backup lacks (a backup of a version
    // that did not keep them) leaves its entry to come back without it.
    for (const QString& p : std::as_const(deletedPhotos))
        if (isPhotoFileName(p) && QFileInfo(photosFolder(backupFolder) + u'/' + p).isFile())
            photos << p;
    // Only these two files are replaced. Photos are only ever added.
    const QStringList files{QLatin1String(kEntriesFileName), QLatin1String(kDataFileName)};
    // Each file must hold every save by itself before it is set aside.
    for (const QString& f : files) {
        QString why;
        // settle returning false with no reason means the file is still open; with a reason, the
        // file could not be written. Either way nothing has been changed yet.
        if (Database::settle(collectionDir + u'/' + f, &why))
            continue;
        if (!why.isEmpty())
            throw StoreError(
                QStringLiteral("The collection file \"%1\" could not be written: %2; nothing was restored.")
                    .arg(native(collectionDir + u'/' + f), why));
        throw StoreError(QStringLiteral("The collection file \"%1\" is still open; nothing was restored.")
                             .arg(native(collectionDir + u'/' + f)));
    }
    // The collection as it stands, kept first: a restore is undone from it.
    const QString kept = backUpCollection(collectionDir, collectionDir + u'/' + QLatin1String(kBackupFolderName), now);

    // Staged and aside names live in the collection folder itself, so moving them into place is a
    // rename within one folder.
    const auto staged = [&](const QString& f) -> QString { return collectionDir + QStringLiteral("/.restoring ") + f; };
    const auto aside = [&](const QString& f) -> QString { return collectionDir + QStringLiteral("/.replaced ") + f; };
    const QString photoDir = photosFolder(collectionDir);
    // These lists record what the catch block must undo. A photo that was already there is never
    // in added, so an undo never removes it.
    QStringList added;
    QStringList addedThumbnails; // paths
    QStringList moved;           // files of the backup moved into place so far
    try {
        step(QStringLiteral("copy"));
        for (const QString& f : files) {
            QFile::remove(staged(f));
            // errno is read right after the failing call, before anything else can change it.
            if (!copyFile(backupFolder + u'/' + f, staged(f)) || !syncPath(staged(f))) {
                const QString why = fileFailure(collectionDir, errno);
                throw StoreError(QStringLiteral("The file \"%1\" could not be copied into the collection folder: %2.")
                                     .arg(native(backupFolder + u'/' + f), why));
            }
            // A copy keeps the backup's permissions; the collection's file is written.
            QFile(staged(f)).setPermissions(QFile(collectionDir + u'/' + f).permissions());
        }
        step(QStringLiteral("photos"));
        // The photo folder is made only when there are photos to bring.
        if (!photos.isEmpty() && !QDir().mkpath(photoDir))
            throw StoreError(QStringLiteral("The folder \"%1\" cannot be written.").arg(native(photoDir)));
        for (const QString& p : photos)
            if (bringPhoto(photosFolder(backupFolder) + u'/' + p, photoDir, p))
                added << p;
        // The folder is synced so the new photo names are durable before the collection files name
        // them.
        if (!added.isEmpty() && !syncPath(photoDir)) {
            const QString why = fileFailure(photoDir, errno);
            throw StoreError(
                QStringLiteral("The photos could not be written into \"%1\": %2.").arg(native(photoDir), why));
        }
        // Their thumbnails, where the backup has them; one that does not
        // come is made again from its photo.
        for (const QString& p : photos)
            addedThumbnails << shareThumbnails(photosFolder(backupFolder), photoDir, p,
                                               photoDir + u'/' + QLatin1String(kPhotosPartFolderName));
        // Both live files are set aside before either one is replaced, so an undo always has both
        // originals.
        step(QStringLiteral("replace"));
        for (const QString& f : files) {
            if (!keepAside(collectionDir + u'/' + f, aside(f))) {
                const QString why = fileFailure(collectionDir, errno);
                throw StoreError(QStringLiteral("The collection file \"%1\" could not be set aside: %2.")
                                     .arg(native(collectionDir + u'/' + f), why));
            }
        }
        for (const QString& f : files) {
            if (!moveOver(staged(f), collectionDir + u'/' + f)) {
                const QString why = fileFailure(collectionDir, errno);
                throw StoreError(QStringLiteral("The collection file \"%1\" could not be replaced: %2.")
                                     .arg(native(collectionDir + u'/' + f), why));
            }
            // moved grows one file at a time, so the catch block puts back only the files actually
            // replaced. The step after each lets a failure fall between the two.
            moved << f;
            step(QStringLiteral("moved one"));
        }
        // The new names durable before the restore counts as done.
        if (!syncPath(collectionDir)) {
            const QString why = fileFailure(collectionDir, errno);
            throw StoreError(QStringLiteral("The collection folder \"%1\" could not be written: %2.")
                                 .arg(native(collectionDir), why));
        }
    } catch (...) {
        // Back as it was: the files set aside return, the copies and the
        // photos brought in go.
        for (const QString& f : moved)
            moveOver(aside(f), collectionDir + u'/' + f);
        // The staged copies and aside names of both files are removed whether or not they were
        // made.
        for (const QString& f : files) {
            QFile::remove(staged(f));
            QFile::remove(aside(f));
        }
        for (const QString& p : added)
            QFile::remove(photoDir + u'/' + p);
        for (const QString& t : addedThumbnails)
            QFile::remove(t);
        // The result of this sync is ignored, because the first error is thrown again.
        syncPath(collectionDir);
        throw;
    }
    // The names set aside go; one that comes back after a power cut is
    // replaced by the next restore.
    for (const QString& f : files)
        QFile::remove(aside(f));
    // Returns what backUpCollection gave for the collection kept before the restore.
    return kept;
}

QList<Restored> restoreChosenEntries(Database& entries, const QString& collectionDir, const QString& backupFolder,
                                     const QList<qint64>& ids, const QDateTime& now)
{
    QList<Restored> out;
    // With no ids, nothing is opened and nothing is written.
    if (ids.isEmpty())
        return out;
    auto src = Database::openToRead(entriesOf(backupFolder), QStringLiteral("ferlo"));
    const QStringList target = entries.columns(QStringLiteral("ferlo"));
    // Only columns that both files have are copied, in the backup's order. A column the collection
    // lacks is dropped.
    QStringList cols;
    for (const QString& c : src->columns(QStringLiteral("ferlo")))
        if (target.contains(c))
            cols << c;
    QStringList quotedCols;
    for (const QString& c : cols)
        quotedCols << quotedName(c);
    struct Row {
        qint64 id;
        QVariantList values;
        QList<QVariantList> photos;
    };
    const bool srcPhotos = hasPhotosTable(*src);
    // The collection gets a photos table even when the backup has none.
    ensurePhotosTable(entries);
    const QStringList photoTarget = entries.columns(QString::fromLatin1(kPhotosTable));
    QStringList photoCols;
    if (srcPhotos)
        for (const QString& c : src->columns(QString::fromLatin1(kPhotosTable)))
            if (photoTarget.contains(c) && c != u"id")
                photoCols << c;
    QStringList quotedPhotoCols;
    for (const QString& c : photoCols)
        quotedPhotoCols << quotedName(c);
    // Each index is -1 when its column is missing. Photos are read only when both the file and
    // entry columns are there.
    const int fileAt = int(photoCols.indexOf(QStringLiteral("file")));
    const int entryAt = int(photoCols.indexOf(QStringLiteral("entry")));
    QList<Row> rows;
    for (qint64 id : ids) {
        Statement st(src->handle(), u"SELECT " + quotedCols.join(u", ") + u" FROM ferlo WHERE \"ID\" = ?1");
        st.bind(1, id);
        // A missing id throws before anything is written, so the collection stays as it was.
        if (!st.step())
            throw StoreError(QStringLiteral("The backup holds no entry %1.").arg(id));
        Row r{id, {}, {}};
        for (int i = 0; i < cols.size(); ++i)
            r.values << st.column(i);
        if (srcPhotos && fileAt >= 0 && entryAt >= 0) {
            Statement ph(src->handle(), u"SELECT " + quotedPhotoCols.join(u", ") +
                                            u" FROM photos WHERE entry = ?1 "
                                            u"ORDER BY id");
            ph.bind(1, id);
            while (ph.step()) {
                QVariantList v;
                for (int i = 0; i < photoCols.size(); ++i)
                    v << ph.column(i);
                r.photos << v;
            }
        }
        rows << r;
    }
    src->checkUnchanged();
    // The files first: a photo's file is written once and its name says its
    // bytes, so one brought in for a row that never comes is only cleared
    // at a later start.
    bool brought = false;
    for (const Row& r : rows)
        for (const QVariantList& p : r.photos) {
            // bringPhoto stands before the ||, so every photo is brought in and none is skipped by
            // short-circuiting.
            brought = bringPhoto(photosFolder(backupFolder) + u'/' + p[fileAt].toString(), photosFolder(collectionDir),
                                 p[fileAt].toString()) ||
                      brought;
            shareThumbnails(photosFolder(backupFolder), photosFolder(collectionDir), p[fileAt].toString(),
                            photosFolder(collectionDir) + u'/' + QLatin1String(kPhotosPartFolderName));
        }
    // Their names durable before a committed row names them.
    if (brought && !syncPath(photosFolder(collectionDir))) {
        const QString why = fileFailure(collectionDir, errno);
        throw StoreError(QStringLiteral("The photos could not be written into \"%1\": %2.")
                             .arg(native(photosFolder(collectionDir)), why));
    }
    // All rows go in one transaction. An entry whose id already exists is passed to keepDeleted
    // before the backup's row is written under the same id.
    inTransaction(entries, [&] {
        RowWriter put(entries, QStringLiteral("ferlo"), cols);
        std::optional<RowWriter> putPhoto;
        for (const Row& r : rows) {
            if (hasEntryId(entries, r.id))
                keepDeleted(entries, r.id, now);
            put.add(r.values);
            for (const QVariantList& p : r.photos) {
                // The photo writer is made only at the first photo.
                if (!putPhoto)
                    putPhoto.emplace(entries, QString::fromLatin1(kPhotosTable), photoCols);
                putPhoto->add(p);
            }
            // The entry keeps its id, so the id before and after are the same.
            out << Restored{r.id, r.id};
        }
    });
    // The signal names this file and the ferlo table once, after the transaction.
    emit WriteNotifier::instance().rewritten(entries.path(), QStringLiteral("ferlo"));
    return out;
}

} // namespace store
