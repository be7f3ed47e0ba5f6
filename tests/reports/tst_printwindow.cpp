// The Print Options window: its boxes, the Print command's steps and the
// settings it hands the report engine, its notices and failures, the preview
// and printer, and the progress of a long report.

#include "mainwindow/mainwindow.h"
#include "reports/engine.h"
#include "reports/output.h"
#include "reports/printoptions.h"
#include "reports/printwindow.h"
#include "reports/reporterror.h"
#include "reports/reportfixture.h"
#include "reports/userreportswindow.h"
#include "store/recordset.h"
#include "support/testsupport.h"
#include "ui/entryhost.h"
#include "ui/hourglass.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using reports::PrintWindow;
using testsupport::AppDir;

namespace {

// Caption expected at the start of each failure message. testsupport::messages() records each
// message as fields joined by '|': caption, text, icon, then button.
const QString kTitle = u"Tolvane Information Manager"_s;

// Gives the items in index order, so comparing with a list also checks their order. A box with no
// items gives an empty list.
QStringList comboItems(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// A main window that refuses to save the entry shown.
class RefusingHost : public ui::EntryHost {
public:
    // Only commitEntry matters to the tests. The other members return empty values or do nothing.
    QWidget* hostWindow() override { return nullptr; }
    store::RecordSet& mainRecordSet() override { return m_rs; }
    QString fieldText(const QString&) const override { return {}; }
    void setFieldText(const QString&, const QString&) override {}
    // Counts every save request and refuses each one. A test can then check that Print asked to
    // save exactly once and went no further.
    bool commitEntry() override
    {
        ++commits;
        return false;
    }
    int commits = 0;

private:
    // An empty record set, held so that mainRecordSet has an object to return by reference.
    store::RecordSet m_rs;
};

} // namespace

// Each test builds its own Window fixture. init and cleanup run around every test function and
// every data row.
class TestPrintWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::begin(); }
    void cleanup()
    {
        // engineHooks() is shared by all tests, and the hooks a Window installs capture that
        // Window's this. Left in place, they would outlive the fixture into the next test.
        reports::engineHooks() = {};
        CHECK_CLEAN();
    }

    void opensFromTheMainWindowWithItsDefaults();
    void boxesTakeNoTyping();
    void menuKeysWinInEveryBox();
    void printHandsTheSettingsInOrder();
    void firstConditionAloneIgnoresTheSecond();
    void secondTextWithoutFirstGivesTheNotice();
    void textWithAQuoteSelectsIt();
    void userTemplateIsNamedByItsFile();
    void printerIsDestinationOne();
    void twoPrintsInARow();
    void printSavesTheEntryShownFirst();
    void refusedSaveProducesNothing();
    // QtTest calls a _data function first, to supply the rows for the test of the same name
    // without the suffix.
    void failuresAreToldAndNothingIsLost_data();
    void failuresAreToldAndNothingIsLost();
    void previewShowsTheReportAndSavesPdf();
    void printDialogCancelledPrintsNothing();
    void printDialogPrintsTheReport();
    void printerThatRefusesIsTold();
    void longReportShowsProgressThatCancels();
    void longReportTakesClicksWhileItIsDrawn();
    void progressShowsWhileEntriesAreRead();
    void exitAndCancelClose_data();
    void exitAndCancelClose();
    void userReportsButtonFillsTheReportBox();

private:
    // Fixture for one test: a program folder holding the shipped templates, a main window over it,
    // and a record of what the engine hooks received. Build it, then call open() before touching
    // the Print Options window.
    struct Window {
        // Declared before main, so the folder is built before the main window and destroyed after
        // it.
        AppDir dir;
        mainwindow::MainWindow main;
        // Stays empty until open() succeeds. Until then child() and the helpers built on it return
        // nullptr.
        std::unique_ptr<PrintWindow> prints;
        // Every setting the engine was given, as name=value, in the order it arrived.
        QStringList settings;
        // Parallel lists with one element per report the output hook received: produced[n] went to
        // destinations[n].
        QList<reports::ReportDocument> produced;
        QList<int> destinations;

        // With hookOutput false, the engine keeps its own output, for tests that need the real
        // preview, print dialog or progress window. Settings are recorded either way.
        explicit Window(AppDir::Contents c = AppDir::Sample, bool hookOutput = true) : dir(c)
        {
            reportfixture::copyTemplates(dir);
            reports::engineHooks().settingChanged = [this](const QString& name, const QVariant& v) {
                settings << name + u'=' + v.toString();
            };
            if (hookOutput)
                reports::engineHooks().output = [this](reports::ReportDocument& doc, qint32 destination) {
                    produced << doc;
                    destinations << destination;
                };
        }
        // Returns false, leaving prints empty, when the main window fails to load. Otherwise it
        // shows the main window first and then the Print Options window built over it.
        bool open()
        {
            if (!main.load(false))
                return false;
            main.show();
            prints = std::make_unique<PrintWindow>(main, &main);
            prints->show();
            return true;
        }
        // Looks up a descendant of the Print Options window by object name. It returns nullptr
        // when the name is missing or before open().
        template <class T> T* child(const char* name)
        {
            return prints ? prints->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        }
        QComboBox* combo(const char* name) { return child<QComboBox>(name); }
        QLineEdit* edit(const char* name) { return child<QLineEdit>(name); }
        // Selects an existing item by its exact text. It returns false if the box or the item is
        // missing, so a QVERIFY around the call catches a renamed item. Unlike setEditText, it
        // never enters text that is not in the list.
        bool choose(const char* box, const QString& text)
        {
            QComboBox* c = combo(box);
            if (!c || c->findText(text) < 0)
                return false;
            c->setCurrentIndex(c->findText(text));
            return true;
        }
        // Command1 is the Print button. A failed QVERIFY here returns only from this helper: the
        // test is marked failed, but the caller's next lines still run.
        void clickPrint()
        {
            auto* b = child<QPushButton>("Command1");
            QVERIFY(b);
            QTest::mouseClick(b, Qt::LeftButton);
        }
        // The Number column of the report received run-th, in that report's row order. If fewer
        // reports arrived, it gives an empty list rather than indexing past the end.
        QStringList numbers(int run = 0) const
        {
            QStringList out;
            if (run < produced.size())
                for (const auto& row : produced[run].rows)
                    out << produced[run].value(row, u"Number"_s);
            return out;
        }
        // Every choice of the window, to see that nothing changed.
        QStringList choices()
        {
            QStringList out;
            for (const char* n : {"Combo1", "Combo2", "Combo3", "Combo4", "Combo5", "Combo6", "Combo7", "Combo8"})
                out << (combo(n) ? combo(n)->currentText() : u"<missing>"_s);
            for (const char* n : {"find1", "find2"})
                out << (edit(n) ? edit(n)->text() : u"<missing>"_s);
            return out;
        }
        QString file(const char* name) const { return dir.file(QString::fromLatin1(name)); }
    };
};

