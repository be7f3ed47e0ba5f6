#pragma once
// Where the collection lives, the program's icon and the collection's
// backups, as the main window and main() use them.

#include <QIcon>
#include <QString>
#include <QStringList>
#include <functional>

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

// "Back Up Collection...": a backup into a folder the user picks.
void backUpTo(QWidget* parent);

} // namespace mainwindow
