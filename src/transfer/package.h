#pragma once
// The collection as one package: a ZIP holding every entry (entries.csv, as
// the CSV export writes them), each entry's object (objects/ID.object, its
// stored bytes) and each photo (photos/ID Side.ext, its bytes), and
// manifest.json (the format's version, the counts, each photo's side,
// caption, place and turns, and the SHA-256 of every file). Read back into
// an empty collection it gives every field, object and photo byte for byte.
// No widget here.

#include <QString>
#include <functional>

namespace transfer::package {

inline constexpr int kVersion = 1;

struct Counts {
    qint64 entries = 0, objects = 0, photos = 0;
};

// Writes the package of the collection in collectionDir (its Entries.MDB and
// Photos) to zipFile, through a temporary file. Throws store::StoreError
// naming the cause.
Counts exportPackage(const QString& collectionDir, const QString& zipFile);

// Reads a package into the empty collection in collectionDir. Every file is
// checked against the manifest before anything is written; on any failure
// the collection is left empty. Returns what was added; throws
// store::StoreError (or a store::UserError) naming the cause.
Counts importPackage(const QString& collectionDir, const QString& zipFile);

} // namespace transfer::package
