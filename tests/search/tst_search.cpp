// Searching, find next and previous, goto and the entry order.

#include "mainwindow/mainwindow.h"
#include "search/entryorder.h"
#include "search/entryorderwindow.h"
#include "search/gotowindow.h"
#include "search/searchcommands.h"
#include "search/searchcriteria.h"
#include "search/searchwindow.h"
#include "store/collectionfolder.h"
#include "store/database.h"
#include "support/mainwindowtest.h"
#include "support/testsupport.h"
#include "ui/hourglass.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <array>
#include <functional>
#include <memory>
#include <optional>

using mainwindow::MainWindow;
using search::EntryOrderWindow;
using search::GotoWindow;
using search::SearchWindow;
using testsupport::AppDir;

namespace {

// Caption that questionOk puts first in each expected message record, so it must match the caption
// the main window's message boxes carry.
const QString kTitle = QStringLiteral("Tolvane Information Manager");

using testsupport::info;
// Builds the record that testsupport::messages() is compared against for a question box with an OK
// button, e.g. "Entry Number 999 not found" becomes "Tolvane Information Manager|Entry Number 999
// not found|question|OK".
QString questionOk(const QString& text) { return kTitle + u'|' + text + u"|question|OK"; }

// The main window over a fresh copy of the sample collection.
struct Window : testsupport::MainWindowTest {
    // Text of the Number field of the entry on show; the tests use it to tell which entry the
    // window is on, from C-0001 to C-0012 in the sample collection.
    QString number() { return text("Number"); }
};

// Looks the widget up by object name among all descendants; the result is null when no child of
// that name and type exists, so every caller checks it before use.
template <class T> T* child(QWidget* w, const char* name) { return w->findChild<T*>(QString::fromLatin1(name)); }

// What a user chooses in the search window. The boxes are set as a pick with
// the mouse would set them; the texts are typed.
struct Query {
    // The defaults match the window's starting state (see kStartingQuery), so a Query that sets
    // only field1 and text1 leaves the second row exactly as a fresh window shows it.
    QString field1 = QStringLiteral("Number");
    QString op1 = QStringLiteral("Like");
    QString text1;
    QString joiner = QStringLiteral("and");
    QString field2 = QStringLiteral("Number");
    QString op2 = QStringLiteral("Like");
    QString text2;
};

// Refuses instead of choosing when the item is not in the list, so a misspelt field or operator
// surfaces as a false result rather than silently keeping the previous choice; setCurrentIndex
// changes the pick the way a mouse choice does.
bool pick(QWidget* w, const char* name, const QString& item)
{
    auto* box = child<QComboBox>(w, name);
    if (!box || box->findText(item) < 0)
        return false;
    box->setCurrentIndex(box->findText(item));
    return true;
}

// Clears first and then sends real key clicks, so the box's length limit and any validator act on
// the text as they would on typing; an empty text leaves the box empty.
bool type(QWidget* w, const char* name, const QString& text)
{
    auto* edit = child<QLineEdit>(w, name);
    if (!edit)
        return false;
    edit->clear();
    QTest::keyClicks(edit, text);
    return true;
}

// Maps the Query onto the controls: Combo2 takes field1, Combo1 op1, find1 text1, Combo3 the
// joiner, Combo5 field2, Combo4 op2 and find2 text2. The && chain stops at the first missing
// control or absent item, and the result is then false.
bool fill(QWidget* w, const Query& q)
{
    return pick(w, "Combo2", q.field1) && pick(w, "Combo1", q.op1) && type(w, "find1", q.text1) &&
           pick(w, "Combo3", q.joiner) && pick(w, "Combo5", q.field2) && pick(w, "Combo4", q.op2) &&
           type(w, "find2", q.text2);
}

// QPushButton::click emits the signals at once, so the button's work, including closing the
// window, is done when this returns and callers can test isVisible right after.
bool click(QWidget* w, const char* name)
{
    auto* b = child<QPushButton>(w, name);
    if (!b)
        return false;
    b->click();
    return true;
}

// Filled inside the modal callback and read by the test after trigger returns; it is held by
// shared_ptr so both sides see the same object after onSearchWindow has returned.
struct Shown {
    bool controls = false; // every control the action needed was there
    // Sampled right after the click: true means the window refused or found nothing and kept
    // itself open, false means the find succeeded and closed it.
    bool stayedOpen = false;
    QString query; // the window's texts as it opened
};

// Runs on the search window that the next command opens: notes what it
// shows, fills in the query and clicks Find First Entry, and leaves by Cancel
// when the window stayed open. With no query, it only looks and cancels.
std::shared_ptr<Shown> onSearchWindow(std::optional<Query> q = std::nullopt);

// The texts the search window shows, as "Combo2|Combo1|find1|Combo3|Combo5|Combo4|find2".
QString describeQuery(QWidget* w)
{
    // The parts follow the order of Query's members, not the numbers in the control names; a
    // missing control shows as "?" so a broken layout fails the string comparison instead of
    // crashing on null.
    QStringList parts;
    for (const char* n : {"Combo2", "Combo1"})
        parts << (child<QComboBox>(w, n) ? child<QComboBox>(w, n)->currentText() : QStringLiteral("?"));
    parts << (child<QLineEdit>(w, "find1") ? child<QLineEdit>(w, "find1")->text() : QStringLiteral("?"));
    for (const char* n : {"Combo3", "Combo5", "Combo4"})
        parts << (child<QComboBox>(w, n) ? child<QComboBox>(w, n)->currentText() : QStringLiteral("?"));
    parts << (child<QLineEdit>(w, "find2") ? child<QLineEdit>(w, "find2")->text() : QStringLiteral("?"));
    return parts.join(u'|');
}

// What describeQuery gives for a window that has not been used: both rows Number and Like with
// empty texts, joined by "and".
const QString kStartingQuery = QStringLiteral("Number|Like||and|Number|Like|");

std::shared_ptr<Shown> onSearchWindow(std::optional<Query> q)
{
    // Created before the window exists; the callback fills it in later, when the command that
    // opens the modal window is triggered.
    auto shown = std::make_shared<Shown>();
    // q is captured by value, because the callback runs after onSearchWindow has returned.
    testsupport::onModal<SearchWindow>([q, shown](SearchWindow* w) {
        // Read before fill changes anything, so it records the texts the window opened with, which
        // is what the reopening tests compare.
        shown->query = describeQuery(w);
        // With no query nothing had to be found, so controls counts as true; otherwise it is false
        // if any control is missing or Find First Entry cannot be clicked.
        shown->controls = q ? fill(w, *q) && click(w, "Command1") : true;
        shown->stayedOpen = w->isVisible();
        // Command2 is Cancel; reject is the fallback so the modal loop always ends and the trigger
        // in the test returns.
        if (w->isVisible() && !click(w, "Command2"))
            w->reject();
    });
    return shown;
}

// Reorders the main window by field through the Change Database Order window.
bool reorderBy(Window& t, const QString& field)
{
    // Stays false when the Change Database Order window never opens, so a command that shows no
    // window fails the caller's QVERIFY.
    auto ok = std::make_shared<bool>(false);
    testsupport::onModal<EntryOrderWindow>([field, ok](EntryOrderWindow* w) {
        *ok = pick(w, "mh3dcombo1", field) && click(w, "Command1");
        // Ends the modal loop when Reorder did not close the window, so trigger cannot hang.
        if (w->isVisible())
            w->reject();
    });
    // Returns only after the modal window has closed, so ok holds the callback's result by the
    // next line.
    t.trigger("mnuchangeorder");
    return *ok;
}

} // namespace

