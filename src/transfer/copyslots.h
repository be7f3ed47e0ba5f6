#pragma once
// The 31 slots of the copy buffer: which field of the entry each one holds and
// from which box of the main window it is read and written. Copy, paste and
// their tests all read this one table.

#include "store/fields.h"

#include <array>
#include <string_view>

namespace transfer {

enum class CopySection { Marker, Details, InfoNotes };

struct CopySlot {
    int slot; // 1 ... 31; slot n is CopyBuffer[n - 1]
    CopySection section;
    std::string_view field;   // column of ferlo
    std::string_view control; // box on the main window
};

inline constexpr std::array<CopySlot, 31> kCopySlots{{
    {1, CopySection::Marker, "ferlo", "Text23"},
    {2, CopySection::Details, "Number", "Text12"},
    {3, CopySection::Details, "Copy", "Text2"},
    {4, CopySection::Details, "Topic", "Text3"},
    {5, CopySection::Details, "Obverse_Design", "Text6"},
    {6, CopySection::Details, "Obverse_Legend", "Text7"},
    {7, CopySection::Details, "Obverse_Designer", "Text8"},
    {8, CopySection::Details, "Reverse_Design", "Text9"},
    {9, CopySection::Details, "Reverse_Legend", "Text10"},
    {10, CopySection::Details, "Reverse_Designer", "Text11"},
    {11, CopySection::Details, "Edge", "Text13"},
    {12, CopySection::Details, "Country", "Text14"},
    {13, CopySection::Details, "Denomination", "Text15"},
    {14, CopySection::Details, "Metal", "Text16"},
    {15, CopySection::Details, "Shape", "Text17"},
    {16, CopySection::Details, "Condition", "Text18"},
    {17, CopySection::Details, "Mint", "Text19"},
    {18, CopySection::Details, "Mintage", "Text20"},
    {19, CopySection::Details, "Diameter", "Text21"},
    {20, CopySection::Details, "Weight", "Text22"},
    {21, CopySection::Details, "Date", "Text25"},
    {22, CopySection::Details, "Quantity", "Text26"},
    {23, CopySection::InfoNotes, "Varieties", "Text27"},
    {24, CopySection::InfoNotes, "Remarks", "Text28"},
    {25, CopySection::InfoNotes, "Period", "Text29"},
    {26, CopySection::InfoNotes, "History", "Text30"},
    {27, CopySection::InfoNotes, "Notes", "Text31"},
    {28, CopySection::InfoNotes, "Purchase", "Value1"},
    {29, CopySection::InfoNotes, "Present_day", "Value2"},
    {30, CopySection::InfoNotes, "On_Loan_to", "Text34"},
    {31, CopySection::InfoNotes, "On_Loan_Date", "Text35"},
}};

// The date pairs a paste has to keep in line: the display text travels in the
// buffer, the sortable twin is worked out from it afterwards.
struct DateTwin {
    CopySection section;
    std::string_view displayControl;  // Date / On_Loan_Date
    std::string_view sortableControl; // Date_ / On_Loan_Date_
};
inline constexpr std::array<DateTwin, 2> kDateTwins{{
    {CopySection::Details, "Text25", "Text1"},
    {CopySection::InfoNotes, "Text35", "Text24"},
}};

namespace detail {
constexpr bool slotsAgreeWithFields()
{
    for (size_t i = 0; i < kCopySlots.size(); ++i) {
        const CopySlot& s = kCopySlots[i];
        if (s.slot != int(i) + 1)
            return false;
        bool found = false;
        for (const store::FieldDef& f : store::kFerloFields)
            if (f.name == s.field)
                found = f.control == s.control;
        if (!found)
            return false;
    }
    return true;
}
} // namespace detail
static_assert(detail::slotsAgreeWithFields(), "every copy slot names a ferlo field with the box bound to it");

} // namespace transfer
