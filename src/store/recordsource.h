#pragma once
// The record sources the program hands a record set: a table name,
// "select * from T", "select * from T order by F" and
// "select * from T WHERE F = 'text' order by G". Anything else is refused.

#include <QString>
#include <QStringList>

namespace store {

struct RecordSource {
    QString table;
    QString whereField; // empty: every row
    QString whereValue; // bound as a parameter, never pasted into SQL
    QString orderField; // empty: stored order

    // Throws StoreError naming the text when it is not one of the forms above.
    static RecordSource parse(const QString& text);
    // Field names become the spelling of columns; throws StoreError naming a
    // field that is not there.
    void resolve(const QStringList& columns);
};

} // namespace store
