// The pick-list window and the list editor, driven from the main window's
// pick-list buttons.

#include "mainwindow/mainwindow.h"
#include "picklists/picklisteditor.h"
#include "picklists/picklistwindow.h"
#include "store/collectionfolder.h"
#include "store/picklisttable.h"
#include "store/texts.h"
#include "support/mainwindowtest.h"
#include "support/testsupport.h"

#include <QAction>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using mainwindow::MainWindow;
using picklists::PickListEditor;
using picklists::PickListWindow;
using testsupport::AppDir;

namespace {

using testsupport::info;

// Collects the item texts in display order. A null list yields an empty list, so a window without
// a list reads as having no rows.
QStringList rows(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; list && i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Clicks the centre of the row's rectangle within the viewport, as a user would. The row must be
// below count(), and the list must already be laid out for the rectangle to be real.
void clickRow(QListWidget* list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// Clicks 20 pixels in and 5 pixels above the viewport's bottom edge. This hits empty space only
// when the rows do not fill the viewport, which is why callers first trim the category with
// keepOnly.
void clickBelowRows(QListWidget* list)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, list->viewport()->height() - 5));
}

// Finds a button by object name and clicks it; if no such button exists, the test is marked failed
// with that name as the message. The template keyword is needed because the widget type is a
// template parameter.
template <class W> void press(W* w, const char* name)
{
    if (auto* b = w->template findChild<QAbstractButton*>(QString::fromLatin1(name)))
        b->click();
    else
        QFAIL(name);
}

// Everything a test needs: a fresh application folder and the main window on it.
struct Window : testsupport::MainWindowTest {
    using MainWindowTest::text;
    // Overload that takes a field name as std::string_view; the using-declaration above keeps the
    // base class's text overloads visible beside it.
    QString text(std::string_view field) const { return w.fieldText(store::latin1(field)); }
    // Opens the pick list of a field by its button on the main window.
    void pickList(std::string_view field, const std::function<void(PickListWindow*)>& action)
    {
        // Each pick-list button on the main window is found by the object name that matches its
        // field name.
        QToolButton* b = button(store::latin1(field).toLatin1().constData());
        // If the button is missing, QVERIFY2 returns from pickList before any handler is
        // registered, so the action never runs.
        QVERIFY2(b, field.data());
        // The handler is registered before the click, because the click is what opens the pick
        // list; the action must run while that window is showing.
        testsupport::onModal<PickListWindow>(action);
        b->click();
    }
    // Opens the editor from the pick list; afterwards the pick list's rows
    // (refreshed when the editor closed) are in listed.
    void editor(std::string_view field, const std::function<void(PickListEditor*)>& action)
    {
        // Nests two handlers. The pick list's handler registers the editor's handler and then
        // presses Edit List. Once that press returns, it reads the refreshed rows and rejects the
        // pick list, so the main window's field is left as it was.
        pickList(field, [this, action](PickListWindow* d) {
            testsupport::onModal<PickListEditor>(action);
            press(d, "Command3");
            // Read only after press returns, so listed shows what the pick list holds after the
            // editor has closed.
            listed = rows(d->list());
            d->reject();
        });
    }
    QVariantList dataColumn(const QString& sql, const QVariantList& params = {})
    {
        // Runs SQL against the pick-list data file of this test's application folder and returns
        // the first column of every row.
        return testsupport::queryColumn(dir.data(), sql, params);
    }
    QVariant data(const QString& sql, const QVariantList& params = {})
    {
        // Single-value form of dataColumn against the same data file, also used for statements
        // such as DELETE and INSERT.
        return testsupport::query(dir.data(), sql, params);
    }
    // The expected contents of a category, in the order tests compare against. rowid breaks ties
    // between equal values, so duplicate entries still come back in a fixed order.
    QStringList category(const QString& name)
    {
        QStringList out;
        for (const QVariant& v : dataColumn(
                 u"SELECT Data FROM data_tbl WHERE List_Update = ?1 ORDER BY Data COLLATE TOLVANE, rowid"_s, {name}))
            out << v.toString();
        return out;
    }
    void keepOnly(const QString& name, int n)
    {
        // Keeps the first n values of a category in the same order category uses and deletes the
        // rest; ?1 is bound twice to the same name. With n = 0 the category becomes empty.
        data(u"DELETE FROM data_tbl WHERE List_Update = ?1 AND rowid NOT IN "
             u"(SELECT rowid FROM data_tbl WHERE List_Update = ?1 ORDER BY Data COLLATE TOLVANE LIMIT ?2)"_s,
             {name, n});
    }
    // Filled only by editor(); it stays empty if the editor was never reached.
    QStringList listed;
};

} // namespace

// ---------------------------------------------------------------------------

