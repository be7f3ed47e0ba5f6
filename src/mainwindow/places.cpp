#include "mainwindow/places.h"

#include "store/backup.h"
#include "store/collectionfolder.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "ui/filedialog.h"
#include "ui/hourglass.h"
#include "ui/messagebox.h"

#include <QDir>
#include <QFileInfo>

namespace mainwindow {

namespace {

// The choices of the first start, as its buttons name them.
const QString kSampleCoins = QStringLiteral("Sample Coins");
const QString kEmptyCollection = QStringLiteral("Empty Collection");

} // namespace

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/org.tolvane.CoinTolvane-%1.png").arg(size), QSize(size, size));
    return icon;
}

bool chooseCollectionFolder(const QString& given, QWidget* parent)
{
    // A folder that may not be entered would look empty or missing.
    const auto closed = [&](const QString& folder) {
        const QString blocked = store::blockedFolder(folder + u'/' + QLatin1String(store::kEntriesFileName));
        if (blocked.isEmpty())
            return false;
        ui::message(parent,
                    QStringLiteral("The folder \"%1\" cannot be opened (permission denied). Coin Tolvane will end.")
                        .arg(QDir::toNativeSeparators(blocked)),
                    ui::Icon::Stop);
        return true;
    };
    if (!given.isEmpty()) {
        if (closed(given))
            return false;
        if (!QFileInfo(given).isDir()) {
            ui::message(parent,
                        QStringLiteral("The folder \"%1\" does not exist. Coin Tolvane will end.")
                            .arg(QDir::toNativeSeparators(given)),
                        ui::Icon::Stop);
            return false;
        }
        store::setAppDir(QFileInfo(given).absoluteFilePath());
        return true;
    }
    const QString dir = store::appDir();
    if (dir != store::userDataDir() || QFileInfo::exists(dir + u'/' + QLatin1String(store::kEntriesFileName)))
        return true;
    if (closed(dir))
        return false;
    // Closing the box takes the empty collection: it adds nothing the user
    // did not ask for, and the standard pick lists come with either.
    const bool sample =
        ui::choose(
            parent,
            QStringLiteral("Coin Tolvane keeps your collection in \"%1\". It is made now, with the "
                           "standard pick lists.\n\n\"%2\" starts it with a few sample coins; \"%3\" starts it empty.")
                .arg(QDir::toNativeSeparators(dir), kSampleCoins, kEmptyCollection),
            kSampleCoins, kEmptyCollection) == ui::Answer::First;
    QString error;
    if (store::makeCollection(dir, sample, &error))
        return true;
    ui::message(parent, error + QStringLiteral(" Coin Tolvane will end."), ui::Icon::Stop);
    return false;
}

namespace {

// What the user can do about a damaged collection: go back to the last good
// backup, named.
QString restoreAdvice()
{
    const QString backups = store::appDir() + u'/' + QLatin1String(store::kBackupFolderName);
    const QString good = store::lastGoodBackup(backups);
    if (good.isEmpty())
        return QStringLiteral("There is no good backup to go back to. Keep a copy of the collection folder \"%1\" "
                              "before changing anything.")
            .arg(QDir::toNativeSeparators(store::appDir()));
    return QStringLiteral("To go back to the last good backup, end Coin Tolvane, move Entries.MDB and Data.mdb (with "
                          "any -wal and -shm files beside them) out of \"%1\", and copy Entries.MDB and Data.mdb "
                          "from \"%2\" into it. What was changed since that backup is lost then.")
        .arg(QDir::toNativeSeparators(store::appDir()), QDir::toNativeSeparators(good));
}

} // namespace

void backUpAtStart(QWidget* parent)
{
    try {
        store::backUpWhenDue(store::appDir(), QDateTime::currentDateTime());
    } catch (const store::DamagedCollection& e) {
        ui::message(parent,
                    QStringLiteral("The daily backup of the collection was not made: %1 Every older backup is kept."
                                   "\n\n%2\n\nCoin Tolvane goes on.")
                        .arg(e.message(), restoreAdvice()),
                    ui::Icon::Stop);
    } catch (const store::StoreError& e) {
        ui::message(parent, QStringLiteral("The daily backup of the collection could not be made: %1\n\nThe collection "
                                           "is unchanged; Coin Tolvane goes on.")
                                .arg(e.message()));
    }
}

void backUpTo(QWidget* parent)
{
    const QString target = ui::chooseFile(parent, {.kind = ui::FileRequest::Kind::Folder,
                                                   .caption = QStringLiteral("Back Up Collection"),
                                                   .dir = QDir::homePath(),
                                                   .objectName = QStringLiteral("backupfolder"),
                                                   .acceptLabel = QStringLiteral("Back Up")});
    if (target.isEmpty())
        return;
    QString made;
    try {
        ui::Hourglass busy;
        made = store::backUpCollection(store::appDir(), target, QDateTime::currentDateTime());
    } catch (const store::DamagedCollection& e) {
        ui::message(parent,
                    QStringLiteral("The collection could not be backed up: %1\n\n%2").arg(e.message(), restoreAdvice()),
                    ui::Icon::Stop);
        return;
    } catch (const store::StoreError& e) {
        ui::message(parent,
                    QStringLiteral("The collection could not be backed up: %1\n\nThe collection is unchanged.")
                        .arg(e.message()),
                    ui::Icon::Stop);
        return;
    }
    ui::notice(parent, QStringLiteral("The collection was backed up to \"%1\".").arg(QDir::toNativeSeparators(made)));
}

} // namespace mainwindow
