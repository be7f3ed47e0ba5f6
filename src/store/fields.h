#pragma once
// The collection's tables, described once. Every window, the binder, the
// schema code, copy and paste, search and reports read these tables instead
// of repeating field names.

#include <array>
#include <string_view>

namespace store {

enum class FieldType { Text, Integer, Decimal, Object };
enum class Section { Details, InfoNotes, Hidden, ObjectWindow };

struct FieldDef {
    std::string_view name; // column of ferlo
    FieldType type;
    int width;                // longest text the bound box accepts (0: not a text)
    std::string_view control; // the control bound to it
    Section section;
};

inline constexpr std::array<FieldDef, 36> kFerloFields{{
    {"Number", FieldType::Text, 10, "Text12", Section::Details},
    {"Copy", FieldType::Text, 3, "Text2", Section::Details},
    {"ID", FieldType::Integer, 0, "Text5", Section::Details},
    {"Topic", FieldType::Text, 40, "Text3", Section::Details},
    {"Obverse_Design", FieldType::Text, 40, "Text6", Section::Details},
    {"Obverse_Legend", FieldType::Text, 40, "Text7", Section::Details},
    {"Obverse_Designer", FieldType::Text, 40, "Text8", Section::Details},
    {"Reverse_Design", FieldType::Text, 40, "Text9", Section::Details},
    {"Reverse_Legend", FieldType::Text, 40, "Text10", Section::Details},
    {"Reverse_Designer", FieldType::Text, 40, "Text11", Section::Details},
    {"Edge", FieldType::Text, 40, "Text13", Section::Details},
    {"Country", FieldType::Text, 40, "Text14", Section::Details},
    {"Denomination", FieldType::Text, 15, "Text15", Section::Details},
    {"Metal", FieldType::Text, 15, "Text16", Section::Details},
    {"Shape", FieldType::Text, 15, "Text17", Section::Details},
    {"Condition", FieldType::Text, 15, "Text18", Section::Details},
    {"Mint", FieldType::Text, 15, "Text19", Section::Details},
    {"Mintage", FieldType::Text, 15, "Text20", Section::Details},
    {"Diameter", FieldType::Text, 5, "Text21", Section::Details},
    {"Thickness", FieldType::Text, 5, "Text4", Section::Details},
    {"Weight", FieldType::Text, 5, "Text22", Section::Details},
    {"Date", FieldType::Text, 15, "Text25", Section::Details},
    {"Date_", FieldType::Text, 12, "Text1", Section::Details},
    {"Quantity", FieldType::Integer, 11, "Text26", Section::Details},
    {"Varieties", FieldType::Text, 240, "Text27", Section::InfoNotes},
    {"Remarks", FieldType::Text, 240, "Text28", Section::InfoNotes},
    {"Period", FieldType::Text, 240, "Text29", Section::InfoNotes},
    {"History", FieldType::Text, 240, "Text30", Section::InfoNotes},
    {"Notes", FieldType::Text, 240, "Text31", Section::InfoNotes},
    {"On_Loan_to", FieldType::Text, 25, "Text34", Section::InfoNotes},
    {"On_Loan_Date", FieldType::Text, 15, "Text35", Section::InfoNotes},
    {"On_Loan_Date_", FieldType::Text, 15, "Text24", Section::InfoNotes},
    {"Purchase", FieldType::Decimal, 10, "Value1", Section::InfoNotes},
    {"Present_day", FieldType::Decimal, 10, "Value2", Section::InfoNotes},
    {"ferlo", FieldType::Text, 10, "Text23", Section::Hidden},
    {"OLE_Picture", FieldType::Object, 0, "OLE1", Section::ObjectWindow},
}};

// The pick-list table data_tbl.
inline constexpr std::array<FieldDef, 2> kDataTblFields{{
    {"Data", FieldType::Text, 40, "Text1", Section::Details},
    {"List_Update", FieldType::Text, 40, "Text2", Section::Hidden},
}};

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

const FieldDef* ferloField(std::string_view name);
const FieldDef* ferloFieldByControl(std::string_view control);

} // namespace store
