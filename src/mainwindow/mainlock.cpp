// The lock that keeps a second copy of the program off the collection.
#include "mainwindow/mainwindow.h"

#include "store/collectionfolder.h"
#include "ui/messagebox.h"

#include <QDir>
#include <QLockFile>

namespace mainwindow {

bool MainWindow::takeLock()
{
    const QString path = store::appFile(QStringLiteral("Tolvane.lock"));
    m_lock = std::make_unique<QLockFile>(path);
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0) || m_lock->error() != QLockFile::LockFailedError)
        return true;
    // The lock names the copy that holds it. One whose holder cannot be read
    // (an empty or cut file, as a power cut leaves it) holds nothing: a live
    // copy writes its lock whole before it opens the collection. One whose
    // holder is gone was taken over by tryLock already.
    qint64 pid = 0;
    QString host, app;
    if (!m_lock->getLockInfo(&pid, &host, &app) || pid <= 0) {
        if (m_lock->removeStaleLockFile() && m_lock->tryLock(0))
            return true;
    }
    QString holder;
    if (pid > 0)
        holder =
            QStringLiteral(" (process %1%2)").arg(pid).arg(host.isEmpty() ? QString() : QStringLiteral(" on ") + host);
    ui::message(this,
                QStringLiteral("The collection in \"%1\" is already open in another copy of Coin Tolvane%2. "
                               "This copy will end.\n\nIf no other copy is running, remove the lock file \"%3\".")
                    .arg(QDir::toNativeSeparators(store::appDir()), holder, QDir::toNativeSeparators(path)),
                ui::Icon::Stop);
    return false;
}

} // namespace mainwindow
