#pragma once
// The two texts of a date pair: the display text the user reads (05,Mar,1997)
// and the sortable text that searches and report selections compare as plain
// text (1997,03,05).

#include "store/fields.h"

#include <QString>
#include <array>
#include <optional>
#include <string_view>

namespace dates {

// The date pairs of an entry: the text the calendar shows and its sortable
// twin, which searches and reports compare.
struct DatePair {
    std::string_view display;  // "05,Mar,1997"
    std::string_view sortable; // "1997,03,05"
};
inline constexpr std::array<DatePair, 2> kDatePairs{{
    {"Date", "Date_"},
    {"On_Loan_Date", "On_Loan_Date_"},
}};

namespace detail {
constexpr bool datePairsAreFields()
{
    for (const DatePair& p : kDatePairs)
        if (!store::isEntryField(p.display) || !store::isEntryField(p.sortable))
            return false;
    return true;
}
} // namespace detail
static_assert(detail::datePairsAreFields(), "both texts of a date pair are fields of an entry");

// Each piece carries its two commas, so a text is day + piece + year.
struct MonthPieces {
    std::string_view sortable; // ",03,"
    std::string_view display;  // ",Mar,"
};

inline constexpr std::array<MonthPieces, 12> kMonths{{
    {",01,", ",Jan,"},
    {",02,", ",Feb,"},
    {",03,", ",Mar,"},
    {",04,", ",Apr,"},
    {",05,", ",May,"},
    {",06,", ",Jun,"},
    {",07,", ",Jul,"},
    {",08,", ",Aug,"},
    {",09,", ",Sep,"},
    {",10,", ",Oct,"},
    {",11,", ",Nov,"},
    {",12,", ",Dec,"},
}};

struct DateTexts {
    QString display;
    QString sortable;
    bool operator==(const DateTexts&) const = default;
};

// A month outside 1..12 leaves the month piece empty. The day gets one zero in
// front when it has a single digit; the year gets none, so only four-digit
// years sort in date order.
DateTexts dateTexts(int day, int month, int year);

// The sortable text of a display text as the calendar writes it
// ("05,Mar,1997" gives "1997,03,05"); empty for any other text, which the
// calendar could not have written.
QString sortableFromDisplay(const QString& display);

// The two texts of a date given as either of them (a day or month of one
// digit, any case of the month's name) or as the user's locale writes a date;
// nothing for any other text or a date before year 1.
std::optional<DateTexts> readDate(const QString& text);

} // namespace dates
