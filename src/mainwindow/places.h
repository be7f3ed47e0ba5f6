#pragma once
// Where the collection lives, the program's icon and the collection's
// backups, as the main window and main() use them.

#include <QIcon>
#include <QString>

class QWidget;

namespace mainwindow {

QIcon programIcon();

// Settles the collection folder before the main window opens. A folder given
// on the command line must exist. Otherwise the usual one is taken
// (store::appDir()); when that is the user's data folder and holds no
// collection yet, it is made, with the sample coins or empty as the user
// chooses (closing the question makes it empty).
// False, after a message, when the program cannot go on.
bool chooseCollectionFolder(const QString& given, QWidget* parent = nullptr);

// The start-up backup (store::backUpWhenDue) of the open collection. Says
// nothing unless it fails; then one message names the cause and the program
// goes on.
void backUpAtStart(QWidget* parent);

// "Back Up Collection...": a backup into a folder the user picks.
void backUpTo(QWidget* parent);

} // namespace mainwindow
