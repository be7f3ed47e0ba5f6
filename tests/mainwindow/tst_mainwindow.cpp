// The main window: start-up, the entry form, moving and changing entries.

#include "mainwindow/aboutbox.h"
#include "mainwindow/helpviewer.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/splashwindow.h"
#include "objects/photostore.h"
#include "search/entryorder.h"
#include "store/collectionfolder.h"
#include "store/database.h"
#include "store/fields.h"
#include "store/recordset.h"
#include "store/storeerror.h"
#include "support/mainwindowtest.h"
#include "support/testdisk.h"
#include "support/testsupport.h"
#include "support/widestvalues.h"
#include "ui/hourglass.h"
#include "ui/textboxes.h"
#include "ui/timings.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBrowser>
#include <QtTest>
#include <optional>
#include <sys/stat.h>

using mainwindow::MainWindow;
using testsupport::AppDir;

namespace {

using testsupport::info;
using testsupport::question;

// Puts text in a field of the first entry by Number, straight into the file,
// and from then on counts every write to an entry in the table "writes".
// Returns the entry's ID.
QString putAndCountWrites(const AppDir& dir, const QString& field, const QString& text)
{
    // Takes the ID of the entry that comes first in Number order, the one the window opens on, so
    // the callers' later checks against t.text("ID") refer to the same row; toInt and back to text
    // give a bare number to splice into SQL.
    const QString id = QString::number(
        testsupport::query(dir.entries(), QStringLiteral("SELECT ID FROM ferlo ORDER BY Number LIMIT 1")).toInt());
    // Both callers run this before MainWindowTest::open, so the value is already in the file when
    // the window first reads the collection.
    auto db = store::Database::open(dir.entries());
    // The field name is spliced into the SQL as text and must be a real column of ferlo; the value
    // is bound as parameter 1 so it reaches the file unaltered, even at a million characters or
    // with line ends.
    store::Statement st(db->handle(), u"UPDATE ferlo SET " + field + u" = ?1 WHERE ID = " + id);
    st.bind(1, text);
    st.exec();
    // The table and trigger are made only after the update above, so the set-up write is not
    // counted; each row updated in ferlo from now on adds one row to writes, so a count of 0 later
    // shows the window never rewrote any entry.
    store::Statement(db->handle(), QStringLiteral("CREATE TABLE writes(n)")).exec();
    store::Statement(
        db->handle(),
        QStringLiteral("CREATE TRIGGER counted AFTER UPDATE ON ferlo BEGIN INSERT INTO writes VALUES (1); END"))
        .exec();
    return id;
}

} // namespace

// Each private slot is run by QtTest as one test; a slot named with _data supplies rows, and its
// partner runs once per row.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before every test function, so each starts from testsupport::begin.
    void init() { testsupport::begin(); }
    // QtTest calls cleanup after every test function, whether or not its checks passed.
    void cleanup() { CHECK_CLEAN(); }

    void startsOnFirstEntryByNumber();
    void menuBarCaptionsAndShortcuts_data();
    void menuBarCaptionsAndShortcuts();
    void menuKeysWinInEveryBox();
    void boxesShowTheirWidestValuesWhole();
    void pagesAndTabs();
    void copyFlagToggles();
    void boxesLimitWhatTheyTake();
    void editsSurviveMoves();
    void longTextsShowWholeAndWrapInOnePass_data();
    void longTextsShowWholeAndWrapInOnePass();
    void hugeValuesShowWholeAndTakeEdits_data();
    void hugeValuesShowWholeAndTakeEdits();
    void heldValueTakenInUnchangedIsNotWritten();
    void boundaryMessages();
    void addEntry();
    void addAfterEditSavesEditFirst();
    void deleteEntry();
    void photosAtOpeningAndEntryDelete();
    void deleteRefusedOnLastEntry();
    void countEntries();
    void entriesShowBeforeTheirWholeOrder();
    void updateEntryOrderPlacesNewEntries();
    void exitByMenu();
    void closeBoxSaves();
    void emptyCollectionOpensAndAddWorks();
    void startupFailures_data();
    void startupFailures();
    void secondCopyIsRefused();
    void staleLockDoesNotBlock_data();
    void staleLockDoesNotBlock();
    void refusedSaveKeepsTheEdit_data();
    void refusedSaveKeepsTheEdit();
    void splashClosesByItself();
    void aboutAnimates();
    void aboutPointsToTheHelp();
    void helpOpensTheHelpFile();

private:
    using Window = testsupport::MainWindowTest;
};

// Opens the sample collection and checks the state the window starts in: title, first entry by
// Number, entry order, record source, Details page, no hourglass and central area size.
void TestMainWindow::startsOnFirstEntryByNumber()
{
    Window t;
    QVERIFY(t.open());
    QCOMPARE(t.w.windowTitle(), QStringLiteral("Coin Tolvane"));
    // The expected Number comes from a query on the file itself, not from the window's record set,
    // so both must agree on what sorts first.
    QCOMPARE(t.text("Number"), t.file(QStringLiteral("SELECT Number FROM ferlo ORDER BY Number LIMIT 1")).toString());
    QCOMPARE(search::entryOrderField(), QStringLiteral("Number"));
    // The record source is compared as exact text, so any change in how the window builds it must
    // keep this string.
    QCOMPARE(t.w.mainRecordSet().recordSource(), QStringLiteral("select * from ferlo order by Number"));
    QVERIFY(t.w.detailsShown());
    QVERIFY(!ui::isHourglass());
    // At 1440 twips per inch and 96 pixels per inch a pixel is 15 twips: 9360 / 15 = 624 and 6030
    // / 15 = 402.
    QCOMPARE(t.w.centralWidget()->size(), QSize(624, 402)); // 9360 x 6030 twips
}

// One row per menu action, named by its object name, with the caption it must show and its
// shortcut.
void TestMainWindow::menuBarCaptionsAndShortcuts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("key");
    // The key defaults to an empty sequence, so a row that gives none demands that the action has
    // no shortcut at all.
    const auto row = [](const char* n, const char* c, QKeySequence k = {}) {
        QTest::newRow(n) << QString::fromLatin1(n) << QString::fromLatin1(c) << k;
    };
    row("mnudetails", "&Details Tab", QKeySequence(Qt::Key_F2));
    row("mnutracks", "&Info / Notes Tab", QKeySequence(Qt::Key_F3));
    row("mnusound", "&Objects (Pictures / Sounds etc.)", QKeySequence(Qt::Key_F4));
    row("mnuprintview", "&Print/View Reports", QKeySequence(Qt::Key_F11));
    row("mnuexit", "&Exit Collection", QKeySequence(Qt::CTRL | Qt::Key_E));
    row("mnuadd", "&Add entry", QKeySequence(Qt::CTRL | Qt::Key_A));
    row("mnufirst", "&First entry", QKeySequence(Qt::CTRL | Qt::Key_F));
    row("mnulast", "&Last entry", QKeySequence(Qt::CTRL | Qt::Key_L));
    row("mnunext", "&Next entry", QKeySequence(Qt::CTRL | Qt::Key_N));
    row("mnuprev", "&Previous entry", QKeySequence(Qt::CTRL | Qt::Key_P));
    row("mnudel", "&Delete entry", QKeySequence(Qt::CTRL | Qt::Key_D));
    // This caption and the one of mnusrchoptions are the same text; only the object name tells the
    // two actions apart.
    row("mnuoptions", "&Options");
    row("mnucopyentry", "&Copy Entry");
    row("mnueditpaste", "&Paste Entry");
    row("mnusrchoptions", "&Options", QKeySequence(Qt::CTRL | Qt::Key_O));
    row("mnubrowse", "&Browse Collection", QKeySequence(Qt::Key_F6));
    row("mnuphotos", "&Photos...", QKeySequence(Qt::Key_F7));
    row("mnustatistics", "&Statistics...", QKeySequence(Qt::Key_F12));
    // These two carry entry-move captions like mnuprev and mnunext but their own object names and
    // keys.
    row("mnussearch", "&Previous Entry", QKeySequence(Qt::Key_F8));
    row("mnucsearch", "&Next Entry", QKeySequence(Qt::Key_F9));
    row("mnugoto", "&Goto", QKeySequence(Qt::CTRL | Qt::Key_G));
    row("mnunoentry", "&Number of Entries");
    row("mnuchangeorder", "&Change Entry Order");
    row("mnuupdateeo", "&Update Entry Order", QKeySequence(Qt::CTRL | Qt::Key_U));
    row("mnuContents", "&Contents ...", QKeySequence(Qt::Key_F1));
    row("mnuahelp", "&How to Use Help");
    row("mnuabout", "&About");
}