class TestDatalist : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs init before each test function, so every test starts from the state begin sets
    // up.
    void init() { testsupport::begin(); }
    // Runs after each test function.
    void cleanup() { CHECK_CLEAN(); }

    void windowLayout();
    void eachButtonFillsOnlyItsOwnBox_data();
    void eachButtonFillsOnlyItsOwnBox();
    void okNeedsASelection();
    void clickBelowTheRowsNeedsASelection();
    void cancelAndCloseBoxWriteNothing();
    void returnAndEscapeDoNothing();
    void everyOpeningShowsOnlyItsCategory();
    void emptyCategory();
    void missingPickListFile();
};

// Values are copied out inside the handler and compared only after the window has closed. A
// QCOMPARE inside the lambda would return only from the lambda and leave the dialog open.
void TestDatalist::windowLayout()
{
    Window t;
    QVERIFY(t.open());
    QString title, focus, heading;
    QStringList captions, chain;
    QSize size;
    bool nothingSelected = false, blue = false;
    t.pickList("Metal", [&](PickListWindow* d) {
        title = d->windowTitle();
        size = d->size();
        heading = d->heading()->text();
        // The heading must be drawn in pure blue (0, 0, 255) as its WindowText colour.
        blue = d->heading()->palette().color(QPalette::WindowText) == QColor(0, 0, 255);
        // Both the window's chosen text and the list's selection must be empty, so nothing is
        // preselected on opening.
        nothingSelected = d->selectedText().isEmpty() && d->list()->selectedItems().isEmpty();
        // Captions are gathered in the order Command3, Command1, Command2, which matches the
        // expected Edit List, OK, Cancel order.
        for (const char* b : {"Command3", "Command1", "Command2"})
            if (auto* p = d->findChild<QPushButton*>(QString::fromLatin1(b)))
                captions << p->text();
        if (QWidget* f = d->focusWidget())
            focus = f->objectName();
        QWidget* w = d->focusWidget();
        // Walks from the focus widget through at most four focusable widgets, skipping any with
        // Qt::NoFocus. This gives the tab order starting at OK.
        for (int i = 0; w && i < 4; ++i, w = w->nextInFocusChain()) {
            while (w && w->focusPolicy() == Qt::NoFocus)
                w = w->nextInFocusChain();
            if (w)
                chain << w->objectName();
        }
        // Closes the pick list without choosing, so the main window's fields stay untouched.
        d->reject();
    });
    QCOMPARE(title, u"Data List"_s);
    QCOMPARE(size, QSize(387, 228)); // 5805 x 3420 twips
    QCOMPARE(heading, u"Metal"_s);
    QVERIFY(blue);
    QVERIFY(nothingSelected);
    QCOMPARE(captions, (QStringList{u"&Edit List"_s, u"&OK"_s, u"&Cancel"_s}));
    QCOMPARE(focus, u"Command1"_s);
    QCOMPARE(chain, (QStringList{u"Command1"_s, u"Command2"_s, u"Command3"_s, u"CSVList1"_s}));
}

// One data row per entry of store::kPickLists, named after its category, so every pick-list button
// is covered.
void TestDatalist::eachButtonFillsOnlyItsOwnBox_data()
{
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < store::kPickLists.size(); ++i)
        QTest::newRow(store::kPickLists[i].category.data()) << int(i);
}

// Puts a marker in the tested field, cut to that field's maxLength; with maxLength 10 it becomes
// "Whatever w". It then records every pick-list field, clicks the third row, and checks that only
// this field changed.
void TestDatalist::eachButtonFillsOnlyItsOwnBox()
{
    QFETCH(int, index);
    const store::PickList& pl = store::kPickLists[size_t(index)];
    const QString category = store::latin1(pl.category);
    Window t;
    QVERIFY(t.open());
    // The marker gives a non-empty starting value, so a change to this field or any other can be
    // seen.
    t.w.setFieldText(store::latin1(pl.field), u"Whatever was typed here"_s.left(pl.maxLength));
    QStringList before;
    for (const store::PickList& other : store::kPickLists)
        before << t.text(other.field);
    QString heading, source;
    QStringList shown;
    t.pickList(pl.field, [&](PickListWindow* d) {
        heading = d->heading()->text();
        source = d->listValues().recordSource();
        shown = rows(d->list());
        // Guards clickRow(2) against a short list; the QVERIFY below still fails the row if the
        // category has fewer than three values.
        if (d->list()->count() > 2)
            clickRow(d->list(), 2);
    });
    QCOMPARE(heading, category);
    QCOMPARE(source, u"select * from data_tbl WHERE list_update = '"_s + category + u"' order by data"_s);
    QCOMPARE(shown, t.category(category));
    QVERIFY(shown.size() > 2);
    for (size_t i = 0; i < store::kPickLists.size(); ++i) {
        const store::PickList& other = store::kPickLists[i];
        // Address comparison picks out the tested entry itself, even if two entries share a
        // category or field name.
        QCOMPARE(t.text(other.field), &other == &pl ? shown[2] : before[qsizetype(i)]);
    }
    // The value reaches the entry when the main window next stores it.
    const QString id = t.text("ID");
    // The ID is read before the move, so the query below targets the entry that was on screen when
    // the value was chosen.
    t.trigger("mnunext");
    QCOMPARE(testsupport::query(t.dir.entries(),
                                u"SELECT "_s + store::latin1(pl.field) + u" FROM ferlo WHERE ID = ?1"_s,
                                {id.toLongLong()})
                 .toString(),
             shown[2]);
}

