/*
 * Carries out the Edit menu's copy, paste and options for the entry shown by the host. Copy and
 * paste take the chosen sections from the options window, made on first use, and work on the
 * run-wide buffer through the host's field texts.
 */
#include "transfer/copypaste.h"

#include "store/collectionfolder.h"
#include "transfer/copybuffer.h"
#include "transfer/copyoptionswindow.h"
#include "ui/entryhost.h"
#include "ui/messagebox.h"

namespace transfer {

CopyPaste::CopyPaste(ui::EntryHost& host) : m_host(host) {}
CopyPaste::~CopyPaste() = default;

CopyOptionsWindow& CopyPaste::options()
{
    // Made only on first need, with the host window as its parent; the unique_ptr owns it.
    if (!m_options)
        m_options = std::make_unique<CopyOptionsWindow>(m_host.hostWindow());
    return *m_options;
}

void CopyPaste::showOptions() { options().showModal(); }

void CopyPaste::copyEntry()
{
    const Sections sections = options().sections();
    // With no section chosen, nothing is copied and the buffer is unchanged. The options window
    // opens so that one can be chosen.
    if (!sections.any()) {
        ui::notice(m_host.hostWindow(), QStringLiteral("No section(s) selected for copy"));
        options().showModal();
        return;
    }
    copySections(transfer::copyBuffer(), sections, [this](const QString& field) { return m_host.fieldText(field); });
}

void CopyPaste::pasteEntry()
{
    const CopyBuffer& buffer = transfer::copyBuffer();
    // This runs before sections are checked: an empty marker slot means nothing was ever copied.
    if (bufferEmpty(buffer)) {
        ui::notice(m_host.hostWindow(), QStringLiteral("No information to Paste - Copy entry first"));
        return;
    }
    const Sections sections = options().sections();
    if (!sections.any()) {
        ui::notice(m_host.hostWindow(), QStringLiteral("No section(s) selected for pasting"));
        options().showModal();
        return;
    }
    // Nothing is written unless the user confirms, since a paste overwrites boxes with empty texts
    // too.
    if (!ui::confirm(m_host.hostWindow(), QStringLiteral("Paste into current entry")))
        return;
    pasteSections(buffer, sections,
                  [this](const QString& field, const QString& text) { m_host.setFieldText(field, text); });
}

} // namespace transfer