// A bare MainWindow, never loaded, is enough: the actions are found by object name right after
// construction, with no collection open.
void TestMainWindow::menuBarCaptionsAndShortcuts()
{
    QFETCH(QString, name);
    MainWindow w;
    auto* a = w.findChild<QAction*>(name);
    QVERIFY(a);
    // QTEST compares against the column of the current data row.
    QTEST(a->text(), "caption");
    QTEST(a->shortcut(), "key");
}

void TestMainWindow::menuKeysWinInEveryBox()
{
    // Ctrl+A and Ctrl+E are a line edit's select-all and end-of-line keys;
    // every key of the menus must reach its command whatever box has the focus.
    Window t;
    QVERIFY(t.open());
    // pressed is compared to 40 after each call, so menuKeysMissed sets it rather than adding to
    // it: twenty keys tried in each of the two boxes.
    int pressed = 0;
    QStringList missed = testsupport::menuKeysMissed(
        &t.w, {t.w.fieldBox(QStringLiteral("Number")), t.w.fieldBox(QStringLiteral("Quantity"))}, &pressed);
    QCOMPARE(pressed, 2 * 20); // twenty keys in six menus
    // Switches to the Info / Notes page so the second pair of boxes is the one shown when the keys
    // are pressed in them.
    t.w.showInfoNotes();
    missed += testsupport::menuKeysMissed(
        &t.w, {t.w.fieldBox(QStringLiteral("Varieties")), t.w.fieldBox(QStringLiteral("Purchase"))}, &pressed);
    QCOMPARE(pressed, 2 * 20); // twenty keys in six menus
    // missed gathers the failures of both pages, so a single report lists every key that a box
    // kept for itself.
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join(u'\n')));
}

void TestMainWindow::boxesShowTheirWidestValuesWhole()
{
    // At twice the scale the same check runs in a child process: the factor
    // is fixed when the application starts.
    const bool child = !qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR");
    // The child is recognised by QT_SCALE_FACTOR being set; it skips this branch, so the test does
    // not start itself again without end.
    if (!child) {
        QProcess twice;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        twice.setProcessEnvironment(env);
        // Merging the channels puts all the child's output into readAll, which becomes the failure
        // text when it exits non-zero.
        twice.setProcessChannelMode(QProcess::MergedChannels);
        // The test function's name as the only argument makes the child run just this one test.
        twice.start(QCoreApplication::applicationFilePath(), {QStringLiteral("boxesShowTheirWidestValuesWhole")});
        // waitForFinished(-1) waits with no time limit.
        QVERIFY(twice.waitForFinished(-1));
        QVERIFY2(twice.exitCode() == 0, twice.readAll().constData());
    }

    Window t;
    QVERIFY(t.open());
    // The ratio tells which run this is: 2 in the child, 1 in the parent, unless QT_SCALE_FACTOR
    // was already set when the parent started.
    QCOMPARE(t.w.devicePixelRatio(), child ? 2 : 1);
    QStringList shown;
    // Walks every entry field and finds its box by the field's name.
    for (const store::FieldDef& f : store::kEntryFields) {
        auto* box = qobject_cast<QLineEdit*>(t.w.fieldBox(QString::fromLatin1(f.name)));
        if (!box || box->isHidden())
            continue; // multi-line boxes wrap and scroll; hidden ones show nothing
        QStringList values;
        for (const mainwindow::WidestValue& v : mainwindow::kWidestValues)
            if (v.field == f.name)
                values << QString::fromLatin1(v.text);
        // Every shown single-line box must have at least one widest value listed; the message
        // names the field that has none.
        QVERIFY2(!values.isEmpty(), f.name.data());
        for (const QString& value : values) {
            // A width above zero is the field's longest allowed value; a test value longer than
            // that could never be typed, so it is refused here first.
            if (f.width > 0)
                QVERIFY2(value.size() <= f.width, qPrintable(value));
            box->setText(value);
            // With the cursor at the end, a box too narrow for its text scrolls so the end shows,
            // which moves the first visible character off 0.
            box->setCursorPosition(int(value.size()));
            // The style option is filled as the line edit fills it for painting, so the contents
            // rectangle below is the one text is drawn in.
            QStyleOptionFrame frame;
            frame.initFrom(box);
            frame.rect = box->rect();
            frame.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, box);
            // The box keeps two pixels of its own at each side of the text.
            const QRectF area = QRectF(box->style()->subElementRect(QStyle::SE_LineEditContents, &frame, box))
                                    .marginsRemoved(QMarginsF(box->textMargins()))
                                    .adjusted(2, 0, -2, 0);
            // The text's full width in the box's own font, at this run's scale.
            const qreal width = QFontMetricsF(box->font(), box).horizontalAdvance(value);
            box->grab(); // lays the text out as it is drawn
            // Asks which character lies just inside the left edge of the text area: 0 means the
            // text starts at its first character; any later position means it was scrolled.
            const int first = box->cursorPositionAt(QPoint(int(area.left()) + 1, box->height() / 2));
            // Either measure counts as a failure: text wider than the area, or text shown from a
            // later character.
            if (width > area.width() || first != 0)
                shown << QStringLiteral("%1 in %2: %3 px in %4 px, shown from character %5")
                             .arg(value, box->objectName())
                             .arg(width)
                             .arg(area.width())
                             .arg(first);
        }
    }
    QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u'\n')));
}