// Pressing OK with nothing selected must show the message and leave the window open. Two Down keys
// then select a row without choosing it. A second OK chooses it.
void TestDatalist::okNeedsASelection()
{
    Window t;
    QVERIFY(t.open());
    const QString before = t.text("Shape");
    QStringList shown;
    bool stayedOpen = false;
    QString chosen;
    t.pickList("Shape", [&](PickListWindow* d) {
        press(d, "Command1");
        shown = testsupport::messages();
        stayedOpen = d->isVisible();
        d->list()->setFocus();
        QTest::keyClick(d->list(), Qt::Key_Down); // the keyboard selects without choosing
        QTest::keyClick(d->list(), Qt::Key_Down);
        chosen = d->selectedText();
        press(d, "Command1");
    });
    QCOMPARE(shown, QStringList{info(u"Select item from the list first"_s)});
    QVERIFY(stayedOpen);
    QVERIFY(!chosen.isEmpty());
    // The chosen value must differ from the starting text; otherwise the final comparison would
    // pass even if nothing was written.
    QVERIFY(chosen != before);
    QCOMPARE(t.text("Shape"), chosen);
}

// Only three values are kept, so the rows leave empty space at the bottom of the viewport for
// clickBelowRows to hit.
void TestDatalist::clickBelowTheRowsNeedsASelection()
{
    Window t;
    t.keepOnly(u"Shape"_s, 3);
    QVERIFY(t.open());
    QStringList shown;
    bool stayedOpen = false;
    t.pickList("Shape", [&](PickListWindow* d) {
        clickBelowRows(d->list());
        shown = testsupport::messages();
        stayedOpen = d->isVisible();
        // A single click on a row chooses it and closes the window; no OK press follows.
        clickRow(d->list(), 1);
    });
    QCOMPARE(shown, QStringList{info(u"Select item from the list first"_s)});
    QVERIFY(stayedOpen);
    // Row 1 is the second value in category order, so the list's order must match category's
    // order.
    QCOMPARE(t.text("Shape"), t.category(u"Shape"_s).at(1));
}

// First makes a real choice by clicking row 0. This gives a known value that the Cancel and
// close-box attempts, each with row 3 current, must leave unchanged.
void TestDatalist::cancelAndCloseBoxWriteNothing()
{
    Window t;
    QVERIFY(t.open());
    const QString before = t.text("Metal");
    t.pickList("Metal", [](PickListWindow* d) { clickRow(d->list(), 0); });
    const QString chosen = t.text("Metal");
    QVERIFY(chosen != before);
    t.pickList("Metal", [](PickListWindow* d) {
        d->list()->setCurrentRow(3);
        press(d, "Command2");
    });
    QCOMPARE(t.text("Metal"), chosen);
    t.pickList("Metal", [](PickListWindow* d) {
        d->list()->setCurrentRow(3);
        d->close();
    });
    QCOMPARE(t.text("Metal"), chosen);
}

// No push button may be a default or auto-default. Then, for each of the four focusable widgets,
// Return, Enter and Escape must each leave the window open; 4 × 3 = 12 entries in stillOpen.
void TestDatalist::returnAndEscapeDoNothing()
{
    Window t;
    QVERIFY(t.open());
    const QString before = t.text("Metal");
    QStringList stillOpen;
    QStringList defaults;
    t.pickList("Metal", [&](PickListWindow* d) {
        for (auto* b : d->findChildren<QPushButton*>())
            if (b->autoDefault() || b->isDefault())
                defaults << b->objectName();
        d->list()->setCurrentRow(2);
        for (const char* focus : {"Command1", "Command2", "Command3", "CSVList1"}) {
            auto* w = d->findChild<QWidget*>(QString::fromLatin1(focus));
            w->setFocus();
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                QTest::keyClick(w, key);
                // An entry is recorded only while the dialog is still visible. A key that closed
                // it would leave the count below 12, and later keys would go to a hidden window.
                if (d->isVisible())
                    stillOpen << QString::fromLatin1(focus) + u' ' + QKeySequence(key).toString();
            }
        }
        press(d, "Command2");
    });
    QCOMPARE(defaults, QStringList());
    QCOMPARE(stillOpen.size(), 12);
    QCOMPARE(t.text("Metal"), before);
    QCOMPARE(testsupport::messages(), QStringList());
}

