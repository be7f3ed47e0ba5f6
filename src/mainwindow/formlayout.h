#pragma once
// Where every caption, box and button of the two pages stands, in twips from
// the page's top left corner, and which field each box shows. The width of a
// field comes from the field table of the store.

#include "dates/datetexts.h"
#include "store/fields.h"
#include "store/picklisttable.h"
#include "ui/boxkind.h"

#include <array>
#include <string_view>

namespace mainwindow {

enum class Page { Details, InfoNotes };

// The box of each field of an entry: the object name it carries, the page it
// lives on and its kind. Where it stands is in kBoxes below (by its object
// name); the sortable date texts, the Copy flag's text and the marker have
// no place and stay hidden. The object lives in the object window.
struct FieldBox {
    std::string_view field;
    std::string_view control;
    Page page;
    ui::BoxKind kind;
};

inline constexpr std::array<FieldBox, 35> kFieldBoxes{{
    {"Number", "Text12", Page::Details, ui::BoxKind::SingleLine},
    {"Copy", "Text2", Page::Details, ui::BoxKind::Flag},
    {"ID", "Text5", Page::Details, ui::BoxKind::ReadOnly},
    {"Topic", "Text3", Page::Details, ui::BoxKind::SingleLine},
    {"Obverse_Design", "Text6", Page::Details, ui::BoxKind::SingleLine},
    {"Obverse_Legend", "Text7", Page::Details, ui::BoxKind::SingleLine},
    {"Obverse_Designer", "Text8", Page::Details, ui::BoxKind::SingleLine},
    {"Reverse_Design", "Text9", Page::Details, ui::BoxKind::SingleLine},
    {"Reverse_Legend", "Text10", Page::Details, ui::BoxKind::SingleLine},
    {"Reverse_Designer", "Text11", Page::Details, ui::BoxKind::SingleLine},
    {"Edge", "Text13", Page::Details, ui::BoxKind::SingleLine},
    {"Country", "Text14", Page::Details, ui::BoxKind::SingleLine},
    {"Denomination", "Text15", Page::Details, ui::BoxKind::SingleLine},
    {"Metal", "Text16", Page::Details, ui::BoxKind::SingleLine},
    {"Shape", "Text17", Page::Details, ui::BoxKind::SingleLine},
    {"Condition", "Text18", Page::Details, ui::BoxKind::SingleLine},
    {"Mint", "Text19", Page::Details, ui::BoxKind::SingleLine},
    {"Mintage", "Text20", Page::Details, ui::BoxKind::SingleLine},
    {"Diameter", "Text21", Page::Details, ui::BoxKind::SingleLine},
    {"Thickness", "Text4", Page::Details, ui::BoxKind::SingleLine},
    {"Weight", "Text22", Page::Details, ui::BoxKind::SingleLine},
    {"Date", "Text25", Page::Details, ui::BoxKind::DateDisplay},
    {"Date_", "Text1", Page::Details, ui::BoxKind::Hidden},
    {"Quantity", "Text26", Page::Details, ui::BoxKind::WholeNumber},
    {"Varieties", "Text27", Page::InfoNotes, ui::BoxKind::MultiLine},
    {"Remarks", "Text28", Page::InfoNotes, ui::BoxKind::MultiLine},
    {"Period", "Text29", Page::InfoNotes, ui::BoxKind::MultiLine},
    {"History", "Text30", Page::InfoNotes, ui::BoxKind::MultiLine},
    {"Notes", "Text31", Page::InfoNotes, ui::BoxKind::MultiLine},
    {"On_Loan_to", "Text34", Page::InfoNotes, ui::BoxKind::SingleLine},
    {"On_Loan_Date", "Text35", Page::InfoNotes, ui::BoxKind::DateDisplay},
    {"On_Loan_Date_", "Text24", Page::InfoNotes, ui::BoxKind::Hidden},
    {"Purchase", "Value1", Page::InfoNotes, ui::BoxKind::Money},
    {"Present_day", "Value2", Page::InfoNotes, ui::BoxKind::Money},
    {"ferlo", "Text23", Page::Details, ui::BoxKind::Hidden},
}};

constexpr const FieldBox* fieldBoxOf(std::string_view control)
{
    for (const FieldBox& f : kFieldBoxes)
        if (f.control == control)
            return &f;
    return nullptr;
}

struct Caption {
    Page page;
    std::string_view text;
    int x, y, w;
};

// What a place of the form holds. A field's box takes its kind from the
// field table; a button or the Copy picture serves the field named beside it.
enum class Role { FieldBox, ListButton, CalendarButton, CopyFlag };

struct Box {
    Page page;
    std::string_view control; // the object name it carries
    int x, y, w, h;
    Role role = Role::FieldBox;
    std::string_view field = {}; // a button's or the picture's field
};

constexpr int kRow0 = 120;
constexpr int kRowStep = 360;
constexpr int kBoxH = 285;
constexpr int row(int n) { return kRow0 + (n - 1) * kRowStep; }

// Rows 11 to 13 of the Details page hold three caption / box / button groups.
constexpr int grp(int i) { return 120 + i * 2850; }

inline constexpr std::array<Caption, 30> kCaptions{{
    {Page::Details, "Number", 120, row(1), 1000},
    {Page::Details, "Copy", 3150, row(1), 500},
    {Page::Details, "Entry ID Number", 4500, row(1), 1450},
    {Page::Details, "Topic", 120, row(2), 1400},
    {Page::Details, "Obverse Design", 120, row(3), 1400},
    {Page::Details, "Legend", 120, row(4), 1400},
    {Page::Details, "Designer(s)", 120, row(5), 1400},
    {Page::Details, "Reverse Design", 120, row(6), 1400},
    {Page::Details, "Legend", 120, row(7), 1400},
    {Page::Details, "Designer(s)", 120, row(8), 1400},
    {Page::Details, "Edge", 120, row(9), 1400},
    {Page::Details, "Country", 120, row(10), 1400},
    {Page::Details, "Denomination", grp(0), row(11), 1230},
    {Page::Details, "Metal", grp(1), row(11), 1230},
    {Page::Details, "Shape", grp(2), row(11), 1230},
    {Page::Details, "Condition", grp(0), row(12), 1230},
    {Page::Details, "Mint", grp(1), row(12), 1230},
    {Page::Details, "Mintage", grp(2), row(12), 1230},
    {Page::Details, "Dia-Thickness-Weight", 420, row(13), 2100},
    {Page::Details, "Date", 3960, row(13), 400},
    {Page::Details, "Quantity", 5980, row(13), 700},
    {Page::InfoNotes, "Varieties", 120, 120, 1300},
    {Page::InfoNotes, "Remarks", 120, 960, 1300},
    {Page::InfoNotes, "Period", 120, 1800, 1300},
    {Page::InfoNotes, "History", 120, 2640, 1300},
    {Page::InfoNotes, "Notes", 120, 3480, 1300},
    {Page::InfoNotes, "On loan to", 5160, 3480, 900},
    {Page::InfoNotes, "Date", 5160, 3900, 900},
    {Page::InfoNotes, "Purchase Value", 120, 4320, 1400},
    {Page::InfoNotes, "Current Value", 3300, 4320, 1200},
}};

inline constexpr std::array<Box, 46> kBoxes{{
    {Page::Details, "Text12", 1140, row(1), 1500, kBoxH},
    {Page::Details, "Picture3", 3690, row(1) - 45, 405, 375, Role::CopyFlag, "Copy"},
    {Page::Details, "Text5", 5990, row(1), 1200, kBoxH},
    {Page::Details, "Text3", 1560, row(2), 6495, kBoxH},
    {Page::Details, "Text6", 1560, row(3), 6495, kBoxH},
    {Page::Details, "SSCommand1", 8100, row(3), 300, kBoxH, Role::ListButton, "Obverse_Design"},
    {Page::Details, "Text7", 1560, row(4), 6495, kBoxH},
    {Page::Details, "SSCommand2", 8100, row(4), 300, kBoxH, Role::ListButton, "Obverse_Legend"},
    {Page::Details, "Text8", 1560, row(5), 6495, kBoxH},
    {Page::Details, "Text9", 1560, row(6), 6495, kBoxH},
    {Page::Details, "SSCommand4", 8100, row(6), 300, kBoxH, Role::ListButton, "Reverse_Design"},
    {Page::Details, "Text10", 1560, row(7), 6495, kBoxH},
    {Page::Details, "SSCommand5", 8100, row(7), 300, kBoxH, Role::ListButton, "Reverse_Legend"},
    {Page::Details, "Text11", 1560, row(8), 6495, kBoxH},
    {Page::Details, "Text13", 1560, row(9), 6495, kBoxH},
    {Page::Details, "SSCommand6", 8100, row(9), 300, kBoxH, Role::ListButton, "Edge"},
    {Page::Details, "Text14", 1560, row(10), 6495, kBoxH},
    {Page::Details, "SSCommand3", 8100, row(10), 300, kBoxH, Role::ListButton, "Country"},
    {Page::Details, "Text15", grp(0) + 1230, row(11), 1230, kBoxH},
    {Page::Details, "SSCommand7", grp(0) + 2490, row(11), 300, kBoxH, Role::ListButton, "Denomination"},
    {Page::Details, "Text16", grp(1) + 1230, row(11), 1230, kBoxH},
    {Page::Details, "SSCommand8", grp(1) + 2490, row(11), 300, kBoxH, Role::ListButton, "Metal"},
    {Page::Details, "Text17", grp(2) + 1230, row(11), 1230, kBoxH},
    {Page::Details, "SSCommand9", grp(2) + 2490, row(11), 300, kBoxH, Role::ListButton, "Shape"},
    {Page::Details, "Text18", grp(0) + 1230, row(12), 1230, kBoxH},
    {Page::Details, "SSCommand11", grp(0) + 2490, row(12), 300, kBoxH, Role::ListButton, "Condition"},
    {Page::Details, "Text19", grp(1) + 1230, row(12), 1230, kBoxH},
    {Page::Details, "SSCommand10", grp(1) + 2490, row(12), 300, kBoxH, Role::ListButton, "Mint"},
    {Page::Details, "Text20", grp(2) + 1230, row(12), 1230, kBoxH},
    {Page::Details, "SSCommand12", grp(2) + 2490, row(12), 300, kBoxH, Role::ListButton, "Mintage"},
    {Page::Details, "Text21", 2520, row(13), 420, kBoxH},
    {Page::Details, "Text4", 2970, row(13), 420, kBoxH},
    {Page::Details, "Text22", 3420, row(13), 420, kBoxH},
    {Page::Details, "Text25", 4380, row(13), 1150, kBoxH},
    {Page::Details, "SSCommand13", 5560, row(13), 300, kBoxH, Role::CalendarButton, "Date"},
    {Page::Details, "Text26", 6700, row(13), 1200, kBoxH},
    {Page::InfoNotes, "Text27", 1560, 120, 6855, 735},
    {Page::InfoNotes, "Text28", 1560, 960, 6855, 735},
    {Page::InfoNotes, "Text29", 1560, 1800, 6855, 735},
    {Page::InfoNotes, "Text30", 1560, 2640, 6855, 735},
    {Page::InfoNotes, "Text31", 1560, 3480, 3495, 735},
    {Page::InfoNotes, "Text34", 6120, 3480, 2295, kBoxH},
    {Page::InfoNotes, "Text35", 6120, 3900, 1350, kBoxH},
    {Page::InfoNotes, "SSCommand14", 7500, 3900, 300, kBoxH, Role::CalendarButton, "On_Loan_Date"},
    {Page::InfoNotes, "Value1", 1560, 4320, 1500, kBoxH},
    {Page::InfoNotes, "Value2", 4560, 4320, 1500, kBoxH},
}};

// The object name of the pick-list or calendar button that serves a field;
// empty for a field without one.
constexpr std::string_view buttonFor(std::string_view field)
{
    for (const Box& b : kBoxes)
        if ((b.role == Role::ListButton || b.role == Role::CalendarButton) && b.field == field)
            return b.control;
    return {};
}

// Tab order of each page: the boxes in row order, each button straight after
// its box; the Copy picture last on the Details page.
inline constexpr std::array<std::string_view, 35> kDetailsTabOrder{
    "Text12",     "Text3",      "Text6",       "SSCommand1", "Text7",       "SSCommand2", "Text8",
    "Text9",      "SSCommand4", "Text10",      "SSCommand5", "Text11",      "Text13",     "SSCommand6",
    "Text14",     "SSCommand3", "Text15",      "SSCommand7", "Text16",      "SSCommand8", "Text17",
    "SSCommand9", "Text18",     "SSCommand11", "Text19",     "SSCommand10", "Text20",     "SSCommand12",
    "Text21",     "Text4",      "Text22",      "Text25",     "SSCommand13", "Text26",     "Picture3"};

inline constexpr std::array<std::string_view, 10> kInfoTabOrder{"Text27", "Text28", "Text29",      "Text30", "Text31",
                                                                "Text34", "Text35", "SSCommand14", "Value1", "Value2"};

namespace detail {
constexpr bool hasFieldBox(std::string_view control)
{
    for (const FieldBox& f : kFieldBoxes)
        if (f.control == control)
            return true;
    return false;
}
constexpr bool fieldBoxesAreFields()
{
    for (const FieldBox& f : kFieldBoxes)
        if (!store::isEntryField(f.field))
            return false;
    return true;
}
// By name rather than through pickListFor: a sanitizer build cannot compare
// the address it returns at compile time.
constexpr bool hasPickList(std::string_view field)
{
    for (const store::PickList& pl : store::kPickLists)
        if (pl.field == field)
            return true;
    return false;
}
constexpr bool isDateDisplay(std::string_view field)
{
    for (const dates::DatePair& p : dates::kDatePairs)
        if (p.display == field)
            return true;
    return false;
}
constexpr bool boxesAgreeWithTables()
{
    for (const Box& b : kBoxes) {
        const bool ok = b.role == Role::FieldBox         ? hasFieldBox(b.control)
                        : b.role == Role::ListButton     ? hasPickList(b.field)
                        : b.role == Role::CalendarButton ? isDateDisplay(b.field)
                                                         : b.field == "Copy";
        if (!ok)
            return false;
    }
    return true;
}
} // namespace detail
static_assert(detail::boxesAgreeWithTables(), "every box is a field's, every button serves a pick list or a date pair");
static_assert(detail::fieldBoxesAreFields(), "every field box shows a field of an entry");

} // namespace mainwindow
