#include "dates/calendar.h"

#include "dates/frmcal.h"
#include "ui/entryhost.h"

namespace dates {

void openCalendar(ui::EntryHost& host, const store::DatePair& target)
{
    frmcal window(host, target, host.hostWindow());
    window.exec();
}

} // namespace dates