// The window is opened through the main window's menu action, so it runs as a modal window.
// Everything is read inside the handler while the window is shown, and Cancel then closes it.
void TestPrintWindow::opensFromTheMainWindowWithItsDefaults()
{
    Window t;
    QVERIFY(t.main.load(false));
    t.main.show();
    // hourglass starts true, so a handler that never ran cannot pass the !hourglass check. The
    // other fields start empty and would fail their comparisons.
    struct Seen {
        QString caption;
        bool fixed = false;
        bool hourglass = true;
        QMap<QString, QStringList> items;
        QMap<QString, QString> texts;
        QMap<QString, bool> dropDownOnly;
        int max1 = 0, max2 = 0;
        QStringList labels, buttons;
        QString menu, exit;
        QKeySequence exitKey;
        bool userButtonRightOfReport = false;
    } seen;
    testsupport::onModal<PrintWindow>([&](PrintWindow* p) {
        seen.caption = p->windowTitle();
        // Fixed means the minimum size equals the maximum size and there are no minimise or
        // maximise buttons.
        seen.fixed = p->minimumSize() == p->maximumSize() && !(p->windowFlags() & Qt::WindowMinMaxButtonsHint);
        seen.hourglass = ui::isHourglass();
        for (QComboBox* c : p->findChildren<QComboBox*>()) {
            seen.items[c->objectName()] = comboItems(c);
            seen.texts[c->objectName()] = c->currentText();
        }
        for (QLineEdit* e : p->findChildren<QLineEdit*>()) {
            if (e->objectName() == u"find1")
                seen.max1 = e->maxLength();
            if (e->objectName() == u"find2")
                seen.max2 = e->maxLength();
            seen.texts[e->objectName()] = e->text();
        }
        for (QLabel* l : p->findChildren<QLabel*>())
            seen.labels << l->text();
        for (QPushButton* b : p->findChildren<QPushButton*>())
            seen.buttons << b->objectName() + u'=' + b->text();
        if (auto* menu = p->findChild<QMenu*>(u"mnufile"_s))
            seen.menu = menu->title();
        if (auto* exit = p->findChild<QAction*>(u"mnuexit"_s)) {
            seen.exit = exit->text();
            seen.exitKey = exit->shortcut();
        }
        auto* combo6 = p->findChild<QComboBox*>(u"Combo6"_s);
        QToolButton* button = p->userReportsButton();
        // The button must start at or beyond the report box's right edge and share its top, which
        // places it on the same row, to the right.
        seen.userButtonRightOfReport = combo6 && button && button->geometry().left() >= combo6->geometry().right() &&
                                       button->geometry().top() == combo6->geometry().top();
        // Clicking Cancel ends the modal window, so the trigger below can return to the checks.
        if (auto* cancel = p->findChild<QPushButton*>(u"Command2"_s))
            QTest::mouseClick(cancel, Qt::LeftButton);
    });
    auto* open = t.main.findChild<QAction*>(u"mnuprintview"_s);
    QVERIFY(open);
    open->trigger();

    // The checks run after trigger() returns, relying on the handler having filled seen while the
    // window was up.
    QCOMPARE(seen.caption, u"Print Options"_s);
    QVERIFY(seen.fixed);
    QVERIFY(!seen.hourglass);
    QVERIFY(!ui::isHourglass());
    const QStringList operators{u"Like"_s, u"="_s};
    // Both condition field boxes list these twenty fields in alphabetical order. The Order by box,
    // Combo7, leaves out History, Notes, Period, Remarks and Varieties.
    const QStringList fields{u"Condition"_s,
                             u"Date_"_s,
                             u"Denomination"_s,
                             u"Edge"_s,
                             u"History"_s,
                             u"Metal"_s,
                             u"Mint"_s,
                             u"Mintage"_s,
                             u"Notes"_s,
                             u"Number"_s,
                             u"Obverse_Design"_s,
                             u"Obverse_Designer"_s,
                             u"Obverse_Legend"_s,
                             u"Period"_s,
                             u"Remarks"_s,
                             u"Reverse_Design"_s,
                             u"Reverse_Designer"_s,
                             u"Reverse_Legend"_s,
                             u"Shape"_s,
                             u"Varieties"_s};
    QCOMPARE(seen.items.value(u"Combo1"_s), operators);
    QCOMPARE(seen.items.value(u"Combo2"_s), fields);
    QCOMPARE(seen.items.value(u"Combo3"_s), (QStringList{u"and"_s, u"or"_s}));
    QCOMPARE(seen.items.value(u"Combo4"_s), operators);
    QCOMPARE(seen.items.value(u"Combo5"_s), fields);
    // Six templates, with the General Listing last in the list yet chosen by default.
    QCOMPARE(seen.items.value(u"Combo6"_s),
             (QStringList{u"Coin Tolvane Value Listing"_s, u"Coin Tolvane Properties Listing"_s,
                          u"Coin Tolvane Design Listing"_s, u"Coin Tolvane Full Details Report"_s,
                          u"Coin Tolvane On Loan Listing"_s, u"Coin Tolvane General Listing"_s}));
    QCOMPARE(seen.items.value(u"Combo7"_s),
             (QStringList{u"Condition"_s, u"Date_"_s, u"Denomination"_s, u"Edge"_s, u"Metal"_s, u"Mint"_s, u"Mintage"_s,
                          u"Number"_s, u"Obverse_Design"_s, u"Obverse_Designer"_s, u"Obverse_Legend"_s,
                          u"Reverse_Design"_s, u"Reverse_Designer"_s, u"Reverse_Legend"_s, u"Shape"_s}));
    QCOMPARE(seen.items.value(u"Combo8"_s), (QStringList{u"Screen"_s, u"Printer"_s}));
    const QMap<QString, QString> texts{{u"Combo1"_s, u"Like"_s},   {u"Combo2"_s, u"Number"_s},
                                       {u"Combo3"_s, u"and"_s},    {u"Combo4"_s, u"Like"_s},
                                       {u"Combo5"_s, u"Number"_s}, {u"Combo6"_s, u"Coin Tolvane General Listing"_s},
                                       {u"Combo7"_s, u"Number"_s}, {u"Combo8"_s, u"Screen"_s},
                                       {u"find1"_s, QString()},    {u"find2"_s, QString()}};
    // On a mismatch the message shows the name with the text actually found, e.g. "Combo6=Coin
    // Tolvane Value Listing".
    for (auto it = texts.begin(); it != texts.end(); ++it)
        QVERIFY2(seen.texts.value(it.key()) == it.value(), qPrintable(it.key() + u'=' + seen.texts.value(it.key())));
    // Both search texts are limited to 30 characters.
    QCOMPARE(seen.max1, 30);
    QCOMPARE(seen.max2, 30);
    for (const QString& l :
         {u"Field"_s, u"Report"_s, u"Order by"_s, u"Output to"_s, u"Note:- Enter Dates yyyy,mm,dd"_s})
        QVERIFY2(seen.labels.contains(l), qPrintable(l));
    // Exactly two push buttons. The & marks the letter underlined for the Alt key.
    QCOMPARE(seen.buttons.size(), 2);
    QVERIFY(seen.buttons.contains(u"Command1=&Print"_s));
    QVERIFY(seen.buttons.contains(u"Command2=&Cancel"_s));
    QCOMPARE(seen.menu, u"&File"_s);
    QCOMPARE(seen.exit, u"&Exit"_s);
    QCOMPARE(seen.exitKey, QKeySequence(Qt::CTRL | Qt::Key_E));
    QVERIFY(seen.userButtonRightOfReport);
    // After Cancel the window is gone from the main window's children, not merely hidden.
    QVERIFY(t.main.findChildren<PrintWindow*>().isEmpty()); // unloaded
    QVERIFY(t.produced.isEmpty());
}