// Registers the two value types with Qt's meta-type system so the data-driven tests can hold them
// in QTest columns and fetch them with QFETCH.
Q_DECLARE_METATYPE(search::SearchTerms)
Q_DECLARE_METATYPE(Query)

// ---------------------------------------------------------------------------

class TestSearchCriteria : public QObject {
    Q_OBJECT
private slots:
    void criteria_data();
    void criteria();
};

// Each row gives the seven terms in SearchTerms order (field1, operator1, text1, joiner, field2,
// operator2, text2) and the criteria text expected back. The rows show the rules: Like wraps the
// text in stars, = leaves it bare, every single quote is doubled, and an empty second text drops
// the joiner and second condition.
void TestSearchCriteria::criteria_data()
{
    QTest::addColumn<search::SearchTerms>("terms");
    QTest::addColumn<QString>("expected");
    // The std::array of seven forces every row to give all seven terms; the strings are turned
    // from UTF-8 into QStrings only here.
    const auto row = [](const char* name, std::array<const char*, 7> p, const char* expected) {
        const auto s = [](const char* c) { return QString::fromUtf8(c); };
        QTest::newRow(name) << search::SearchTerms{s(p[0]), s(p[1]), s(p[2]), s(p[3]), s(p[4]), s(p[5]), s(p[6])}
                            << QString::fromUtf8(expected);
    };
    // The second row has an empty text, so only "Metal Like '*gold*'" is expected, with no "and".
    row("like, second text empty", {"Metal", "Like", "gold", "and", "Number", "Like", ""}, "Metal Like '*gold*'");
    row("like or equals", {"Metal", "Like", "gold", "or", "Date_", "=", "1996,05,12"},
        "Metal Like '*gold*' or Date_ = '1996,05,12'");
    row("equals, second text empty", {"Number", "=", "17", "and", "Number", "Like", ""}, "Number = '17'");
    row("equals and like", {"Mint", "=", "Bern", "and", "Metal", "Like", "silver"},
        "Mint = 'Bern' and Metal Like '*silver*'");
    row("like and like", {"Mint", "Like", "B", "and", "Edge", "Like", "Reed"},
        "Mint Like '*B*' and Edge Like '*Reed*'");
    row("equals and equals", {"Mint", "=", "B", "or", "Edge", "=", "Reed"}, "Mint = 'B' or Edge = 'Reed'");
    row("less and like", {"Date_", "<", "1990", "and", "Metal", "Like", "gold"},
        "Date_ < '1990' and Metal Like '*gold*'");
    row("like with an unknown second operator is plain", {"Metal", "Like", "gold", "and", "Mint", "", ""},
        "Metal Like 'gold'");
    row("blanks kept", {"Notes", "Like", "  a b ", "and", "Number", "Like", ""}, "Notes Like '*  a b *'");
    row("case kept", {"Metal", "=", "GoLD", "and", "Number", "Like", ""}, "Metal = 'GoLD'");
    // Worked example: the one quote in Monarch's is doubled to Monarch''s, and Like then adds the
    // stars, giving '*Monarch''s*'.
    row("quote doubled in the first text", {"Obverse_Design", "Like", "Monarch's", "and", "Number", "Like", ""},
        "Obverse_Design Like '*Monarch''s*'");
    // A lone quote with = becomes four quotes (its doubled form inside the enclosing pair);
    // "it''s" holds two quotes, each doubled, giving it''''s.
    row("quotes doubled in both texts", {"Notes", "=", "'", "or", "Remarks", "Like", "it''s"},
        "Notes = '''' or Remarks Like '*it''''s*'");
    // Brackets, ?, # and * in the text are passed on as they are; only the enclosing stars are
    // added, which is why the expected text ends in three stars.
    row("pattern characters untouched", {"Number", "Like", "C-00[0-1]?#*", "and", "Number", "Like", ""},
        "Number Like '*C-00[0-1]?#**'");
    row("double quote untouched", {"Notes", "Like", "\"x\"", "and", "Number", "Like", ""}, "Notes Like '*\"x\"*'");
}

// Compares buildSearchCriteria's result for the row's terms with the expected column.
void TestSearchCriteria::criteria()
{
    QFETCH(search::SearchTerms, terms);
    QTEST(search::buildSearchCriteria(terms), "expected");
}

// ---------------------------------------------------------------------------

class TestSearchWindow : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function; cleanup runs after each, so every test starts from
    // testsupport::begin and ends with CHECK_CLEAN.
    void init() { testsupport::begin(); }
    void cleanup() { CHECK_CLEAN(); }

    void asLoaded();
    void findFirst_data();
    void findFirst();
    void missingFirstText_data();
    void missingFirstText();
    void findSavesTheEntryShownFirst();
    void findFollowsTheEntryOrder();
    void reopeningShowsTheLastQuery();
    void menuItemsFindAndCancel();
    void escapeCancels();
    void menuKeysWinInEveryBox();
    void dropDownsTakeNoTyping();
    void refusedSearchIsReported();
};

