#pragma once
// Where the program may write a file the user named. Every such file (an
// export, a table, a chart, a saved photo, a report as PDF) is written
// through a temporary one renamed over it, so a wrong name would put it in
// the place of the collection, another database or a device: such names are
// refused before anything is written, and again just before the rename.

#include <QSaveFile>
#include <QString>
#include <QStringList>

namespace store {

// The files of the collection in folder that nothing written may replace:
// Entries.MDB and Data.mdb, the log, index and journal SQLite keeps beside
// each, the lock, the photo files in its Photos folder and the copies of
// them its backups hold.
QStringList collectionFiles(const QString& folder);

// Empty when a file the user named may be written at path beside the
// collection in collectionFolder; otherwise why not, for the user ("it is a
// device, ..."). Refused: one of collectionFiles (also through a symbolic or
// a hard link), anything in the collection's Photos or Backups folder, an
// existing SQLite database or log under any name, and anything there that
// is not a plain file (a folder, a pipe, a device, a socket). A plain file
// that is there may be replaced; asking first is the caller's part.
QString exportTargetProblem(const QString& path, const QString& collectionFolder);

// The one way a file the user named is written: checked as above when it is
// opened and again before it takes the name, then there whole or not at all.
class TargetFile {
public:
    TargetFile(const QString& path, const QString& collectionFolder);
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    // False when refused or not opened; errorString() says why.
    bool open();
    QIODevice& device() { return m_file; }
    bool write(const QByteArray& bytes);
    // Checks the name again and puts the file in its place; false: nothing
    // was written there, errorString() says why.
    bool commit();
    void cancel() { m_file.cancelWriting(); }
    // Why the last step failed, for the user: a refusal's reason with its
    // full stop, or the file's own error (a full disk named as such).
    QString errorString() const { return m_error; }

private:
    bool refused();
    void failed(int err);

    QString m_path;
    QString m_folder;
    QSaveFile m_file;
    QString m_error;
};

// Writes bytes to path through a TargetFile; empty, or why not.
QString writeTargetFile(const QString& path, const QString& collectionFolder, const QByteArray& bytes);

} // namespace store
