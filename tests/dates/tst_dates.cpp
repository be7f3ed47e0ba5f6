// The date pair texts and the calendar window.

#include "dates/calendarwindow.h"
#include "dates/datetexts.h"
#include "mainwindow/mainwindow.h"
#include "store/fields.h"
#include "store/texts.h"
#include "support/mainwindowtest.h"
#include "support/testsupport.h"
#include "ui/clock.h"

#include <QAction>
#include <QCalendarWidget>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using dates::CalendarWindow;
using mainwindow::MainWindow;
using testsupport::AppDir;

// The order in which Tab visits the window's controls, starting with the one
// that has the focus; the calendar's inner parts count as the calendar.

QStringList tabOrder(QWidget* window)
{
    // At most six names are kept. With the calendar window's five stops that is one full round
    // plus the return to the first stop, which shows the chain closes on itself.
    QStringList out;
    QWidget* w = window->focusWidget();
    // The 200-step cap ends the walk if the chain never yields six names, for instance when fewer
    // controls take Tab focus. A null next widget also ends it.
    for (int steps = 0; w && steps < 200 && out.size() < 6; ++steps, w = w->nextInFocusChain()) {
        // Only controls that Tab can land on are counted; hidden or disabled ones and the window
        // itself are skipped.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled() || w == window)
            continue;
        QString name = w->objectName();
        // Any ancestor below the window named "Calendar" replaces the name, so the calendar's
        // title buttons and day view all read as one stop.
        for (QWidget* p = w; p && p != window; p = p->parentWidget())
            if (p->objectName() == u"Calendar")
                name = p->objectName();
        // Consecutive equal names are merged, so moving between the calendar's inner parts adds a
        // single "Calendar" to the list.
        if (out.isEmpty() || out.last() != name)
            out << name;
    }
    return out;
}

class TestDateTexts : public QObject {
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void everyDayOfTheRangeSortsAndReads();
};

// Each row gives a day, a month and a year with the two texts dateTexts must produce. The display
// text is day, month abbreviation and year; the sortable text is year, month number and day; both
// are comma-separated.
void TestDateTexts::texts_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("sortable");
    QTest::newRow("5 March 1997") << 5 << 3 << 1997 << "05,Mar,1997"
                                  << "1997,03,05";
    QTest::newRow("1 January 2000") << 1 << 1 << 2000 << "01,Jan,2000"
                                    << "2000,01,01";
    QTest::newRow("31 December 1999") << 31 << 12 << 1999 << "31,Dec,1999"
                                      << "1999,12,31";
    QTest::newRow("10 October 1905") << 10 << 10 << 1905 << "10,Oct,1905"
                                     << "1905,10,10";
    QTest::newRow("9 September 2009") << 9 << 9 << 2009 << "09,Sep,2009"
                                      << "2009,09,09";
    // The year is written as its digits with no padding, so 999 stays "999" in both texts while
    // the day and month keep two digits.
    QTest::newRow("three-digit year gets no zero") << 5 << 3 << 999 << "05,Mar,999"
                                                   << "999,03,05";
    // A month number with no abbreviation drops the month and both commas from both texts: 5, 13,
    // 1997 gives "051997" and "199705".
    QTest::newRow("month outside the table") << 5 << 13 << 1997 << "051997"
                                             << "199705";
}

void TestDateTexts::texts()
{
    QFETCH(int, day);
    QFETCH(int, month);
    QFETCH(int, year);
    const dates::DateTexts t = dates::dateTexts(day, month, year);
    QTEST(t.display, "display");
    QTEST(t.sortable, "sortable");
}

void TestDateTexts::everyDayOfTheRangeSortsAndReads()
{
    // Within the calendar's years the sortable texts sort as text in date
    // order, and the display text reads as the date in English.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // previous starts empty, and an empty string sorts before any text, so the first day of the
    // range needs no special case.
    QString previous;
    // Walks every day from 1 January of kFirstYear to 31 December of kLastYear, one day at a time.
    for (QDate d(CalendarWindow::kFirstYear, 1, 1); d <= QDate(CalendarWindow::kLastYear, 12, 31); d = d.addDays(1)) {
        const dates::DateTexts t = dates::dateTexts(d.day(), d.month(), d.year());
        // The fixed sizes of 11 and 10 characters hold only for four-digit years, so the check
        // also requires every year of the range to have four digits. The display text must match
        // the English locale's dd,MMM,yyyy form exactly.
        if (!(previous < t.sortable) || t.display != english.toString(d, QStringLiteral("dd,MMM,yyyy")) ||
            t.display.size() != 11 || t.sortable.size() != 10)
            QFAIL(qPrintable(d.toString(Qt::ISODate) + u' ' + t.display + u' ' + t.sortable));
        previous = t.sortable;
    }
}