// Builds the search window on its own, without a main window, to check what it shows before any
// use.
void TestSearchWindow::asLoaded()
{
    SearchWindow w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Search Options"));
    // No close box in the title bar and no minimise or maximise button, so Cancel, its menu item
    // and Escape are the ways to leave without a find.
    QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(describeQuery(&w), kStartingQuery);

    const auto items = [&](const char* name) {
        QStringList out;
        if (auto* box = child<QComboBox>(&w, name))
            for (int i = 0; i < box->count(); ++i)
                out << box->itemText(i);
        return out;
    };
    // The same twenty field names, in this order, are expected in both field boxes.
    const QStringList fields =
        QStringLiteral(
            "Condition Date_ Denomination Edge History Metal Mint Mintage Notes Number Obverse_Design "
            "Obverse_Designer Obverse_Legend Period Remarks Reverse_Design Reverse_Designer Reverse_Legend Shape "
            "Varieties")
            .split(u' ');
    QCOMPARE(items("Combo2"), fields);
    QCOMPARE(items("Combo5"), fields);
    // The operator boxes list Like before =, which is why Like is the starting choice in both
    // rows.
    QCOMPARE(items("Combo1"), (QStringList{QStringLiteral("Like"), QStringLiteral("=")}));
    QCOMPARE(items("Combo4"), (QStringList{QStringLiteral("Like"), QStringLiteral("=")}));
    QCOMPARE(items("Combo3"), (QStringList{QStringLiteral("and"), QStringLiteral("or")}));
    for (const char* name : {"find1", "find2"}) {
        auto* edit = child<QLineEdit>(&w, name);
        QVERIFY2(edit, name);
        // Each search text is capped at 30 characters.
        QCOMPARE(edit->maxLength(), 30);
    }
    auto* ok = child<QAction>(&w, "Mnuok");
    auto* cancel = child<QAction>(&w, "mnucancel");
    QVERIFY(ok && cancel);
    QCOMPARE(ok->text(), QStringLiteral("&Find First Entry"));
    // The Find First Entry menu item carries Ctrl+O as its shortcut.
    QCOMPARE(ok->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    QCOMPARE(cancel->text(), QStringLiteral("&Cancel"));
    auto* command1 = child<QPushButton>(&w, "Command1");
    auto* command2 = child<QPushButton>(&w, "Command2");
    QVERIFY(command1 && command2);
    QCOMPARE(command1->text(), QStringLiteral("&Find First Entry"));
    QCOMPARE(command2->text(), QStringLiteral("&Cancel"));
    // Find First Entry must sit wholly above Cancel.
    QVERIFY(command1->geometry().bottom() < command2->geometry().top());
    QList<QLabel*> labels = w.findChildren<QLabel*>();
    QStringList texts;
    for (QLabel* l : labels)
        texts << l->text();
    // Exactly two labels read "Field", one for each row of the query.
    QCOMPARE(texts.count(QStringLiteral("Field")), 2);
    QVERIFY(texts.contains(QStringLiteral("Note:- Enter Dates yyyy,mm,dd")));
}

// Each row gives a query and the Number of the first entry it finds in Number order; an empty
// Number means nothing is found, the not-found question appears and the window stays open.
void TestSearchWindow::findFirst_data()
{
    QTest::addColumn<Query>("query");
    QTest::addColumn<QString>("expected"); // Number of the entry found; empty: not found
    // The defaults make the second row Number Like with an empty text, so a row that names only
    // one condition searches on that condition alone.
    const auto q = [](const char* f1, const char* o1, const char* t1, const char* j = "and", const char* f2 = "Number",
                      const char* o2 = "Like", const char* t2 = "") {
        const auto s = [](const char* c) { return QString::fromUtf8(c); };
        return Query{s(f1), s(o1), s(t1), s(j), s(f2), s(o2), s(t2)};
    };
    const auto row = [](const char* name, const Query& query, const char* number) {
        QTest::newRow(name) << query << QString::fromLatin1(number);
    };
    // The sample collection in Number order: C-0001 ... C-0012.
    row("like finds a part, any case", q("Metal", "Like", "GOLD"), "C-0007");
    // = compares with the whole value, so "gold" alone does not match any Metal; the upper-case
    // whole value in the next row does.
    row("equals needs the whole value", q("Metal", "=", "gold"), "");
    row("equals whole value, any case", q("Metal", "=", "GOLD .9999"), "C-0008");
    row("and needs both", q("Denomination", "Like", "dollar", "and", "Metal", "Like", "gold"), "C-0008");
    row("or takes either", q("Metal", "Like", "bimetal", "or", "Number", "=", "C-0002"), "C-0002");
    // The second row has = and Number, but its text is empty, so it is ignored and the result is
    // the same C-0007 as the plain gold search.
    row("empty second text: joiner and second row ignored", q("Metal", "Like", "gold", "and", "Number", "=", ""),
        "C-0007");
    row("date part with like", q("Date_", "Like", "1997"), "C-0002");
    row("whole date with equals", q("Date_", "=", "1989,01,25"), "C-0008");
    // The text is searched with its blank, and no Number holds a blank, so nothing is found; the
    // next row shows a blank does match inside a Denomination.
    row("a text of blanks is searched with its blanks", q("Number", "Like", " "), "");
    row("a blank inside a value", q("Denomination", "Like", " "), "C-0001");
    row("a quote finds the entry holding it", q("Obverse_Design", "Like", "monarch's portrait, right"), "C-0008");
    row("a quote with equals", q("Obverse_Design", "=", "Monarch's portrait, left"), "C-0007");
    row("a lone quote", q("Notes", "Like", "'"), "C-0002");
    // With Like the text becomes *C-001?*, and the first Number in order with one character after
    // C-001 is C-0010.
    row("pattern characters keep their meaning", q("Number", "Like", "C-001?"), "C-0010");
    row("no match", q("Mint", "Like", "Atlantis"), "");
}

// For each row, opens the search window from the main window, runs the query, and checks the
// message, whether the window stayed open and which entry is shown.
void TestSearchWindow::findFirst()
{
    QFETCH(Query, query);
    QFETCH(QString, expected);
    Window t;
    QVERIFY(t.open());
    // Kept so a failed find can be shown to leave the window on the entry it was on.
    const QString before = t.number();
    // Set up before the trigger, because the trigger opens the modal window and does not return
    // until it closes.
    auto shown = onSearchWindow(query);
    t.trigger("mnusrchoptions");
    QVERIFY(shown->controls);
    // The busy cursor must be gone again after every search, found or not.
    QVERIFY(!ui::isHourglass());
    if (expected.isEmpty()) {
        QCOMPARE(testsupport::messages(), QStringList{questionOk(QStringLiteral("Entry not found reselect query"))});
        QVERIFY(shown->stayedOpen);
        QCOMPARE(t.number(), before);
    } else {
        QCOMPARE(testsupport::messages(), QStringList{});
        QVERIFY(!shown->stayedOpen);
        QCOMPARE(t.number(), expected);
        // Cross-checks through the collection file that the ID on show belongs to the entry with
        // the expected Number, so the shown fields and the record agree.
        QCOMPARE(t.file(u"SELECT Number FROM ferlo WHERE ID = " + t.text("ID")).toString(), expected);
    }
    // The search commands hold the window's choices after any find.
    const search::SearchTerms held = t.w.searchCommands().terms();
    QCOMPARE(held.field1, query.field1);
    QCOMPARE(held.operator1, query.op1);
    QCOMPARE(held.field2, query.field2);
    QCOMPARE(held.operator2, query.op2);
}

void TestSearchWindow::missingFirstText_data()
{
    QTest::addColumn<QString>("second");
    QTest::newRow("both texts empty") << QString();
    QTest::newRow("only the second text") << QStringLiteral("gold");
}

// For a missing first text, with the second empty or filled, the window refuses with an
// information message, stays open and leaves the entry on show.
void TestSearchWindow::missingFirstText()
{
    QFETCH(QString, second);
    Window t;
    QVERIFY(t.open());
    // Moving off the first entry first makes it visible if the refused search were to jump back to
    // the start.
    t.trigger("mnunext");
    const QString before = t.number();
    Query q;
    q.field1 = QStringLiteral("Metal");
    q.field2 = QStringLiteral("Metal");
    q.text2 = second;
    auto shown = onSearchWindow(q);
    t.trigger("mnusrchoptions");
    QVERIFY(shown->controls);
    QCOMPARE(testsupport::messages(), QStringList{info(QStringLiteral("Enter Search String First"))});
    QVERIFY(shown->stayedOpen);
    QVERIFY(!ui::isHourglass());
    QCOMPARE(t.number(), before);
    // The choices are taken before the text is looked at.
    QCOMPARE(t.w.searchCommands().terms().field1, QStringLiteral("Metal"));
}

// Edits the last entry's Metal without saving and then searches for the new value; the find can
// return that same entry only if the edit was written to the file before searching.
void TestSearchWindow::findSavesTheEntryShownFirst()
{
    Window t;
    QVERIFY(t.open());
    t.trigger("mnulast");
    const QString id = t.text("ID");
    QLineEdit* metal = t.field("Metal");
    QVERIFY(metal);
    metal->setText(QStringLiteral("Platinum"));
    Query q;
    q.field1 = QStringLiteral("Metal");
    // Lower case on purpose: Like matches whatever the case, so the typed "platinum" finds the
    // stored "Platinum".
    q.text1 = QStringLiteral("platinum");
    auto shown = onSearchWindow(q);
    t.trigger("mnusrchoptions");
    QVERIFY(shown->controls);
    QVERIFY(!shown->stayedOpen);
    QCOMPARE(t.text("ID"), id);
    QCOMPARE(t.file(u"SELECT Metal FROM ferlo WHERE ID = " + id).toString(), QStringLiteral("Platinum"));
}

// The same silver query finds a different first entry once the order changes: C-0001 in Number
// order, C-0012 (Austria) in Country order.
void TestSearchWindow::findFollowsTheEntryOrder()
{
    Window t;
    QVERIFY(t.open());
    Query q;
    q.field1 = QStringLiteral("Metal");
    q.text1 = QStringLiteral("silver");
    auto byNumber = onSearchWindow(q);
    t.trigger("mnusrchoptions");
    QCOMPARE(t.number(), QStringLiteral("C-0001"));
    QVERIFY(reorderBy(t, QStringLiteral("Country")));
    auto byCountry = onSearchWindow(q);
    t.trigger("mnusrchoptions");
    QVERIFY(byNumber->controls && byCountry->controls);
    QCOMPARE(t.text("Country"), QStringLiteral("Austria")); // C-0012, first silver coin by country
    QCOMPARE(t.number(), QStringLiteral("C-0012"));
}

// The window remembers the last query when opened again, whether it was left by a successful find
// or by Cancel after a change.
void TestSearchWindow::reopeningShowsTheLastQuery()
{
    Window t;
    QVERIFY(t.open());
    // With "or", the Mint condition matches nothing but Metal Like gold finds C-0007, so the find
    // succeeds and closes the window.
    Query q{QStringLiteral("Mint"),  QStringLiteral("="),    QStringLiteral("Nowhere"), QStringLiteral("or"),
            QStringLiteral("Metal"), QStringLiteral("Like"), QStringLiteral("gold")};
    // Left by a find that succeeded.
    auto first = onSearchWindow(q);
    t.trigger("mnusrchoptions");
    QCOMPARE(testsupport::messages(), QStringList{}); // "or": the gold coin is found
    QCOMPARE(t.number(), QStringLiteral("C-0007"));
    // With no query the helper only reads what the window shows and cancels.
    auto second = onSearchWindow();
    t.trigger("mnusrchoptions");
    const QString last = QStringLiteral("Mint|=|Nowhere|or|Metal|Like|gold");
    QCOMPARE(second->query, last);
    // Changed and cancelled: the change stays too.
    testsupport::onModal<SearchWindow>([](SearchWindow* w) {
        type(w, "find2", QStringLiteral("silver"));
        w->reject();
    });
    t.trigger("mnusrchoptions");
    auto fourth = onSearchWindow();
    t.trigger("mnusrchoptions");
    QVERIFY(first->controls);
    QCOMPARE(fourth->query, QStringLiteral("Mint|=|Nowhere|or|Metal|Like|silver"));
    // Neither the cancelled change nor the looking searched, so the entry found first is still on
    // show.
    QCOMPARE(t.number(), QStringLiteral("C-0007"));
}

// The window's menu items Mnuok and mnucancel act as the Find First Entry and Cancel buttons do.
void TestSearchWindow::menuItemsFindAndCancel()
{
    Window t;
    QVERIFY(t.open());
    auto found = std::make_shared<bool>(false);
    testsupport::onModal<SearchWindow>([found](SearchWindow* w) {
        auto* ok = child<QAction>(w, "Mnuok");
        *found = pick(w, "Combo2", QStringLiteral("Mint")) && type(w, "find1", QStringLiteral("bombay")) && ok;
        if (ok)
            ok->trigger();
        if (w->isVisible())
            w->reject();
    });
    t.trigger("mnusrchoptions");
    QVERIFY(*found);
    QCOMPARE(t.number(), QStringLiteral("C-0002"));

    auto cancelled = std::make_shared<bool>(false);
    testsupport::onModal<SearchWindow>([cancelled](SearchWindow* w) {
        auto* cancel = child<QAction>(w, "mnucancel");
        *cancelled = type(w, "find1", QStringLiteral("gold")) && cancel;
        if (cancel)
            cancel->trigger();
        // If Cancel left the window open, the test must fail, so cancelled is reset before the
        // fallback reject.
        if (w->isVisible()) {
            *cancelled = false;
            w->reject();
        }
    });
    t.trigger("mnusrchoptions");
    QVERIFY(*cancelled);
    QCOMPARE(t.number(), QStringLiteral("C-0002"));
}

// Shows the window and hands testsupport::menuKeysMissed a line edit and two drop-downs; pressed
// must come back as 3, the number of controls handed over, and missed must be empty.
void TestSearchWindow::menuKeysWinInEveryBox()
{
    SearchWindow w;
    w.show();
    int pressed = 0;
    const QStringList missed = testsupport::menuKeysMissed(
        &w, {child<QLineEdit>(&w, "find1"), child<QComboBox>(&w, "Combo2"), child<QComboBox>(&w, "Combo3")}, &pressed);
    QCOMPARE(pressed, 3);
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join(u'\n')));
    w.reject();
}

