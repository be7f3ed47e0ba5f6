#pragma once
// The main window's search, goto and entry-order commands.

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

    void FindFirstEntry();
    void FindNextEntry();
    void FindPreviousEntry();
    // The criteria of the search globals and the window's texts and joiner.
    QString BuildSearchCriteria();

private:
    enum class Direction { Next, Previous };
    void setSearchGlobals();
    void findFrom(Direction d);

    ui::EntryHost& m_host;
    QPointer<SearchWindow> m_window;
};

} // namespace search
