#pragma once
// Where the collection lives, the program's icon and the collection's
// backups, as the main window and main() use them.

#include <QDateTime>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <thread>

class QWidget;

namespace mainwindow {

QIcon programIcon();

// Settles the collection folder before the main window opens. A folder given
// on the command line that is new or empty gets a collection when the user
// has chosen its kind; one that holds other files but no collection is
// refused, and nothing in it is touched. Otherwise the usual one is taken
// (store::appDir()); when that is the user's data folder and holds no
// collection yet, it is made, with the sample coins or empty as the user
// chooses (closing the question makes it empty).
// False, after a message, when the program cannot go on.
bool chooseCollectionFolder(const QString& given, QWidget* parent = nullptr);

// "Open Collection..." (makeNew false) and "New Collection...": asks for a
// folder and returns the collection folder the program is to start again
// on, made first when it is new or empty and the user chose its kind. Empty
// when nothing is to change: the user cancelled, or was told why not.
QString pickCollection(QWidget* parent, bool makeNew);
// The same for a folder already known (a recent collection).
QString collectionToOpen(QWidget* parent, const QString& folder);

// Starts another copy of the program on a collection folder, as
// "tolvane FOLDER" does; false when it could not be started. Tests put their
// own in its place; an empty one puts the real one back.
using Starter = std::function<bool(const QString& folder)>;
void setStarter(Starter starter);
bool startOn(const QString& folder);

// The collections opened last, newest first, at most kRecentCollections.
inline constexpr int kRecentCollections = 5;
QStringList recentCollections();
void rememberCollection(const QString& folder);

// The start-up backup (store::backUpWhenDue) of the open collection. Says
// nothing unless it fails; then one message names the cause and the program
// goes on.
void backUpAtStart(QWidget* parent);

// The same backup on a worker thread, with connections of its own, so that
// the window is shown and works while it is written. A failure is told in
// the window's thread, as backUpAtStart tells it. stop() ends it at its next
// step and waits: what was written of it is removed, and it says nothing.
class DailyBackup : public QObject {
    Q_OBJECT
public:
    // Called on the worker before each step, with the flag that asks it to
    // stop: for tests that hold a backup half-way.
    using Hook = std::function<void(const std::atomic<bool>& stopping)>;
    DailyBackup(QWidget* parent, const QString& collectionDir, const QDateTime& now, Hook hook = {});
    ~DailyBackup() override;
    void stop();
    bool finished() const { return m_finished; }
signals:
    // In the window's thread, once the worker has ended (after any message).
    void done();

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::thread m_worker;
};

// "Back Up Collection...": a backup into a folder the user picks.
void backUpTo(QWidget* parent);

} // namespace mainwindow