// Each of the eight boxes must ignore typed letters, Delete, Backspace and paste, both in the box
// and in any line edit it has. They must still move with the arrow keys, and the shown text must
// belong to the selected item.
void TestPrintWindow::boxesTakeNoTyping()
{
    Window t;
    QVERIFY(t.open());
    for (const char* name : {"Combo1", "Combo2", "Combo3", "Combo4", "Combo5", "Combo6", "Combo7", "Combo8"}) {
        QComboBox* box = t.combo(name);
        QVERIFY2(box, name);
        box->setFocus();
        const QString before = box->currentText();
        QTest::keyClicks(box, u"zq"_s);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        if (box->lineEdit()) {
            QTest::keyClicks(box->lineEdit(), u"zq"_s);
            QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
        }
        QVERIFY2(box->currentText() == before, name);
        const int index = box->currentIndex();
        // Down moves off the current item unless it is the last one, in which case Up is used.
        // Combo8 goes from Screen down to Printer; Combo6 starts on its last item, index 5, so it
        // goes up.
        QTest::keyClick(box, index + 1 < box->count() ? Qt::Key_Down : Qt::Key_Up);
        QVERIFY2(box->currentIndex() != index, name);
        QVERIFY2(box->findText(box->currentText()) == box->currentIndex(), name);
    }
}

