#include "picklists/picklist.h"

#include "picklists/picklistwindow.h"
#include "store/picklisttable.h"
#include "store/storeerror.h"
#include "store/texts.h"
#include "ui/entryhost.h"
#include "ui/messagebox.h"
#include "ui/modal.h"
#include "ui/reported.h"

#include <QLabel>

namespace picklists {

void openPickList(ui::EntryHost& host, const store::PickList& list)
{
    const QString category = store::latin1(list.category);
    // The pick-list file may have gone missing or bad while the program ran.
    ui::runReported(host.hostWindow(), [&] {
        PickListWindow window(host, list, host.hostWindow());
        window.heading()->setText(category);
        window.listValues().setRecordSource(categorySource(category));
        window.listValues().refresh();
        ui::runModal(window);
    });
}

} // namespace picklists