// The tab labels show the active page by bold white text and the other in grey; F2, F3 and clicks
// on the labels switch pages and move the focus.
void TestMainWindow::pagesAndTabs()
{
    Window t;
    QVERIFY(t.open());
    // The label checked as the Details tab and, next, the one checked as the Info / Notes tab are
    // found by their object names.
    auto* details = t.w.findChild<QLabel*>(QStringLiteral("Label25"));
    auto* infoTab = t.w.findChild<QLabel*>(QStringLiteral("Label24"));
    QVERIFY(details && infoTab);
    QVERIFY(details->font().bold() && !infoTab->font().bold());
    QTest::keyClick(&t.w, Qt::Key_F3);
    QVERIFY(!t.w.detailsShown());
    // F3 puts the focus in Varieties, the first box of the Info / Notes page.
    QCOMPARE(QApplication::focusWidget(), t.w.fieldBox(QStringLiteral("Varieties")));
    QVERIFY(!details->font().bold() && infoTab->font().bold());
    QCOMPARE(infoTab->palette().color(QPalette::WindowText), QColor(Qt::white));
    QCOMPARE(details->palette().color(QPalette::WindowText), QColor(0xC0, 0xC0, 0xC0));
    QTest::keyClick(&t.w, Qt::Key_F2);
    QVERIFY(t.w.detailsShown());
    // F2 puts the focus in Topic, although Number is also on that page.
    QCOMPARE(QApplication::focusWidget(), t.w.fieldBox(QStringLiteral("Topic"))); // Topic, not Number
    QTest::mouseClick(infoTab, Qt::LeftButton);
    QVERIFY(!t.w.detailsShown());
    QTest::mouseClick(details, Qt::LeftButton);
    QVERIFY(t.w.detailsShown());
}

// The copy flag is a picture label that switches Copy between Yes and No by click, by Space or by
// a letter key, shows a frame only while it has the focus, and keeps its value across moves.
void TestMainWindow::copyFlagToggles()
{
    Window t;
    QVERIFY(t.open());
    auto* flag = t.w.findChild<QLabel*>(QStringLiteral("Picture3"));
    QVERIFY(flag);
    t.w.setFieldText(QStringLiteral("Copy"), QString()); // empty shows and behaves as No
    // The picture shown for an empty value is kept to check that No later brings back the same
    // picture.
    const QImage cross = flag->pixmap().toImage();
    // From an empty value the first click gives Yes, as it would from No.
    QTest::mouseClick(flag, Qt::LeftButton);
    QCOMPARE(t.text("Copy"), QStringLiteral("Yes"));
    QVERIFY(flag->pixmap().toImage() != cross);
    flag->setFocus();
    const QString number = t.text("Number");
    QTest::keyClick(flag, Qt::Key_Space);
    QCOMPARE(t.text("Copy"), QStringLiteral("No"));
    QCOMPARE(flag->pixmap().toImage(), cross);
    // A letter key toggles too; the check after it shows the letter was not typed into any box.
    QTest::keyClick(flag, Qt::Key_Q);
    QCOMPARE(t.text("Copy"), QStringLiteral("Yes"));
    QCOMPARE(t.text("Number"), number); // no character reached a box
    QCOMPARE(flag->frameShape(), QFrame::Box);
    t.w.fieldBox(QStringLiteral("Topic"))->setFocus();
    // The frame follows the focus: Box while the flag has it, NoFrame once Topic takes it.
    QCOMPARE(flag->frameShape(), QFrame::NoFrame);
    // Moving away and back rereads the entry, so Yes here shows the toggled value was saved with
    // the entry.
    t.trigger("mnunext");
    t.trigger("mnuprev");
    QCOMPARE(t.text("Copy"), QStringLiteral("Yes"));
}

void TestMainWindow::boxesLimitWhatTheyTake()
{
    Window t;
    QVERIFY(t.open());
    // Selecting all first makes the typed letters replace the Number; of the 16 typed only the
    // first 10 are kept.
    QLineEdit* number = t.field("Number");
    number->selectAll();
    QTest::keyClicks(number, QStringLiteral("ABCDEFGHIJKLMNOP"));
    QCOMPARE(number->text(), QStringLiteral("ABCDEFGHIJ"));
    QLineEdit* id = t.field("ID");
    // The ID box is disabled; the next check adds nothing once this one has passed.
    QVERIFY(!id->isEnabled());
    QVERIFY(id->focusPolicy() == Qt::NoFocus || !id->isEnabled());
    // Pasting into a multi-line box stops at 240.
    auto* notes = qobject_cast<ui::LimitedTextEdit*>(t.w.fieldBox(QStringLiteral("Notes")));
    QVERIFY(notes);
    notes->setPlainText(QString());
    // 300 characters on the clipboard: the paste keeps 240, and typing after it adds nothing.
    QApplication::clipboard()->setText(QString(300, u'x'));
    notes->paste();
    QCOMPARE(notes->toPlainText().size(), 240);
    QTest::keyClicks(notes, QStringLiteral("more"));
    QCOMPARE(notes->toPlainText().size(), 240);
    // Whole numbers only, within 32 bits.
    QLineEdit* quantity = t.field("Quantity");
    quantity->clear();
    // Letters are dropped as typed, so "12a3" leaves "123".
    QTest::keyClicks(quantity, QStringLiteral("12a3"));
    QCOMPARE(quantity->text(), QStringLiteral("123"));
    QLineEdit* value = t.field("Purchase");
    value->clear();
    QTest::keyClicks(value, QStringLiteral("12.5"));
    value->clearFocus();
    // The signal is emitted directly so the formatting step runs even if clearing the focus did
    // not end an edit; "12.5" comes back with two decimals.
    emit value->editingFinished();
    QCOMPARE(value->text(), QStringLiteral("12.50"));
}

// Typed and set edits in two boxes are both written when the window moves to another entry.
void TestMainWindow::editsSurviveMoves()
{
    Window t;
    QVERIFY(t.open());
    const QString id = t.text("ID");
    QLineEdit* topic = t.field("Topic");
    topic->selectAll();
    QTest::keyClicks(topic, QStringLiteral("Edited topic"));
    auto* remarks = qobject_cast<ui::LimitedTextEdit*>(t.w.fieldBox(QStringLiteral("Remarks")));
    remarks->setText(QStringLiteral("A remark"));
    t.trigger("mnunext");
    // SQLite's || joins both columns in one result; a NULL in either would make the whole result
    // NULL and fail the comparison.
    QCOMPARE(t.file(QStringLiteral("SELECT Topic || '/' || Remarks FROM ferlo WHERE ID = ") + id).toString(),
             QStringLiteral("Edited topic/A remark"));
    // An untouched empty number stays empty.
    QCOMPARE(t.file(QStringLiteral("SELECT count(*) FROM ferlo WHERE Quantity = 0")).toInt(), 0);
}

// Each row gives a stored Remarks value and whether the box must lay it out wrapping anywhere
// instead of at word boundaries.
void TestMainWindow::longTextsShowWholeAndWrapInOnePass_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("anywhere"); // wraps anywhere, not at word boundaries
    QTest::newRow("one word of 100,000 letters") << QString(100000, u'x') << true;
    QTest::newRow("a run just long enough to wrap anywhere")
        << QStringLiteral("a few words ") + QString(ui::LimitedTextEdit::kLongestWordWrapped + 1, u'y') << true;
    // Many places to break, so word-boundary wrapping is kept even for 100,000 characters.
    QTest::newRow("20,000 short words") << QStringLiteral("word ").repeated(20000) << false;
    // Each hyphen is a place to break, so these pieces keep word-boundary wrapping.
    QTest::newRow("a long run of hyphenated pieces") << QStringLiteral("piece-").repeated(20000) << false;
    QTest::newRow("ideographs, each a place to break") << QString(50000, QChar(0x6F22)) << false;
    QTest::newRow("line ends and tabs kept")
        << QStringLiteral("a\r\n\tb\n").repeated(5000) + QString(300, u'z') << true;
}

