#pragma once
// Find criteria: "Metal Like '*gold*' or Date_ = '1996,05,12'", "ID = 17".
// The text is parsed into a small tree and evaluated in memory against the
// values of the fields it names. Nothing of it ever becomes SQL.

#include "store/keyset.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace store {

// Pattern match of the Like operator: * any run, ? one character, # one digit,
// [abc] [a-z] [!abc] one character of (or not of) a list. Case is ignored for
// every letter.
bool likeMatch(const QString& value, const QString& pattern);

class Criteria {
public:
    // Throws StoreError naming the text when it cannot be parsed or names a
    // field that is not one of columns. Field names are matched ignoring case
    // and kept in the spelling of columns.
    static Criteria parse(const QString& text, const QStringList& columns);

    // The fields the criteria reads, in the order matches() expects them.
    const QStringList& fields() const { return m_fields; }
    bool matches(const QVariantList& values) const;

    // A field value as the file holds it, without conversion: finds over a
    // million entries spend their time here.
    struct Raw {
        enum Type { Null, Integer, Real, Text } type = Null;
        const char* text = nullptr; // UTF-8, for Text
        int size = 0;
        qint64 integer = 0;
        double real = 0;
    };
    bool matchesRaw(const Raw* values) const;

    // The criteria as an SQL condition over calls of a test function:
    // "test(k, field)" stands for the k-th comparison, so that SQLite drops a
    // row at the first comparison of an "and" that fails and never reads the
    // fields of the rest. Only field names, passed through quote, enter the
    // text; no value the user typed ever does.
    QString conditionShape(const QString& test, const std::function<QString(const QString&)>& quote) const;
    bool matchesComparison(int k, const Raw& value) const;

    // "Field = number" alone: the field and the number, so that a look-up by
    // key needs no scan.
    std::optional<std::pair<QString, double>> singleNumberEquality() const;
    const QString& text() const { return m_text; }

    // The rows the criteria can match, as far as an index of words can tell.
    // rowsWith(field, word) gives the rows whose field may hold a text, folded
    // as Like folds it, with word (letters and digits only) inside one of its
    // words, or nothing when the index cannot tell. Nothing when the criteria
    // cannot be narrowed so. A Like's pattern is narrowed by its longest run of
    // letters and digits outside its pattern characters; an "and" takes what
    // both sides allow, an "or" what either does; other comparisons and "not"
    // cannot be narrowed.
    std::optional<KeySet>
    candidates(const std::function<std::optional<KeySet>(const QString& field, const QString& word)>& rowsWith) const;
    // The word candidates() asks for to narrow a Like pattern: the longest run
    // of letters and digits in the pattern's plain letters, folded; empty when
    // there is none.
    static QString likeWord(const QString& pattern);

    struct Node;

private:
    QString m_text;
    QStringList m_fields;
    std::shared_ptr<const Node> m_root;
    std::vector<const Node*> m_comparisons; // the leaves of m_root, in the order of conditionShape
};

} // namespace store
