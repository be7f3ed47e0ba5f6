#pragma once

namespace ui {
class EntryHost;
}

namespace dates {

struct DatePair;

// Opens the calendar for one date pair of the entry shown (the coin's date
// or the loan date); a chosen day is written into both of its fields.
void openCalendar(ui::EntryHost& host, const DatePair& target);

} // namespace dates
