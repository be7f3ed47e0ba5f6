#pragma once
// A collection in the Jet format, written by the test writer, and what the
// program's files must hold once it is converted.

#include "jet/jetwriter.h"
#include "store/objectformat.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <optional>

namespace fixture {

// One value of the Jet file and what its converted column must hold: a null
// QVariant is a missing value; an object is compared after decoding.
struct Expected {
    QVariant value; // qlonglong, double, QString, QByteArray (empty object)
    std::optional<store::EntryObject> object;
};

struct Entry {
    QMap<QString, jetwriter::Value> stored; // by field; absent fields are missing
    QMap<QString, Expected> expected;       // by field; absent fields must be NULL
    bool deleted = false;
    bool moved = false;
};

struct Collection {
    jetwriter::Version version;
    QList<Entry> entries;    // ferlo, in file order
    QList<Entry> listValues; // data_tbl
    QByteArray entriesFile;  // the Jet "Entries.MDB"
    QByteArray dataFile;     // the Jet "Data.mdb"
    qint64 liveEntries = 0;
    qint64 liveListValues = 0;
    qint64 objects = 0;
    // The autonumber the table's definition keeps: entries up to ID 45 were
    // given, those after 40 deleted since.
    qint64 autoNumber = 45;
};

// Every kind of value the conversion must keep: texts beyond ASCII, long
// memos, empty apart from missing, currency at its limits, objects of every
// recognised kind and one it does not know, spanning several pages; a
// deleted row and a row that moved.
Collection collection(jetwriter::Version version);

// A picture, a sound and a file for the objects.
QByteArray bitmap(int width, int height);
QByteArray png(int bytes);
QByteArray wave(int samples);

} // namespace fixture