// Wrapping at word boundaries measures a run without a place to break again
// for every line it fills: a stored value holding a long one is laid out
// wrapping anywhere, in one pass, and still shown whole and saved unchanged.
void TestMainWindow::longTextsShowWholeAndWrapInOnePass()
{
    QFETCH(QString, text);
    QFETCH(bool, anywhere);
    Window t;
    // The value is written straight into the file before the window opens, so the window meets it
    // first on loading.
    const QString id = QString::number(
        testsupport::query(t.dir.entries(), QStringLiteral("SELECT ID FROM ferlo ORDER BY Number LIMIT 1")).toInt());
    {
        auto db = store::Database::open(t.dir.entries());
        store::Statement st(db->handle(), u"UPDATE ferlo SET Remarks = ?1 WHERE ID = " + id);
        st.bind(1, text);
        st.exec();
    }
    QVERIFY(t.open());
    t.w.showInfoNotes();
    auto* remarks = qobject_cast<ui::LimitedTextEdit*>(t.box("Remarks"));
    QVERIFY(remarks);
    QCOMPARE(t.text("ID"), id);
    QCOMPARE(t.text("Remarks"), text);
    // The wrap mode is chosen per value as it is loaded, from the row's expectation.
    QCOMPARE(remarks->wordWrapMode(), anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    remarks->grab(); // laid out and drawn as the user sees it
    // The next entry's short text wraps at word boundaries again.
    t.trigger("mnunext");
    // Moving to the next entry resets the mode, so one long value does not leave the box wrapping
    // anywhere for the others.
    QCOMPARE(remarks->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    t.trigger("mnuprev");
    QCOMPARE(t.text("Remarks"), text);
    t.trigger("mnunext");
    // Leaving the entry again shows no message, and the stored value is still the one written at
    // the start, character for character.
    QVERIFY(testsupport::messages().isEmpty());
    QCOMPARE(t.file(u"SELECT Remarks FROM ferlo WHERE ID = " + id).toString(), text);
}

void TestMainWindow::hugeValuesShowWholeAndTakeEdits_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    // One million identical letters give no place to break anywhere in the value.
    QTest::newRow("a million letters in a multi-line box") << QStringLiteral("Remarks") << QString(1000000, u'x');
    QTest::newRow("words, tabs, line ends and a letter beyond 16 bits in a multi-line box")
        << QStringLiteral("Remarks")
        << QStringLiteral("two\twords \r\n").repeated(10000) + QStringLiteral("\U0001D11E\u0301") +
               QString(50000, u'y');
    QTest::newRow("words wrapped at their ends in a multi-line box")
        << QStringLiteral("Remarks") << QStringLiteral("a few words, then some-more; ").repeated(5000);
    // The same million letters in a single-line box, which takes the line-edit branch below.
    QTest::newRow("a million letters in a single-line box") << QStringLiteral("Topic") << QString(1000000, u'x');
}

// A value too long to lay out at once is shown whole from the first move to
// it, saved untouched when it was not edited and taken in whole when it is.
void TestMainWindow::hugeValuesShowWholeAndTakeEdits()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    Window t;
    // The value is put in the file and writes are counted from here, so any save of the untouched
    // value shows up as a row in writes.
    const QString id = putAndCountWrites(t.dir, field, text);
    QVERIFY(t.open());
    // Remarks lives on the Info / Notes page, which must be shown before its box is drawn or
    // edited.
    const bool info = field == u"Remarks";
    if (info)
        t.w.showInfoNotes();
    QWidget* box = t.w.fieldBox(field);
    auto* memo = qobject_cast<ui::LimitedTextEdit*>(box);
    auto* line = qobject_cast<ui::FieldLineEdit*>(box);
    // The box holds the value without having taken it into its editor; fieldText must still give
    // all of it.
    QVERIFY(memo ? memo->holdsText() : line && line->holdsText());
    QCOMPARE(t.text("ID"), id);
    QCOMPARE(t.w.fieldText(field), text);
    // Drawn as the editor draws it, at the top and, scrolled down, at the end.
    const QImage held = box->grab().toImage();
    if (memo) {
        QScrollBar* bar = memo->verticalScrollBar();
        // The scroll range grows with the text: for a million letters the maximum must pass
        // 1,000,000 / 200 = 5,000.
        QVERIFY(bar->maximum() > text.size() / 200);
        // The wheel scrolls it, still held.
        const QPointF at(10, 10);
        // A single wheel notch downward, 120 units, sent to the viewport as a mouse would.
        QWheelEvent wheel(at, memo->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(memo->viewport(), &wheel);
        QVERIFY(bar->value() > 0);
        QVERIFY(memo->holdsText());
        bar->setValue(bar->maximum());
        const QImage end = box->grab().toImage();
        // Taking the text in at the scrolled end must leave the picture just as it was before.
        memo->takeInHeldText();
        QCOMPARE(box->grab().toImage(), end);
        bar->setValue(0);
    } else {
        line->takeInHeldText();
    }
    QCOMPARE(t.w.fieldText(field), text);
    QCOMPARE(box->grab().toImage(), held);
    t.trigger("mnunext");
    t.trigger("mnuprev");
    QCOMPARE(t.w.fieldText(field), text);
    t.trigger("mnunext");
    t.trigger("mnuprev");
    // Two rounds of moving away and back, after taking the text in, must not have written the
    // entry once.
    QCOMPARE(t.file(QStringLiteral("SELECT count(*) FROM writes")).toInt(), 0);
    // Its last letter replaced (it is longer than the box lets anyone type),
    // the edit is saved with the whole value before it.
    box->setFocus();
    // In a multi-line box End only reaches the end of the line; Ctrl+End reaches the end of the
    // whole text.
    QTest::keyClick(box, Qt::Key_End, info ? Qt::ControlModifier : Qt::NoModifier);
    QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
    // Of "!?", the "!" replaces the selected last letter and keeps the length; the "?" would make
    // the value longer and is not taken.
    QTest::keyClicks(box, QStringLiteral("!?"));
    t.trigger("mnunext");
    QVERIFY(testsupport::messages().isEmpty());
    // For a million letters: 999,999 letters followed by "!".
    const QString edited = text.chopped(1) + u'!';
    QCOMPARE(t.file(u"SELECT " + field + u" FROM ferlo WHERE ID = " + id).toString(), edited);
    t.trigger("mnuprev");
    // A text set on the box itself takes the place of a held one.
    QVERIFY(memo ? memo->holdsText() : line->holdsText());
    if (line)
        line->setText(QStringLiteral("set"));
    else
        memo->setPlainText(QStringLiteral("set"));
    QCOMPARE(t.w.fieldText(field), QStringLiteral("set"));
    // All of a held text selected, a letter typed takes its place.
    t.w.setFieldText(field, edited);
    QVERIFY(memo ? memo->holdsText() : line->holdsText());
    box->setFocus();
    if (line)
        line->selectAll();
    else
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QStringLiteral("Z"));
    QCOMPARE(t.w.fieldText(field), QStringLiteral("Z"));
}