// Each test opens the main window, opens the calendar from a date field's button, acts on it while
// it is modal, and then checks the fields and, after a move to another entry, the store. As the
// captions in windowLayout show, Command1 is Ok, Command2 is Remove, Command3 is Cancel and
// Command4 is Today. Label1 to Label12 are the months, and Label13 and Label14 step the year up
// and down.
class TestCalendarWindow : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        testsupport::begin();
        // Today is fixed at 5 March 1997 so that every expected date below is known; tests that
        // need another today set it themselves.
        ui::setToday(QDate(1997, 3, 5));
    }
    void cleanup()
    {
        // An invalid date returns the clock to the real today, so one test's fixed day does not
        // reach the next test.
        ui::setToday(QDate());
        CHECK_CLEAN();
    }

    void windowLayout();
    void okWritesTodayAndTheMoveSavesIt_data();
    void okWritesTodayAndTheMoveSavesIt();
    void clickOnADayChoosesIt();
    void monthLabelsAndOwnNavigation();
    void yearLabelsStopAtTheLimits();
    void ownNavigationReachesEveryYear_data();
    void ownNavigationReachesEveryYear();
    void keyboardOnlyMonthAndYear();
    void opensAtTodayWhateverThePairHolds_data();
    void opensAtTodayWhateverThePairHolds();
    void todayButtonReturnsToToday();
    void removeEmptiesOnlyItsPair_data();
    void removeEmptiesOnlyItsPair();
    void cancelAndCloseBoxWriteNothing();
    void eachPairWritesOnlyItself();
    void dateBoxesRefuseEveryKey();

private:
    // Adds to the main-window fixture the shown entry's ID, reads straight from the store, and a
    // way to drive the calendar.
    struct Window : testsupport::MainWindowTest {
        QString id() { return text("ID"); }
        QVariant entry(const QString& id, const char* field)
        {
            // field is pasted into the query as written, so callers may pass an expression such as
            // two fields joined with '/'. The ID is bound as a number.
            return testsupport::query(dir.entries(),
                                      u"SELECT " + QString::fromLatin1(field) + u" FROM ferlo WHERE ID = ?1",
                                      {id.toLongLong()});
        }
        // Opens the calendar by the button beside a date field and runs the action on it.
        void calendar(const char* field, const std::function<void(CalendarWindow*)>& action)
        {
            QToolButton* b = button(field);
            QVERIFY2(b, field);
            // The action is set up before the click, which opens the calendar as a modal window.
            testsupport::onModal<CalendarWindow>(action);
            b->click();
        }
    };

    // Makes the window the active one, as it is for the user, so that focus
    // moves and ends as it does for the keyboard.
    static bool activate(CalendarWindow* c)
    {
        c->activateWindow();
        testsupport::waitUntil([c] { return c->isActiveWindow(); });
        // Returns true so the call can sit inside a condition with the other checks, as in
        // ownNavigationReachesEveryYear.
        return true;
    }

    static void click(CalendarWindow* c, const char* name)
    {
        // Push buttons are clicked directly, while the month and year labels take a left mouse
        // click instead. A name that matches neither does nothing.
        if (auto* b = c->findChild<QPushButton*>(QString::fromLatin1(name)))
            b->click();
        else if (auto* l = c->findChild<QLabel*>(QString::fromLatin1(name)))
            QTest::mouseClick(l, Qt::LeftButton);
    }
};

