#pragma once
// What the files of the listing share: the table's name and limits, quoting
// a column, the fields' kinds, money read in hundredths, and the functions
// the scans run inside SQLite. Only the listing's own files include it.

#include "browser/listing.h"
#include "store/database.h"
#include "store/fields.h"
#include "store/money.h"

#include <QString>
#include <QStringList>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace browser::parts {

inline constexpr int kPageKeys = 128;
inline constexpr size_t kMaxSortBytes = 64u << 20; // texts sorted in memory at most
static_assert(kMaxSortBytes < (size_t(1) << 32), "offsets into the sort's texts are 32 bits");
inline const QString kTable = QStringLiteral("ferlo");

using store::quotedName;
const store::FieldDef* fieldDef(const QString& name);
store::FieldType typeOf(const QString& field);
store::MoneySum hundredths(sqlite3_stmt* st, int col);

// What the scan function needs: the filter and the kind of each field.
struct ScanContext {
    const TextFilter* filter;
    std::vector<store::FieldType> types;
    QStringList fields;
    bool numbersMayMatch = false;
    qint64 rows = 0;
    // With a condition, the first argument of the scan function is the
    // value it tests; the searched fields follow.
    const FieldCondition* condition = nullptr;
};

// What the first-screen scan learns of every row on its way.
struct FirstContext {
    ScanContext scan;
    bool filtered = false;
    qint64 matched = 0;
};

// Thrown from inside the sort when its owner has stopped it.
struct Cancelled {};

// Whether a word of the filter could be part of a number as the table shows
// it; numbers are handed to the filter only when one could.
bool wordFitsNumber(const std::string& w);
// Hands a number of field i to the filter, as the table would show it.
void takeNumber(const ScanContext& ctx, int i, int type, sqlite3_int64 whole, double real);
// tolvane_browse(field, ...): whether the row passes the filter. Registered
// only for the length of one scan; the user's words reach it as data, never
// as part of the query.
void browseFunction(sqlite3_context* c, int argc, sqlite3_value** argv);
// tolvane_first(field, ...): whether the row passes the filter, counting
// the rows and those that pass, so that one scan gives the first screen and
// both counts. It reads only the fields searched: the money, far along each
// row, is added up by the whole build.
void firstFunction(sqlite3_context* c, int argc, sqlite3_value** argv);

} // namespace browser::parts
