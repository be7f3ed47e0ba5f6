#include "dates/calendar.h"

#include "dates/frmcal.h"
#include "store/module1.h"
#include "ui/entryhost.h"
#include "ui/modal.h"

namespace dates {

void openCalendar(ui::EntryHost& host, const QString& target)
{
    store::module1().CalendarTarget = target;
    frmcal window(host, host.hostWindow());
    ui::runModal(window);
}

} // namespace dates
