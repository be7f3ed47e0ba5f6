#pragma once
// The one place that asks the user for a file or a folder. Every file dialog
// of the program goes through here; tests queue the answers and read back
// what would have been asked, as they do for message boxes.

#include "ui/recorder.h"

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace ui {

// What a file dialog asks. Every member has an initializer, so that a request
// names only what it sets: {.kind = ..., .caption = ...}.
struct FileRequest {
    enum class Kind { Open, Save, Folder, OpenMany };
    Kind kind = Kind::Open;
    QString caption{};
    QString dir{};           // the folder it starts in, or a file name to suggest
    QString filter{};        // "CSV files (*.csv);;All files (*)"
    QString objectName{};    // names the dialog; with it, Qt's own dialog is used
    QString selected{};      // a file name chosen at the start
    QString defaultSuffix{}; // added to a typed name that has none
    QString acceptLabel{};   // the text of the accepting button
    bool operator==(const FileRequest&) const = default;
};

// The chosen path, or an empty text when the user cancels.
QString chooseFile(QWidget* parent, const FileRequest& request);
// Several existing files at once (kind OpenMany); none when the user
// cancels. A test's queued answer holds the paths one a line.
QStringList chooseFiles(QWidget* parent, FileRequest request);

inline QString chooseOpenFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return chooseFile(parent, {.kind = FileRequest::Kind::Open, .caption = caption, .dir = dir, .filter = filter});
}
inline QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return chooseFile(parent, {.kind = FileRequest::Kind::Save, .caption = caption, .dir = dir, .filter = filter});
}

// For tests: while recording, no dialog is shown. Each request takes the next
// queued answer (an empty one cancels); one that comes with nothing queued
// is cancelled and counted as unexpected.
using FileDialogRecorder = Recorder<FileRequest, QString>;

} // namespace ui
