#pragma once
// A small writer of Jet 3 and Jet 4 database files, for test fixtures only.
// No Debian package writes these files, so the tests make their own,
// following the page layout in the format notes that ship with libmdb
// (HACKING.md): a header page, a page of usage maps, the catalog table
// MSysObjects on page 2, one definition page per table, data pages and
// long-value pages. Tables have no indexes; nothing else is written.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

namespace jetwriter {

enum class Version { Jet3, Jet4 };

enum class Type : quint8 {
    Boolean = 0x01,
    Byte = 0x02,
    Integer = 0x03,
    LongInteger = 0x04,
    Currency = 0x05,
    Single = 0x06,
    Double = 0x07,
    DateTime = 0x08,
    Binary = 0x09,
    Text = 0x0a,
    OleObject = 0x0b,
    Memo = 0x0c,
};

struct Column {
    QString name;
    Type type = Type::Text;
    int length = 255; // characters of a Text column
};

// Where the bytes of a Memo or OLE value go: in the row, in one row of a
// long-value page, or in a chain of long-value pages. Auto picks by size.
enum class Storage { Auto, InRow, OneRow, Chain };

struct Value {
    Value() = default;
    Value(QVariant v) : value(std::move(v)) {}
    Value(QVariant v, Storage s) : value(std::move(v)), storage(s) {}
    // A null QVariant is a missing value. Whole numbers and currency (in
    // ten-thousandths) are qlonglong, Single and Double are double, texts
    // QString, OLE and Binary QByteArray, Yes/No bool.
    QVariant value;
    Storage storage = Storage::Auto;
    bool compress = true; // Jet 4 texts: in the compressed form where it can be
};

struct Row {
    QList<Value> values;
    bool deleted = false;    // written, but marked deleted
    bool moved = false;      // written elsewhere, with a pointer where it was
    bool movedMarked = true; // its new place marked deleted, so that a plain walk skips it
};

struct Table {
    QString name;
    QList<Column> columns;
    QList<Row> rows;
    quint32 autoNumber = 0; // what the definition keeps for the autonumber column
};

// The bytes of a whole database file. Throws std::runtime_error when a value
// does not fit its column or a page.
QByteArray write(Version version, const QList<Table>& tables);

// The OLE value a database program stores for an embedded object: its own
// header, the OLE 1.0 description and the native data.
QByteArray oleObject(const QByteArray& className, const QByteArray& nativeData);
// The native data of a packaged file.
QByteArray package(const QString& label, const QString& path, const QByteArray& contents, bool unicodeNames = true);

} // namespace jetwriter