// The editor has its own forms of some line ends and spaces; a held value
// clicked into and left unedited is still the stored one, and is not written.
void TestMainWindow::heldValueTakenInUnchangedIsNotWritten()
{
    // Each repeat is 30 characters, so the value is 240,000 characters, with every kind of line
    // end, a no-break space and both Unicode separators.
    const QString text = QStringLiteral("one\r\ntwo\nthree\rfour\u00a0five\u2028six\u2029 ").repeated(8000);
    QVERIFY(text.size() > ui::kHeldTextLength);
    Window t;
    const QString id = putAndCountWrites(t.dir, QStringLiteral("Remarks"), text);
    QVERIFY(t.open());
    t.w.showInfoNotes();
    auto* memo = qobject_cast<ui::LimitedTextEdit*>(t.w.fieldBox(QStringLiteral("Remarks")));
    QVERIFY(memo && memo->holdsText());
    // A click in the text takes the held value into the editor.
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(!memo->holdsText());
    // The field text read back after taking in must equal the stored value exactly, not the
    // editor's own forms of those characters.
    QCOMPARE(t.w.fieldText(QStringLiteral("Remarks")), text);
    t.trigger("mnunext");
    t.trigger("mnuprev");
    // No row was updated, so the unedited value was never rewritten, and the next check shows the
    // file still has it unchanged.
    QCOMPARE(t.file(QStringLiteral("SELECT count(*) FROM writes")).toInt(), 0);
    QCOMPARE(t.file(u"SELECT Remarks FROM ferlo WHERE ID = " + id).toString(), text);
}

void TestMainWindow::boundaryMessages()
{
    Window t;
    QVERIFY(t.open());
    const QString first = t.text("ID");
    t.trigger("mnuprev");
    // Going back from the first entry only shows a message; the ID check after it shows the window
    // stayed put.
    QCOMPARE(testsupport::messages(), QStringList{info(QStringLiteral("No Previous Entries"))});
    QCOMPARE(t.text("ID"), first);
    t.trigger("mnulast");
    const QString last = t.text("ID");
    // At the last entry this picture gives the same message as moving to the next entry, and the
    // window stays on the last.
    QTest::mouseClick(t.w.findChild<QLabel*>(QStringLiteral("Picture4")), Qt::LeftButton);
    QCOMPARE(testsupport::messages(), QStringList{info(QStringLiteral("No Further Entries"))});
    QCOMPARE(t.text("ID"), last);
    // This picture moves away from the last entry.
    QTest::mouseClick(t.w.findChild<QLabel*>(QStringLiteral("Picture5")), Qt::LeftButton);
    QVERIFY(t.text("ID") != last);
    QVERIFY(!ui::isHourglass());
}

void TestMainWindow::addEntry()
{
    Window t;
    QVERIFY(t.open());
    const int before = t.file(QStringLiteral("SELECT count(*) FROM ferlo")).toInt();
    // Clicking this label adds an entry, one more row in the file at once, and shows it.
    QTest::mouseClick(t.w.findChild<QLabel*>(QStringLiteral("Label35")), Qt::LeftButton);
    QCOMPARE(t.file(QStringLiteral("SELECT count(*) FROM ferlo")).toInt(), before + 1);
    const QString id = t.text("ID");
    QVERIFY(!id.isEmpty());
    QCOMPARE(t.text("Number"), QString());
    // The new row's ferlo column and Copy are filled at once, so the file shows "Ferlo/No"
    // although nothing was typed.
    QCOMPARE(t.file(QStringLiteral("SELECT ferlo || '/' || Copy FROM ferlo WHERE ID = ") + id).toString(),
             QStringLiteral("Ferlo/No"));
    t.trigger("mnunext"); // the new entry is last
    QCOMPARE(testsupport::messages(), QStringList{info(QStringLiteral("No Further Entries"))});
    t.trigger("mnuadd");
    // A second add counts in the record set as well: the starting count plus two.
    QCOMPARE(t.w.mainRecordSet().recordCount(), before + 2);
}

void TestMainWindow::addAfterEditSavesEditFirst()
{
    Window t;
    QVERIFY(t.open());
    const QString id = t.text("ID");
    // The edit is made to the entry shown before the add; the check shows the add writes it before
    // making the new entry.
    t.field("Metal")->setText(QStringLiteral("Tin"));
    t.trigger("mnuadd");
    QCOMPARE(t.file(QStringLiteral("SELECT Metal FROM ferlo WHERE ID = ") + id).toString(), QStringLiteral("Tin"));
}

void TestMainWindow::deleteEntry()
{
    Window t;
    QVERIFY(t.open());
    t.trigger("mnunext");
    const QString id = t.text("ID");
    // The answer is queued before the command because the question is asked while the command
    // runs; Cancel must leave the entry in place.
    ui::MessageRecorder::queue(ui::Answer::Cancel);
    t.trigger("mnudel");
    QCOMPARE(testsupport::messages(), QStringList{question(QStringLiteral("Delete current entry"))});
    QCOMPARE(t.text("ID"), id);
    ui::MessageRecorder::queue(ui::Answer::Ok);
    t.trigger("mnudel");
    QCOMPARE(testsupport::messages(), QStringList{question(QStringLiteral("Delete current entry"))});
    // With Ok the row is gone from the file and the window shows the first entry by Number.
    QCOMPARE(t.file(QStringLiteral("SELECT count(*) FROM ferlo WHERE ID = ") + id).toInt(), 0);
    QCOMPARE(t.text("Number"), t.file(QStringLiteral("SELECT Number FROM ferlo ORDER BY Number LIMIT 1")).toString());
}

void TestMainWindow::photosAtOpeningAndEntryDelete()
{
    Window t;
    // A photo of the second entry in the order, and what a run killed while
    // writing or removing photos leaves: a half-written file, a file whose
    // row is gone.
    const qint64 second = testsupport::query(t.dir.entries(), QStringLiteral("SELECT ID FROM ferlo ORDER BY Number "
                                                                             "LIMIT 1 OFFSET 1"))
                              .toLongLong();
    QString kept;
    {
        auto db = store::Database::open(t.dir.entries());
        objects::PhotoStore photos(*db);
        // A 6 by 4 picture is enough to give a real PNG for the store to keep.
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(Qt::darkYellow);
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        image.save(&out, "PNG");
        kept = photos.add(second, png, objects::PhotoSide::Obverse).file;
        image.fill(Qt::darkBlue);
        png.clear();
        // The buffer is cleared and rewound so the second PNG is written from the start instead of
        // after the first.
        out.seek(0);
        image.save(&out, "PNG");
        const objects::Photo gone = photos.add(second, png, objects::PhotoSide::Reverse);
        // Deleting the row leaves its file on disk with no row naming it.
        db->exec(QStringLiteral("DELETE FROM photos WHERE id = %1").arg(gone.id));
        // A file left in .part stands for a write that never finished.
        QFile part(photos.photosDir() + QStringLiteral("/.part/5f3e.part"));
        QVERIFY(part.open(QIODevice::WriteOnly));
    }
    QVERIFY(t.open());
    // After opening, only the photo whose row still exists remains among the photo files, and
    // .part is empty.
    QCOMPARE(QDir(t.dir.file(QStringLiteral("Photos"))).entryList(QDir::Files), QStringList{kept});
    QVERIFY(QDir(t.dir.file(QStringLiteral("Photos/.part"))).isEmpty());
    // The file no row names is set aside whole, and the start says where.
    QCOMPARE(QDir(t.dir.file(QStringLiteral("Photos/Set aside"))).entryList(QDir::Files).size(), 1);
    const QStringList told = testsupport::messages();
    QCOMPARE(told.size(), 1);
    // The one message at opening must name the folder the file was set aside to, in native
    // separators, and say nothing was deleted.
    QVERIFY2(told[0].contains(QDir::toNativeSeparators(t.dir.file(QStringLiteral("Photos/Set aside")))) &&
                 told[0].contains(QStringLiteral("nothing was deleted")),
             qPrintable(told[0]));

    t.trigger("mnunext");
    QCOMPARE(t.text("ID").toLongLong(), second);
    ui::MessageRecorder::queue(ui::Answer::Ok);
    t.trigger("mnudel");
    QCOMPARE(testsupport::messages(), QStringList{question(QStringLiteral("Delete current entry"))});
    // Deleting the entry removes its photo rows, yet the file remains, as the comment below it
    // says.
    QCOMPARE(t.file(QStringLiteral("SELECT count(*) FROM photos")).toInt(), 0);
    // Kept with the deleted entry until it is purged.
    QCOMPARE(QDir(t.dir.file(QStringLiteral("Photos"))).entryList(QDir::Files), QStringList{kept});
}

