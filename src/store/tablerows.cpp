/*
 * Keeps the SQL for whole tables of a collection file. Table and field names go through
 * quotedName, and values go in as bound parameters. readEntries streams ferlo row by row to a
 * callback, while RowWriter prepares one INSERT when it is made and reuses it for each add.
 */
#include "store/tablerows.h"

#include <sqlite3.h>

namespace store {

qint64 rowCount(Database& db, const QString& table)
{
    Statement count(db.handle(), u"SELECT count(*) FROM " + quotedName(table));
    // count(*) always yields a row; the 0 only covers a step that returns nothing.
    return count.step() ? count.columnInt64(0) : 0;
}

void readEntries(Database& db, const QStringList& fields, const EntryRow& row)
{
    // ID is selected first, so column 0 is the ID and field i is read from column i + 1.
    QStringList quoted{quotedName(QStringLiteral("ID"))};
    for (const QString& f : fields)
        quoted << quotedName(f);
    Statement st(db.handle(), u"SELECT " + quoted.join(u", ") + u" FROM ferlo ORDER BY \"ID\"");
    // The one values list is overwritten for each row, so a callback that wants to keep a row must
    // copy it.
    QVariantList values(fields.size());
    while (st.step()) {
        for (qsizetype i = 0; i < fields.size(); ++i)
            values[i] = st.column(int(i) + 1);
        row(st.columnInt64(0), values);
    }
}

QVariant entryValue(Database& db, qint64 id, const QString& field)
{
    Statement st(db.handle(), u"SELECT " + quotedName(field) + u" FROM ferlo WHERE \"ID\" = ?1");
    st.bind(1, id);
    // No matching row gives an invalid QVariant.
    return st.step() ? st.column(0) : QVariant();
}

bool hasEntryId(Database& db, const QVariant& id)
{
    Statement taken(db.handle(), QStringLiteral("SELECT 1 FROM ferlo WHERE ID = ?1"));
    taken.bind(1, id);
    return taken.step();
}

namespace {

// Placeholders are numbered from 1, as SQLite's ?N counts. For columns A and B the result is
// INSERT INTO "t" ("A","B") VALUES (?1,?2).
QString insertSql(const QString& table, const QStringList& columns)
{
    if (columns.isEmpty())
        return u"INSERT INTO " + quotedName(table) + u" DEFAULT VALUES";
    QStringList names, marks;
    for (const QString& c : columns) {
        names << quotedName(c);
        marks << u'?' + QString::number(marks.size() + 1);
    }
    return u"INSERT INTO " + quotedName(table) + u" (" + names.join(u',') + u") VALUES (" + marks.join(u',') + u')';
}

} // namespace

RowWriter::RowWriter(Database& db, const QString& table, const QStringList& columns)
    : m_insert(db.handle(), insertSql(table, columns))
{}

qint64 RowWriter::add(const QVariantList& values)
{
    // Reset first, so the statement from the previous add can be bound and run again.
    m_insert.reset();
    for (qsizetype i = 0; i < values.size(); ++i)
        m_insert.bind(int(i) + 1, values[i]);
    m_insert.exec();
    // The rowid comes from the connection that owns the insert statement.
    return sqlite3_last_insert_rowid(sqlite3_db_handle(m_insert.handle()));
}

} // namespace store
