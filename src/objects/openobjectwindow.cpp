#include "objects/openobjectwindow.h"

#include "objects/objectwindow.h"
#include "store/storeerror.h"
#include "store/texts.h"
#include "ui/entryhost.h"
#include "ui/hourglass.h"
#include "ui/messagebox.h"
#include "ui/modal.h"

namespace objects {

void openObjectWindow(ui::EntryHost& host)
{
    const QString damaged = QStringLiteral("Error - Object File has been damaged or is corrupted");
    ui::Hourglass busy;
    // Made afresh at every opening, so the entry is read as it was last saved.
    ObjectWindow form(host.hostWindow());
    try {
        form.load();
        QString topic = host.fieldText(QStringLiteral("Topic"));
        topic.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")); // shown as typed, not as a marker
        form.setWindowTitle(QStringLiteral("[ Object for :- ") + topic + QStringLiteral(" ]"));
        const QString id = host.fieldText(QStringLiteral("ID")).trimmed();
        // Only an entry's own number can find it; anything else is the error
        // it would be for the criteria.
        if (!store::allDigits(id))
            throw store::StoreError(QStringLiteral("No entry ID."));
        form.entries().findFirst(QStringLiteral("ID = ") + id);
        if (form.entries().noMatch()) {
            ui::notice(host.hostWindow(), damaged);
            return;
        }
    } catch (const store::StoreError&) {
        ui::notice(host.hostWindow(), damaged);
        return;
    }
    busy.done();
    ui::runModal(form);
}

} // namespace objects