// Opens Metal first and rejects it, so the Shape opening that follows must show only Shape's
// values and not carry over rows from the earlier one.
void TestDatalist::everyOpeningShowsOnlyItsCategory()
{
    Window t;
    // A value stored as "None" is chosen like any other.
    t.data(u"INSERT INTO data_tbl (Data, List_Update) VALUES ('None', 'Shape')"_s);
    QVERIFY(t.open());
    t.pickList("Metal", [](PickListWindow* d) { d->reject(); });
    QStringList shown;
    t.pickList("Shape", [&](PickListWindow* d) {
        shown = rows(d->list());
        // If "None" is absent, the window is rejected rather than left open; the comparisons below
        // then fail instead of the test waiting.
        if (const int row = int(shown.indexOf(u"None"_s)); row >= 0)
            clickRow(d->list(), row);
        else
            d->reject();
    });
    QCOMPARE(shown, t.category(u"Shape"_s));
    QCOMPARE(t.text("Shape"), u"None"_s);
}

// Empties Mint. shown is preset to a non-empty value, so a handler that never ran fails the
// isEmpty check.
void TestDatalist::emptyCategory()
{
    Window t;
    t.keepOnly(u"Mint"_s, 0);
    QVERIFY(t.open());
    const QString before = t.text("Mint");
    QStringList shown{u"not read"_s}, messages;
    t.pickList("Mint", [&](PickListWindow* d) {
        shown = rows(d->list());
        // Both OK and a click in the empty list must produce the same message, so it appears
        // twice.
        press(d, "Command1");
        clickBelowRows(d->list());
        messages = testsupport::messages();
        press(d, "Command2");
    });
    QVERIFY(shown.isEmpty());
    QCOMPARE(messages,
             (QStringList{info(u"Select item from the list first"_s), info(u"Select item from the list first"_s)}));
    QCOMPARE(t.text("Mint"), before);
}

// Deletes the data file after the main window has opened. No pick-list handler is registered, and
// the button must then report one stopping message that names the data file and leave the field as
// it was.
void TestDatalist::missingPickListFile()
{
    Window t;
    QVERIFY(t.open());
    QVERIFY(QFile::remove(t.dir.data()));
    const QString before = t.text("Metal");
    QToolButton* b = t.button("Metal");
    QVERIFY(b);
    b->click();
    const QStringList shown = testsupport::messages();
    QCOMPARE(shown.size(), 1);
    // Recorded messages join their parts with '|', as the expected strings in TestEditor show; the
    // icon and buttons come last.
    QVERIFY2(shown[0].contains(u"Data.mdb"_s) && shown[0].endsWith(u"|stop|OK"_s), qPrintable(shown[0]));
    QCOMPARE(t.text("Metal"), before);
}

// ---------------------------------------------------------------------------

class TestEditor : public QObject {
    Q_OBJECT
private slots:
    // Same per-test setup as TestDatalist.
    void init() { testsupport::begin(); }
    // Runs after each test function.
    void cleanup() { CHECK_CLEAN(); }

    void windowLayout();
    void menuCaptionsAndShortcuts_data();
    void menuCaptionsAndShortcuts();
    void menuKeysWinInTheValueBox();
    void opensOnTheListsCategory_data();
    void opensOnTheListsCategory();
    void buttonMovesStoreNoneMenuMovesDoNot();
    void previousAndNextStopAtTheEnds();
    void addedValueJoinsItsCategoryOnly();
    void addThenCloseStoresNone();
    void addStopsAt600();
    void deleteAsksAndKeepsTheLastValue();
    void everyWayOfClosingStores_data();
    void everyWayOfClosingStores();
    void shortcutsWorkInTheValueBox();
    void emptyCategory();
    void valueStoredAsTyped();
};

// Uses an editor with no main window, in a fresh application folder created before it. All seven
// menu shortcuts must reach their actions while the value box has focus; the list of missed keys
// is joined into the failure message.
void TestEditor::menuKeysWinInTheValueBox()
{
    AppDir dir;
    PickListEditor e;
    e.show();
    int pressed = 0;
    const QStringList missed = testsupport::menuKeysMissed(&e, {e.valueBox()}, &pressed);
    QCOMPARE(pressed, 7);
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join(u'\n')));
}

