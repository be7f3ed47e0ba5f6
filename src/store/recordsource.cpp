/*
 * Turns record source text into a RecordSource in two passes. split breaks the text into words: a
 * single-quoted literal, with a doubled quote read as one quote, is one word marked as quoted; '='
 * and '*' are words of their own; any other word runs up to a space, a quote, '=' or '*'. parse
 * then walks those words against the accepted forms, ignoring the case of keywords, and throws a
 * StoreError naming the text on any other shape or on a word left over. resolve takes a list of
 * columns and replaces the field names with the columns' own spelling.
 */
#include "store/recordsource.h"

#include "store/storeerror.h"

namespace store {

namespace {

// The two lists run in parallel. quoted[i] tells whether items[i] came from a literal, so a quoted
// 'select' or '=' never counts as a keyword or a sign.
struct Words {
    QStringList items;
    QList<bool> quoted;
};

// ok turns false only for a literal that is never closed, and the words read so far still come
// back. Example: select * from T where F = 'O''Brien' gives select, *, from, T, where, F, =,
// O'Brien, with only the last one quoted.
Words split(const QString& text, bool& ok)
{
    Words w;
    ok = true;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'') {
            QString lit;
            ++i;
            bool closed = false;
            while (i < text.size()) {
                if (text[i] == u'\'') {
                    if (i + 1 < text.size() && text[i + 1] == u'\'') {
                        lit += u'\'';
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                lit += text[i++];
            }
            if (!closed)
                ok = false;
            w.items << lit;
            w.quoted << true;
        } else if (c == u'=' || c == u'*') {
            w.items << QString(c);
            w.quoted << false;
            ++i;
        } else {
            qsizetype j = i;
            while (j < text.size() && !text[j].isSpace() && text[j] != u'=' && text[j] != u'\'' && text[j] != u'*')
                ++j;
            w.items << text.mid(i, j - i);
            w.quoted << false;
            i = j;
        }
    }
    return w;
}

// A name starts with a letter or an underscore and holds only letters, digits and underscores, so
// words like T.x or 1a are refused.
bool isName(const QString& s)
{
    if (s.isEmpty() || !(s[0].isLetter() || s[0] == u'_'))
        return false;
    for (QChar c : s)
        if (!(c.isLetterOrNumber() || c == u'_'))
            return false;
    return true;
}

} // namespace

RecordSource RecordSource::parse(const QString& text)
{
    const auto refuse = [&text]() {
        return StoreError(QStringLiteral("The record source \"%1\" is not recognised.").arg(text));
    };
    bool ok = false;
    const Words w = split(text, ok);
    if (!ok || w.items.isEmpty())
        throw refuse();
    const auto word = [&](qsizetype i, const char* kw) {
        return i < w.items.size() && !w.quoted[i] && w.items[i].compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    };
    const auto name = [&](qsizetype i) { return i < w.items.size() && !w.quoted[i] && isName(w.items[i]); };

    RecordSource rs;
    // A single word is taken as a bare table name, but a lone select is refused.
    if (w.items.size() == 1) {
        if (!name(0) || word(0, "select"))
            throw refuse();
        rs.table = w.items[0];
        return rs;
    }
    qsizetype i = 0;
    if (!word(i++, "select") || !(i < w.items.size() && w.items[i++] == u'*') || !word(i++, "from") || !name(i))
        throw refuse();
    rs.table = w.items[i++];
    if (word(i, "where")) {
        ++i;
        if (!name(i))
            throw refuse();
        rs.whereField = w.items[i++];
        if (!(i < w.items.size() && !w.quoted[i] && w.items[i] == u'='))
            throw refuse();
        ++i;
        // The value must be a quoted literal. An unquoted word here is refused, so a number must
        // be written in quotes too.
        if (!(i < w.items.size() && w.quoted[i]))
            throw refuse();
        rs.whereValue = w.items[i++];
    }
    if (word(i, "order")) {
        ++i;
        if (!word(i++, "by") || !name(i))
            throw refuse();
        rs.orderField = w.items[i++];
    }
    // A word left over after the last form that matched refuses the whole text.
    if (i != w.items.size())
        throw refuse();
    return rs;
}

void RecordSource::resolve(const QStringList& columns)
{
    // The match ignores case and takes the first column that fits. An empty field stays empty and
    // is not checked. Example: country becomes Country when that is the column's spelling.
    const auto fix = [&columns](QString& f) {
        if (f.isEmpty())
            return;
        for (const QString& c : columns) {
            if (c.compare(f, Qt::CaseInsensitive) == 0) {
                f = c;
                return;
            }
        }
        throw StoreError(QStringLiteral("There is no field \"%1\" in the collection.").arg(f));
    };
    fix(whereField);
    fix(orderField);
}

} // namespace store