void TestPrintWindow::menuKeysWinInEveryBox()
{
    Window t;
    QVERIFY(t.open());
    int pressed = 0;
    const QStringList missed =
        testsupport::menuKeysMissed(t.prints.get(), {t.edit("find1"), t.combo("Combo2"), t.combo("Combo6")}, &pressed);
    // A count of 3, one per control handed over, shows the helper tried every control.
    QCOMPARE(pressed, 3);
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join(u'\n')));
}

// Fills both conditions and the sort box, then checks the exact settings sequence the Print
// command sends.
void TestPrintWindow::printHandsTheSettingsInOrder()
{
    Window t;
    QVERIFY(t.open());
    QVERIFY(t.choose("Combo2", u"Metal"_s));
    QVERIFY(t.choose("Combo1", u"Like"_s));
    QTest::keyClicks(t.edit("find1"), u"gold"_s);
    QVERIFY(t.choose("Combo5", u"Date_"_s));
    QVERIFY(t.choose("Combo4", u"="_s));
    QTest::keyClicks(t.edit("find2"), u"1998,06,14"_s);
    QVERIFY(t.choose("Combo7", u"Date_"_s));
    t.clickPrint();
    // Like becomes "In", a match anywhere in the field. = stays "=". Both sides are lowercased,
    // and the default "and" from Combo3 joins the two conditions.
    const QString formula =
        u"lowercase('gold') In lowercase({ferlo.Metal}) and lowercase('1998,06,14') = lowercase({ferlo.Date_})"_s;
    // Ten settings: template file, title, formula, sort and Destination=0 (Screen); Start=1 runs
    // the report; then four settings are reset to empty.
    QCOMPARE(t.settings,
             (QStringList{u"ReportFileName="_s + t.file("Co_Gene.rpt"), u"ReportTitle=Coin Tolvane General Listing"_s,
                          u"SelectionFormula="_s + formula, u"SortFields(0)=+{ferlo.Date_}"_s, u"Destination=0"_s,
                          u"Start=1"_s, u"ReportTitle="_s, u"ReportFileName="_s, u"SelectionFormula="_s,
                          u"SortFields(0)="_s}));
    QCOMPARE(t.destinations, QList<int>{0});
    // In the sample collection, only C-0007 is of gold and dated 1998,06,14.
    QCOMPARE(t.numbers(), QStringList{u"C-0007"_s});
    QCOMPARE(t.produced.first().title, u"Coin Tolvane General Listing"_s);
    // The window stays open for another report, and the hourglass is gone.
    QVERIFY(t.prints->isVisible()); // open for the next report
    QVERIFY(!ui::isHourglass());
}

// With find2 empty, the "or", the second field and its operator are all left out of the formula.
void TestPrintWindow::firstConditionAloneIgnoresTheSecond()
{
    Window t;
    QVERIFY(t.open());
    QVERIFY(t.choose("Combo2", u"Metal"_s));
    QTest::keyClicks(t.edit("find1"), u"SILVER .9"_s);
    QVERIFY(t.choose("Combo3", u"or"_s));
    QVERIFY(t.choose("Combo5", u"Mint"_s));
    QVERIFY(t.choose("Combo4", u"="_s));
    t.clickPrint();
    QVERIFY(t.settings.contains(u"SelectionFormula=lowercase('SILVER .9') In lowercase({ferlo.Metal})"_s));
    QCOMPARE(t.numbers(), (QStringList{u"C-0003"_s, u"C-0010"_s}));

    // Both empty: every entry, in the order chosen.
    t.edit("find1")->clear();
    QVERIFY(t.choose("Combo7", u"Mint"_s));
    t.clickPrint();
    // All 12 sample entries are listed when there is no condition.
    QCOMPARE(t.numbers(1).size(), 12);
    // The third SelectionFormula entry: the first run sent its formula and then a reset, so index
    // 2 is the second run's empty formula.
    QCOMPARE(t.settings.filter(u"SelectionFormula="_s).at(2), u"SelectionFormula="_s);
    QCOMPARE(t.numbers(1).mid(0, 3), (QStringList{u"C-0006"_s, u"C-0001"_s, u"C-0002"_s})); // Berlin, Bern, Bombay
}