// Escape must close the search window from a drop-down and from a text box; closed counts the
// openings that Escape ended.
void TestSearchWindow::escapeCancels()
{
    Window t;
    QVERIFY(t.open());
    auto closed = std::make_shared<int>(0);
    testsupport::onModal<SearchWindow>([closed](SearchWindow* w) {
        type(w, "find1", QStringLiteral("gold"));
        if (auto* box = child<QComboBox>(w, "Combo2")) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Escape);
        }
        if (!w->isVisible())
            ++*closed;
        else
            w->reject();
    });
    t.trigger("mnusrchoptions");
    testsupport::onModal<SearchWindow>([closed](SearchWindow* w) {
        if (auto* edit = child<QLineEdit>(w, "find1"))
            QTest::keyClick(edit, Qt::Key_Escape);
        if (!w->isVisible())
            ++*closed;
        else
            w->reject();
    });
    t.trigger("mnusrchoptions");
    QCOMPARE(*closed, 2);
    // Neither opening ran a search, so the first entry is still on show.
    QCOMPARE(t.number(), QStringLiteral("C-0001"));
}

// The drop-downs accept no typing, editing, paste, Space or Return; only arrow keys change the
// pick.
void TestSearchWindow::dropDownsTakeNoTyping()
{
    SearchWindow w;
    w.show();
    for (const char* name : {"Combo1", "Combo2", "Combo3", "Combo4", "Combo5"}) {
        auto* box = child<QComboBox>(&w, name);
        QVERIFY2(box, name);
        box->setFocus();
        const QString before = box->currentText();
        // The letters would match items in several boxes if typing were allowed, so an unchanged
        // choice afterwards shows it is ignored.
        QTest::keyClicks(box, QStringLiteral("or=Shape"));
        for (Qt::Key k : {Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Home, Qt::Key_End, Qt::Key_PageDown,
                          Qt::Key_PageUp, Qt::Key_Space, Qt::Key_Return})
            QTest::keyClick(box, k);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->currentText(), before);
        // Shift+Down must still move the pick, showing the box reacts to arrow keys.
        QTest::keyClick(box, Qt::Key_Down, Qt::ShiftModifier);
        QVERIFY2(box->currentText() != before, name);
        // Up moves back to the item Shift+Down left, restoring the starting choice.
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->currentText(), before);
    }
    w.hide();
}

