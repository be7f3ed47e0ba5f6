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
    std::string_view control;
    std::string_view text;
};

inline constexpr std::array<WidestValue, 42> kWidestValues{{
    {"Text12", "WWWWWWWWWW"},
    {"Text12", "DE-2023-1G"},
    {"Text5", "2147483647"},
    {"Text3", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"Text6", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"Text7", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"Text8", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"Text9", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"Text10", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"Text11", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"Text13", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"Text14", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"Text15", "888888888888888"},
    {"Text15", "2 Reichspfennig"},
    {"Text16", "888888888888888"},
    {"Text16", "Copper-Nickel 9"},
    {"Text17", "888888888888888"},
    {"Text17", "Round, milled 2"},
    {"Text18", "888888888888888"},
    {"Text18", "Uncirculated BU"},
    {"Text19", "888888888888888"},
    {"Text19", "Philadelphia PA"},
    {"Text20", "888888888888888"},
    {"Text20", "100,000,000,000"},
    {"Text21", "31.45"},
    {"Text21", "88.88"},
    {"Text4", "31.45"},
    {"Text4", "88.88"},
    {"Text22", "31.45"},
    {"Text22", "88.88"},
    {"Text25", "28,May,2026"},
    {"Text25", "30,Nov,2026"},
    {"Text26", "-2147483648"},
    {"Text26", "2147483647"},
    {"Text34", "8888888888888888888888888"},
    {"Text34", "Royal Mint Museum, London"},
    {"Text35", "28,May,2026"},
    {"Text35", "30,Nov,2026"},
    {"Value1", "9999999.99"},
    {"Value1", "8888888.88"},
    {"Value2", "9999999.99"},
    {"Value2", "8888888.88"},
}};

} // namespace mainwindow