// Values are captured inside the handler and checked after it returns. The expected height is 97
// plus the menu bar's measured height, so the menu bar must have a non-zero height.
void TestEditor::windowLayout()
{
    Window t;
    QVERIFY(t.open());
    QString title, heading;
    QSize content, size;
    int menuHeight = 0;
    bool hidden = false, fixed = false, tipsAndPictures = true;
    QStringList buttons;
    t.editor("Metal", [&](PickListEditor* e) {
        title = e->windowTitle();
        heading = e->heading()->text();
        size = e->size();
        fixed = e->minimumSize() == e->maximumSize();
        if (auto* bar = e->findChild<QMenuBar*>())
            menuHeight = bar->height();
        hidden = e->categoryBox()->isHidden();
        for (int i = 1; i <= 7; ++i) {
            // Toolbar buttons are named Command3D1 to Command3D7. Each must have a tooltip and an
            // icon and no caption text.
            auto* b = e->findChild<QToolButton*>(u"Command3D"_s + QString::number(i));
            if (!b)
                continue;
            buttons << b->objectName();
            tipsAndPictures = tipsAndPictures && !b->toolTip().isEmpty() && !b->icon().isNull() && b->text().isEmpty();
            if (i == 1)
                content = QSize(0, 0);
        }
        // Clears heading unless the heading label's parent is the Panel3D2 frame, so the heading
        // comparison also checks where the label sits.
        if (!e->findChild<QFrame*>(u"Panel3D2"_s) || e->heading()->parent() != e->findChild<QFrame*>(u"Panel3D2"_s))
            heading.clear();
        e->reject();
    });
    QCOMPARE(title, u"Database Editor"_s);
    QCOMPARE(heading, u"Metal"_s);
    QVERIFY(fixed);
    QVERIFY(menuHeight > 0);
    QCOMPARE(size, QSize(361, 97 + menuHeight)); // 5415 x 1455 twips under the menu bar
    QVERIFY(hidden);
    QCOMPARE(buttons.size(), 7);
    QVERIFY(tipsAndPictures);
}

// One row per menu action: object name, caption with its & accelerator, and Ctrl shortcut.
void TestEditor::menuCaptionsAndShortcuts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("key");
    const auto row = [](const char* n, const char* c, QKeyCombination k) {
        QTest::newRow(n) << QString::fromLatin1(n) << QString::fromLatin1(c) << QKeySequence(k);
    };
    row("mnuExit", "E&xit and Save", Qt::CTRL | Qt::Key_X);
    row("mnuAdd", "&Add a Entry", Qt::CTRL | Qt::Key_A);
    row("mnuFirst", "&First Entry", Qt::CTRL | Qt::Key_F);
    row("mnuPrevious", "&Previous Entry", Qt::CTRL | Qt::Key_P);
    row("mnuNext", "&Next Entry", Qt::CTRL | Qt::Key_N);
    row("mnuLast", "&Last Entry", Qt::CTRL | Qt::Key_L);
    row("mnuDelete", "&Delete Entry", Qt::CTRL | Qt::Key_D);
}

// Besides the action's own caption and shortcut, each row checks the whole menu bar. Separators
// are written as "-", so their positions are checked too.
void TestEditor::menuCaptionsAndShortcuts()
{
    QFETCH(QString, name);
    AppDir dir;
    PickListEditor e;
    auto* a = e.findChild<QAction*>(name);
    QVERIFY(a);
    QTEST(a->text(), "caption");
    QTEST(a->shortcut(), "key");
    auto* bar = e.findChild<QMenuBar*>();
    QVERIFY(bar);
    QStringList menus;
    for (QAction* m : bar->actions()) {
        menus << m->text();
        if (m->menu())
            for (QAction* i : m->menu()->actions())
                menus << (i->isSeparator() ? u"-"_s : i->text());
    }
    QCOMPARE(menus,
             (QStringList{u"&File"_s, u"E&xit and Save"_s, u"&Controls"_s, u"&Add a Entry"_s, u"-"_s, u"&First Entry"_s,
                          u"&Previous Entry"_s, u"&Next Entry"_s, u"&Last Entry"_s, u"-"_s, u"&Delete Entry"_s}));
}

void TestEditor::opensOnTheListsCategory_data()
{
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < store::kPickLists.size(); ++i)
        QTest::newRow(store::kPickLists[i].category.data()) << int(i);
}

// Opens the editor from the pick list and captures the pick list's record source. The editor's
// source is kept only when it equals that, so a mismatch shows up as an empty string in the
// comparison below.
void TestEditor::opensOnTheListsCategory()
{
    QFETCH(int, index);
    const store::PickList& pl = store::kPickLists[size_t(index)];
    Window t;
    QVERIFY(t.open());
    QString heading, source, value;
    int maxLength = 0, count = 0;
    t.pickList(pl.field, [&](PickListWindow* d) {
        const QString listSource = d->listValues().recordSource();
        testsupport::onModal<PickListEditor>([&, listSource](PickListEditor* e) {
            heading = e->heading()->text();
            source = e->listValues().recordSource() == listSource ? listSource : QString();
            maxLength = e->valueBox()->maxLength();
            count = e->listValues().recordCount();
            value = e->valueBox()->text();
            e->reject();
        });
        press(d, "Command3");
        d->reject();
    });
    QCOMPARE(heading, store::latin1(pl.category));
    QCOMPARE(source,
             u"select * from data_tbl WHERE list_update = '"_s + store::latin1(pl.category) + u"' order by data"_s);
    QCOMPARE(maxLength, pl.maxLength);
    const QStringList values = t.category(store::latin1(pl.category));
    QCOMPARE(count, values.size());
    QCOMPARE(value, values.first());
    // Reading the category again after the editor closed without edits confirms that closing
    // writes nothing.
    QCOMPARE(t.category(store::latin1(pl.category)), values); // closing untouched changes nothing
}

