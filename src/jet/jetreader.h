#pragma once
// Reads the tables of a Jet 3 or Jet 4 database file. The file is opened
// read-only and never changed.
//
// The library that knows the file layout (libmdb) finds the tables, their
// columns and their data pages, and splits each row into its fields. The
// values themselves are decoded here from their bytes: the library's own text
// forms round numbers, cut long values at its buffer size and cannot tell a
// missing value from an empty text, and it returns rows that are marked as
// deleted.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace jet {

// A file that cannot be read as a Jet database, or a value in it that is
// damaged. The message is meant for the user.
class JetError {
public:
    explicit JetError(QString message) : m_message(std::move(message)) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Column types as the file stores them.
enum class JetType : int {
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
QString typeName(int type);

struct JetColumn {
    QString name;
    int type = 0;
};

// One value as stored; which member holds it depends on the column's type.
struct JetValue {
    enum class Kind { Null, Whole, Currency, Real, Text, Bytes };
    Kind kind = Kind::Null;
    qint64 whole = 0;  // Boolean, Byte, Integer, LongInteger; Currency in ten-thousandths
    double real = 0.0; // Single (widened exactly), Double, DateTime
    QString text;      // Text, Memo
    QByteArray bytes;  // OleObject, Binary

    bool isNull() const { return kind == Kind::Null; }
};

class JetDatabase {
public:
    explicit JetDatabase(const QString& path); // throws JetError
    ~JetDatabase();
    JetDatabase(const JetDatabase&) = delete;
    JetDatabase& operator=(const JetDatabase&) = delete;

    int version() const; // 3 or 4
    QStringList tableNames() const;
    bool hasTable(const QString& name) const; // names compare without regard to case

    // What the table's definition says of it: the rows it counts (an
    // estimate for progress, not a check) and the number its autonumber
    // column holds for the next row, the last one given or the next to give
    // as the program that wrote it kept it. Throws JetError.
    struct TableCounts {
        qint64 rows = 0;
        qint64 autoNumber = 0;
    };
    TableCounts counts(const QString& table) const;

    // The table's columns in their stored order. Throws JetError.
    QList<JetColumn> columns(const QString& table) const;

    // Calls visit once for every row of the table that is not deleted, in
    // the order of the file, with one value per column of columns(table).
    // A row moved elsewhere when it grew is read where it now lies. Throws
    // JetError on a damaged page or value, naming the row.
    void readRows(const QString& table, const std::function<void(const QList<JetValue>&)>& visit) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Text of a Jet 4 file: UCS-2, or its compressed form that starts with FF FE.
QString decodeJet4Text(const QByteArray& bytes);
// Text of a Jet 3 file in the given Windows code page (1252 when 0).
// Throws JetError when a byte has no meaning in that code page.
QString decodeJet3Text(const QByteArray& bytes, int codePage);

} // namespace jet
