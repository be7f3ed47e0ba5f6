/*
 * Takes the collection's lock through appFile(), which for the lock's name always gives the file
 * in appDir(), and frees a lock whose holder cannot be read before it gives up.
 */
#include "store/collectionlock.h"

#include "store/collectionfolder.h"

namespace store {

QString collectionLockFile() { return appFile(QString::fromLatin1(kLockFileName)); }

std::unique_ptr<QLockFile> takeCollectionLock(LockHolder* holder)
{
    auto lock = std::make_unique<QLockFile>(collectionLockFile());
    lock->setStaleLockTime(0);
    if (lock->tryLock(0) || lock->error() != QLockFile::LockFailedError)
        return lock;
    qint64 pid = 0;
    QString host, app;
    // getLockInfo fails on an empty or cut file, and a pid of zero or less counts as unreadable
    // too; such a file is removed and taken once more.
    if (!lock->getLockInfo(&pid, &host, &app) || pid <= 0) {
        if (lock->removeStaleLockFile() && lock->tryLock(0))
            return lock;
    }
    if (holder)
        *holder = LockHolder{pid, host};
    return nullptr;
}

} // namespace store
