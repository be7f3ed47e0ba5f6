#pragma once
// The collection's tables, described once. Every window, the binder, the
// schema code, copy and paste, search and reports read these tables instead
// of repeating field names.

#include <array>
#include <string_view>

namespace store {

enum class FieldType { Text, Integer, Decimal, Object };

struct FieldDef {
    std::string_view name; // column of the table
    FieldType type;
    int width; // longest text the field takes from typing (0: not a text)
};

inline constexpr std::array<FieldDef, 36> kEntryFields{{
    {"Number", FieldType::Text, 10},
    {"Copy", FieldType::Text, 3},
    {"ID", FieldType::Integer, 0},
    {"Topic", FieldType::Text, 40},
    {"Obverse_Design", FieldType::Text, 40},
    {"Obverse_Legend", FieldType::Text, 40},
    {"Obverse_Designer", FieldType::Text, 40},
    {"Reverse_Design", FieldType::Text, 40},
    {"Reverse_Legend", FieldType::Text, 40},
    {"Reverse_Designer", FieldType::Text, 40},
    {"Edge", FieldType::Text, 40},
    {"Country", FieldType::Text, 40},
    {"Denomination", FieldType::Text, 15},
    {"Metal", FieldType::Text, 15},
    {"Shape", FieldType::Text, 15},
    {"Condition", FieldType::Text, 15},
    {"Mint", FieldType::Text, 15},
    {"Mintage", FieldType::Text, 15},
    {"Diameter", FieldType::Text, 5},
    {"Thickness", FieldType::Text, 5},
    {"Weight", FieldType::Text, 5},
    {"Date", FieldType::Text, 15},
    {"Date_", FieldType::Text, 12},
    {"Quantity", FieldType::Integer, 11},
    {"Varieties", FieldType::Text, 240},
    {"Remarks", FieldType::Text, 240},
    {"Period", FieldType::Text, 240},
    {"History", FieldType::Text, 240},
    {"Notes", FieldType::Text, 240},
    {"On_Loan_to", FieldType::Text, 25},
    {"On_Loan_Date", FieldType::Text, 15},
    {"On_Loan_Date_", FieldType::Text, 15},
    {"Purchase", FieldType::Decimal, 10},
    {"Present_day", FieldType::Decimal, 10},
    {"ferlo", FieldType::Text, 10},
    {"OLE_Picture", FieldType::Object, 0},
}};

// The pick-list table data_tbl.
inline constexpr std::array<FieldDef, 2> kDataTblFields{{
    {"Data", FieldType::Text, 40},
    {"List_Update", FieldType::Text, 40},
}};

// Whether a name is a field of an entry; the tables that name fields check
// themselves against it when the program is built.
constexpr bool isEntryField(std::string_view name)
{
    for (const FieldDef& f : kEntryFields)
        if (f.name == name)
            return true;
    return false;
}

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

} // namespace store