// When the engine cannot run the search, the error is shown once with a stop icon, the window
// stays open and the entry on show does not change.
void TestSearchWindow::refusedSearchIsReported()
{
    Window t;
    QVERIFY(t.open());
    // The collection file changed under the program: the engine cannot search.
    testsupport::query(t.dir.entries(), QStringLiteral("ALTER TABLE ferlo RENAME TO ferlo_gone"));
    Query q;
    q.field1 = QStringLiteral("Mint");
    q.text1 = QStringLiteral("bombay");
    auto shown = onSearchWindow(q);
    t.trigger("mnusrchoptions");
    QVERIFY(shown->controls);
    QVERIFY(shown->stayedOpen);
    const QStringList shownMessages = testsupport::messages();
    QCOMPARE(shownMessages.size(), 1);
    // Only the icon and button of the record are checked, as the error text comes from the engine.
    QVERIFY2(shownMessages.first().endsWith(u"|stop|OK"), qPrintable(shownMessages.first()));
    QVERIFY(!ui::isHourglass());
    QCOMPARE(t.number(), QStringLiteral("C-0001"));
}

// ---------------------------------------------------------------------------

class TestFindNextPrevious : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::begin(); }
    void cleanup() { CHECK_CLEAN(); }

    void firstUseOpensTheSearchWindow_data();
    void firstUseOpensTheSearchWindow();
    void walksThroughTheMatches();
    void neverReturnsTheEntryShown();
    void usesConditionsLeftByCancel();
    void followsTheEntryOrder();
};

// mnucsearch is the F9 (find next) command and mnussearch the F8 (find previous) command.
void TestFindNextPrevious::firstUseOpensTheSearchWindow_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("F9") << QStringLiteral("mnucsearch");
    QTest::newRow("F8") << QStringLiteral("mnussearch");
}

// With no query held yet, the command opens the search window in its starting state; leaving it by
// Cancel brings the information message, and the entry does not move.
void TestFindNextPrevious::firstUseOpensTheSearchWindow()
{
    QFETCH(QString, command);
    Window t;
    QVERIFY(t.open());
    t.trigger("mnunext");
    const QString before = t.number();
    auto shown = onSearchWindow();
    t.trigger(command.toLatin1().constData());
    QCOMPARE(testsupport::messages(), QStringList{info(QStringLiteral("Enter Search String First"))});
    QCOMPARE(shown->query, kStartingQuery);
    QCOMPARE(t.number(), before);
}

