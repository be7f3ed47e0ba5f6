// The functions the listing's scans run inside SQLite's own scan: the word
// filter, the condition of one field, and the counts of the first screen.
// The user's words reach them as data, never as part of a query.
#include "browser/listingparts.h"

#include "browser/textfilter.h"
#include "store/valuetext.h"

#include <QVariant>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace browser::parts {

namespace {

// A value handed to a scan function, as Statement::column reads it.
QVariant valueOf(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
    default:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
    }
}

// Whether the row meets the condition, if there is one; the number of
// arguments it took.
bool conditionMet(const ScanContext& ctx, int argc, sqlite3_value** argv, int& taken)
{
    taken = ctx.condition ? 1 : 0;
    return !ctx.condition || (argc > 0 && ctx.condition->test(valueOf(argv[0])));
}

// The text valueText gives a number, written into buf without building a
// QString where the number is the usual kind: a whole number, or money
// that two decimals write exactly. Empty when the slow way must decide.
std::string_view quickNumberText(store::FieldType field, int type, sqlite3_int64 whole, double real, char* buf,
                                 size_t size)
{
    if (type == SQLITE_INTEGER && field != store::FieldType::Decimal) {
        const auto r = std::to_chars(buf, buf + size, whole);
        return {buf, size_t(r.ptr - buf)};
    }
    if (field != store::FieldType::Decimal)
        return {};
    const double v = type == SQLITE_INTEGER ? double(whole) : real;
    if (!std::isfinite(v) || std::fabs(v) > 1e15)
        return {};
    const int n = std::snprintf(buf, size, "%.2f", v);
    if (n <= 0 || size_t(n) >= size || std::strtod(buf, nullptr) != v)
        return {};
    return {buf, size_t(n)};
}

// Hands one field to the filter.
void takeValue(const ScanContext& ctx, int i, int type, const unsigned char* text, int bytes, sqlite3_value* v)
{
    switch (type) {
    case SQLITE_NULL:
    case SQLITE_BLOB:
        return;
    case SQLITE_TEXT:
        ctx.filter->take(std::string_view(reinterpret_cast<const char*>(text), size_t(bytes)));
        return;
    default:
        if (ctx.numbersMayMatch)
            takeNumber(ctx, i, type, sqlite3_value_int64(v), sqlite3_value_double(v));
    }
}

} // namespace

// Hands a number to the filter, as the table would show it.
void takeNumber(const ScanContext& ctx, int i, int type, sqlite3_int64 whole, double real)
{
    char buf[64];
    const std::string_view quick = quickNumberText(ctx.types[size_t(i)], type, whole, real, buf, sizeof buf);
    if (!quick.empty()) {
        ctx.filter->take(quick);
        return;
    }
    const QVariant value = type == SQLITE_INTEGER ? QVariant(qlonglong(whole)) : QVariant(real);
    ctx.filter->take(valueText(ctx.fields[i], value).toStdString());
}

bool wordFitsNumber(const std::string& w)
{
    return std::all_of(w.begin(), w.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'i' || c == 'n' ||
               c == 'f' || c == 'a';
    });
}

// tolvane_browse(field, ...): whether the row passes the filter. Registered
// only for the length of one scan; the user's words reach it as data, never
// as part of the query.
void browseFunction(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    auto* ctx = static_cast<ScanContext*>(sqlite3_user_data(c));
    int first = 0;
    if (!conditionMet(*ctx, argc, argv, first)) {
        sqlite3_result_int(c, 0);
        return;
    }
    ++ctx->rows;
    ctx->filter->begin();
    for (int i = first; i < argc && !ctx->filter->matched(); ++i) {
        const int type = sqlite3_value_type(argv[i]);
        const unsigned char* text = type == SQLITE_TEXT ? sqlite3_value_text(argv[i]) : nullptr;
        const int bytes = type == SQLITE_TEXT ? sqlite3_value_bytes(argv[i]) : 0;
        takeValue(*ctx, i - first, type, text, bytes, argv[i]);
    }
    sqlite3_result_int(c, ctx->filter->matched());
}

// tolvane_first(field, ...): whether the row passes the filter, counting
// the rows and those that pass, so that one scan gives the first screen and
// both counts. It reads only the fields searched: the money, far along each
// row, is added up by the whole build.
void firstFunction(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    auto* ctx = static_cast<FirstContext*>(sqlite3_user_data(c));
    int first = 0;
    if (!conditionMet(ctx->scan, argc, argv, first)) {
        sqlite3_result_int(c, 0);
        return;
    }
    ++ctx->scan.rows;
    bool matched = true;
    if (ctx->filtered) {
        ctx->scan.filter->begin();
        for (int i = first; i < argc && !ctx->scan.filter->matched(); ++i) {
            const int type = sqlite3_value_type(argv[i]);
            const unsigned char* text = type == SQLITE_TEXT ? sqlite3_value_text(argv[i]) : nullptr;
            const int bytes = type == SQLITE_TEXT ? sqlite3_value_bytes(argv[i]) : 0;
            takeValue(ctx->scan, i - first, type, text, bytes, argv[i]);
        }
        matched = ctx->scan.filter->matched();
    }
    ctx->matched += matched;
    sqlite3_result_int(c, matched);
}

} // namespace browser::parts