// Command3D5 is the Next button, as the previous-and-next test shows. Moving by button with an
// empty box stores "None" in the record left behind. Moving by the Next menu stores an empty
// string, not NULL.
void TestEditor::buttonMovesStoreNoneMenuMovesDoNot()
{
    Window t;
    QVERIFY(t.open());
    QVariant afterButton, afterMenu;
    t.editor("Metal", [&](PickListEditor* e) {
        // value_or(0) gives rowid 0 when there is no current record, which matches no row.
        const qint64 first = e->listValues().currentKey().value_or(0);
        e->valueBox()->clear();
        press(e, "Command3D5");
        afterButton = t.data(u"SELECT Data FROM data_tbl WHERE rowid = ?1"_s, {first});
        const qint64 second = e->listValues().currentKey().value_or(0);
        e->valueBox()->clear();
        e->findChild<QAction*>(u"mnuNext"_s)->trigger();
        afterMenu = t.data(u"SELECT Data FROM data_tbl WHERE rowid = ?1"_s, {second});
        e->reject();
    });
    QCOMPARE(afterButton.toString(), u"None"_s);
    QVERIFY(!afterMenu.isNull());
    QCOMPARE(afterMenu.toString(), QString());
}

// At the first value, Previous must stay put with a message. After Last (Command3D6), Next
// (Command3D5) must also stay put with its own message.
void TestEditor::previousAndNextStopAtTheEnds()
{
    Window t;
    QVERIFY(t.open());
    QStringList shown;
    QString atFirst, afterPrevious, atLast, afterNext;
    t.editor("Condition", [&](PickListEditor* e) {
        atFirst = e->valueBox()->text();
        e->findChild<QAction*>(u"mnuPrevious"_s)->trigger();
        afterPrevious = e->valueBox()->text();
        shown << testsupport::messages();
        press(e, "Command3D6");
        atLast = e->valueBox()->text();
        press(e, "Command3D5");
        afterNext = e->valueBox()->text();
        shown << testsupport::messages();
        e->reject();
    });
    const QStringList values = t.category(u"Condition"_s);
    QCOMPARE(atFirst, values.first());
    QCOMPARE(afterPrevious, values.first());
    QCOMPARE(atLast, values.last());
    QCOMPARE(afterNext, values.last());
    QCOMPARE(shown, (QStringList{info(u"No Previous Entries"_s), info(u"No Further Entries"_s)}));
}

// Add must put focus in the value box so typing goes there. "Aaa alloy" is expected to sort first
// in Metal, as the check on listed.first() requires.
void TestEditor::addedValueJoinsItsCategoryOnly()
{
    Window t;
    QVERIFY(t.open());
    const int metals = t.category(u"Metal"_s).size();
    bool focused = false;
    t.editor("Metal", [&](PickListEditor* e) {
        press(e, "Command3D2");
        focused = e->focusWidget() == e->valueBox();
        QTest::keyClicks(e->valueBox(), u"Aaa alloy"_s);
        press(e, "Command3D1");
    });
    QVERIFY(focused);
    // The new row's List_Update must be the category the editor was opened on.
    QCOMPARE(t.data(u"SELECT List_Update FROM data_tbl WHERE Data = 'Aaa alloy'"_s).toString(), u"Metal"_s);
    QCOMPARE(t.category(u"Metal"_s).size(), metals + 1);
    QCOMPARE(t.listed, t.category(u"Metal"_s)); // the pick list shows it at once, in its place
    QCOMPARE(t.listed.first(), u"Aaa alloy"_s);
    QStringList shapes;
    t.pickList("Shape", [&](PickListWindow* d) {
        shapes = rows(d->list());
        d->reject();
    });
    QVERIFY(!shapes.contains(u"Aaa alloy"_s));
}

// Adding by menu and then closing at once with an empty box stores a new "None" row in Metal. The
// newest rowid identifies it.
void TestEditor::addThenCloseStoresNone()
{
    Window t;
    QVERIFY(t.open());
    const int before = t.data(u"SELECT count(*) FROM data_tbl"_s).toInt();
    t.editor("Metal", [](PickListEditor* e) {
        e->findChild<QAction*>(u"mnuAdd"_s)->trigger();
        e->close();
    });
    QCOMPARE(t.data(u"SELECT count(*) FROM data_tbl"_s).toInt(), before + 1);
    QCOMPARE(t.data(u"SELECT Data || '/' || List_Update FROM data_tbl ORDER BY rowid DESC LIMIT 1"_s).toString(),
             u"None/Metal"_s);
}