void TestCalendarWindow::windowLayout()
{
    Window t;
    QVERIFY(t.open());
    QString title, focus, hint, red, black;
    QSize size;
    QStringList captions, chain;
    bool fixed = false, sunday = false, english = false;
    QDate from, to, shown;
    QCalendarWidget::HorizontalHeaderFormat header{};
    // Every property is read inside the open window, which is then closed with reject. The
    // comparisons come only afterwards, so a failing one cannot leave the modal window open.
    t.calendar("Date", [&](CalendarWindow* c) {
        title = c->windowTitle();
        size = c->size();
        // Fixed means equal minimum and maximum sizes and no minimise or maximise buttons.
        fixed = c->minimumSize() == c->maximumSize() && !(c->windowFlags() & Qt::WindowMinMaxButtonsHint);
        if (QWidget* f = c->focusWidget())
            focus = f->objectName();
        QCalendarWidget* cal = c->calendar();
        sunday = cal->firstDayOfWeek() == Qt::Sunday;
        english = cal->locale().language() == QLocale::English;
        header = cal->horizontalHeaderFormat();
        from = cal->minimumDate();
        to = cal->maximumDate();
        shown = cal->selectedDate();
        if (auto* l = cal->findChild<QLabel*>(QStringLiteral("CalendarText")))
            hint = l->text();
        // Label1 to Label14 give the twelve month letters and the two year captions. The four
        // buttons follow in Today, Ok, Remove, Cancel order.
        for (int i = 1; i <= 14; ++i)
            if (auto* l = c->findChild<QLabel*>(u"Label" + QString::number(i)))
                captions << l->text();
        for (const char* b : {"Command4", "Command1", "Command2", "Command3"})
            if (auto* p = c->findChild<QPushButton*>(QString::fromLatin1(b)))
                captions << p->text();
        // Label14, the "- 1 Year" caption, must be red, while Label13, "+ 1 Year", is black.
        if (auto* l = c->findChild<QLabel*>(QStringLiteral("Label14")))
            red = l->palette().color(QPalette::WindowText).name();
        if (auto* l = c->findChild<QLabel*>(QStringLiteral("Label13")))
            black = l->palette().color(QPalette::WindowText).name();
        chain = tabOrder(c);
        c->reject();
    });
    QCOMPARE(title, QStringLiteral("Calendar"));
    QCOMPARE(size, QSize(279, 232)); // 4185 x 3480 twips
    QVERIFY(fixed);
    QCOMPARE(focus, QStringLiteral("Command3"));
    // Focus starts on Cancel, and Tab goes from there to Ok, Remove, the calendar and Today before
    // coming back to Cancel.
    QCOMPARE(chain,
             (QStringList{u"Command3"_s, u"Command1"_s, u"Command2"_s, u"Calendar"_s, u"Command4"_s, u"Command3"_s}));
    QVERIFY(sunday && english);
    QCOMPARE(header, QCalendarWidget::SingleLetterDayNames);
    // The calendar widget itself allows every date from year 1 to 9999; the year labels are
    // narrower (see yearLabelsStopAtTheLimits).
    QCOMPARE(from, QDate(1, 1, 1));
    QCOMPARE(to, QDate(9999, 12, 31));
    QCOMPARE(shown, QDate(1997, 3, 5));
    QCOMPARE(hint, QStringLiteral("Select by clicking on date"));
    QCOMPARE(captions,
             (QStringList{u"J"_s, u"F"_s, u"M"_s, u"A"_s, u"M"_s, u"J"_s, u"J"_s, u"A"_s, u"S"_s, u"O"_s, u"N"_s,
                          u"D"_s, u"+ 1 Year"_s, u"- 1 Year"_s, u"&Today"_s, u"&Ok"_s, u"&Remove"_s, u"&Cancel"_s}));
    QCOMPARE(red, QStringLiteral("#ff0000"));
    QCOMPARE(black, QStringLiteral("#000000"));
}

void TestCalendarWindow::okWritesTodayAndTheMoveSavesIt_data()
{
    // Each row names one pair to act on and the other pair, which must stay unchanged.
    QTest::addColumn<QStringList>("fields"); // display, sortable field; the button is the display's
    QTest::addColumn<QStringList>("other");  // the other pair's fields
    QTest::newRow("coin date") << QStringList{u"Date"_s, u"Date_"_s}
                               << QStringList{u"On_Loan_Date"_s, u"On_Loan_Date_"_s};
    QTest::newRow("loan date") << QStringList{u"On_Loan_Date"_s, u"On_Loan_Date_"_s}
                               << QStringList{u"Date"_s, u"Date_"_s};
}

