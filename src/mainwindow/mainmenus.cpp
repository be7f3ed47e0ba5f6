// The main window's menus: one table of items, each with its object name,
// caption, shortcut and command.
#include "mainwindow/mainwindow.h"

#include "mainwindow/aboutbox.h"
#include "mainwindow/helpviewer.h"
#include "mainwindow/places.h"
#include "objects/openobjectwindow.h"
#include "reports/printoptions.h"
#include "search/searchcommands.h"
#include "store/collectionfolder.h"
#include "transfer/copypaste.h"
#include "transfer/csvwindow.h"
#include "transfer/moveinwindow.h"
#include "ui/menukeys.h"
#include "ui/modal.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace mainwindow {

// Builds the menu bar from tables, one call to addMenu per menu. Items with a slot are connected
// directly. Items without one are connected afterwards by object name through on, which saves the
// shown entry before the command runs. The Recent Collections submenu is added to File by hand and
// refilled each time File opens.
void MainWindow::buildMenus()
{
    // The caption is UTF-8 with & marking the accelerator; a caption of "-" makes a separator. A
    // null slot leaves the item to be connected later.
    struct Item {
        const char* name;
        const char* caption;
        QKeySequence key;
        void (MainWindow::*slot)();
    };
    // Returns the menu so the File menu can take the recent submenu afterwards.
    const auto addMenu = [this](const char* name, const char* caption, std::initializer_list<Item> items) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(caption));
        menu->setObjectName(QString::fromLatin1(name));
        for (const Item& it : items) {
            // Wrapping in QByteArray compares the text. Comparing the raw char pointers would
            // compare addresses.
            if (QByteArray(it.caption) == "-") {
                QAction* sep = menu->addSeparator();
                sep->setObjectName(QString::fromLatin1(it.name));
                continue;
            }
            QAction* a = menu->addAction(QString::fromUtf8(it.caption));
            a->setObjectName(QString::fromLatin1(it.name));
            a->setShortcut(it.key);
            // The shortcut fires only while this window is active, not from other top-level
            // windows such as the browser.
            a->setShortcutContext(Qt::WindowShortcut);
            if (it.slot)
                connect(a, &QAction::triggered, this, it.slot);
        }
        return menu;
    };

    // The page switches and Exit connect directly. The rest of File goes through on below.
    QMenu* file =
        addMenu("mnufile", "&File",
                {{"mnudetails", "&Details Tab", QKeySequence(Qt::Key_F2), &MainWindow::showDetails},
                 {"mnutracks", "&Info / Notes Tab", QKeySequence(Qt::Key_F3), &MainWindow::showInfoNotes},
                 {"lineobj", "-", {}, nullptr},
                 {"mnusound", "&Objects (Pictures / Sounds etc.)", QKeySequence(Qt::Key_F4), nullptr},
                 {"line1", "-", {}, nullptr},
                 {"mnuprintview", "&Print/View Reports", QKeySequence(Qt::Key_F11), nullptr},
                 {"linecollection", "-", {}, nullptr},
                 {"mnubackup", "&Back Up Collection...", {}, nullptr},
                 {"mnurestore", "Res&tore from Backup...", {}, nullptr},
                 {"mnuimportcsv", "I&mport from CSV...", {}, nullptr},
                 {"mnuexportcsv", "E&xport to CSV...", {}, nullptr},
                 {"mnuimport", "Import from &Another Program...", {}, nullptr},
                 {"mnuexportpackage", "Export Collection Pac&kage...", {}, nullptr},
                 {"lineopencollection", "-", {}, nullptr},
                 {"mnuopencollection", "Open &Collection...", {}, nullptr},
                 {"mnunewcollection", "&New Collection...", {}, nullptr},
                 {"lineprints", "-", {}, nullptr},
                 {"mnuexit", "&Exit Collection", QKeySequence(Qt::CTRL | Qt::Key_E), &MainWindow::exitCollection}});
    // The collections opened before, in the group of the two above.
    m_recent = new QMenu(QStringLiteral("&Recent Collections"), file);
    m_recent->setObjectName(QStringLiteral("mnurecentcollections"));
    // The menu and its action share one object name, so a search for either type by that name
    // finds it.
    m_recent->menuAction()->setObjectName(QStringLiteral("mnurecentcollections"));
    // Inserted before the lineprints separator, so it follows Open and New Collection and comes
    // before the line above Exit.
    file->insertMenu(findChild<QAction*>(QStringLiteral("lineprints")), m_recent);
    // Refilled each time File opens so the list is current. It is filled once now so the submenu's
    // enabled state is right from the start.
    connect(file, &QMenu::aboutToShow, this, &MainWindow::fillRecentCollections);
    fillRecentCollections();
    // These slots are connected directly without a commit in front; each runs its work through
    // run.
    addMenu("mnucontrols", "&Controls",
            {{"mnuadd", "&Add entry", QKeySequence(Qt::CTRL | Qt::Key_A), &MainWindow::addEntry},
             {"mnulineh", "-", {}, nullptr},
             {"mnufirst", "&First entry", QKeySequence(Qt::CTRL | Qt::Key_F), &MainWindow::firstEntry},
             {"mnulast", "&Last entry", QKeySequence(Qt::CTRL | Qt::Key_L), &MainWindow::lastEntry},
             {"mnunext", "&Next entry", QKeySequence(Qt::CTRL | Qt::Key_N), &MainWindow::nextEntry},
             {"mnuprev", "&Previous entry", QKeySequence(Qt::CTRL | Qt::Key_P), &MainWindow::previousEntry},
             {"mnuline", "-", {}, nullptr},
             {"mnudel", "&Delete entry", QKeySequence(Qt::CTRL | Qt::Key_D), &MainWindow::deleteEntry}});
    addMenu("mnuedit", "&Edit",
            {{"mnuoptions", "&Options", {}, nullptr},
             {"lineopt", "-", {}, nullptr},
             {"mnucopyentry", "&Copy Entry", {}, nullptr},
             {"linecc", "-", {}, nullptr},
             {"mnueditpaste", "&Paste Entry", {}, nullptr},
             {"linedeleted", "-", {}, nullptr},
             {"mnudeleted", "Recently &Deleted...", {}, nullptr}});
    addMenu("mnuutils", "&Search",
            {{"mnusrchoptions", "&Options", QKeySequence(Qt::CTRL | Qt::Key_O), nullptr},
             {"linee", "-", {}, nullptr},
             {"mnussearch", "&Previous Entry", QKeySequence(Qt::Key_F8), nullptr},
             {"mnucsearch", "&Next Entry", QKeySequence(Qt::Key_F9), nullptr},
             {"linegoto", "-", {}, nullptr},
             {"mnugoto", "&Goto", QKeySequence(Qt::CTRL | Qt::Key_G), nullptr}});
    // Browse, Photos and Statistics save the entry themselves before opening. Change Entry Order
    // goes through on.
    addMenu("mnutools", "&Tools",
            {{"mnunoentry", "&Number of Entries", {}, &MainWindow::countEntries},
             {"lineorder", "-", {}, nullptr},
             {"mnuchangeorder", "&Change Entry Order", {}, nullptr},
             {"mnuupdateeo", "&Update Entry Order", QKeySequence(Qt::CTRL | Qt::Key_U), &MainWindow::updateEntryOrder},
             {"linebrowse", "-", {}, nullptr},
             {"mnubrowse", "&Browse Collection", QKeySequence(Qt::Key_F6), &MainWindow::browseCollection},
             {"mnuphotos", "&Photos...", QKeySequence(Qt::Key_F7), &MainWindow::showPhotos},
             {"linestatistics", "-", {}, nullptr},
             {"mnustatistics", "&Statistics...", QKeySequence(Qt::Key_F12), &MainWindow::showStatistics}});
    addMenu("mnuhelp", "&Help",
            {{"mnuContents", "&Contents ...", QKeySequence(Qt::Key_F1), nullptr},
             {"mnuliner", "-", {}, nullptr},
             {"mnuahelp", "&How to Use Help", {}, nullptr},
             {"mnulinej", "-", {}, nullptr},
             {"mnuabout", "&About", {}, nullptr}});

    // Looks the action up by the object name from the tables, unchecked, so the name must exist. A
    // failed save of the shown entry stops the command.
    const auto on = [this](const char* name, auto&& f) {
        QAction* a = findChild<QAction*>(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, f] {
            // Every dialog sees the entry as the user left it.
            if (commitEntry())
                f();
        });
    };
    on("mnusound", [this] { objects::openObjectWindow(*this); });
    on("mnuprintview", [this] { reports::openPrintOptions(*this); });
    on("mnubackup", [this] { backUpTo(this); });
    on("mnurestore", [this] { showRestore(); });
    on("mnudeleted", [this] { showDeleted(); });
    // The entry order is read again only when the import reports true.
    on("mnuimportcsv", [this] {
        if (transfer::importCsv(this))
            updateEntryOrder();
    });
    on("mnuexportcsv", [this] { transfer::exportCsv(this); });
    on("mnuexportpackage", [this] { transfer::exportPackage(this); });
    on("mnuimport", [this] {
        if (transfer::importFromAnotherProgram(this))
            updateEntryOrder();
    });
    // switchCollection does nothing with an empty folder, so an empty result from pickCollection
    // changes nothing.
    on("mnuopencollection", [this] { switchCollection(pickCollection(this, false)); });
    on("mnunewcollection", [this] { switchCollection(pickCollection(this, true)); });
    on("mnuoptions", [this] { m_copyPaste->showOptions(); });
    on("mnucopyentry", [this] { m_copyPaste->copyEntry(); });
    on("mnueditpaste", [this] { m_copyPaste->pasteEntry(); });
    on("mnusrchoptions", [this] { m_search->showOptions(); });
    on("mnussearch", [this] { m_search->findPrevious(); });
    on("mnucsearch", [this] { m_search->findNext(); });
    on("mnugoto", [this] { m_search->gotoEntry(); });
    on("mnuchangeorder", [this] { m_search->changeOrder(); });
    on("mnuContents", [this] { HelpViewer::showContents(this); });
    on("mnuahelp", [this] { HelpViewer::showHowToUse(this); });
    on("mnuabout", [this] {
        // The box lives on the stack and runs modally to its end.
        AboutBox about(this);
        ui::runModal(about);
    });
}