void TestPrintWindow::secondTextWithoutFirstGivesTheNotice()
{
    Window t;
    QVERIFY(t.open());
    QTest::keyClicks(t.edit("find2"), u"gold"_s);
    const QStringList before = t.choices();
    t.clickPrint();
    // An Information notice with a question icon and an OK button.
    QCOMPARE(testsupport::messages(), QStringList{u"Information|Enter Search String in Top Box First|question|OK"_s});
    // Only the template and title were sent. The search texts are checked after those two
    // settings, so no formula or Start follows.
    QCOMPARE(t.settings, (QStringList{u"ReportFileName="_s + t.file("Co_Gene.rpt"),
                                      u"ReportTitle=Coin Tolvane General Listing"_s}));
    QVERIFY(t.produced.isEmpty());
    QVERIFY(t.prints->isVisible());
    QCOMPARE(t.choices(), before);
    QVERIFY(!ui::isHourglass());

    // A first text of blanks is a text.
    QTest::keyClicks(t.edit("find1"), u" "_s);
    t.clickPrint();
    // One report was produced, so the notice no longer stops the print.
    QCOMPARE(t.produced.size(), 1);
}

// The apostrophe in the search text must be doubled inside the single-quoted literal of the
// formula, not end it.
void TestPrintWindow::textWithAQuoteSelectsIt()
{
    Window t;
    QVERIFY(t.open());
    QVERIFY(t.choose("Combo2", u"Obverse_Design"_s));
    QTest::keyClicks(t.edit("find1"), u"monarch's portrait"_s);
    t.clickPrint();
    QVERIFY(t.settings.contains(
        u"SelectionFormula=lowercase('monarch''s portrait') In lowercase({ferlo.Obverse_Design})"_s));
    QCOMPARE(t.numbers(), (QStringList{u"C-0007"_s, u"C-0008"_s}));
}

// The report box takes no typing, but text set from code that names no title is taken as a
// template file, and the file name also serves as the title.
void TestPrintWindow::userTemplateIsNamedByItsFile()
{
    Window t;
    QVERIFY(t.open());
    t.combo("Combo6")->setEditText(u"UserExample.rpt"_s);
    t.clickPrint();
    QVERIFY(t.settings.contains(u"ReportFileName="_s + t.file("UserExample.rpt")));
    QVERIFY(t.settings.contains(u"ReportTitle=UserExample.rpt"_s));
    QCOMPARE(t.produced.first().title, u"UserExample.rpt"_s);
    QCOMPARE(t.numbers(), (QStringList{u"C-0007"_s, u"C-0008"_s})); // its own filter: gold
}

// Printer is destination 1, and the same value reaches the output hook.
void TestPrintWindow::printerIsDestinationOne()
{
    Window t;
    QVERIFY(t.open());
    QVERIFY(t.choose("Combo8", u"Printer"_s));
    t.clickPrint();
    QVERIFY(t.settings.contains(u"Destination=1"_s));
    QCOMPARE(t.destinations, QList<int>{1});
}

// Two prints in a row each send the full ten settings, so nothing from the first run leaks into
// the second.
void TestPrintWindow::twoPrintsInARow()
{
    Window t;
    QVERIFY(t.open());
    QVERIFY(t.choose("Combo6", u"Coin Tolvane On Loan Listing"_s));
    QTest::keyClicks(t.edit("find1"), u"a"_s);
    QVERIFY(t.choose("Combo2", u"Number"_s));
    t.clickPrint();
    const QStringList first = t.settings;
    t.settings.clear();
    QVERIFY(t.choose("Combo6", u"Coin Tolvane Value Listing"_s));
    t.edit("find1")->clear();
    t.clickPrint();
    QCOMPARE(first.size(), 10);
    QCOMPARE(t.settings.size(), 10);
    QCOMPARE(t.settings[0], u"ReportFileName="_s + t.file("Co_Value.rpt"));
    QCOMPARE(t.settings[2], u"SelectionFormula="_s);
    QCOMPARE(t.numbers(0), QStringList{}); // no number holds an "a"
    QCOMPARE(t.numbers(1).size(), 12);
    // The Value Listing carries two totals over the 12 entries. They are formatted to two decimals
    // so the comparison ignores binary rounding.
    QCOMPARE(t.produced[1].totals.size(), 2);
    QCOMPARE(QString::number(t.produced[1].totals[0], 'f', 2), u"652.80"_s);
    QCOMPARE(QString::number(t.produced[1].totals[1], 'f', 2), u"3449.50"_s);
}

// Print first saves the entry shown. The query reads the file directly, and the second run's rows
// include the edited Topic.
void TestPrintWindow::printSavesTheEntryShownFirst()
{
    Window t;
    QVERIFY(t.open());
    const QString number = t.main.fieldText(u"Number"_s);
    t.main.setFieldText(u"Topic"_s, u"Edited just now"_s);
    QTest::keyClicks(t.edit("find1"), u"just now"_s);
    QVERIFY(t.choose("Combo2", u"Notes"_s)); // not a field that was edited: nothing found
    t.clickPrint();
    QCOMPARE(t.numbers(), QStringList{});
    QCOMPARE(testsupport::query(t.dir.entries(), u"SELECT Topic FROM ferlo WHERE Number = ?1"_s, {number}).toString(),
             u"Edited just now"_s);
    t.edit("find1")->clear();
    t.clickPrint();
    bool shown = false;
    for (const auto& row : t.produced[1].rows)
        shown = shown || t.produced[1].value(row, u"Topic"_s) == u"Edited just now";
    QVERIFY(shown);
}

