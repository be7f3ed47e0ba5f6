#include "reports/printoptions.h"

#include "reports/printwindow.h"
#include "ui/entryhost.h"
#include "ui/hourglass.h"
#include "ui/modal.h"

namespace reports {

void openPrintOptions(ui::EntryHost& host)
{
    ui::Hourglass busy;
    // Made afresh at every opening, so each starts from the defaults.
    PrintWindow prints(host, host.hostWindow());
    ui::runModal(prints);
}

} // namespace reports
