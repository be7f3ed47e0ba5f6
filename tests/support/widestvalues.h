#pragma once
// The widest value each single-line box of the main window must show whole,
// without scrolling: the box font and the layout are held to it by the tests,
// and the snapshot tool shows the window filled with the first of each.
//
// A text of capitals as long as the field allows is the widest a 40-character
// box meets and the Number's; the 15- and 25-character boxes are too narrow
// for that in any 8.25-point face, so they are held to figures (the widest
// small characters) and to a long realistic value.

#include <array>
#include <string_view>

namespace mainwindow {

struct WidestValue {
    std::string_view field;
    std::string_view text;
};

inline constexpr std::array<WidestValue, 42> kWidestValues{{
    {"Number", "WWWWWWWWWW"},
    {"Number", "DE-2023-1G"},
    {"ID", "2147483647"},
    {"Topic", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"Obverse_Design", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"Obverse_Legend", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"Obverse_Designer", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"Reverse_Design", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"Reverse_Legend", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"Reverse_Designer", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"Edge", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"Country", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"Denomination", "888888888888888"},
    {"Denomination", "2 Reichspfennig"},
    {"Metal", "888888888888888"},
    {"Metal", "Copper-Nickel 9"},
    {"Shape", "888888888888888"},
    {"Shape", "Round, milled 2"},
    {"Condition", "888888888888888"},
    {"Condition", "Uncirculated BU"},
    {"Mint", "888888888888888"},
    {"Mint", "Philadelphia PA"},
    {"Mintage", "888888888888888"},
    {"Mintage", "100,000,000,000"},
    {"Diameter", "31.45"},
    {"Diameter", "88.88"},
    {"Thickness", "31.45"},
    {"Thickness", "88.88"},
    {"Weight", "31.45"},
    {"Weight", "88.88"},
    {"Date", "28,May,2026"},
    {"Date", "30,Nov,2026"},
    {"Quantity", "-2147483648"},
    {"Quantity", "2147483647"},
    {"On_Loan_to", "8888888888888888888888888"},
    {"On_Loan_to", "Royal Mint Museum, London"},
    {"On_Loan_Date", "28,May,2026"},
    {"On_Loan_Date", "30,Nov,2026"},
    {"Purchase", "9999999.99"},
    {"Purchase", "8888888.88"},
    {"Present_day", "9999999.99"},
    {"Present_day", "8888888.88"},
}};

} // namespace mainwindow