void TestCalendarWindow::okWritesTodayAndTheMoveSavesIt()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, other);
    Window t;
    QVERIFY(t.open());
    // The entry already has a date; the calendar still starts at today.
    t.w.setFieldText(fields[0], QStringLiteral("14,Jun,1998"));
    t.w.setFieldText(fields[1], QStringLiteral("1998,06,14"));
    t.trigger("mnunext");
    t.trigger("mnuprev");
    const QString id = t.id();
    // The other pair, joined with '/', is read first so its stored value can be compared
    // afterwards.
    const QVariant otherBefore = t.entry(id, qPrintable(other[0] + u" || '/' || " + other[1]));
    // Ok is pressed on the calendar just as it opens, so the pair takes today.
    t.calendar(qPrintable(fields[0]), [](CalendarWindow* c) { click(c, "Command1"); });
    QCOMPARE(t.text(fields[0]), QStringLiteral("05,Mar,1997"));
    QCOMPARE(t.text(fields[1]), QStringLiteral("1997,03,05"));
    // The move to the next entry saves the pair. The store then holds today's texts, and the other
    // pair as it was.
    t.trigger("mnunext");
    QCOMPARE(t.entry(id, qPrintable(fields[0])).toString(), QStringLiteral("05,Mar,1997"));
    QCOMPARE(t.entry(id, qPrintable(fields[1])).toString(), QStringLiteral("1997,03,05"));
    QCOMPARE(t.entry(id, qPrintable(other[0] + u" || '/' || " + other[1])), otherBefore);
}

void TestCalendarWindow::clickOnADayChoosesIt()
{
    Window t;
    QVERIFY(t.open());
    bool found = false;
    t.calendar("Date", [&](CalendarWindow* c) {
        // The day grid is the calendar's table view. Row 0 holds the day names, so the search
        // starts at row 1.
        auto* view = c->calendar()->findChild<QTableView*>();
        if (view) {
            // The 20th of the month shown; days of the months around it stand
            // in the first and last rows.
            for (int row = 1; row < view->model()->rowCount() && !found; ++row) {
                for (int col = 0; col < view->model()->columnCount() && !found; ++col) {
                    const QModelIndex i = view->model()->index(row, col);
                    // Only the first cell reading 20 is clicked; found then stops both loops.
                    if (i.data().toString() == u"20") {
                        found = true;
                        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(i).center());
                    }
                }
            }
        }
        // A click on a day chooses it and closes the window. If the window is still open, it is
        // rejected so the test goes on and fails on its comparisons.
        if (c->isVisible())
            c->reject();
    });
    QVERIFY(found);
    QCOMPARE(t.text("Date"), QStringLiteral("20,Mar,1997"));
    QCOMPARE(t.text("Date_"), QStringLiteral("1997,03,20"));
}

void TestCalendarWindow::monthLabelsAndOwnNavigation()
{
    // With today on 31 January, the test shows how the day is kept when a month is chosen.
    // February has no 31st, so the day becomes 28, and it stays 28 for June and after the
    // calendar's own next-month arrow.
    ui::setToday(QDate(1997, 1, 31));
    Window t;
    QVERIFY(t.open());
    QDate afterFebruary, afterJune, afterPage;
    t.calendar("Date", [&](CalendarWindow* c) {
        click(c, "Label2"); // a shorter month ends on its last day
        afterFebruary = c->calendar()->selectedDate();
        click(c, "Label6");
        afterJune = c->calendar()->selectedDate();
        c->calendar()->showNextMonth(); // the calendar's own arrow
        afterPage = c->calendar()->selectedDate();
        click(c, "Command1");
    });
    QCOMPARE(afterFebruary, QDate(1997, 2, 28));
    QCOMPARE(afterJune, QDate(1997, 6, 28));
    QCOMPARE(afterPage, QDate(1997, 7, 28));
    QCOMPARE(t.text("Date"), QStringLiteral("28,Jul,1997"));
    QCOMPARE(t.text("Date_"), QStringLiteral("1997,07,28"));
}

