/*
 * Carries out the main window's search commands against the host's main record set, using one
 * search window that is made on first use and then kept. Every find first copies the window's
 * fields and operators into the members through takeChoices. It then commits the entry being
 * edited and runs the record set's find inside runReported, with criteria built from those members
 * and the window's current texts and joiner. Find First Entry is started by the window's own
 * signal, while Next and Previous reopen the window when no text is entered. Goto and entry order
 * build a new modal dialog on every call.
 */
#include "search/searchcommands.h"

#include "search/entryorder.h"
#include "search/entryorderwindow.h"
#include "search/gotowindow.h"
#include "search/searchcriteria.h"
#include "search/searchwindow.h"
#include "store/collectionfolder.h"
#include "store/recordset.h"
#include "store/storeerror.h"
#include "ui/entryhost.h"
#include "ui/hourglass.h"
#include "ui/messagebox.h"
#include "ui/modal.h"
#include "ui/reported.h"

namespace search {

namespace {
const QString kEnterFirst = QStringLiteral("Enter Search String First");
}

SearchCommands::SearchCommands(ui::EntryHost& host) : m_host(host) {}

// m_window is a QPointer, so if the window was already destroyed with its parent, this deletes
// null and does nothing.
SearchCommands::~SearchCommands() { delete m_window; }

SearchWindow& SearchCommands::window()
{
    if (!m_window) {
        m_window = new SearchWindow(m_host.hostWindow());
        // The lambda captures this and lives as long as the window, which the destructor deletes
        // along with the commands object.
        QObject::connect(m_window, &SearchWindow::findFirstRequested, m_window, [this] { findFirstEntry(); });
    }
    return *m_window;
}

void SearchCommands::showOptions() { ui::runModal(window()); }
void SearchCommands::findNext() { findNextEntry(); }
void SearchCommands::findPrevious() { findPreviousEntry(); }

void SearchCommands::gotoEntry()
{
    // Built on the stack, so every Goto gets a new window, destroyed when runModal returns.
    GotoWindow dialog(m_host, m_host.hostWindow());
    ui::runModal(dialog);
}

void SearchCommands::changeOrder()
{
    EntryOrderWindow dialog(m_host, search::entryOrderField(), m_host.hostWindow());
    ui::runModal(dialog);
}

void SearchCommands::takeChoices()
{
    // Reading through window() creates the window if no command has shown it yet.
    const SearchWindow& w = window();
    // An operator box holding anything else leaves the last operator standing.
    if (isSearchOperator(w.operator1()))
        m_operator1 = w.operator1();
    if (isSearchOperator(w.operator2()))
        m_operator2 = w.operator2();
    m_field1 = w.field1();
    m_field2 = w.field2();
}

SearchTerms SearchCommands::terms()
{
    const SearchWindow& w = window();
    // Fields and operators come from the last takeChoices, but texts and joiner are read from the
    // window now, so between finds the result mixes the last choices with whatever is typed at
    // present.
    return {m_field1, m_operator1, w.text1(), w.joiner(), m_field2, m_operator2, w.text2()};
}

QString SearchCommands::buildSearchCriteria() { return search::buildSearchCriteria(terms()); }

void SearchCommands::findFirstEntry()
{
    takeChoices();
    SearchWindow& w = window();
    // Only a text with no character at all is missing; blanks are searched.
    if (w.text1().isEmpty()) {
        ui::notice(&w, kEnterFirst);
        return;
    }
    // busy is ended with done() before the not-found message; on the early returns it ends with
    // its scope.
    ui::Hourglass busy;
    // A failed commit stops the find before the record set is moved.
    if (!m_host.commitEntry())
        return;
    store::RecordSet& rs = m_host.mainRecordSet();
    // When runReported returns false, the command ends with the search window still open.
    if (!ui::runReported(&w, [&] { rs.findFirst(buildSearchCriteria()); }))
        return;
    busy.done();
    if (rs.noMatch()) {
        ui::message(&w, QStringLiteral("Entry not found reselect query"), ui::Icon::Question);
        return;
    }
    // Only a found entry closes the window; on no match it stays open so the query can be changed.
    w.accept();
}

void SearchCommands::findNextEntry() { findFrom(Direction::Next); }
void SearchCommands::findPreviousEntry() { findFrom(Direction::Previous); }

void SearchCommands::findFrom(Direction d)
{
    takeChoices();
    QWidget* host = m_host.hostWindow();
    // With no first text, the window is shown again instead of searching, and no find runs after
    // it closes.
    if (window().text1().isEmpty()) {
        ui::notice(host, kEnterFirst);
        ui::runModal(window());
        return;
    }
    if (!m_host.commitEntry())
        return;
    store::RecordSet& rs = m_host.mainRecordSet();
    // The criteria are built inside the lambda, so building them runs under runReported too.
    const bool ran = ui::runReported(host, [&] {
        if (d == Direction::Next)
            rs.findNext(buildSearchCriteria());
        else
            rs.findPrevious(buildSearchCriteria());
    });
    if (!ran)
        return;
    // No match only brings a notice; the window is not reopened here.
    if (rs.noMatch())
        ui::notice(host, d == Direction::Next ? QStringLiteral("Further entries not found - reselect query")
                                              : QStringLiteral("Previous entries not found - reselect query"));
}

} // namespace search