// Metal Like gold matches only C-0007 and C-0008: F9 steps forward to the last match, then reports
// none further, and F8 steps back in the same way.
void TestFindNextPrevious::walksThroughTheMatches()
{
    Window t;
    QVERIFY(t.open());
    Query q;
    q.field1 = QStringLiteral("Metal");
    q.text1 = QStringLiteral("gold");
    auto shown = onSearchWindow(q);
    t.trigger("mnusrchoptions");
    QVERIFY(shown->controls);
    QCOMPARE(t.number(), QStringLiteral("C-0007"));
    t.trigger("mnucsearch");
    QCOMPARE(t.number(), QStringLiteral("C-0008"));
    t.trigger("mnucsearch");
    QCOMPARE(testsupport::messages(), QStringList{info(QStringLiteral("Further entries not found - reselect query"))});
    // After the not-found message the window stays on the last match it reached.
    QCOMPARE(t.number(), QStringLiteral("C-0008"));
    t.trigger("mnussearch");
    QCOMPARE(t.number(), QStringLiteral("C-0007"));
    t.trigger("mnussearch");
    QCOMPARE(testsupport::messages(), QStringList{info(QStringLiteral("Previous entries not found - reselect query"))});
    QCOMPARE(t.number(), QStringLiteral("C-0007"));
    QVERIFY(!ui::isHourglass());
}

// F9 and F8 search from the entry on show and skip it, even when that entry itself matches.
void TestFindNextPrevious::neverReturnsTheEntryShown()
{
    Window t;
    QVERIFY(t.open());
    Query q;
    q.field1 = QStringLiteral("Metal");
    q.text1 = QStringLiteral("silver");
    q.field2 = QStringLiteral("Metal");
    q.text2 = QStringLiteral("gold");
    // "or" makes every coin with silver or gold in its Metal match.
    q.joiner = QStringLiteral("or");
    auto shown = onSearchWindow(q);
    t.trigger("mnusrchoptions");
    QVERIFY(shown->controls);
    // Every coin but the euro matches; from one reached by Next, F9 and F8
    // step to its neighbours, never to itself.
    t.trigger("mnufirst");
    t.trigger("mnunext");
    t.trigger("mnunext");
    QCOMPARE(t.number(), QStringLiteral("C-0003"));
    t.trigger("mnucsearch");
    QCOMPARE(t.number(), QStringLiteral("C-0004"));
    t.trigger("mnussearch");
    QCOMPARE(t.number(), QStringLiteral("C-0003"));
    t.trigger("mnucsearch");
    t.trigger("mnucsearch");
    t.trigger("mnucsearch");
    QCOMPARE(t.number(), QStringLiteral("C-0007")); // C-0006, the euro, is passed over
    // From the last entry, reached by Last, F8 finds the one before it.
    t.trigger("mnulast");
    t.trigger("mnussearch");
    QCOMPARE(t.number(), QStringLiteral("C-0011"));
}

// Choices typed and then cancelled are still used by F9: from C-0001 it finds C-0005, the only
// Denomination holding "mark", and the next F9 reports that no further entry matches.
void TestFindNextPrevious::usesConditionsLeftByCancel()
{
    Window t;
    QVERIFY(t.open());
    auto typed = std::make_shared<bool>(false);
    testsupport::onModal<SearchWindow>([typed](SearchWindow* w) {
        *typed = pick(w, "Combo2", QStringLiteral("Denomination")) && type(w, "find1", QStringLiteral("mark"));
        w->reject();
    });
    t.trigger("mnusrchoptions");
    QVERIFY(*typed);
    t.trigger("mnucsearch");
    QCOMPARE(t.number(), QStringLiteral("C-0005"));
    QCOMPARE(t.w.searchCommands().terms().field1, QStringLiteral("Denomination"));
    t.trigger("mnucsearch");
    QCOMPARE(testsupport::messages(), QStringList{info(QStringLiteral("Further entries not found - reselect query"))});
}

// In Country order the gold coins come Canada then United Kingdom, the reverse of their Number
// order C-0007 and C-0008, so F9 and F8 must follow the order in force.
void TestFindNextPrevious::followsTheEntryOrder()
{
    Window t;
    QVERIFY(t.open());
    QVERIFY(reorderBy(t, QStringLiteral("Country")));
    QCOMPARE(t.text("Country"), QStringLiteral("Austria"));
    auto typed = std::make_shared<bool>(false);
    testsupport::onModal<SearchWindow>([typed](SearchWindow* w) {
        *typed = pick(w, "Combo2", QStringLiteral("Metal")) && type(w, "find1", QStringLiteral("gold"));
        w->reject();
    });
    t.trigger("mnusrchoptions");
    QVERIFY(*typed);
    // By country the Canadian coin comes before the British one.
    t.trigger("mnucsearch");
    QCOMPARE(t.text("Country"), QStringLiteral("Canada"));
    t.trigger("mnucsearch");
    QCOMPARE(t.text("Country"), QStringLiteral("United Kingdom"));
    t.trigger("mnussearch");
    QCOMPARE(t.text("Country"), QStringLiteral("Canada"));
}

// ---------------------------------------------------------------------------

class TestGotoRec : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::begin(); }
    void cleanup() { CHECK_CLEAN(); }

    void asLoaded();
    void goesToTheEntry();
    void missingNumber();
    void emptyBox();
    void boxTakesWholeNumbersOnly_data();
    void boxTakesWholeNumbersOnly();
    void cancelMovesNothing();
};

namespace {

// Filled by the goto callback; startText is what the number box held when the window opened.
struct GotoResult {
    bool controls = false;
    bool stayedOpen = false;
    QString startText;
};

// Types the number into the goto window that the next command opens, clicks
// Goto and leaves by Cancel when the window stayed open.
std::shared_ptr<GotoResult> onGoto(const QString& number, bool clickGoto = true)
{
    auto r = std::make_shared<GotoResult>();
    // Captures r and the arguments by copy, since the callback runs after onGoto has returned; r
    // still points at the same result the caller holds.
    testsupport::onModal<GotoWindow>([=](GotoWindow* w) {
        auto* box = child<QLineEdit>(w, "MhRealInput1");
        r->startText = box ? box->text() : QStringLiteral("?");
        // When clickGoto is false the click is skipped, so controls depends on typing alone.
        r->controls = type(w, "MhRealInput1", number) && (!clickGoto || click(w, "Command1"));
        r->stayedOpen = w->isVisible();
        if (w->isVisible() && !click(w, "Command2"))
            w->reject();
    });
    return r;
}

} // namespace

// Builds the goto window over a main window without opening a collection, to check its title,
// buttons and number box.
void TestGotoRec::asLoaded()
{
    Window t;
    GotoWindow w(t.w);
    QCOMPARE(w.windowTitle(), QStringLiteral("Goto ID Number"));
    QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
    auto* command1 = child<QPushButton>(&w, "Command1");
    auto* command2 = child<QPushButton>(&w, "Command2");
    QVERIFY(command1 && command2 && child<QLineEdit>(&w, "MhRealInput1"));
    QCOMPARE(command1->text(), QStringLiteral("&Goto"));
    QCOMPARE(command2->text(), QStringLiteral("&Cancel"));
}

