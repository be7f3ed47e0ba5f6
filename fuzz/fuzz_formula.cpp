// Selection formulas and sort fields come from the print window and from
// templates anyone can edit: they must be read or refused with a message, and
// what is read must behave as logic does. Negating a formula must select
// exactly the entries it does not, and a formula joined with itself must
// select what it selects alone.

#include "reports/formula.h"
#include "reports/reporterror.h"

#include <QHash>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using reports::Formula;
using reports::ReportError;

[[noreturn]] void fault(const char* what, const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(text));
    std::abort();
}

// A few entries whose texts change length or shape under lowercase and
// uppercase, beside plain ones.
const QList<QHash<QString, QString>>& entries()
{
    static const QList<QHash<QString, QString>> all{
        {{QStringLiteral("Metal"), QStringLiteral("Gold .917")},
         {QStringLiteral("Date_"), QStringLiteral("1996,05,12")},
         {QStringLiteral("Country"), QStringLiteral("Österreich")},
         {QStringLiteral("Number"), QStringLiteral("17")}},
        {{QStringLiteral("Metal"), QStringLiteral("STRASSE ß İ \u212A")},
         {QStringLiteral("Topic"), QStringLiteral("o'brien \"x\" (y)")},
         {QStringLiteral("Denomination"), QString(QStringLiteral("\U0001F600 ") + QChar(0xD800))}},
        {},
    };
    return all;
}

QStringList valuesFor(const Formula& f, const QHash<QString, QString>& entry)
{
    QStringList values;
    for (const QString& field : f.fields())
        values << entry.value(field);
    return values;
}

// Parses a text built around a formula that was read; only the depth limit
// may refuse it, since the brackets add a level.
bool parseAround(const QString& text, Formula& out)
{
    try {
        out = Formula::parse(text);
        return true;
    } catch (const ReportError& e) {
        if (!e.message().contains(QLatin1String("nests deeper")))
            fault("a formula built around a readable one was refused", text + QStringLiteral(" -> ") + e.message());
        return false;
    }
}

void checkFormula(const QString& text)
{
    Formula f;
    try {
        f = Formula::parse(text);
    } catch (const ReportError& e) {
        if (!e.message().startsWith(QLatin1String("The selection formula cannot be read: ")))
            fault("a refusal without its message", text);
        return;
    }
    if (f.selectsAll() != text.trimmed().isEmpty())
        fault("only a blank formula selects everything", text);
    for (const QString& field : f.fields())
        if (reports::collectionField(field) != field)
            fault("a formula reads a field the collection does not have", text);
    if (f.selectsAll())
        return;

    const Formula again = Formula::parse(text);
    Formula negated, doubled;
    const bool hasNegated = parseAround(QStringLiteral("not (%1)").arg(text), negated);
    const bool hasDoubled = parseAround(QStringLiteral("(%1) and (%1)").arg(text), doubled);
    if (again.fields() != f.fields())
        fault("the same formula read twice names other fields", text);
    for (const auto& entry : entries()) {
        const bool selected = f.matches(valuesFor(f, entry));
        if (again.matches(valuesFor(again, entry)) != selected)
            fault("the same formula read twice selects differently", text);
        if (hasNegated && negated.matches(valuesFor(negated, entry)) == selected)
            fault("not (formula) selects what the formula selects", text);
        if (hasDoubled && doubled.matches(valuesFor(doubled, entry)) != selected)
            fault("(formula) and (formula) selects otherwise than the formula", text);
    }
}

void checkSortField(const QString& text)
{
    try {
        const reports::SortField s = reports::parseSortField(text);
        if (s.field.isEmpty() != text.trimmed().isEmpty())
            fault("a sort field was taken without a field", text);
        if (!s.field.isEmpty() && reports::collectionField(s.field) != s.field)
            fault("a sort field names a field the collection does not have", text);
    } catch (const ReportError& e) {
        if (!e.message().startsWith(QLatin1String("The sort field \"")))
            fault("a sort field refused without its message", text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    checkFormula(text);
    checkSortField(text);
    return 0;
}