void TestMainWindow::deleteRefusedOnLastEntry()
{
    // An empty collection, so after two adds exactly two entries exist.
    Window t(AppDir::EmptyCollection);
    QVERIFY(t.open());
    t.trigger("mnuadd");
    t.trigger("mnuadd");
    ui::MessageRecorder::queue(ui::Answer::Ok);
    t.trigger("mnudel");
    QCOMPARE(testsupport::messages(), QStringList{question(QStringLiteral("Delete current entry"))});
    // No answer is queued: with one entry left the delete shows only an information message, no
    // question.
    t.trigger("mnudel");
    QCOMPARE(testsupport::messages(),
             QStringList{info(QStringLiteral("Last record cannot be deleted - change details"))});
    QCOMPARE(t.file(QStringLiteral("SELECT count(*) FROM ferlo")).toInt(), 1);
    t.trigger("mnunext");
    t.trigger("mnuprev");
    // With a single entry both moves show their boundary messages, in the order given.
    QCOMPARE(testsupport::messages(),
             (QStringList{info(QStringLiteral("No Further Entries")), info(QStringLiteral("No Previous Entries"))}));
}

void TestMainWindow::countEntries()
{
    Window t;
    QVERIFY(t.open());
    const QString first = t.text("ID");
    t.trigger("mnunext");
    t.trigger("mnunoentry");
    // The sample collection has 12 entries; the message keeps two spaces before the count.
    QCOMPARE(testsupport::messages(), QStringList{info(QStringLiteral("Number of entries  12"))});
    // After counting, the window shows the first entry again, not the second it was on.
    QCOMPARE(t.text("ID"), first);
}

// The first entries show before the whole order is known; a command past
// them waits in the progress window, whose Cancel leaves the entry shown.
// The order's thread is held until the test lets it go.
void TestMainWindow::entriesShowBeforeTheirWholeOrder()
{
    // Sets the early order and holds the order's thread for this test only; the destructor puts
    // both back even when a failed check returns from the test early.
    struct Early {
        store::RecordSet::EarlyOrder was = store::RecordSet::earlyOrder();
        Early()
        {
            // Only the first two entries are known before the whole order, so moving to the third
            // must wait.
            store::RecordSet::earlyOrder() = {.on = true, .from = 0, .splitFrom = 0, .firstRows = 2};
            store::RecordSet::holdWholeOrder(true);
        }
        ~Early()
        {
            store::RecordSet::holdWholeOrder(false);
            store::RecordSet::earlyOrder() = was;
        }
    } early;
    Window t;
    QVERIFY(t.open());
    store::RecordSet& rs = t.w.mainRecordSet();
    QVERIFY(!rs.wholeOrderKnown());
    std::vector<qint64> want; // the order of the full sort
    {
        // A second record set built with the early order off gives the full sort to compare
        // against; the early order is turned back on for the window.
        store::RecordSet::earlyOrder().on = false;
        store::RecordSet all;
        all.setDatabaseName(t.dir.entries());
        all.setRecordSource(QStringLiteral("select * from ferlo order by Number"));
        all.refresh();
        for (; !all.eof(); all.moveNext())
            want.push_back(*all.currentKey());
        store::RecordSet::earlyOrder().on = true;
    }
    QCOMPARE(want.size(), size_t(12));
    QCOMPARE(t.text("ID"), QString::number(want[0]));
    // The first two entries are reached without any wait.
    t.trigger("mnunext");
    QCOMPARE(t.text("ID"), QString::number(want[1]));
    t.trigger("mnuprev");
    t.trigger("mnunext");
    QCOMPARE(t.text("ID"), QString::number(want[1]));
    const auto orderWait = [](QWidget* w) { return w->objectName() == u"orderProgress"; };
    // The handler is set before the command, since the progress window is modal and the command
    // only returns once it is closed.
    testsupport::onModalWidget(orderWait, [](QWidget* w) { qobject_cast<QProgressDialog*>(w)->cancel(); });
    t.trigger("mnunext");
    // Cancel leaves the second entry shown and the whole order still unknown.
    QCOMPARE(t.text("ID"), QString::number(want[1]));
    QVERIFY(!rs.wholeOrderKnown());
    // This time the handler lets the held thread go once the progress window is up, so the wait
    // ends by itself and the last entry is reached.
    testsupport::onModalWidget(orderWait, [](QWidget*) { store::RecordSet::holdWholeOrder(false); });
    t.trigger("mnulast");
    QVERIFY(rs.wholeOrderKnown());
    QCOMPARE(t.text("ID"), QString::number(want.back()));
    t.trigger("mnunoentry");
    QCOMPARE(testsupport::messages(), QStringList{info(QStringLiteral("Number of entries  12"))});
    // Counting once more leaves the window on the first entry of the full order.
    QCOMPARE(t.text("ID"), QString::number(want.front()));
    QVERIFY(!ui::isHourglass());
}

void TestMainWindow::updateEntryOrderPlacesNewEntries()
{
    Window t;
    QVERIFY(t.open());
    t.trigger("mnuadd"); // empty Number: first once the order is updated
    const QString id = t.text("ID");
    t.trigger("mnufirst");
    // Before the order is updated the new entry is not first, although its empty Number sorts
    // first.
    QVERIFY(t.text("ID") != id);
    t.trigger("mnuupdateeo");
    QCOMPARE(t.text("ID"), id);
}

void TestMainWindow::exitByMenu()
{
    Window t;
    QVERIFY(t.open());
    t.trigger("mnunext");
    const QString id = t.text("ID");
    t.field("Topic")->setText(QStringLiteral("Not saved by the exit command"));
    ui::MessageRecorder::queue(ui::Answer::Cancel);
    // Cancel keeps the window open and the edit unwritten, as the two checks after it show.
    t.trigger("mnuexit");
    QCOMPARE(testsupport::messages(), QStringList{question(QStringLiteral("Exit Tolvane"))});
    QVERIFY(t.w.isVisible());
    QCOMPARE(t.text("ID"), id);
    QVERIFY(t.file(QStringLiteral("SELECT Topic FROM ferlo WHERE ID = ") + id).toString() !=
            QStringLiteral("Not saved by the exit command"));
    ui::MessageRecorder::queue(ui::Answer::Ok);
    // With Ok the window closes; the copy below shows the edited Topic was written first.
    t.trigger("mnuexit");
    QCOMPARE(testsupport::messages(), QStringList{question(QStringLiteral("Exit Tolvane"))});
    QVERIFY(!t.w.isVisible());
    // Each file is whole on its own: no log or index beside it, and a copy of
    // the file alone holds the last save.
    for (const QString& file : {t.dir.entries(), t.dir.data()})
        for (const char* companion : {"-wal", "-shm"})
            QVERIFY2(!QFileInfo::exists(file + QLatin1String(companion)), qPrintable(file + QLatin1String(companion)));
    QTemporaryDir elsewhere;
    const QString copy = elsewhere.filePath(QStringLiteral("Entries.MDB"));
    // The copy is made of the entries file alone and still holds the edit.
    QVERIFY(QFile::copy(t.dir.entries(), copy));
    QCOMPARE(testsupport::query(copy, QStringLiteral("SELECT Topic FROM ferlo WHERE ID = ") + id).toString(),
             QStringLiteral("Not saved by the exit command"));
}

