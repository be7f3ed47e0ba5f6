#pragma once
// The lock that keeps a second copy of the program off the collection: the
// window holds it while it is open, a command-line import while it adds.

#include <QLockFile>
#include <QString>
#include <memory>

namespace store {

// The lock file of the collection in appDir().
QString collectionLockFile();

// Who holds the lock, when another copy does: its process (0 when the lock
// does not say) and the machine it runs on.
struct LockHolder {
    qint64 pid = 0;
    QString host;
};

// Takes the collection's lock for as long as the returned file is kept; a
// null one when another copy holds it (told in holder). A lock whose holder
// cannot be read (an empty or cut file, as a power cut leaves it) holds
// nothing: a live copy writes its lock whole before it opens the collection.
// One whose holder is gone is taken over. A lock that cannot be made for
// another reason (a folder that cannot be written) keeps no one out.
std::unique_ptr<QLockFile> takeCollectionLock(LockHolder* holder = nullptr);

} // namespace store
