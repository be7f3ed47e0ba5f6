#pragma once
// The criteria text of a search: one or two conditions in the record-set
// engine's criteria syntax, built from the search window's choices. Pure text
// work, so that it can be checked without a window.

#include <QString>

namespace search {

// What one search is made of. The operators are those of the last find;
// the texts are those of the two text boxes, exactly as typed.
struct SearchTerms {
    QString field1;
    QString operator1;
    QString text1;
    QString joiner;
    QString field2;
    QString operator2;
    QString text2;
};

// "Like", "=", "<" or ">": the operator words a search may carry.
bool isSearchOperator(const QString& text);

// A typed text made ready to stand between single quotes: every quote is
// doubled so that the text searches for itself and can never end the
// constant early. The engine's pattern characters are left alone on purpose;
// they keep their meaning inside a "Like" text.
QString quotedSearchText(const QString& text);

// The criteria for the terms: "Metal Like '*gold*' or Date_ = '1996,05,12'".
// The second condition counts only when both texts are filled in.
QString buildSearchCriteria(const SearchTerms& terms);

} // namespace search