// Fills Shape to exactly 599 values named "Form 1", "Form 2" and so on through a recursive CTE;
// with 20 existing values it inserts 579. The first Add then makes value 600 with no message, and
// the second Add must refuse with the maximum message.
void TestEditor::addStopsAt600()
{
    Window t;
    const int shapes = t.category(u"Shape"_s).size();
    t.data(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
           u"INSERT INTO data_tbl (Data, List_Update) SELECT 'Form ' || i, 'Shape' FROM n"_s,
           {599 - shapes});
    const int metals = t.category(u"Metal"_s).size();
    QCOMPARE(t.category(u"Shape"_s).size(), 599);
    QVERIFY(t.open());
    QStringList shown;
    int count = 0;
    // messages() is collected after each Add, so the expected single message shows that the first
    // Add was silent.
    t.editor("Shape", [&](PickListEditor* e) {
        press(e, "Command3D2");
        QTest::keyClicks(e->valueBox(), u"Form 600"_s);
        shown << testsupport::messages();
        press(e, "Command3D2");
        shown << testsupport::messages();
        count = e->listValues().recordCount();
        e->reject();
    });
    QCOMPARE(shown, QStringList{info(u"Maximum Number of Entries of 600 Reached"_s)});
    QCOMPARE(count, 600);
    QCOMPARE(t.category(u"Shape"_s).size(), 600);
    QVERIFY(t.category(u"Shape"_s).contains(u"Form 600"_s));
    QCOMPARE(t.category(u"Metal"_s).size(), metals);
}

// Keeps two Edge values and moves to the last. A queued Cancel makes the menu delete ask and then
// keep the record. A queued Ok makes the button delete remove it, leaving the first value shown. A
// further delete on the only value is refused with a message and no confirmation.
void TestEditor::deleteAsksAndKeepsTheLastValue()
{
    Window t;
    t.keepOnly(u"Edge"_s, 2);
    QVERIFY(t.open());
    const QStringList edges = t.category(u"Edge"_s);
    QStringList shown;
    QString afterDelete;
    t.editor("Edge", [&](PickListEditor* e) {
        press(e, "Command3D6");
        ui::MessageRecorder::queue(ui::Answer::Cancel);
        e->findChild<QAction*>(u"mnuDelete"_s)->trigger();
        shown << testsupport::messages();
        ui::MessageRecorder::queue(ui::Answer::Ok);
        press(e, "Command3D7");
        shown << testsupport::messages();
        afterDelete = e->valueBox()->text();
        press(e, "Command3D7");
        shown << testsupport::messages();
        e->reject();
    });
    const QString warning = u"Warning|Delete Current Record|stop|OK+Cancel"_s;
    QCOMPARE(shown, (QStringList{warning, warning,
                                 u"Tolvane Information Manager|LAST RECORD CAN NOT BE DELETED|question|OK"_s}));
    QCOMPARE(afterDelete, edges.first());
    QCOMPARE(t.category(u"Edge"_s), QStringList{edges.first()});
    QCOMPARE(t.listed, QStringList{edges.first()});
}

// Each row names one way of closing: an action name, a button name, or the keywords close and
// escape.
void TestEditor::everyWayOfClosingStores_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("menu item") << "mnuExit";
    QTest::newRow("toolbar button") << "Command3D1";
    QTest::newRow("close box") << "close";
    QTest::newRow("Escape key") << "escape";
}

// Each way of closing must store the edited box: Pewter goes into the last Metal record and shows
// in the refreshed pick list.
void TestEditor::everyWayOfClosingStores()
{
    QFETCH(QString, how);
    Window t;
    QVERIFY(t.open());
    qint64 key = 0;
    bool closed = false;
    t.editor("Metal", [&](PickListEditor* e) {
        press(e, "Command3D6");
        key = e->listValues().currentKey().value_or(0);
        e->valueBox()->setText(u"Pewter"_s);
        if (how == u"close")
            e->close();
        else if (how == u"escape")
            QTest::keyClick(e, Qt::Key_Escape);
        else if (auto* a = e->findChild<QAction*>(how))
            a->trigger();
        else
            press(e, qPrintable(how));
        // If the editor is still open, the handler rejects it so the test cannot hang; closed then
        // fails the check.
        closed = !e->isVisible();
        if (!closed)
            e->reject();
    });
    QVERIFY(closed);
    QCOMPARE(t.data(u"SELECT Data FROM data_tbl WHERE rowid = ?1"_s, {key}).toString(), u"Pewter"_s);
    QVERIFY(t.listed.contains(u"Pewter"_s));
}

