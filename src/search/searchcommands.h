#pragma once
// The main window's search, goto and entry-order commands.

#include "search/searchcriteria.h"

#include <QPointer>
#include <QString>
#include <memory>

namespace ui {
class EntryHost;
}

namespace search {

class SearchWindow;

class SearchCommands {
public:
    explicit SearchCommands(ui::EntryHost& host);
    ~SearchCommands();

    void showOptions();  // Search > Options
    void findNext();     // F9
    void findPrevious(); // F8
    void gotoEntry();    // Ctrl+G
    void changeOrder();  // Tools > Change Entry Order

    // The search window, made the first time it is shown or read and kept,
    // hidden, until the end of the run.
    SearchWindow& window();

    void findFirstEntry();
    void findNextEntry();
    void findPreviousEntry();
    // The criteria of the chosen fields and operators and the window's texts
    // and joiner.
    QString buildSearchCriteria();
    // What the last find was made of (texts and joiner: the window's now).
    SearchTerms terms();

private:
    enum class Direction { Next, Previous };
    // Takes the fields and operators from the window, as every find does first.
    void takeChoices();
    void findFrom(Direction d);

    ui::EntryHost& m_host;
    QPointer<SearchWindow> m_window;
    // The fields and operators of the last find. An operator box holding
    // anything but an operator leaves the last operator standing.
    QString m_field1;
    QString m_operator1;
    QString m_field2;
    QString m_operator2;
};

} // namespace search