void TestCalendarWindow::yearLabelsStopAtTheLimits()
{
    Window t;
    QVERIFY(t.open());
    QList<int> years;
    t.calendar("On_Loan_Date", [&](CalendarWindow* c) {
        QCalendarWidget* cal = c->calendar();
        const auto label = [&](const char* name) {
            click(c, name);
            years << cal->selectedDate().year();
        };
        // The year labels step only within 1900 to 3000. From 2999, "+ 1 Year" gives 3000 and then
        // stays there.
        cal->setSelectedDate(QDate(2999, 3, 5));
        label("Label13");
        label("Label13");
        // Paging by the calendar's title reaches 3001. There "+ 1 Year" does nothing, and "- 1
        // Year" brings the year back to 3000.
        cal->setCurrentPage(3001, 3); // the calendar's own title goes further
        years << cal->selectedDate().year();
        label("Label13");
        label("Label14"); // back into the labels' years
        // At 1850 a step either way would stay outside the labels' years, so both labels leave
        // 1850 as it is.
        cal->setCurrentPage(1850, 3);
        label("Label13"); // 1851 is outside them too
        label("Label14");
        // From 1901, "- 1 Year" gives 1900 and then stays. Three months back from March 1900 reach
        // December 1899, which Ok writes.
        cal->setSelectedDate(QDate(1901, 3, 5));
        label("Label14");
        label("Label14");
        cal->showPreviousMonth();
        cal->showPreviousMonth();
        cal->showPreviousMonth();
        years << cal->selectedDate().year();
        click(c, "Command1");
    });
    QCOMPARE(years, (QList<int>{3000, 3000, 3001, 3001, 3000, 1850, 1850, 1900, 1900, 1899}));
    QCOMPARE(t.text("On_Loan_Date"), QStringLiteral("05,Dec,1899"));
    QCOMPARE(t.text("On_Loan_Date_"), QStringLiteral("1899,12,05"));
}

void TestCalendarWindow::ownNavigationReachesEveryYear_data()
{
    // Each row types a year into the calendar's title, optionally picks a month label, and then
    // clicks one month arrow. From March, the back arrow gives February and the forward arrow
    // April.
    QTest::addColumn<QString>("typed");      // into the year box of the calendar's title
    QTest::addColumn<QString>("monthLabel"); // clicked after the year, if any
    QTest::addColumn<QString>("arrow");      // the title's month arrow clicked last
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("sortable");
    const QString back = QStringLiteral("qt_calendar_prevmonth");
    const QString on = QStringLiteral("qt_calendar_nextmonth");
    QTest::newRow("1958 is 1958") << "1958"
                                  << "" << back << "05,Feb,1958"
                                  << "1958,02,05";
    QTest::newRow("year 1850") << "1850"
                               << "" << on << "05,Apr,1850"
                               << "1850,04,05";
    // Year 1 is written with no padding: "05,Feb,1" and "1,02,05".
    QTest::newRow("year 1") << "1"
                            << "" << back << "05,Feb,1"
                            << "1,02,05";
    // In January of year 1 the back arrow goes nowhere, since the calendar's range starts there.
    QTest::newRow("nothing before January of year 1") << "1"
                                                      << "Label1" << back << "05,Jan,1"
                                                      << "1,01,05";
    QTest::newRow("three-digit year") << "476"
                                      << "" << on << "05,Apr,476"
                                      << "476,04,05";
    QTest::newRow("year 9999") << "9999"
                               << "" << on << "05,Apr,9999"
                               << "9999,04,05";
    // In December of 9999 the forward arrow goes nowhere, since the range ends there.
    QTest::newRow("nothing after December 9999") << "9999"
                                                 << "Label12" << on << "05,Dec,9999"
                                                 << "9999,12,05";
    // The year box takes four digits only, so typing 18505 leaves 1850. The test therefore
    // compares against the first four typed characters.
    QTest::newRow("a fifth digit is refused") << "18505"
                                              << "" << on << "05,Apr,1850"
                                              << "1850,04,05";
}

