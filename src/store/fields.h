#pragma once
// The collection's tables, described once. Every window, the binder, the
// schema code, copy and paste, search and reports read these tables instead
// of repeating field names.

#include <array>
#include <string_view>

namespace store {

enum class FieldType { Text, Integer, Decimal, Object };
enum class Section { Details, InfoNotes, Hidden, ObjectWindow };

// What kind of box shows a field; one factory makes each kind.
enum class BoxKind {
    SingleLine,  // a line of text, held to the field's width
    MultiLine,   // several lines, held to the field's width
    WholeNumber, // digits and a sign
    Money,       // an amount with two decimals
    DateDisplay, // the date as the calendar writes it; typed only there
    ReadOnly,    // shown, never typed
    Hidden,      // kept with the entry, never shown
    Flag,        // a hidden Yes / No text that a picture shows
    Object,      // lives in the object window
};

struct FieldDef {
    std::string_view name; // column of ferlo
    FieldType type;
    int width;                // longest text the bound box accepts (0: not a text)
    std::string_view control; // the control bound to it
    Section section;
    BoxKind kind;
};

inline constexpr std::array<FieldDef, 36> kEntryFields{{
    {"Number", FieldType::Text, 10, "Text12", Section::Details, BoxKind::SingleLine},
    {"Copy", FieldType::Text, 3, "Text2", Section::Details, BoxKind::Flag},
    {"ID", FieldType::Integer, 0, "Text5", Section::Details, BoxKind::ReadOnly},
    {"Topic", FieldType::Text, 40, "Text3", Section::Details, BoxKind::SingleLine},
    {"Obverse_Design", FieldType::Text, 40, "Text6", Section::Details, BoxKind::SingleLine},
    {"Obverse_Legend", FieldType::Text, 40, "Text7", Section::Details, BoxKind::SingleLine},
    {"Obverse_Designer", FieldType::Text, 40, "Text8", Section::Details, BoxKind::SingleLine},
    {"Reverse_Design", FieldType::Text, 40, "Text9", Section::Details, BoxKind::SingleLine},
    {"Reverse_Legend", FieldType::Text, 40, "Text10", Section::Details, BoxKind::SingleLine},
    {"Reverse_Designer", FieldType::Text, 40, "Text11", Section::Details, BoxKind::SingleLine},
    {"Edge", FieldType::Text, 40, "Text13", Section::Details, BoxKind::SingleLine},
    {"Country", FieldType::Text, 40, "Text14", Section::Details, BoxKind::SingleLine},
    {"Denomination", FieldType::Text, 15, "Text15", Section::Details, BoxKind::SingleLine},
    {"Metal", FieldType::Text, 15, "Text16", Section::Details, BoxKind::SingleLine},
    {"Shape", FieldType::Text, 15, "Text17", Section::Details, BoxKind::SingleLine},
    {"Condition", FieldType::Text, 15, "Text18", Section::Details, BoxKind::SingleLine},
    {"Mint", FieldType::Text, 15, "Text19", Section::Details, BoxKind::SingleLine},
    {"Mintage", FieldType::Text, 15, "Text20", Section::Details, BoxKind::SingleLine},
    {"Diameter", FieldType::Text, 5, "Text21", Section::Details, BoxKind::SingleLine},
    {"Thickness", FieldType::Text, 5, "Text4", Section::Details, BoxKind::SingleLine},
    {"Weight", FieldType::Text, 5, "Text22", Section::Details, BoxKind::SingleLine},
    {"Date", FieldType::Text, 15, "Text25", Section::Details, BoxKind::DateDisplay},
    {"Date_", FieldType::Text, 12, "Text1", Section::Details, BoxKind::Hidden},
    {"Quantity", FieldType::Integer, 11, "Text26", Section::Details, BoxKind::WholeNumber},
    {"Varieties", FieldType::Text, 240, "Text27", Section::InfoNotes, BoxKind::MultiLine},
    {"Remarks", FieldType::Text, 240, "Text28", Section::InfoNotes, BoxKind::MultiLine},
    {"Period", FieldType::Text, 240, "Text29", Section::InfoNotes, BoxKind::MultiLine},
    {"History", FieldType::Text, 240, "Text30", Section::InfoNotes, BoxKind::MultiLine},
    {"Notes", FieldType::Text, 240, "Text31", Section::InfoNotes, BoxKind::MultiLine},
    {"On_Loan_to", FieldType::Text, 25, "Text34", Section::InfoNotes, BoxKind::SingleLine},
    {"On_Loan_Date", FieldType::Text, 15, "Text35", Section::InfoNotes, BoxKind::DateDisplay},
    {"On_Loan_Date_", FieldType::Text, 15, "Text24", Section::InfoNotes, BoxKind::Hidden},
    {"Purchase", FieldType::Decimal, 10, "Value1", Section::InfoNotes, BoxKind::Money},
    {"Present_day", FieldType::Decimal, 10, "Value2", Section::InfoNotes, BoxKind::Money},
    {"ferlo", FieldType::Text, 10, "Text23", Section::Hidden, BoxKind::Hidden},
    {"OLE_Picture", FieldType::Object, 0, "OLE1", Section::ObjectWindow, BoxKind::Object},
}};

// The pick-list table data_tbl.
inline constexpr std::array<FieldDef, 2> kDataTblFields{{
    {"Data", FieldType::Text, 40, "Text1", Section::Details, BoxKind::SingleLine},
    {"List_Update", FieldType::Text, 40, "Text2", Section::Hidden, BoxKind::Hidden},
}};

// The date pairs: the text the calendar shows and its sortable twin, which
// searches and reports compare.
struct DatePair {
    std::string_view display;  // "05,Mar,1997"
    std::string_view sortable; // "1997,03,05"
};
inline constexpr std::array<DatePair, 2> kDatePairs{{
    {"Date", "Date_"},
    {"On_Loan_Date", "On_Loan_Date_"},
}};

namespace detail {
constexpr bool isFerloField(std::string_view name)
{
    for (const FieldDef& f : kEntryFields)
        if (f.name == name)
            return true;
    return false;
}
constexpr bool datePairsAreFields()
{
    for (const DatePair& p : kDatePairs)
        if (!isFerloField(p.display) || !isFerloField(p.sortable))
            return false;
    return true;
}
} // namespace detail
static_assert(detail::datePairsAreFields(), "both texts of a date pair are fields of ferlo");

inline constexpr std::string_view kEntriesTable = "ferlo";
inline constexpr std::string_view kDataTable = "data_tbl";

// Fields a search or a report condition may name, in the order they are added
// to the lists.
inline constexpr std::array<std::string_view, 20> kConditionFields{"Number",
                                                                   "Obverse_Design",
                                                                   "Obverse_Legend",
                                                                   "Obverse_Designer",
                                                                   "Reverse_Design",
                                                                   "Reverse_Legend",
                                                                   "Reverse_Designer",
                                                                   "Edge",
                                                                   "Denomination",
                                                                   "Metal",
                                                                   "Shape",
                                                                   "Condition",
                                                                   "Mint",
                                                                   "Mintage",
                                                                   "Varieties",
                                                                   "Remarks",
                                                                   "Period",
                                                                   "History",
                                                                   "Notes",
                                                                   "Date_"};

// Fields the entry order may be changed to, in the order shown.
inline constexpr std::array<std::string_view, 17> kOrderFields{"ID",
                                                               "Number",
                                                               "Topic",
                                                               "Obverse_Design",
                                                               "Obverse_Legend",
                                                               "Obverse_Designer",
                                                               "Reverse_Design",
                                                               "Reverse_Legend",
                                                               "Reverse_Designer",
                                                               "Country",
                                                               "Edge",
                                                               "Denomination",
                                                               "Metal",
                                                               "Shape",
                                                               "Condition",
                                                               "Mint",
                                                               "Mintage"};

// Fields a report may be sorted by: the condition fields without the notes.
inline constexpr std::array<std::string_view, 15> kSortFields{
    "Number",         "Obverse_Design",   "Obverse_Legend", "Obverse_Designer", "Reverse_Design",
    "Reverse_Legend", "Reverse_Designer", "Edge",           "Denomination",     "Metal",
    "Shape",          "Condition",        "Mint",           "Mintage",          "Date_"};

const FieldDef* entryField(std::string_view name);
const FieldDef* entryFieldByControl(std::string_view control);

} // namespace store
