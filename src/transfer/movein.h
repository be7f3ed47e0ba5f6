#pragma once
// Moving in from another program: the fields of an OpenNumismat or Tellico
// collection matched to ours, every entry mapped and added in one
// transaction, and a report that says, for every field of the source, where
// its values went. No widget here: the command line uses it without a
// display, the window shows what it gives.
//
// How a value is kept:
// - A value goes to the field of ours its route names; values of several
//   source fields that go to one text field are joined (a space in a
//   one-line box, "5 Franken"; a line end in a note box).
// - A year alone goes to a date pair as the year, both texts the year as
//   written ("1974", "-44", "850"): no day or month is made up.
// - An amount goes to a money field when it is exact in hundredths and
//   within what the field holds; a whole number to Quantity when it is one.
// - Everything else, and every value that does not fit its field's kind, is
//   a labelled line ("Catalogue number: KM# 123") in Remarks, whole.
// - A text longer than the field's box is stored whole and counted.

#include "transfer/moveinsource.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace store {
class Database;
}

namespace transfer::movein {

// Told how far the work is; false stops it, and nothing is written then.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// The note field that takes labelled lines.
inline constexpr char kLinesField[] = "Remarks";
// Where a source field goes besides our fields.
inline constexpr char kToLines[] = "(line in Remarks)";
inline constexpr char kToPhotos[] = "(photos)";
inline constexpr char kLeftOut[] = "(left out)";

struct Route {
    QString source;  // the source field's name
    QString caption; // its caption
    QString target;  // a field of ours, kToLines, kToPhotos or kLeftOut
    QString why;     // for kLeftOut: why
};

// The fields of ours a route may name, in the main window's order, then
// kToLines and kLeftOut.
QStringList targets();
// The route each field of the source takes unless the user changes it.
QList<Route> defaultRoutes(const Source& source);

// An entry as it will be stored: every field of ours by name.
struct MappedEntry {
    QHash<QString, QVariant> values;
    QList<SourcePicture> pictures;
};
MappedEntry mapEntry(const SourceEntry& entry, const QList<Route>& routes);

// The first entries as they will be stored: one list of texts each, in the
// order of previewFields().
QStringList previewFields();
QList<QStringList> preview(Source& source, const QList<Route>& routes, int entries = 5);

// Where the values of one source field went.
struct FieldReport {
    QString source, caption, target, why;
    qint64 values = 0;  // values that went to target
    qint64 asLines = 0; // values that went to Remarks instead, since they did not fit target
    qint64 photos = 0;  // pictures added
};

// Takes the photos of an import inside its transaction: the collection's
// photo store, or none (the photos are then counted as not added, and said
// so).
struct PhotoSink {
    // One photo of an entry just inserted, on the import's connection with
    // its transaction open: its file written, its row inserted, nothing
    // committed. Throws store::UserError when the photo cannot be taken.
    std::function<void(store::Database& entries, qint64 entry, const QByteArray& bytes, const QString& side,
                       const QString& caption)>
        add;
    // Before the commit: the files of the photos taken moved into place and
    // made durable. Throws store::UserError when they cannot be.
    std::function<void()> place;
    // The import wrote nothing: the files not yet placed are removed.
    std::function<void()> discard;
};

// The photo store of the collection in collectionDir, opened on the
// import's connection when the first photo comes.
PhotoSink collectionPhotos(const QString& collectionDir);

struct Outcome {
    qint64 read = 0;  // entries read
    qint64 added = 0; // entries added (0 unless all were)
    qint64 photos = 0;
    qint64 photosNotAdded = 0;         // no photo store to take them
    qint64 missingPhotos = 0;          // a picture field naming a picture the file lacks
    QHash<QString, qint64> longValues; // by field of ours: texts longer than its box, stored whole
    QList<FieldReport> fields;
    QString refusal;
    bool cancelled = false;
};

// Reads the source once and adds every entry and its photos in one
// transaction: the pictures are checked in the same pass (a picture, of a
// size a photo may have) and given to photos with their entry. confirm is
// asked before the commit. A refusal, a cancel or a false confirm writes
// nothing (the photo files written are removed again). Never
// throws for the file's content; throws store::StoreError when the
// collection cannot be written.
Outcome importSource(const QString& entriesFile, Source& source, const QList<Route>& routes,
                     const Progress& progress = {}, const std::function<bool(const Outcome&)>& confirm = {},
                     const PhotoSink& photos = {});

// Why bytes are no photo ("it is no picture", "it claims 100000 x 100000
// pixels"), empty when they are one.
QString pictureProblem(const QByteArray& bytes);

// The report: what was added, then for every source field where its values
// went and how many.
QString describe(const Outcome& outcome, bool before = false);

} // namespace transfer::movein