// Lists the recent folders except the one open now, numbered from 1 with the number as
// accelerator. Each item saves the shown entry, then asks collectionToOpen for the folder and
// switches to it.
void MainWindow::fillRecentCollections()
{
    m_recent->clear();
    int n = 0;
    for (const QString& folder : recentCollections()) {
        // Absolute paths are compared, so a relative or differently written path to the open
        // collection is still left out.
        if (QFileInfo(folder).absoluteFilePath() == QFileInfo(store::appDir()).absoluteFilePath())
            continue;
        ++n;
        QString shown = QDir::toNativeSeparators(folder);
        // Doubles each & so a path shows literally. "C:\A&B" becomes "&1 C:\A&&B" and shows as "1
        // C:\A&B" with the 1 as accelerator.
        shown.replace(u'&', QStringLiteral("&&"));
        QAction* a = m_recent->addAction(QStringLiteral("&%1 %2").arg(n).arg(shown));
        a->setObjectName(QStringLiteral("mnurecentcollection%1").arg(n));
        connect(a, &QAction::triggered, this, [this, folder] {
            if (commitEntry())
                switchCollection(collectionToOpen(this, folder));
        });
    }
    // With no other folder listed the submenu is greyed out.
    m_recent->menuAction()->setEnabled(n > 0);
}

} // namespace mainwindow
