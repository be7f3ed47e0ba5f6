// Report templates are text files anyone can edit or replace: the reader must
// refuse damage with a message naming the file and the line, keep within its
// limits, and read the same bytes the same way every time.

#include "reports/reporterror.h"
#include "reports/reporttemplate.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Prints what was wrong and its detail, then aborts, so the fuzzer keeps this input as a failing
// case.
[[noreturn]] void fault(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "%s %s\n", what, qPrintable(detail));
    std::abort();
}

// Compares two parsed templates member by member, down to each column and each label and field of
// every block line. The second parse of the same bytes is checked against the first with it.
bool sameTemplate(const reports::ReportTemplate& a, const reports::ReportTemplate& b)
{
    if (a.title != b.title || a.landscape != b.landscape || a.filterText != b.filterText || a.totals != b.totals ||
        a.picture != b.picture || a.columns.size() != b.columns.size() || a.block.size() != b.block.size() ||
        a.fields() != b.fields())
        return false;
    for (qsizetype i = 0; i < a.columns.size(); ++i) {
        const auto &x = a.columns[i], &y = b.columns[i];
        if (x.field != y.field || x.heading != y.heading || x.widthMm != y.widthMm || x.align != y.align ||
            x.format != y.format)
            return false;
    }
    for (qsizetype i = 0; i < a.block.size(); ++i) {
        if (a.block[i].size() != b.block[i].size())
            return false;
        for (qsizetype j = 0; j < a.block[i].size(); ++j)
            if (a.block[i][j].label != b.block[i][j].label || a.block[i][j].field != b.block[i][j].field)
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString name = QStringLiteral("UserFuzz.rpt");
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    reports::ReportTemplate t;
    try {
        t = reports::parseTemplate(bytes, name);
    } catch (const reports::ReportError& e) {
        // A refusal must begin with the file name followed by ": " or ", line ", the two forms of
        // a message that names the file.
        if (!e.message().startsWith(name + QStringLiteral(": ")) &&
            !e.message().startsWith(name + QStringLiteral(", line ")))
            fault("a refusal that does not name the file:", e.message());
        return 0;
    }
    // Exactly one of the two must be filled: columns make a listing, block lines a details report.
    // Both or neither is a template that should have been refused.
    if (t.columns.isEmpty() == t.block.isEmpty())
        fault("a template was taken that is neither a listing nor a details report");
    if (t.columns.size() > reports::kMaxColumns || t.totals.size() > reports::kMaxColumns ||
        t.block.size() > reports::kMaxBlockLines || t.title.size() > reports::kMaxTextLength)
        fault("a template was taken beyond the limits");
    for (const auto& c : t.columns) {
        if (!(c.widthMm >= 1 && c.widthMm <= reports::kMaxWidthMm))
            fault("a column was taken with the width", QString::number(c.widthMm));
        // Each column's format is tried on a few awkward values: a plain integer, a long negative
        // decimal, a huge double, nan and text that is no number. Only the absence of a crash
        // counts, so the results are dropped.
        for (const char* v : {"12", "-1234567.891", "1e308", "nan", "x"})
            (void)reports::formatValue(QString::fromLatin1(v), c.format);
    }
    // Every field a template reads must map to itself under collectionField.
    for (const QString& f : t.fields())
        if (reports::collectionField(f) != f)
            fault("a template reads a field the collection does not have:", f);
    // A second parse of the same bytes must give an equal template, so the reading depends on
    // nothing but the bytes.
    if (!sameTemplate(t, reports::parseTemplate(bytes, name)))
        fault("the same bytes were read as two templates");
    return 0;
}