void TestMainWindow::closeBoxSaves()
{
    Window t;
    QVERIFY(t.open());
    const QString id = t.text("ID");
    t.field("Country")->setText(QStringLiteral("Atlantis"));
    // Closing by the window itself asks nothing here, since no answer is queued, and writes the
    // edit.
    t.w.close();
    QVERIFY(!t.w.isVisible());
    QCOMPARE(t.file(QStringLiteral("SELECT Country FROM ferlo WHERE ID = ") + id).toString(),
             QStringLiteral("Atlantis"));
}

void TestMainWindow::emptyCollectionOpensAndAddWorks()
{
    Window t(AppDir::EmptyCollection);
    QVERIFY(t.open());
    QCOMPARE(t.text("Number"), QString());
    // With no entries the Number box stays disabled until an entry is added.
    QVERIFY(!t.w.fieldBox(QStringLiteral("Number"))->isEnabled()); // nothing to type into yet
    t.trigger("mnuadd");
    QVERIFY(t.w.fieldBox(QStringLiteral("Number"))->isEnabled());
    t.field("Number")->setText(QStringLiteral("N-1"));
    // Moving to the first entry writes the typed Number; it is the only row in the file.
    t.trigger("mnufirst");
    QCOMPARE(t.file(QStringLiteral("SELECT Number FROM ferlo")).toString(), QStringLiteral("N-1"));
}

void TestMainWindow::startupFailures_data()
{
    QTest::addColumn<QString>("breakFile");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("entries missing") << "Entries.MDB" << "remove" << "Entries.MDB\" is missing";
    QTest::newRow("data missing") << "Data.mdb" << "remove" << "Data.mdb\" is missing";
    QTest::newRow("entries damaged") << "Entries.MDB" << "garbage" << "is damaged";
    QTest::newRow("entries read-only") << "Entries.MDB" << "readonly" << "read-only";
    QTest::newRow("entries empty") << "Entries.MDB" << "empty" << "has no table \"ferlo\"";
    QTest::newRow("another program's database") << "Entries.MDB" << "foreign" << "has no table \"ferlo\"";
    QTest::newRow("pick lists another program's") << "Data.mdb" << "foreign" << "has no table \"data_tbl\"";
    QTest::newRow("entries a pipe") << "Entries.MDB" << "fifo" << "is not a plain file";
    QTest::newRow("pick lists a pipe") << "Data.mdb" << "fifo" << "is not a plain file";
    QTest::newRow("disk full") << "Entries.MDB" << "full" << "Entries.MDB\" cannot be opened: the disk is full";
    QTest::newRow("folder closed") << "Entries.MDB" << "closed" << "cannot be opened (permission denied)";
    // clang-format on
}

void TestMainWindow::startupFailures()
{
    QFETCH(QString, breakFile);
    QFETCH(QString, how);
    QFETCH(QString, expected);
    Window t;
    const QString path = t.dir.file(breakFile);
    if (how == u"remove") {
        QVERIFY(QFile::remove(path));
    } else if (how == u"garbage") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 8192 letters in place of a database.
        f.write(QByteArray(8192, 'x'));
    } else if (how == u"empty") {
        QFile f(path);
        // Opened for writing and truncated to zero bytes, then closed as it goes out of scope.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    } else if (how == u"foreign") {
        // Another program's database, in its own journal mode.
        QVERIFY(QFile::remove(path));
        {
            auto db = store::Database::create(path);
            // The database is made in DELETE journal mode with one table of its own and no ferlo
            // or data_tbl.
            db->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            db->exec(QStringLiteral("CREATE TABLE accounts (name TEXT, balance REAL)"));
            db->exec(QStringLiteral("INSERT INTO accounts VALUES ('a', 1.5)"));
        }
    } else if (how == u"fifo") {
        QVERIFY(QFile::remove(path));
        // A named pipe with owner read and write; it is not a plain file.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (how == u"readonly") {
        // Owner read only, so the file cannot be written.
        QFile::setPermissions(path, QFile::ReadOwner);
    }
    // Reads the file only when it is a plain file: a pipe is not one, so it is never opened, and
    // the result is empty.
    const auto bytes = [&] {
        QFile f(path);
        return QFileInfo(path).isFile() && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    {
        // Both are optional so the disk limit and the plain user exist only for the open inside
        // this block and end with it.
        std::optional<testsupport::TestDisk> full;
        std::optional<testsupport::PlainUser> plain;
        if (how == u"full")
            full.emplace(testsupport::TestDisk::noGrowth);
        if (how == u"closed") {
            plain.emplace();
            // Read and write without execute: the folder cannot be entered.
            QVERIFY(QFile::setPermissions(t.dir.path(), QFile::ReadOwner | QFile::WriteOwner));
        }
        const bool opened = t.open();
        // Permissions come back before the check, so a failed open check does not leave the folder
        // closed for cleanup.
        QFile::setPermissions(t.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!opened);
    }
    const QStringList shown = testsupport::messages();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].contains(expected), qPrintable(shown[0]));
    if (how == u"closed")
        QVERIFY2(shown[0].contains(u'"' + QDir::toNativeSeparators(t.dir.path()) + u'"'), qPrintable(shown[0]));
    QVERIFY(shown[0].endsWith(u"|stop|OK"));
    QVERIFY(!t.w.isVisible());
    // A file the program refuses is left byte for byte as it was.
    QCOMPARE(bytes(), before);
    // (A full disk may keep SQLite from removing the empty log it began.)
    for (const char* companion : {"-wal", "-shm", "-journal"})
        QVERIFY(how == u"full" || !QFileInfo::exists(path + QLatin1String(companion)));
}

void TestMainWindow::secondCopyIsRefused()
{
    Window first;
    QVERIFY(first.open());
    MainWindow second;
    // The second window runs in the same process and must fail to load while the first holds the
    // collection.
    QVERIFY(!second.load(false));
    const QStringList shown = testsupport::messages();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].contains(QStringLiteral("is already open in another copy")), qPrintable(shown[0]));
    // It says what holds the collection.
    QVERIFY2(shown[0].contains(QStringLiteral("process %1").arg(QCoreApplication::applicationPid())),
             qPrintable(shown[0]));
    QVERIFY2(shown[0].contains(first.dir.file(QStringLiteral("Tolvane.lock"))), qPrintable(shown[0]));
}

void TestMainWindow::staleLockDoesNotBlock_data()
{
    QTest::addColumn<QByteArray>("content");
    // A lock left by a copy that died: its process is gone.
    QTest::newRow("holder gone") << "999999\ntolvane\n" + QSysInfo::machineHostName().toUtf8() + "\n";
    // What a power cut can leave: the file made, its text never written.
    QTest::newRow("empty") << QByteArray();
    // Two characters only, the file cut short as it was written.
    QTest::newRow("cut short") << QByteArray("12");
    QTest::newRow("noise") << QByteArray("\xff\xfe\x00garbage\n\n");
}