// Uses RefusingHost without a main window. A single commit and no output show that a refused save
// ends the Print command before the engine runs.
void TestPrintWindow::refusedSaveProducesNothing()
{
    AppDir dir;
    reportfixture::copyTemplates(dir);
    bool produced = false;
    // Captures the local flag by reference. cleanup resets the hook before the flag goes away.
    reports::engineHooks().output = [&](reports::ReportDocument&, qint32) { produced = true; };
    RefusingHost host;
    PrintWindow p(host);
    p.show();
    auto* print = p.findChild<QPushButton*>(u"Command1"_s);
    QVERIFY(print);
    QTest::mouseClick(print, Qt::LeftButton);
    QCOMPARE(host.commits, 1);
    QVERIFY(!produced);
    QVERIFY(p.isVisible());
    QVERIFY(!ui::isHourglass());
}

void TestPrintWindow::failuresAreToldAndNothingIsLost_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing template")
        << "missing"
        << "The report could not be produced.\nThe report template \"Co_Gene.rpt\" was not found";
    QTest::newRow("malformed template")
        << "malformed"
        << "The report could not be produced.\nCo_Gene.rpt, line 3: \"Colour\" is not a field";
    QTest::newRow("printer fault") << "printer"
                                   << "The report could not be produced.\nThe printer stopped at page 2.";
}

// Three failures: the template deleted, a template naming an unknown field, and an output that
// throws ReportError. Each must give exactly one message and leave the window and every choice as
// they were.
void TestPrintWindow::failuresAreToldAndNothingIsLost()
{
    QFETCH(QString, failure);
    QFETCH(QString, message);
    Window t;
    QVERIFY(t.open());
    if (failure == u"missing")
        QVERIFY(QFile::remove(t.file("Co_Gene.rpt")));
    else if (failure == u"malformed")
        reportfixture::writeFile(t.file("Co_Gene.rpt"), "title: x\ncolumn: Number\ncolumn: Colour\n");
    else if (failure == u"printer")
        t.prints->report().output = [](reports::ReportDocument&, qint32) {
            throw reports::ReportError(u"The printer stopped at page 2."_s);
        };
    QVERIFY(t.choose("Combo2", u"Mint"_s));
    QVERIFY(t.choose("Combo1", u"="_s));
    QTest::keyClicks(t.edit("find1"), u"Royal Mint"_s);
    QVERIFY(t.choose("Combo7", u"Edge"_s));
    const QStringList before = t.choices();
    t.clickPrint();
    const QStringList shown = testsupport::messages();
    QCOMPARE(shown.size(), 1);
    // Only the start (caption and text) and the end (icon and button) are checked.
    QVERIFY2(shown.first().startsWith(kTitle + u'|' + message), qPrintable(shown.first()));
    QVERIFY2(shown.first().endsWith(u"|information|OK"), qPrintable(shown.first()));
    QVERIFY(t.prints->isVisible());
    QCOMPARE(t.choices(), before);
    QVERIFY(!ui::isHourglass());
}

// Without the output hook the real preview appears. The recorder supplies the save path, and the
// suggested file is named after the report title.
void TestPrintWindow::previewShowsTheReportAndSavesPdf()
{
    Window t(AppDir::Sample, false);
    QVERIFY(t.open());
    const QString pdf = t.dir.file(u"saved.pdf"_s);
    // Queued before the click, so it answers the save dialog the preview opens.
    ui::FileDialogRecorder::queue(pdf);
    QVERIFY(t.choose("Combo6", u"Coin Tolvane Value Listing"_s));
    QString title;
    bool hadSave = false;
    int pages = -1;
    testsupport::onModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* d) {
        title = d->windowTitle();
        if (auto* save = d->findChild<QAction*>(u"savePdf"_s)) {
            hadSave = true;
            save->trigger();
        }
        if (auto* preview = d->findChild<QPrintPreviewWidget*>())
            pages = preview->pageCount();
        // Rejecting the preview ends its modal loop, so clickPrint returns.
        d->reject();
    });
    t.clickPrint();
    QCOMPARE(title, u"Coin Tolvane Value Listing"_s);
    QVERIFY(hadSave);
    // The 12 sample entries fit on one page.
    QCOMPARE(pages, 1);
    const QList<ui::FileRequest> asked = ui::FileDialogRecorder::take();
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked[0].dir.endsWith(u"Coin Tolvane Value Listing.pdf"), qPrintable(asked[0].dir));
    QVERIFY(QFileInfo::exists(pdf));
    if (reportfixture::havePdfToText()) {
        const QString text = reportfixture::pdfText(pdf);
        // The PDF shows 3,449.50 with a thousands separator, the same total the Value Listing test
        // formats as 3449.50.
        QVERIFY2(text.contains(u"C-0012") && text.contains(u"3,449.50"), qPrintable(text));
    }
    QVERIFY(t.prints->isVisible());
}

