#include "reports/printchoices.h"

#include "store/collectionfolder.h"

namespace reports {

QString reportFileFor(const QString& reportText)
{
    for (const StandardReport& r : kStandardReports)
        if (reportText == QLatin1String(r.title))
            return store::appFile(QLatin1String(r.file));
    return store::appFile(reportText);
}

QString operatorWord(const QString& op) { return op == u"=" ? QStringLiteral("=") : QStringLiteral("In"); }

QString quotedText(const QString& text)
{
    QString doubled = text;
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

namespace {

QString condition(const PrintCondition& c)
{
    return u"lowercase(" + quotedText(c.text) + u") " + operatorWord(c.op) + u" lowercase({ferlo." + c.field + u"})";
}

} // namespace

QString selectionFormula(const PrintCondition& first, const QString& joiner, const PrintCondition& second)
{
    if (first.text.isEmpty())
        return {};
    if (second.text.isEmpty())
        return condition(first);
    return condition(first) + u' ' + joiner + u' ' + condition(second);
}

QString sortFieldEntry(const QString& field) { return u"+{ferlo." + field + u'}'; }

qint32 destinationFor(const QString& outputText) { return outputText == u"Screen" ? 0 : 1; }

} // namespace reports
