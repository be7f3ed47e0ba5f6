#pragma once
// What every test shares: a fresh application folder, the helper that drives
// a modal window, and the checks that run after each test. Message boxes and
// file dialogs are answered through their doors: ui::MessageRecorder::queue
// and ui::FileDialogRecorder::queue.

#include "ui/filedialog.h"
#include "ui/messagebox.h"

#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <functional>

namespace testsupport {

// A temporary application folder holding fresh copies of the two collection
// files, made by the same code that makes the shipped ones, plus the banner
// and the help file. It becomes the program's folder while it lives.
class AppDir {
public:
    enum Contents { Sample, EmptyCollection, NoFiles };
    explicit AppDir(Contents contents = Sample);
    ~AppDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    QString entries() const { return file(QStringLiteral("Entries.MDB")); }
    QString data() const { return file(QStringLiteral("Data.mdb")); }

private:
    QTemporaryDir m_dir;
};

// One value (first column of the first row) of a query on a file.
QVariant query(const QString& file, const QString& sql, const QVariantList& params = {});
// First column of every row.
QVariantList queryColumn(const QString& file, const QString& sql, const QVariantList& params = {});

// A file's bytes (empty when it cannot be read).
QByteArray fileBytes(const QString& path);
// The files under a folder and its subfolders, hidden ones too, by name
// relative to it, sorted.
QStringList filesUnder(const QString& folder);
// The files under a Photos folder but its thumbnails and the files set aside
// at start, as filesUnder names them; and the photo files whose thumbnail is
// in it, sorted.
QStringList photoFilesUnder(const QString& photosFolder);
QStringList thumbnailedPhotos(const QString& photosFolder);

// Waits for the modal window of class W, runs the action on it and returns.
// Call it before the command that opens the window; the action must close the
// window. Assert after the command returns, never inside the action. It waits
// as long as it takes; a window that has not come by the end of the test is
// reported then.
void onModalWidget(const std::function<bool(QWidget*)>& isWanted, const std::function<void(QWidget*)>& action);
template <class W> void onModal(std::function<void(W*)> action)
{
    onModalWidget([](QWidget* w) { return qobject_cast<W*>(w) != nullptr; },
                  [action](QWidget* w) { action(qobject_cast<W*>(w)); });
}
// Names of modal windows the helper waited for in vain.
QStringList missedModals();

// Handles events until the condition holds, however long that takes (the
// test runner's limit ends a test that waits for ever).
void waitUntil(const std::function<bool()>& condition);

// Start of each test: recording message boxes and file dialogs.
void begin();
// End of each test: fails when an answer was left over, a question or a file
// dialog came that nobody answered, a modal window was missed, or a window
// is still open.
// Returns a description of what is wrong, empty when all is well.
QString end();

// Message boxes shown since the last call, as "title|text|icon|buttons" lines;
// the buttons "OK", "OK+Cancel" or the names of a choice's two, joined by "+".
QStringList messages();
QString describe(const ui::ShownMessage& m);
// A message as messages() lists it, with the program's title: a notice
// (information icon, OK) and a confirmation (query icon, OK and Cancel).
QString info(const QString& text);
QString question(const QString& text);

// Presses the shortcut of every command in the window's menus with the focus
// in each of the given boxes, one after the other, and returns what did not
// reach its command (or reached another one) as "Ctrl+A in <box's object name>: ..."
// lines. The commands are cut off from what they do first, so nothing opens
// or moves; the window is left to be closed. pressed counts the keys tried.
QStringList menuKeysMissed(QWidget* window, const QList<QWidget*>& boxes, int* pressed = nullptr);

// While it lives, the test's thread has none of the superuser's leave to
// pass file permissions, so that a folder the test closes is closed to it as
// it is to any user. For any other user it changes nothing.
class PlainUser {
public:
    PlainUser();
    ~PlainUser();
    PlainUser(const PlainUser&) = delete;
    PlainUser& operator=(const PlainUser&) = delete;

private:
    unsigned m_effective = 0;
    bool m_dropped = false;
};

} // namespace testsupport

#define CHECK_CLEAN()                                                                                                  \
    do {                                                                                                               \
        const QString problem = testsupport::end();                                                                    \
        QVERIFY2(problem.isEmpty(), qPrintable(problem));                                                              \
    } while (false)
