/*
 * Builds the two collection files (the entry table ferlo and data_tbl) from the compile-time field
 * tables, and fills a new file from a tab-separated source. makeEntriesFile and makeDataFile share
 * one path: refuse an existing file, create it, lay down its schema, then pass the rows of a
 * TsvTable from readTsv to insertRows. insertRows checks every source column against the table's
 * columns and adds each row through one RowWriter, with a lookup that turns each cell into the
 * value stored. The check functions only open a file against the expected table and columns.
 */
#include "store/schema.h"

#include "store/database.h"
#include "store/fields.h"
#include "store/storeerror.h"
#include "store/tablerows.h"
#include "store/texts.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace store {

namespace {

// Text, and any value the switch does not name, falls through to TEXT.
QString sqlType(FieldType t)
{
    switch (t) {
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::Decimal:
        return QStringLiteral("REAL");
    case FieldType::Object:
        return QStringLiteral("BLOB");
    case FieldType::Text:
        break;
    }
    return QStringLiteral("TEXT");
}

// An empty cell becomes a null value, not 0 or "". Numbers follow Qt's conversions, which give 0
// when the text does not parse: "12" stored as Integer is 12, but "1.5" stored as Integer is 0.
QVariant typedValue(const FieldDef& f, const QString& text)
{
    if (text.isEmpty())
        return {};
    switch (f.type) {
    case FieldType::Integer:
        return QVariant(text.toLongLong());
    case FieldType::Decimal:
        return QVariant(text.toDouble());
    default:
        return QVariant(text);
    }
}

// Every header is checked before anything is written, so a source that names an unknown column
// adds no rows at all.
void insertRows(Database& db, const QString& table, const QStringList& columns, const TsvTable& src, const auto& lookup)
{
    for (const QString& h : src.header)
        if (!columns.contains(h))
            throw StoreError(QStringLiteral("The column \"%1\" is not a field of %2.").arg(h, table));
    inTransaction(db, [&] {
        RowWriter insert(db, table, src.header);
        // The same values list and insert statement serve every row; each cell is overwritten in
        // header order before the row is added.
        QVariantList values(src.header.size());
        for (const QStringList& row : src.rows) {
            for (int i = 0; i < src.header.size(); ++i)
                values[i] = lookup(src.header[i], row.value(i));
            insert.add(values);
        }
    });
}

} // namespace

// Column names in the order of kEntryFields, which is also the order of createEntriesSchema's
// columns.
QStringList ferloColumns()
{
    QStringList out;
    for (const FieldDef& f : kEntryFields)
        out << store::latin1(f.name);
    return out;
}

QStringList dataTblColumns()
{
    QStringList out;
    for (const FieldDef& f : kDataTblFields)
        out << store::latin1(f.name);
    return out;
}

void createEntriesSchema(Database& db)
{
    QStringList cols;
    for (const FieldDef& f : kEntryFields) {
        // ID alone is an AUTOINCREMENT primary key. This makes SQLite keep ferlo's highest ID in
        // sqlite_sequence, which continueIdsAfter rewrites.
        if (f.name == "ID")
            cols << QStringLiteral("\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT");
        else
            cols << quotedName(store::latin1(f.name)) + u' ' + sqlType(f.type);
    }
    db.exec(u"CREATE TABLE ferlo (" + cols.join(u", ") + u')');
}

void continueIdsAfter(Database& db, qint64 lastId)
{
    // The table's one sqlite_sequence row is removed before a new one is inserted, so ferlo never
    // has two.
    db.exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'ferlo'"));
    // The stored sequence is the larger of lastId and the highest ID present, or 0 for an empty
    // table. With lastId 40 and IDs up to 25, the next entry gets 41. With lastId 10 and IDs up to
    // 30, it gets 31.
    Statement st(db.handle(), QStringLiteral("INSERT INTO sqlite_sequence (name, seq) "
                                             "VALUES ('ferlo', max(?1, coalesce((SELECT max(ID) FROM ferlo), 0)))"));
    st.bind(1, lastId);
    st.exec();
}

void createDataSchema(Database& db)
{
    db.exec(QStringLiteral("CREATE TABLE data_tbl (\"Data\" TEXT, \"List_Update\" TEXT)"));
    db.exec(QStringLiteral("CREATE INDEX data_tbl_list ON data_tbl (\"List_Update\")"));
}

// Blank lines are skipped wherever they are, and the first non-blank line is the header. The line
// count includes blank lines, so an error names the line as it is in the file. An empty file gives
// an empty header and no rows.
TsvTable readTsv(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw StoreError(QStringLiteral("The data source \"%1\" cannot be read.").arg(path));
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    TsvTable t;
    int line = 0;
    while (!in.atEnd()) {
        const QString l = in.readLine();
        ++line;
        if (l.isEmpty())
            continue;
        const QStringList cells = l.split(u'\t');
        if (t.header.isEmpty()) {
            t.header = cells;
            continue;
        }
        if (cells.size() != t.header.size())
            throw StoreError(QStringLiteral("%1, line %2: %3 cells where the header has %4.")
                                 .arg(path)
                                 .arg(line)
                                 .arg(cells.size())
                                 .arg(t.header.size()));
        t.rows << cells;
    }
    return t;
}

// An existing file is left untouched and false is returned. The file is created only when the path
// is free.
bool makeEntriesFile(const QString& path, const TsvTable& rows)
{
    if (QFileInfo::exists(path))
        return false;
    auto db = Database::create(path);
    createEntriesSchema(*db);
    // Each cell takes the type of its field of ferlo. A column with no field definition would keep
    // its text.
    insertRows(*db, QStringLiteral("ferlo"), ferloColumns(), rows, [](const QString& col, const QString& text) {
        const FieldDef* f = entryField(col.toStdString());
        return f ? typedValue(*f, text) : QVariant(text);
    });
    return true;
}

bool makeDataFile(const QString& path, const TsvTable& rows)
{
    if (QFileInfo::exists(path))
        return false;
    auto db = Database::create(path);
    createDataSchema(*db);
    // data_tbl's columns are both TEXT, so each cell goes in as text.
    insertRows(*db, QStringLiteral("data_tbl"), dataTblColumns(), rows,
               [](const QString&, const QString& text) { return QVariant(text); });
    return true;
}

// The opened database is discarded; only whether Database::open throws matters here.
void checkEntriesFile(const QString& path) { Database::open(path, QStringLiteral("ferlo"), ferloColumns()); }

void checkDataFile(const QString& path) { Database::open(path, QStringLiteral("data_tbl"), dataTblColumns()); }

// A linear search of kEntryFields. It returns the first field with that name, or nullptr when none
// has it.
const FieldDef* entryField(std::string_view n)
{
    for (const FieldDef& f : kEntryFields)
        if (f.name == n)
            return &f;
    return nullptr;
}

} // namespace store