// The editor is made the active window so its Ctrl shortcuts are delivered from the focused value
// box. Ctrl+N moves on, Ctrl+F returns to the first value, and Ctrl+X closes.
void TestEditor::shortcutsWorkInTheValueBox()
{
    Window t;
    QVERIFY(t.open());
    QString first, afterNext, afterFirst;
    bool closed = false;
    t.editor("Metal", [&](PickListEditor* e) {
        QApplication::setActiveWindow(e);
        e->valueBox()->setFocus();
        first = e->valueBox()->text();
        QTest::keyClick(e->valueBox(), Qt::Key_N, Qt::ControlModifier);
        afterNext = e->valueBox()->text();
        QTest::keyClick(e->valueBox(), Qt::Key_F, Qt::ControlModifier);
        afterFirst = e->valueBox()->text();
        QTest::keyClick(e->valueBox(), Qt::Key_X, Qt::ControlModifier); // exit, not cut
        closed = !e->isVisible();
        if (!closed)
            e->reject();
    });
    QVERIFY(afterNext != first);
    QCOMPARE(afterFirst, first);
    QVERIFY(closed);
    // The first value was never edited, so closing must leave it in the category unchanged.
    QVERIFY(t.category(u"Metal"_s).contains(first));
}

// With Mintage empty, the value box is disabled. The five toolbar buttons and the Delete menu
// produce only the two end-of-list messages. No row is written, and the pick list stays empty.
void TestEditor::emptyCategory()
{
    Window t;
    t.keepOnly(u"Mintage"_s, 0);
    QVERIFY(t.open());
    const int before = t.data(u"SELECT count(*) FROM data_tbl"_s).toInt();
    bool enabledEmpty = true;
    QStringList shown;
    QString boxText;
    // Moving about, deleting and closing an empty category write nothing;
    // Delete does nothing at all, by button or by key.
    t.editor("Mintage", [&](PickListEditor* e) {
        enabledEmpty = e->valueBox()->isEnabled();
        for (const char* b : {"Command3D3", "Command3D4", "Command3D5", "Command3D6", "Command3D7"})
            press(e, b);
        e->findChild<QAction*>(u"mnuDelete"_s)->trigger();
        shown = testsupport::messages();
        boxText = e->valueBox()->text();
        e->close();
    });
    QVERIFY(!enabledEmpty);
    QCOMPARE(shown, (QStringList{info(u"No Previous Entries"_s), info(u"No Further Entries"_s)}));
    QCOMPARE(boxText, QString());
    QCOMPARE(t.data(u"SELECT count(*) FROM data_tbl"_s).toInt(), before);
    QVERIFY(t.listed.isEmpty());
    // Add works there.
    bool enabledAfterAdd = false;
    // A second editor opening on the same category shows that Add enables the box and that its
    // value becomes the category's only entry.
    t.editor("Mintage", [&](PickListEditor* e) {
        press(e, "Command3D2");
        enabledAfterAdd = e->valueBox()->isEnabled();
        QTest::keyClicks(e->valueBox(), u"Unknown"_s);
        press(e, "Command3D1");
    });
    QVERIFY(enabledAfterAdd);
    QCOMPARE(t.category(u"Mintage"_s), QStringList{u"Unknown"_s});
    QCOMPARE(t.listed, QStringList{u"Unknown"_s});
    QCOMPARE(t.data(u"SELECT count(*) FROM data_tbl"_s).toInt(), before + 1);
}

// The text mixes accented, non-Latin and CJK letters with single and double quotes, so both the
// encoding and the quoting must survive storage and a later choice.
void TestEditor::valueStoredAsTyped()
{
    Window t;
    QVERIFY(t.open());
    const QString typed = u"Österreich 'Ⅱ' \"日本\" Ελλάς"_s;
    t.editor("Country", [&](PickListEditor* e) {
        press(e, "Command3D2");
        // Letters beyond Latin-1 arrive as an input method's text.
        QInputMethodEvent input;
        // The whole string is committed in one input-method event, so it reaches the value box as
        // a single insertion.
        input.setCommitString(typed);
        QApplication::sendEvent(e->valueBox(), &input);
        press(e, "Command3D1");
    });
    QCOMPARE(t.data(u"SELECT count(*) FROM data_tbl WHERE Data = ?1 AND List_Update = 'Country'"_s, {typed}).toInt(),
             1);
    QVERIFY(t.listed.contains(typed));
    const QString id = t.text("ID");
    t.pickList("Country", [&](PickListWindow* d) {
        // If the stored value cannot be found in the list, the window is rejected, and the field
        // comparison below fails instead of waiting.
        const int row = int(rows(d->list()).indexOf(typed));
        if (row >= 0)
            clickRow(d->list(), row);
        else
            d->reject();
    });
    QCOMPARE(t.text("Country"), typed);
    t.trigger("mnunext");
    QCOMPARE(
        testsupport::query(t.dir.entries(), u"SELECT Country FROM ferlo WHERE ID = ?1"_s, {id.toLongLong()}).toString(),
        typed);
}

// Runs both test classes under one QApplication and adds their results, so a failure in either
// makes the exit code non-zero.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    int failed = 0;
    {
        // Each test object is scoped, so it is destroyed before the next class runs.
        TestDatalist list;
        failed += QTest::qExec(&list, argc, argv);
    }
    {
        TestEditor editor;
        failed += QTest::qExec(&editor, argc, argv);
    }
    return failed;
}

#include "tst_picklists.moc"