// Cancelling the printer dialog produces nothing. The last setting is still the sort reset, so the
// run ended through its normal cleanup.
void TestPrintWindow::printDialogCancelledPrintsNothing()
{
    Window t(AppDir::Sample, false);
    QVERIFY(t.open());
    QVERIFY(t.choose("Combo8", u"Printer"_s));
    bool asked = false;
    testsupport::onModal<QPrintDialog>([&](QPrintDialog* d) {
        asked = true;
        d->reject();
    });
    t.clickPrint();
    QVERIFY(asked);
    QVERIFY(t.prints->isVisible());
    QVERIFY(t.settings.contains(u"Destination=1"_s));
    QCOMPARE(t.settings.last(), u"SortFields(0)="_s); // the run ended normally
}

// With no printer installed the print dialog offers printing to a file,
// which shows what reaches the printer.
void TestPrintWindow::printDialogPrintsTheReport()
{
    Window t(AppDir::Sample, false);
    QVERIFY(t.open());
    QVERIFY(t.choose("Combo8", u"Printer"_s));
    QVERIFY(t.choose("Combo6", u"Coin Tolvane On Loan Listing"_s));
    const QString pdf = t.dir.file(u"printed.pdf"_s);
    bool toFile = false;
    testsupport::onModal<QPrintDialog>([&](QPrintDialog* d) {
        auto* name = d->findChild<QLineEdit*>(u"filename"_s);
        // The file field is enabled only when no printer is installed. Otherwise the dialog is
        // rejected and the test skipped.
        toFile = name && name->isEnabled();
        if (!toFile) {
            d->reject();
            return;
        }
        name->setText(pdf);
        d->accept();
    });
    t.clickPrint();
    if (!toFile)
        QSKIP("a printer is installed: the print dialog does not offer a file");
    QVERIFY(QFileInfo::exists(pdf));
    if (reportfixture::havePdfToText()) {
        const QString text = reportfixture::pdfText(pdf);
        // The On Loan Listing must hold C-0009 and must not hold C-0001.
        QVERIFY2(text.contains(u"Coin Tolvane On Loan Listing") && text.contains(u"C-0009") &&
                     !text.contains(u"C-0001"),
                 qPrintable(text));
    }
    QVERIFY(t.prints->isVisible());
}

void TestPrintWindow::printerThatRefusesIsTold()
{
    Window t(AppDir::Sample, false);
    QVERIFY(t.open());
    QVERIFY(t.choose("Combo8", u"Printer"_s));
    const QStringList before = t.choices();
    bool toFile = false;
    testsupport::onModal<QPrintDialog>([&](QPrintDialog* d) {
        auto* name = d->findChild<QLineEdit*>(u"filename"_s);
        toFile = name && name->isEnabled();
        if (!toFile) {
            d->reject();
            return;
        }
        // A folder that does not exist makes the file refuse the report.
        name->setText(t.dir.file(u"no such folder/printed.pdf"_s));
        d->accept();
    });
    t.clickPrint();
    if (!toFile)
        QSKIP("a printer is installed: the print dialog does not offer a file");
    QCOMPARE(testsupport::messages(),
             QStringList{kTitle + u"|The report could not be produced.\nThe printer or file refused the report; check "
                                  u"that it is ready and try again.|information|OK"_s});
    QVERIFY(t.prints->isVisible());
    QCOMPARE(t.choices(), before);
}

void TestPrintWindow::longReportShowsProgressThatCancels()
{
    // The entries are added before open(), so the main window loads the full collection. The
    // labels below take kProgressFromEntries as 1000.
    Window t(AppDir::EmptyCollection, false);
    reportfixture::addEntries(t.dir, reports::kProgressFromEntries);
    QVERIFY(t.open());
    QString label;
    testsupport::onModal<QProgressDialog>([&](QProgressDialog* d) {
        label = d->labelText();
        d->cancel();
    });
    t.clickPrint();
    // Whichever phase its window came in (reading the entries or laying out
    // the pages), Cancel stops the report.
    QVERIFY2(label == u"Reading 1000 entries..."_s || label == u"Preparing 1000 entries..."_s, qPrintable(label));
    QVERIFY(t.prints->isVisible());
    // Afterwards no modal window remains except, at most, the Print Options window itself.
    QVERIFY(QApplication::activeModalWidget() == nullptr || QApplication::activeModalWidget() == t.prints.get());
}

// 2000 entries with the Full Details template make the drawing phase long enough for a click to
// arrive while it runs.
void TestPrintWindow::longReportTakesClicksWhileItIsDrawn()
{
    Window t(AppDir::EmptyCollection, false);
    reportfixture::addEntries(t.dir, 2000);
    QVERIFY(t.open());
    QVERIFY(t.choose("Combo6", u"Coin Tolvane Full Details Report"_s));
    int ticks = 0;
    int cancelledAt = -1;
    // The window of the drawing phase, not the one that comes while the
    // entries are read.
    testsupport::onModalWidget(
        [](QWidget* w) {
            auto* d = qobject_cast<QProgressDialog*>(w);
            return d && d->labelText().startsWith(u"Preparing"_s);
        },
        [&](QWidget* w) {
            auto* d = qobject_cast<QProgressDialog*>(w);
            auto* bar = d->findChild<QProgressBar*>();
            if (!bar) {
                d->close();
                return;
            }
            // Three steps into the drawing a mouse click on Cancel is posted:
            // the window takes it while the report is still drawn.
            QObject::connect(bar, &QProgressBar::valueChanged, d, [&ticks, &cancelledAt, d] {
                if (++ticks != 3)
                    return;
                QMetaObject::invokeMethod(
                    d,
                    [&cancelledAt, d] {
                        cancelledAt = d->value();
                        if (auto* cancel = d->findChild<QPushButton*>())
                            QTest::mouseClick(cancel, Qt::LeftButton);
                    },
                    Qt::QueuedConnection);
            });
        });
    t.clickPrint();
    QVERIFY(ticks >= 3);
    // The bar's value when the click was taken must be between 0 and 999, showing the drawing
    // stopped early.
    QVERIFY2(cancelledAt >= 0 && cancelledAt < 1000, qPrintable(QString::number(cancelledAt)));
    QVERIFY(t.prints->isVisible());
    QVERIFY(QApplication::activeModalWidget() == nullptr || QApplication::activeModalWidget() == t.prints.get());
}

