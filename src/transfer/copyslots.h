/*
 * Maps each of the 31 copy-buffer slots to the section it belongs to and the entry field it
 * carries, in slot order. Slot 1 is the Marker and holds "ferlo". Slots 2 to 22 are Details and
 * slots 23 to 31 are InfoNotes. A compile-time check guards the table: each row must sit at index
 * slot − 1 and name a real entry field, so a reordered, dropped or misspelled row stops the build.
 */
#pragma once
// The 31 slots of the copy buffer: which field of the entry each one holds.
// Copy, paste and their tests all read this one table.

#include "store/fields.h"

#include <array>
#include <string_view>

namespace transfer {

enum class CopySection { Marker, Details, InfoNotes };

struct CopySlot {
    // Slot numbers must run 1, 2, 3 … with no gap or repeat, since slotsAgreeWithFields compares
    // each one with its array index plus one.
    int slot; // 1 ... 31; slot n is CopyBuffer[n - 1]
    CopySection section;
    std::string_view field; // column of ferlo
};

inline constexpr std::array<CopySlot, 31> kCopySlots{{
    {1, CopySection::Marker, "ferlo"},
    {2, CopySection::Details, "Number"},
    {3, CopySection::Details, "Copy"},
    {4, CopySection::Details, "Topic"},
    {5, CopySection::Details, "Obverse_Design"},
    {6, CopySection::Details, "Obverse_Legend"},
    {7, CopySection::Details, "Obverse_Designer"},
    {8, CopySection::Details, "Reverse_Design"},
    {9, CopySection::Details, "Reverse_Legend"},
    {10, CopySection::Details, "Reverse_Designer"},
    {11, CopySection::Details, "Edge"},
    {12, CopySection::Details, "Country"},
    {13, CopySection::Details, "Denomination"},
    {14, CopySection::Details, "Metal"},
    {15, CopySection::Details, "Shape"},
    {16, CopySection::Details, "Condition"},
    {17, CopySection::Details, "Mint"},
    {18, CopySection::Details, "Mintage"},
    {19, CopySection::Details, "Diameter"},
    {20, CopySection::Details, "Weight"},
    {21, CopySection::Details, "Date"},
    {22, CopySection::Details, "Quantity"},
    {23, CopySection::InfoNotes, "Varieties"},
    {24, CopySection::InfoNotes, "Remarks"},
    {25, CopySection::InfoNotes, "Period"},
    {26, CopySection::InfoNotes, "History"},
    {27, CopySection::InfoNotes, "Notes"},
    {28, CopySection::InfoNotes, "Purchase"},
    {29, CopySection::InfoNotes, "Present_day"},
    {30, CopySection::InfoNotes, "On_Loan_to"},
    {31, CopySection::InfoNotes, "On_Loan_Date"},
}};

namespace detail {
// Being constexpr, this runs inside the compiler through the static_assert below. For example, if
// row 5 said slot 6, then i + 1 = 5 ≠ 6 and the build fails.
constexpr bool slotsAgreeWithFields()
{
    for (size_t i = 0; i < kCopySlots.size(); ++i) {
        const CopySlot& s = kCopySlots[i];
        if (s.slot != int(i) + 1 || !store::isEntryField(s.field))
            return false;
    }
    return true;
}
} // namespace detail
static_assert(detail::slotsAgreeWithFields(), "every copy slot names a field of an entry");

} // namespace transfer
