/*
 * Turns search terms into criteria text. Each condition is a field, an operator and a
 * single-quoted text whose quotes are doubled. A Like text gets asterisks around it only for the
 * operator pairings chosen in buildSearchCriteria.
 */
#include "search/searchcriteria.h"

namespace search {

namespace {

const QString kLike = QStringLiteral("Like");

bool isComparison(const QString& op) { return op == u"=" || op == u"<" || op == u">"; }

enum class Form { Wildcard, Plain };

QString condition(const QString& field, const QString& op, const QString& text, Form form)
{
    // Example: field Metal, Like, text O'Brien and Wildcard give: Metal Like '*O''Brien*'.
    const QString inside = form == Form::Wildcard ? u'*' + quotedSearchText(text) + u'*' : quotedSearchText(text);
    return field + u' ' + op + u" '" + inside + u'\'';
}

} // namespace

bool isSearchOperator(const QString& text) { return text == kLike || isComparison(text); }

QString quotedSearchText(const QString& text)
{
    QString out = text;
    out.replace(u'\'', QStringLiteral("''"));
    return out;
}

QString buildSearchCriteria(const SearchTerms& t)
{
    // The two operators decide the forms together: a pair that is neither
    // "Like" nor a comparison on one side leaves both conditions plain.
    Form first = Form::Plain;
    Form second = Form::Plain;
    // With Like and an empty or unknown second operator, neither branch applies, so a lone Like
    // searches its exact text without asterisks.
    if (t.operator1 == kLike && t.operator2 == kLike) {
        first = second = Form::Wildcard;
    } else if (t.operator1 == kLike && isComparison(t.operator2)) {
        first = Form::Wildcard;
    } else if (isComparison(t.operator1) && t.operator2 == kLike) {
        second = Form::Wildcard;
    }

    const QString one = condition(t.field1, t.operator1, t.text1, first);
    // An empty text on either side leaves only the first condition, and the joiner is ignored.
    if (t.text1.isEmpty() || t.text2.isEmpty())
        return one;
    return one + u' ' + t.joiner + u' ' + condition(t.field2, t.operator2, t.text2, second);
}

} // namespace search