void TestGotoRec::goesToTheEntry()
{
    Window t;
    QVERIFY(t.open());
    // The ID is read from the file rather than assumed, so the test does not depend on how IDs
    // were handed out in the sample.
    const QString id = t.file(QStringLiteral("SELECT ID FROM ferlo WHERE Number = 'C-0009'")).toString();
    auto first = onGoto(id);
    t.trigger("mnugoto");
    QVERIFY(first->controls);
    QVERIFY(!first->stayedOpen);
    QCOMPARE(t.text("ID"), id);
    QCOMPARE(t.number(), QStringLiteral("C-0009"));
    // The next Goto starts afresh, and an ID finds its entry whatever the order.
    QVERIFY(reorderBy(t, QStringLiteral("Country")));
    auto second = onGoto(id);
    t.trigger("mnugoto");
    // The second opening starts with an empty box, even though the first had held the ID.
    QCOMPARE(second->startText, QString());
    QCOMPARE(t.number(), QStringLiteral("C-0009"));
    QVERIFY(!ui::isHourglass());
}

// Goto with an ID that no entry has shows the not-found question naming the number, keeps the
// window open and does not move.
void TestGotoRec::missingNumber()
{
    Window t;
    QVERIFY(t.open());
    const QString before = t.number();
    auto r = onGoto(QStringLiteral("999"));
    t.trigger("mnugoto");
    QVERIFY(r->controls);
    QVERIFY(r->stayedOpen);
    QCOMPARE(testsupport::messages(), QStringList{questionOk(QStringLiteral("Entry Number 999 not found"))});
    QCOMPARE(t.number(), before);
    QVERIFY(!ui::isHourglass());
}

// Goto with an empty box refuses with an information message and stays open; Last first, so a jump
// to the start would show.
void TestGotoRec::emptyBox()
{
    Window t;
    QVERIFY(t.open());
    t.trigger("mnulast");
    const QString before = t.number();
    auto r = onGoto(QString());
    t.trigger("mnugoto");
    QVERIFY(r->controls);
    QVERIFY(r->stayedOpen);
    QCOMPARE(testsupport::messages(), QStringList{info(QStringLiteral("Enter an Entry ID Number First"))});
    QCOMPARE(t.number(), before);
    QVERIFY(!ui::isHourglass());
}

// The box keeps digits only: "a1-2. 3e" becomes "123", a lone "0" is refused, and a ninth digit is
// dropped, so 123456789 shows as 12345678.
void TestGotoRec::boxTakesWholeNumbersOnly_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("digits") << QStringLiteral("42") << QStringLiteral("42");
    QTest::newRow("letters and signs dropped") << QStringLiteral("a1-2. 3e") << QStringLiteral("123");
    QTest::newRow("no zero") << QStringLiteral("0") << QString();
    QTest::newRow("at most 99999999") << QStringLiteral("123456789") << QStringLiteral("12345678");
}

// Types into a goto window that is not shown and compares the box's text with what the row
// expects.
void TestGotoRec::boxTakesWholeNumbersOnly()
{
    QFETCH(QString, typed);
    Window t;
    GotoWindow w(t.w);
    auto* box = child<QLineEdit>(&w, "MhRealInput1");
    QVERIFY(box);
    QTest::keyClicks(box, typed);
    QTEST(box->text(), "shown");
}

// A number typed but left by Cancel moves nothing.
void TestGotoRec::cancelMovesNothing()
{
    Window t;
    QVERIFY(t.open());
    const QString before = t.number();
    auto r = onGoto(QStringLiteral("3"), false);
    t.trigger("mnugoto");
    QVERIFY(r->controls);
    QCOMPARE(t.number(), before);
}

// ---------------------------------------------------------------------------

class TestChangeOr : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::begin(); }
    void cleanup() { CHECK_CLEAN(); }

    void asLoaded();
    void reorder_data();
    void reorder();
    void reorderSavesTheEntryShownFirst();
    void opensPresetToTheOrderInForce();
    void leavingWithoutReorderChangesNothing_data();
    void leavingWithoutReorderChangesNothing();
    void boxTakesNoTyping();
};

namespace {

// The order box's items in the order the box lists them, which is not alphabetical: ID and Number
// come first.
QStringList orderFields()
{
    return QStringLiteral("ID Number Topic Obverse_Design Obverse_Legend Obverse_Designer Reverse_Design "
                          "Reverse_Legend Reverse_Designer Country Edge Denomination Metal Shape Condition Mint "
                          "Mintage")
        .split(u' ');
}

// The order box of the Change Database Order window the next command opens.
std::shared_ptr<QStringList> onChangeOr(const std::function<void(EntryOrderWindow*, QComboBox*)>& action)
{
    // The first element is the box's current choice as the window opened, followed by all its
    // items in order.
    auto items = std::make_shared<QStringList>();
    testsupport::onModal<EntryOrderWindow>([=](EntryOrderWindow* w) {
        if (auto* box = child<QComboBox>(w, "mh3dcombo1")) {
            *items << box->currentText();
            for (int i = 0; i < box->count(); ++i)
                *items << box->itemText(i);
            // The action gets the window and its order box to do what the test needs before the
            // window is closed.
            action(w, box);
        }
        // Ends the modal loop if the action left the window open, so trigger returns.
        if (w->isVisible())
            w->reject();
    });
    return items;
}

} // namespace

