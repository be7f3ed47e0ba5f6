/*
 * Shows the calendar window for one date pair over the host's window and returns once it closes.
 */
#include "dates/calendar.h"

#include "dates/calendarwindow.h"
#include "dates/datetexts.h"
#include "ui/entryhost.h"
#include "ui/modal.h"

namespace dates {

void openCalendar(ui::EntryHost& host, const dates::DatePair& target)
{
    CalendarWindow window(host, target, host.hostWindow());
    ui::runModal(window);
}

} // namespace dates