void TestMainWindow::staleLockDoesNotBlock()
{
    QFETCH(QByteArray, content);
    Window t;
    QFile lock(t.dir.file(QStringLiteral("Tolvane.lock")));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(content);
    lock.close();
    // The lock is written before the window opens; the open must succeed and show nothing.
    QVERIFY(t.open());
    QVERIFY(testsupport::messages().isEmpty());
}

void TestMainWindow::refusedSaveKeepsTheEdit_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("expected");
    QTest::newRow("read-only") << "query_only"
                               << "cannot be written";
    QTest::newRow("disk full") << "full"
                               << "the disk is full";
    QTest::newRow("file removed") << "remove"
                                  << "has been removed";
}

void TestMainWindow::refusedSaveKeepsTheEdit()
{
    QFETCH(QString, how);
    QFETCH(QString, expected);
    Window t;
    QVERIFY(t.open());
    const QString id = t.text("ID");
    store::Database& db = *t.w.mainRecordSet().database();
    if (how == u"query_only") {
        // SQLite's query_only makes this connection refuse every write.
        db.exec(QStringLiteral("PRAGMA query_only = 1"));
    } else if (how == u"full") {
        // The file may not grow, and its pages are full.
        db.exec(QStringLiteral("CREATE TABLE filler (x)"));
        // SQLite keeps max_page_count at no less than the file's current page count, so the file
        // cannot grow; the loop fills the pages left until an insert fails.
        db.exec(QStringLiteral("PRAGMA max_page_count = 1"));
        try {
            for (;;)
                db.exec(QStringLiteral("INSERT INTO filler VALUES (randomblob(100))"));
        } catch (const store::StoreError&) {
        }
        for (const char* memo : {"Remarks", "Period", "History", "Notes"})
            qobject_cast<ui::LimitedTextEdit*>(t.box(memo))->setText(QString(240, u'm'));
    } else {
        // Renaming the file away means the next save finds no entries file at its path.
        QVERIFY(QFile::rename(t.dir.entries(), t.dir.file(QStringLiteral("moved.MDB"))));
    }
    auto* notes = qobject_cast<ui::LimitedTextEdit*>(t.w.fieldBox(QStringLiteral("Varieties")));
    const QString typed = QString(200, u'n');
    notes->setText(typed);
    t.field("Topic")->setText(QString(40, u't'));
    // The move must first save, which fails, so the window stays on the entry.
    t.trigger("mnunext");
    const QStringList shown = testsupport::messages();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].contains(expected), qPrintable(shown[0]));
    QVERIFY(shown[0].endsWith(u"|stop|OK"));
    // Nothing moved and the typing is still there.
    QCOMPARE(t.text("ID"), id);
    QCOMPARE(notes->text(), typed);
    // Closing asks before leaving the edit behind; Cancel keeps the window.
    ui::MessageRecorder::queue(ui::Answer::Cancel);
    t.w.close();
    QVERIFY(t.w.isVisible());
    QCOMPARE(testsupport::messages().size(), 2);
    ui::MessageRecorder::queue(ui::Answer::Ok);
    t.w.close();
    QVERIFY(!t.w.isVisible());
    QCOMPARE(testsupport::messages().size(), 2);
}

void TestMainWindow::splashClosesByItself()
{
    // A short splash time keeps the test quick.
    ui::timings().splashMs = 200;
    AppDir dir;
    MainWindow w;
    // The splash is up while the loading waits, and gone when it returns.
    bool splashShown = false;
    // The zero-time timer runs in the event loop while load waits, which is when the splash must
    // be visible.
    QTimer::singleShot(0, [&splashShown] {
        for (QWidget* top : QApplication::topLevelWidgets())
            splashShown = splashShown || (qobject_cast<mainwindow::SplashWindow*>(top) && top->isVisible());
    });
    QVERIFY(w.load(true));
    QVERIFY(splashShown);
    for (QWidget* top : QApplication::topLevelWidgets())
        QVERIFY(!(qobject_cast<mainwindow::SplashWindow*>(top) && top->isVisible()));
    // The window is still hidden once load returns.
    QVERIFY(!w.isVisible()); // not shown before the splash has gone
    ui::timings().splashMs = 4000;
    mainwindow::SplashWindow intro;
    // A new splash reads its time from timings when it is made.
    QCOMPARE(intro.timer()->interval(), 4000);
}

void TestMainWindow::aboutPointsToTheHelp()
{
    // What the about window sends the user to must be there.
    AppDir dir;
    mainwindow::AboutBox box;
    QStringList texts;
    // Only labels with text are gathered, in one list that also serves as the failure message.
    for (const QLabel* l : box.findChildren<QLabel*>())
        if (!l->text().isEmpty())
            texts << l->text();
    const QString pointer = QStringLiteral("Every window is explained in the help: Help menu, Contents (F1).");
    QVERIFY2(texts.contains(pointer), qPrintable(texts.join(u'|')));
    QVERIFY(!texts.join(u' ').contains(QStringLiteral("reach us")));
    QFile help(dir.file(QStringLiteral("collect.hlp")));
    QVERIFY(help.open(QIODevice::ReadOnly));
    // The help file must hold the anchor the contents page is reached by.
    QVERIFY(QString::fromUtf8(help.readAll()).contains(QStringLiteral("<a name=\"contents\">")));
    MainWindow w;
    const auto* contents = w.findChild<QAction*>(QStringLiteral("mnuContents"));
    // The Contents command stays reachable from the menu and by F1.
    QVERIFY(contents && contents->text() == QStringLiteral("&Contents ..."));
    QCOMPARE(contents->shortcut(), QKeySequence(Qt::Key_F1));
}

void TestMainWindow::aboutAnimates()
{
    Window t;
    QVERIFY(t.open());
    QString before, after;
    bool blankFirst = false;
    // The handler is set before the command because the about box is modal; clicking Command1
    // closes it so the command returns.
    testsupport::onModal<mainwindow::AboutBox>([&](mainwindow::AboutBox* box) {
        auto* imagea = box->findChild<QLabel*>(QStringLiteral("Imagea"));
        // Before the first step the picture is empty and no frame is marked.
        blankFirst = imagea && imagea->pixmap().isNull() && box->frameMarker().isEmpty();
        box->step();
        before = box->frameMarker();
        box->step();
        after = box->frameMarker();
        box->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    });
    t.trigger("mnuabout");
    QVERIFY(blankFirst);
    // Each step moves the frame marker on by one: "1", then "2".
    QCOMPARE(before, QStringLiteral("1"));
    QCOMPARE(after, QStringLiteral("2"));
}

void TestMainWindow::helpOpensTheHelpFile()
{
    Window t;
    QVERIFY(t.open());
    QString shown;
    // A handler is set before each command, since each viewer is modal; accept closes it.
    testsupport::onModal<mainwindow::HelpViewer>([&](mainwindow::HelpViewer* v) {
        shown = v->browser()->toPlainText();
        v->accept();
    });
    t.trigger("mnuContents");
    QVERIFY2(shown.contains(QStringLiteral("Coin Tolvane Help")), qPrintable(shown));
    testsupport::onModal<mainwindow::HelpViewer>([&](mainwindow::HelpViewer* v) {
        shown = v->browser()->toPlainText();
        v->accept();
    });
    t.trigger("mnuahelp");
    QVERIFY(shown.contains(QStringLiteral("How to use Help")));
}

// QTEST_MAIN makes the application and runs the tests; a function name on the command line runs
// only that test, as the child process started by the widest-values test does.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