void TestCalendarWindow::ownNavigationReachesEveryYear()
{
    QFETCH(QString, typed);
    QFETCH(QString, monthLabel);
    QFETCH(QString, arrow);
    Window t;
    QVERIFY(t.open());
    int shownYear = 0;
    t.calendar("Date", [&](CalendarWindow* c) {
        QCalendarWidget* cal = c->calendar();
        // The year button and the arrows are found by the object names QCalendarWidget gives the
        // parts of its title.
        auto* year = cal->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
        auto* next = cal->findChild<QToolButton*>(arrow);
        // The window is made active first so that the year box, once opened, receives the typed
        // keys through the focus widget.
        if (year && next && activate(c)) {
            QTest::mouseClick(year, Qt::LeftButton);
            // Clicking the year button opens its box, and the keys go to whatever then has the
            // focus.
            if (QWidget* box = c->focusWidget()) {
                QTest::keyClicks(box, typed);
                QTest::keyClick(box, Qt::Key_Return);
            }
            // The year is read before the month label and the arrow change the page.
            shownYear = cal->yearShown();
            if (!monthLabel.isEmpty())
                click(c, qPrintable(monthLabel));
            QTest::mouseClick(next, Qt::LeftButton);
        }
        click(c, "Command1");
    });
    QCOMPARE(shownYear, typed.left(4).toInt());
    QTEST(t.text("Date"), "display");
    QTEST(t.text("Date_"), "sortable");
}

void TestCalendarWindow::keyboardOnlyMonthAndYear()
{
    Window t;
    QVERIFY(t.open());
    QList<QDate> steps;
    QStringList focus;
    t.calendar("Date", [&](CalendarWindow* c) {
        QCalendarWidget* cal = c->calendar();
        // Each key goes where the keyboard would send it.
        const auto key = [c](int k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(c->focusWidget(), Qt::Key(k), m); };
        const auto type = [c](const QString& text) {
            // Characters are sent one at a time, each to whatever has the focus when it is sent.
            for (const QChar ch : text)
                QTest::keyClicks(c->focusWidget(), QString(ch));
        };
        // Records the selected date and the focus widget's name after each stage, for the two
        // lists compared at the end.
        const auto step = [&] {
            steps << cal->selectedDate();
            focus << (c->focusWidget() ? c->focusWidget()->objectName() : QString());
        };
        activate(c);
        // From "Cancel" past "Ok" and "Remove" to the days; a year typed
        // there is that year.
        for (int i = 0; i < 3; ++i)
            key(Qt::Key_Tab);
        // Digits typed on the day view and Return give 5 March 1850, and Page Down then moves one
        // month on, to April.
        type(QStringLiteral("1850"));
        key(Qt::Key_Return);
        step();
        key(Qt::Key_PageDown);
        step();
        // The month: Tab, Space opens its list, the arrows and Return choose.
        key(Qt::Key_Tab);
        step();
        // The list opens in an event loop of its own: each turn of the timer
        // takes one step in it, so a key that came too early is only repeated.
        auto* poll = new QTimer(c);
        bool chosen = false;
        connect(poll, &QTimer::timeout, c, [&chosen] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            // Down is pressed until August is the active entry; Return then picks it and closes
            // the menu.
            chosen = menu->activeAction() && menu->activeAction()->text() == u"August";
            QTest::keyClick(menu, chosen ? Qt::Key_Return : Qt::Key_Down);
        });
        // The poll only runs if Tab really reached the month button. Otherwise the recorded stages
        // show where the focus went instead.
        if (c->focusWidget() && c->focusWidget()->objectName() == u"qt_calendar_monthbutton") {
            poll->start(5);
            key(Qt::Key_Space);
            // Waits until August has been chosen and no popup is open any more.
            testsupport::waitUntil([&chosen] { return chosen && !QApplication::activePopupWidget(); });
            poll->stop();
        }
        step();
        // The year: Tab, Space opens its box, Up steps it, Return keeps it.
        key(Qt::Key_Tab);
        step();
        // Space opens the year box, Up raises 1850 to 1851, and Return keeps it, after which focus
        // is back on the day view.
        key(Qt::Key_Space);
        key(Qt::Key_Up);
        key(Qt::Key_Return);
        step();
        // Escape leaves a half-typed year and keeps the window open.
        type(QStringLiteral("12"));
        key(Qt::Key_Escape);
        step();
        // A year typed on the year button, taken as it is by "Ok".
        key(Qt::Key_Tab);
        key(Qt::Key_Tab);
        type(QStringLiteral("1958"));
        // Alt+O is Ok's shortcut from "&Ok". Ok takes the typed 1958 together with the month and
        // day already chosen, giving 5 August 1958.
        key(Qt::Key_O, Qt::AltModifier);
        auto* ok = c->findChild<QPushButton*>(QStringLiteral("Command1"));
        // "Ok" is pressed by its letter and let go a moment later. Should
        // the letter not have reached it, the window is closed so that the
        // test fails on what it compares instead of waiting for ever.
        if (ok && ok->isDown())
            testsupport::waitUntil([c] { return !c->isVisible(); });
        else
            c->close();
    });
    QCOMPARE(steps, (QList<QDate>{QDate(1850, 3, 5), QDate(1850, 4, 5), QDate(1850, 4, 5), QDate(1850, 8, 5),
                                  QDate(1850, 8, 5), QDate(1851, 8, 5), QDate(1851, 8, 5)}));
    QCOMPARE(focus,
             (QStringList{u"qt_calendar_calendarview"_s, u"qt_calendar_calendarview"_s, u"qt_calendar_monthbutton"_s,
                          u"qt_calendar_monthbutton"_s, u"qt_calendar_yearbutton"_s, u"qt_calendar_calendarview"_s,
                          u"qt_calendar_calendarview"_s}));
    QCOMPARE(t.text("Date"), QStringLiteral("05,Aug,1958"));
    QCOMPARE(t.text("Date_"), QStringLiteral("1958,08,05"));
}