// Unlike the search window, this one has a close box; equal minimum and maximum sizes show it
// cannot be resized.
void TestChangeOr::asLoaded()
{
    Window t;
    // The second argument is the order in force, which the box shows as its current choice.
    EntryOrderWindow w(t.w, QStringLiteral("Number"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Change Database Order"));
    QVERIFY(w.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    auto* label = child<QLabel>(&w, "Label1");
    auto* box = child<QComboBox>(&w, "mh3dcombo1");
    auto* command1 = child<QPushButton>(&w, "Command1");
    auto* command2 = child<QPushButton>(&w, "Command2");
    QVERIFY(label && box && command1 && command2);
    QCOMPARE(label->text(), QStringLiteral("Order Database Using Field"));
    QCOMPARE(command1->text(), QStringLiteral("&Reorder"));
    QCOMPARE(command2->text(), QStringLiteral("&Cancel"));
    QCOMPARE(box->currentText(), QStringLiteral("Number"));
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    QCOMPARE(items, orderFields());
}

void TestChangeOr::reorder_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("expected"); // the field's box from the first entry to the last

    // Numeric order: sorted as text, the IDs would run 1, 10, 11, 12, 2 and so on, but the
    // expected walk is 1 to 12.
    QTest::newRow("ID") << QStringLiteral("ID") << QStringLiteral("1 2 3 4 5 6 7 8 9 10 11 12").split(u' ');
    // Countries in the order the engine compares texts.
    AppDir sample;
    QStringList countries;
    for (const QVariant& v : testsupport::queryColumn(sample.entries(), QStringLiteral("SELECT Country FROM ferlo")))
        countries << v.toString();
    std::sort(countries.begin(), countries.end(),
              [](const QString& a, const QString& b) { return store::Database::compareText(a, b) < 0; });
    QTest::newRow("Country") << QStringLiteral("Country") << countries;
    QTest::newRow("Number, already in force") << QStringLiteral("Number")
                                              << QStringLiteral("C-0001 C-0002 C-0003 C-0004 C-0005 C-0006 C-0007 "
                                                                "C-0008 C-0009 C-0010 C-0011 C-0012")
                                                     .split(u' ');
}

// Reorders from the third entry and then walks forward with Next, checking that the reorder starts
// at the first entry in the new order and visits every entry in it.
void TestChangeOr::reorder()
{
    QFETCH(QString, field);
    QFETCH(QStringList, expected);
    Window t;
    QVERIFY(t.open());
    t.trigger("mnunext");
    t.trigger("mnunext");
    QVERIFY(reorderBy(t, field));
    QCOMPARE(search::entryOrderField(), field);
    // The main record set's source must become a select over ferlo ordered by the chosen field.
    QCOMPARE(t.w.mainRecordSet().recordSource(), u"select * from ferlo order by " + field);
    QVERIFY(!ui::isHourglass());
    QStringList walked{t.text(field)};
    for (int i = 1; i < expected.size(); ++i) {
        t.trigger("mnunext");
        walked << t.text(field);
    }
    QCOMPARE(walked, expected);
    QCOMPARE(testsupport::messages(), QStringList{});
    t.trigger("mnufirst");
    QCOMPARE(t.text(field), expected.first());
    // Reordering keeps every entry: the record set's count equals the table's count in the file.
    QCOMPARE(t.w.mainRecordSet().recordCount(), t.file(QStringLiteral("SELECT count(*) FROM ferlo")).toInt());
}

// Changing the last entry's Country to "Aaland", unsaved, and then reordering by Country must save
// the edit first; it then sorts ahead of Austria, so that entry is shown first.
void TestChangeOr::reorderSavesTheEntryShownFirst()
{
    Window t;
    QVERIFY(t.open());
    t.trigger("mnulast");
    const QString id = t.text("ID");
    QLineEdit* country = t.field("Country");
    QVERIFY(country);
    country->setText(QStringLiteral("Aaland"));
    QVERIFY(reorderBy(t, QStringLiteral("Country")));
    QCOMPARE(t.file(u"SELECT Country FROM ferlo WHERE ID = " + id).toString(), QStringLiteral("Aaland"));
    QCOMPARE(t.text("ID"), id); // first by country now
}

// Each opening presets the box to the order in force, Number at first and Mint after a reorder,
// and lists the seventeen fields exactly once.
void TestChangeOr::opensPresetToTheOrderInForce()
{
    Window t;
    QVERIFY(t.open());
    auto first = onChangeOr([](EntryOrderWindow*, QComboBox*) {});
    t.trigger("mnuchangeorder");
    QCOMPARE(*first, QStringList{QStringLiteral("Number")} + orderFields());
    QVERIFY(reorderBy(t, QStringLiteral("Mint")));
    auto second = onChangeOr([](EntryOrderWindow*, QComboBox*) {});
    t.trigger("mnuchangeorder");
    QCOMPARE(*second, QStringList{QStringLiteral("Mint")} + orderFields()); // built afresh, nothing twice
}

void TestChangeOr::leavingWithoutReorderChangesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << QStringLiteral("Command2");
    QTest::newRow("close box") << QStringLiteral("close");
    QTest::newRow("Escape") << QStringLiteral("escape");
}

// Each row leaves the window another way (Cancel, the close box or Escape) after choosing Country;
// the order, the record source and the entry on show must stay as they were.
void TestChangeOr::leavingWithoutReorderChangesNothing()
{
    QFETCH(QString, how);
    Window t;
    QVERIFY(t.open());
    t.trigger("mnunext");
    const QString before = t.number();
    auto left = std::make_shared<bool>(false);
    auto items = onChangeOr([how, left](EntryOrderWindow* w, QComboBox* box) {
        // Choosing Country before leaving makes sure a pick that was never confirmed is discarded.
        box->setCurrentIndex(box->findText(QStringLiteral("Country")));
        if (how == u"Command2")
            click(w, "Command2");
        else if (how == u"close")
            w->close();
        else
            QTest::keyClick(box, Qt::Key_Escape);
        *left = !w->isVisible();
    });
    t.trigger("mnuchangeorder");
    QVERIFY(!items->isEmpty());
    QVERIFY(*left);
    QCOMPARE(t.number(), before);
    QCOMPARE(search::entryOrderField(), QStringLiteral("Number"));
    QCOMPARE(t.w.mainRecordSet().recordSource(), QStringLiteral("select * from ferlo order by Number"));
}

// The order box takes no typing or editing keys; Up from Number goes to ID, the first item, and
// two Downs from there reach Topic, the third.
void TestChangeOr::boxTakesNoTyping()
{
    Window t;
    EntryOrderWindow w(t.w, QStringLiteral("Number"));
    w.show();
    auto* box = child<QComboBox>(&w, "mh3dcombo1");
    QVERIFY(box);
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("Country"));
    for (Qt::Key k : {Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Home, Qt::Key_End, Qt::Key_PageDown})
        QTest::keyClick(box, k);
    QCOMPARE(box->currentText(), QStringLiteral("Number"));
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->currentText(), QStringLiteral("ID"));
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentText(), QStringLiteral("Topic"));
    w.hide();
}

// ---------------------------------------------------------------------------

int main(int argc, char* argv[])
{
    // QApplication is needed because the tests build widgets; each test class runs in its own
    // block, and the exit code is the sum of their failure counts, zero only when every class
    // passed.
    QApplication app(argc, argv);
    int failed = 0;
    {
        TestSearchCriteria t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        TestSearchWindow t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        TestFindNextPrevious t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        TestGotoRec t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        TestChangeOr t;
        failed += QTest::qExec(&t, argc, argv);
    }
    return failed;
}

#include "tst_search.moc"