// The progress window comes while the entries are still read and sorted, and
// its Cancel stops the report there: no preview follows.
void TestPrintWindow::progressShowsWhileEntriesAreRead()
{
    // 20000 entries sorted by Metal keep the reading and sorting phase long enough for its
    // progress window to appear.
    Window t(AppDir::EmptyCollection, false);
    reportfixture::addEntries(t.dir, 20000);
    QVERIFY(t.open());
    QVERIFY(t.choose("Combo7", u"Metal"_s));
    QString label;
    testsupport::onModalWidget(
        [](QWidget* w) {
            auto* d = qobject_cast<QProgressDialog*>(w);
            return d && d->labelText().startsWith(u"Reading"_s);
        },
        [&](QWidget* w) {
            label = static_cast<QProgressDialog*>(w)->labelText();
            static_cast<QProgressDialog*>(w)->cancel();
        });
    bool previewCame = false;
    // Every 20 ms the timer looks for a preview. If one appeared it records the fact and rejects
    // it, so the test cannot hang.
    QTimer guard;
    guard.setInterval(20);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
            previewCame = true;
            d->reject();
        }
    });
    guard.start();
    t.clickPrint();
    QCOMPARE(label, u"Reading 20000 entries..."_s);
    QVERIFY(!previewCame);
    // A cancelled report shows no message.
    QVERIFY(testsupport::messages().isEmpty());
    QVERIFY(t.prints->isVisible());
    QVERIFY(QApplication::activeModalWidget() == nullptr || QApplication::activeModalWidget() == t.prints.get());
}

// Three ways to close the window: the Cancel button, the Exit menu item, and its Ctrl+E shortcut.
void TestPrintWindow::exitAndCancelClose_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "Command2";
    QTest::newRow("Exit menu item") << "mnuexit";
    QTest::newRow("Ctrl+E") << "ctrl+e";
}

void TestPrintWindow::exitAndCancelClose()
{
    QFETCH(QString, how);
    Window t;
    QVERIFY(t.main.load(false));
    t.main.show();
    bool closed = false;
    testsupport::onModal<PrintWindow>([&](PrintWindow* p) {
        if (how == u"Command2") {
            if (auto* b = p->findChild<QPushButton*>(how))
                QTest::mouseClick(b, Qt::LeftButton);
        } else if (how == u"mnuexit") {
            if (auto* a = p->findChild<QAction*>(how))
                a->trigger();
        } else {
            // The window is made active so the shortcut, typed into find1, reaches the Exit
            // action.
            QApplication::setActiveWindow(p);
            if (auto* find1 = p->findChild<QLineEdit*>(u"find1"_s))
                QTest::keyClick(find1, Qt::Key_E, Qt::ControlModifier);
        }
        // Visibility is read inside the handler. If the window is still open it is rejected, so
        // openPrintOptions returns instead of hanging.
        closed = !p->isVisible();
        if (!closed)
            p->reject();
    });
    reports::openPrintOptions(t.main);
    QVERIFY(closed);
    QVERIFY(t.produced.isEmpty());
    QVERIFY(!ui::isHourglass());
    // Closing unloads the window: it is no longer among the main window's children.
    QVERIFY(t.main.findChildren<PrintWindow*>().isEmpty());
}

// The button beside the report box opens the user reports window. The handler selects the first
// listed file, or rejects the window if the list is empty.
void TestPrintWindow::userReportsButtonFillsTheReportBox()
{
    Window t;
    QVERIFY(t.open());
    testsupport::onModal<reports::UserReportsWindow>([](reports::UserReportsWindow* w) {
        if (auto* list = w->findChild<QListWidget*>(u"File1"_s); list && list->count() > 0)
            list->item(0)->setSelected(true);
        else
            w->reject();
    });
    QToolButton* button = t.prints->userReportsButton();
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(t.combo("Combo6")->currentText(), u"UserExample.rpt"_s);
    t.clickPrint();
    QVERIFY(t.settings.contains(u"ReportTitle=UserExample.rpt"_s));
    // Not added to the list: another choice from the list replaces it.
    QCOMPARE(t.combo("Combo6")->count(), 6);
}

// QTEST_MAIN supplies main(), creating the application object and running every private slot as a
// test.
QTEST_MAIN(TestPrintWindow)
#include "tst_printwindow.moc"