void TestCalendarWindow::opensAtTodayWhateverThePairHolds_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("sortable");
    QTest::newRow("year 1850") << "05,Mar,1850"
                               << "1850,03,05";
    QTest::newRow("year 1") << "05,Mar,1"
                            << "1,03,05";
    // A year alone, as an import from another program stores it.
    QTest::newRow("year alone 1887") << "1887"
                                     << "1887";
    QTest::newRow("year alone 1650") << "1650"
                                     << "1650";
    QTest::newRow("year alone 850") << "850"
                                    << "850";
    QTest::newRow("year alone -44") << "-44"
                                    << "-44";
    // Whatever the pair holds, including nothing or unreadable text, the calendar opens at today
    // and Cancel changes neither text.
    QTest::newRow("no date") << ""
                             << "";
    QTest::newRow("unreadable") << "sometime"
                                << "?";
}

void TestCalendarWindow::opensAtTodayWhateverThePairHolds()
{
    QFETCH(QString, display);
    QFETCH(QString, sortable);
    Window t;
    QVERIFY(t.open());
    t.w.setFieldText(QStringLiteral("Date"), display);
    t.w.setFieldText(QStringLiteral("Date_"), sortable);
    QDate shown;
    t.calendar("Date", [&](CalendarWindow* c) {
        shown = c->calendar()->selectedDate();
        click(c, "Command3");
    });
    QCOMPARE(shown, QDate(1997, 3, 5));
    QCOMPARE(t.text("Date"), display);
    QCOMPARE(t.text("Date_"), sortable);
    // Stored as it was when the entry is saved.
    const QString id = t.id();
    // Saving by moving to the next entry must store both texts exactly as they were.
    t.trigger("mnunext");
    QCOMPARE(t.entry(id, "Date").toString(), display);
    QCOMPARE(t.entry(id, "Date_").toString(), sortable);
}

void TestCalendarWindow::todayButtonReturnsToToday()
{
    Window t;
    QVERIFY(t.open());
    QDate after;
    bool stayedOpen = false;
    t.calendar("Date", [&](CalendarWindow* c) {
        // September and one year up move the selection to 5 September 1998. Today then brings it
        // back to today without closing the window.
        click(c, "Label9");
        click(c, "Label13");
        click(c, "Command4");
        after = c->calendar()->selectedDate();
        stayedOpen = c->isVisible();
        click(c, "Command3");
    });
    QCOMPARE(after, QDate(1997, 3, 5));
    QVERIFY(stayedOpen);
}

// Uses the same two rows as the Ok test: each pair in turn, with the other pair as the one that
// must not change.
void TestCalendarWindow::removeEmptiesOnlyItsPair_data() { okWritesTodayAndTheMoveSavesIt_data(); }

