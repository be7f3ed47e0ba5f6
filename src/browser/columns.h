#pragma once
// The fields the collection browser can show as columns, with the caption
// each one is shown under: the main window's caption for the field, told
// apart where one caption there serves two fields.

#include "store/fields.h"
#include "store/texts.h"

#include <QString>
#include <QStringList>
#include <array>
#include <string_view>

namespace browser {

struct ColumnCaption {
    std::string_view field;
    std::string_view caption;
};

inline constexpr std::array<ColumnCaption, 36> kColumnCaptions{{
    {"OLE_Picture", "Picture"},
    {"Number", "Number"},
    {"Copy", "Copy"},
    {"ID", "Entry ID Number"},
    {"Topic", "Topic"},
    {"Obverse_Design", "Obverse Design"},
    {"Obverse_Legend", "Obverse Legend"},
    {"Obverse_Designer", "Obverse Designer(s)"},
    {"Reverse_Design", "Reverse Design"},
    {"Reverse_Legend", "Reverse Legend"},
    {"Reverse_Designer", "Reverse Designer(s)"},
    {"Edge", "Edge"},
    {"Country", "Country"},
    {"Denomination", "Denomination"},
    {"Metal", "Metal"},
    {"Shape", "Shape"},
    {"Condition", "Condition"},
    {"Mint", "Mint"},
    {"Mintage", "Mintage"},
    {"Diameter", "Diameter"},
    {"Thickness", "Thickness"},
    {"Weight", "Weight"},
    {"Date", "Date"},
    {"Date_", "Date (sortable)"},
    {"Quantity", "Quantity"},
    {"Varieties", "Varieties"},
    {"Remarks", "Remarks"},
    {"Period", "Period"},
    {"History", "History"},
    {"Notes", "Notes"},
    {"On_Loan_to", "On loan to"},
    {"On_Loan_Date", "On loan date"},
    {"On_Loan_Date_", "On loan date (sortable)"},
    {"Purchase", "Purchase Value"},
    {"Present_day", "Current Value"},
    {"ferlo", "Marker"},
}};

inline constexpr std::array<std::string_view, 10> kDefaultColumns{"OLE_Picture", "Number", "Country",   "Denomination",
                                                                  "Date",        "Metal",  "Condition", "Purchase",
                                                                  "Present_day", "Topic"};

// The caption of a field; the field's own name for one the table lacks.
inline QString captionOf(const QString& field)
{
    for (const ColumnCaption& c : kColumnCaptions)
        if (store::latin1(c.field) == field)
            return store::latin1(c.caption);
    return field;
}

inline QStringList defaultColumns()
{
    QStringList out;
    for (std::string_view f : kDefaultColumns)
        out << store::latin1(f);
    return out;
}

// Every field of the entries, in the order of the field table.
inline QStringList allFields()
{
    QStringList out;
    for (const store::FieldDef& f : store::kEntryFields)
        out << store::latin1(f.name);
    return out;
}

// The fields the filter looks in: every field of the entry but the picture,
// whichever columns are shown.
inline QStringList searchedFields()
{
    QStringList out;
    for (const store::FieldDef& f : store::kEntryFields)
        if (f.type != store::FieldType::Object)
            out << store::latin1(f.name);
    return out;
}

} // namespace browser
