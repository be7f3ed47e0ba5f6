#pragma once

namespace store {
struct DatePair;
}
namespace ui {
class EntryHost;
}

namespace dates {

// Opens the calendar for one date pair of the entry shown (the coin's date
// or the loan date); a chosen day is written into both of its fields.
void openCalendar(ui::EntryHost& host, const store::DatePair& target);

} // namespace dates