void TestCalendarWindow::removeEmptiesOnlyItsPair()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, other);
    Window t;
    QVERIFY(t.open());
    const QString id = t.id();
    // All four date fields are set to 'x' directly in the store, so what Remove empties and what
    // it leaves can be told apart.
    for (const QString& f : QStringList{fields + other})
        testsupport::query(t.dir.entries(), u"UPDATE ferlo SET " + f + u" = 'x' WHERE ID = ?1", {id.toLongLong()});
    // Moving away and back makes the window show the entry with its 'x' fields.
    t.trigger("mnunext");
    t.trigger("mnuprev");
    // The entry's remaining fields, joined into one value, must be unchanged after Remove.
    const QString allFields = QStringLiteral("Number || Topic || Country || Remarks || Quantity");
    const QVariant restBefore = t.entry(id, qPrintable(allFields));
    t.calendar(qPrintable(fields[0]), [](CalendarWindow* c) { click(c, "Command2"); });
    t.trigger("mnunext");
    // A NULL field would make the whole SQL concatenation NULL, so "/" shows that both fields are
    // saved as empty texts.
    QCOMPARE(t.entry(id, qPrintable(fields[0] + u" || '/' || " + fields[1])).toString(), QStringLiteral("/"));
    QCOMPARE(t.entry(id, qPrintable(other[0] + u" || '/' || " + other[1])).toString(), QStringLiteral("x/x"));
    QCOMPARE(t.entry(id, qPrintable(allFields)), restBefore);
}

void TestCalendarWindow::cancelAndCloseBoxWriteNothing()
{
    Window t;
    QVERIFY(t.open());
    const QString display = t.text("Date");
    const QString sortable = t.text("Date_");
    // The date must not be empty, or a cleared pair would look the same as an untouched one.
    QVERIFY(!display.isEmpty());
    // Cancel after choosing November and a year back, then a month and the window's close box:
    // neither path may change the fields.
    t.calendar("Date", [](CalendarWindow* c) {
        click(c, "Label11");
        click(c, "Label14");
        click(c, "Command3");
    });
    QCOMPARE(t.text("Date"), display);
    QCOMPARE(t.text("Date_"), sortable);
    t.calendar("Date", [](CalendarWindow* c) {
        click(c, "Label4");
        c->close();
    });
    QCOMPARE(t.text("Date"), display);
    QCOMPARE(t.text("Date_"), sortable);
}

void TestCalendarWindow::eachPairWritesOnlyItself()
{
    Window t;
    QVERIFY(t.open());
    // Reads a pair's display and sortable fields from the window by their field names.
    const auto texts = [&t](const dates::DatePair& p) {
        return QStringList{t.text(store::latin1(p.display)), t.text(store::latin1(p.sortable))};
    };
    for (const dates::DatePair& pair : dates::kDatePairs) {
        // The other pair is the second one for the first pair, and the first one otherwise.
        const dates::DatePair& other = &pair == &dates::kDatePairs[0] ? dates::kDatePairs[1] : dates::kDatePairs[0];
        const QStringList before = texts(other);
        for (const char* button : {"Command1", "Command2"}) {
            // The window is made directly on the stack rather than from a field's button. A click
            // on Ok or Remove accepts it without the window being shown, and the Remove click
            // comes last.
            CalendarWindow c(t.w, pair);
            click(&c, button);
            QCOMPARE(c.result(), int(QDialog::Accepted));
        }
        QCOMPARE(texts(other), before);
        QCOMPARE(texts(pair), QStringList(2, QString())); // the clear button emptied the pair
    }
}

void TestCalendarWindow::dateBoxesRefuseEveryKey()
{
    Window t;
    QVERIFY(t.open());
    // The clipboard holds a valid date, so a paste that got through would change the text.
    QApplication::clipboard()->setText(QStringLiteral("01,Jan,2000"));
    for (const char* name : {"Date", "On_Loan_Date"}) {
        QLineEdit* box = t.field(name);
        QVERIFY2(box, name);
        box->setText(QStringLiteral("14,Jun,1998"));
        box->setFocus();
        box->setCursorPosition(5);
        // Typing, Delete, Backspace, both paste keys and the cut key are tried at the cursor, and
        // each must leave the text as it was.
        QTest::keyClicks(box, QStringLiteral("12a"));
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
        QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(box->text(), QStringLiteral("14,Jun,1998"));
    }
}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Both test classes run under one application. The summed failure count is the exit code, so
    // it is zero only if both pass.
    int failed = 0;
    {
        // Each test object lives in its own block and is destroyed before the next one runs.
        TestDateTexts texts;
        failed += QTest::qExec(&texts, argc, argv);
    }
    {
        TestCalendarWindow window;
        failed += QTest::qExec(&window, argc, argv);
    }
    return failed;
}

#include "tst_dates.moc"
