// The lock that keeps a second copy of the program off the collection.
#include "mainwindow/mainwindow.h"

#include "store/collectionfolder.h"
#include "store/collectionlock.h"
#include "ui/messagebox.h"

#include <QDir>
#include <QLockFile>

namespace mainwindow {

bool MainWindow::takeLock()
{
    // A window opened again lets its own lock go first.
    m_lock.reset();
    store::LockHolder other;
    m_lock = store::takeCollectionLock(&other);
    if (m_lock)
        return true;
    const qint64 pid = other.pid;
    const QString& host = other.host;
    const QString path = store::collectionLockFile();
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
