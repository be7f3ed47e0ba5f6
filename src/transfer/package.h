#pragma once
// The collection as one package: a ZIP holding every entry (entries.csv, as
// the CSV export writes them), each entry's object (objects/ID.object, its
// stored bytes) and each photo (photos/ID Side.ext, its bytes), and
// manifest.json (the format's version, the counts, each photo's side,
// caption, place and turns, and the SHA-256 of every file). Read back it
// adds every field, object and photo byte for byte; an entry whose ID the
// collection has taken already gets a new one, as a CSV import gives it.
// No widget here.

#include <QString>
#include <functional>

namespace transfer::package {

inline constexpr int kVersion = 1;

struct Counts {
    qint64 entries = 0, objects = 0, photos = 0;
    qint64 newIds = 0;      // entries whose ID was taken, given a new one
    bool cancelled = false; // progress said stop: nothing was added
};

// Told how far the work is, in thousandths; false stops it, and nothing is
// written then.
using Progress = std::function<bool(int permille)>;

// Writes the package of the collection in collectionDir (its Entries.MDB and
// Photos) to zipFile, through a temporary file. Throws store::StoreError
// naming the cause.
Counts exportPackage(const QString& collectionDir, const QString& zipFile);

// Adds the entries of a package, with their objects and photos, to the
// collection in collectionDir, in one transaction. Every file is checked
// against the manifest before anything is written; on any failure nothing
// is added. Returns what was added; throws store::StoreError (or a
// store::UserError) naming the cause.
Counts importPackage(const QString& collectionDir, const QString& zipFile, const Progress& progress = {});

} // namespace transfer::package
