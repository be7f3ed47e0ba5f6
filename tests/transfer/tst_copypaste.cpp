// Copy and paste of entry sections through the main window's Edit menu, and
// the options window that chooses the sections.

#include "dates/datetexts.h"
#include "mainwindow/mainwindow.h"
#include "store/collectionfolder.h"
#include "store/schema.h"
#include "store/texts.h"
#include "support/mainwindowtest.h"
#include "support/testsupport.h"
#include "transfer/copybuffer.h"
#include "transfer/copyoptionswindow.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using mainwindow::MainWindow;
using testsupport::AppDir;
using transfer::CopyOptionsWindow;

namespace {

using testsupport::info;
using testsupport::question;
// The question every paste asks before it writes; tests that answer it expect exactly this one
// message to have been recorded.
const QString kPasteQuestion = question(QStringLiteral("Paste into current entry"));

// The fields a paste writes, by section.
QStringList slotFields(transfer::CopySection section)
{
    // Walks transfer::kCopySlots in table order and keeps the fields of one section. Because order
    // follows the table, lists built from these names can be compared position by position.
    QStringList out;
    for (const transfer::CopySlot& s : transfer::kCopySlots)
        if (s.section == section)
            out << store::latin1(s.field);
    return out;
}
// Built once at namespace scope, before any test runs. kDetails + kInfoNotes together give every
// field a paste with both sections chosen can write.
const QStringList kDetails = slotFields(transfer::CopySection::Details);
const QStringList kInfoNotes = slotFields(transfer::CopySection::InfoNotes);

} // namespace

class TestCopyPaste : public QObject {
    Q_OBJECT
private slots:
    // testsupport::begin runs before each test and CHECK_CLEAN after it, so every test starts from
    // fresh state and must leave none behind.
    void init() { testsupport::begin(); }
    void cleanup() { CHECK_CLEAN(); }

    void optionsWindowKeepsItsChoices();
    void pasteBeforeAnyCopy();
    void noSectionChosen_data();
    void noSectionChosen();
    void copyWithEmptyMarkerLeavesBufferEmpty();
    void pasteBothSectionsThenMoveSaves();
    void cancelledPasteChangesNothing();
    void detailsCopyThenPasteBothEmptiesInfoNotes();
    void infoNotesOnlyLeavesDetails();
    void pasteIntoCopiedEntryChangesNothing();
    void pastedDateWithoutSortableFormEmptiesItsTwin();
    void sortableDate_data();
    void sortableDate();
    void storedValuesKeepEveryByte();

private:
    // Each test builds its own Window. The constructor writes the marker into every row straight
    // through the file, so tests that change rows with sql() do so after construction and before
    // open().
    struct Window : testsupport::MainWindowTest {
        // The sample entries carry no marker; these carry the one every entry
        // made by Add carries, so that a copy of them can be pasted.
        Window() { sql(QStringLiteral("UPDATE ferlo SET ferlo = 'Ferlo'")); }
        // Reads what the window shows for each field, in the order given. Tests compare these
        // lists before and after a command.
        QStringList texts(const QStringList& fields)
        {
            QStringList out;
            for (const QString& f : fields)
                out << w.fieldText(f);
            return out;
        }
        // Moves forward to the entry of that Number.
        bool gotoNumber(const char* number)
        {
            // Always starts from the first entry and steps forward at most 50 times. It returns
            // false if the Number is not among the first 50 entries, and tests wrap it in QVERIFY.
            trigger("mnufirst");
            for (int i = 0; i < 50; ++i) {
                if (text(QStringLiteral("Number")) == QLatin1String(number))
                    return true;
                trigger("mnunext");
            }
            return false;
        }
        // Every field of the entry as the file holds it.
        QVariantList fileRow(const QString& id)
        {
            QVariantList row;
            // Runs one query per column in store::ferloColumns order, so positions here match
            // ferloColumns().indexOf. It reads the file, not the window, so it shows only what has
            // been saved.
            for (const QString& c : store::ferloColumns())
                row << testsupport::query(dir.entries(), u"SELECT \"" + c + u"\" FROM ferlo WHERE ID = ?1",
                                          {id.toLongLong()});
            return row;
        }
        QVariant fileField(const QString& id, const char* field)
        {
            // The field name is spliced into the SQL inside double quotes, while the ID is bound
            // as parameter ?1 after conversion to an integer.
            return testsupport::query(
                dir.entries(), u"SELECT \"" + QLatin1String(field) + u"\" FROM ferlo WHERE ID = ?1", {id.toLongLong()});
        }
        void sql(const QString& statement) { testsupport::query(dir.entries(), statement); }
        // Sets the options window's boxes through its own menu item.
        void chooseSections(bool details, bool infoNotes)
        {
            // The handler is registered before the menu item is triggered because the options
            // window is modal. It sets both boxes, then clicks Command1 if that button exists.
            testsupport::onModal<CopyOptionsWindow>([=](CopyOptionsWindow* c) {
                c->details()->setChecked(details);
                c->infoNotes()->setChecked(infoNotes);
                if (auto* ok = c->findChild<QPushButton*>(QStringLiteral("Command1")))
                    ok->click();
            });
            trigger("mnuoptions");
        }
    };
};

void TestCopyPaste::optionsWindowKeepsItsChoices()
{
    Window t;
    QVERIFY(t.open());
    struct Seen {
        QString title, label, check1, check2, ok;
        // closeButton starts true, so the check that it is false passes only if the handler ran
        // and read the flags.
        bool ticked1 = false, ticked2 = false, closeButton = true;
    } first, second;
    testsupport::onModal<CopyOptionsWindow>([&](CopyOptionsWindow* c) {
        first.title = c->windowTitle();
        first.closeButton = c->windowFlags().testFlag(Qt::WindowCloseButtonHint);
        if (auto* l = c->findChild<QLabel*>(QStringLiteral("Label1")))
            first.label = l->text();
        first.check1 = c->details()->text();
        first.check2 = c->infoNotes()->text();
        first.ticked1 = c->details()->isChecked();
        first.ticked2 = c->infoNotes()->isChecked();
        // This unticked box is the state the second opening must find again.
        c->infoNotes()->setChecked(false);
        if (auto* ok = c->findChild<QPushButton*>(QStringLiteral("Command1"))) {
            first.ok = ok->text();
            ok->click();
        }
    });
    QVERIFY(t.trigger("mnuoptions"));
    QCOMPARE(first.title, QStringLiteral("Copy / Paste Options"));
    QVERIFY(!first.closeButton);
    QCOMPARE(first.label, QStringLiteral("Select / Deselect sections to be Copied / Pasted"));
    QCOMPARE(first.check1, QStringLiteral("Details Section"));
    QCOMPARE(first.check2, QStringLiteral("Info / Notes Section"));
    QCOMPARE(first.ok, QStringLiteral("&Ok"));
    QVERIFY(first.ticked1 && first.ticked2); // both start chosen

    // Hidden, not closed: the same window with the same choices comes back.
    auto* window = t.w.findChild<CopyOptionsWindow*>(QStringLiteral("copys"));
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    testsupport::onModal<CopyOptionsWindow>([&](CopyOptionsWindow* c) {
        second.ticked1 = c->details()->isChecked();
        second.ticked2 = c->infoNotes()->isChecked();
        // Hiding instead of clicking Ok leaves the choices exactly as they were found.
        c->hide();
    });
    QVERIFY(t.trigger("mnuoptions"));
    QVERIFY(second.ticked1 && !second.ticked2);
    // A single child shows the second opening reused the window rather than creating another.
    QCOMPARE(t.w.findChildren<CopyOptionsWindow*>().size(), 1);
}

void TestCopyPaste::pasteBeforeAnyCopy()
{
    Window t;
    QVERIFY(t.open());
    // A snapshot of every pasteable field. A paste with nothing copied must only report and leave
    // all of them as they are.
    const QStringList before = t.texts(kDetails + kInfoNotes);
    QVERIFY(t.trigger("mnueditpaste"));
    QCOMPARE(testsupport::messages(), QStringList{info(QStringLiteral("No information to Paste - Copy entry first"))});
    QCOMPARE(t.texts(kDetails + kInfoNotes), before);
}

void TestCopyPaste::noSectionChosen_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("text");
    QTest::newRow("copy") << QByteArray("mnucopyentry") << QStringLiteral("No section(s) selected for copy");
    QTest::newRow("paste") << QByteArray("mnueditpaste") << QStringLiteral("No section(s) selected for pasting");
}

void TestCopyPaste::noSectionChosen()
{
    QFETCH(QByteArray, command);
    QFETCH(QString, text);
    Window t;
    QVERIFY(t.open());
    QVERIFY(t.gotoNumber("C-0008"));
    QVERIFY(t.trigger("mnucopyentry")); // a full buffer, so only the sections stop the paste
    QVERIFY(t.gotoNumber("C-0001"));
    const QStringList entry = t.texts(kDetails + kInfoNotes);
    const auto buffer = transfer::copyBuffer();
    // Both boxes are unticked for the command under test, so it must refuse whether it is the copy
    // or the paste row.
    t.chooseSections(false, false);

    bool optionsShown = false;
    testsupport::onModal<CopyOptionsWindow>([&](CopyOptionsWindow* c) {
        optionsShown = true;
        c->details()->setChecked(true); // a choice made now counts only for the next command
        c->hide();
    });
    QVERIFY(t.trigger(command.constData()));
    QVERIFY(optionsShown);
    QCOMPARE(testsupport::messages(), QStringList{info(text)});
    // A refused copy must not overwrite the buffer, and a refused paste must not touch the entry.
    QCOMPARE(transfer::copyBuffer(), buffer);
    QCOMPARE(t.texts(kDetails + kInfoNotes), entry);
}

void TestCopyPaste::copyWithEmptyMarkerLeavesBufferEmpty()
{
    Window t;
    // Runs after the constructor set the marker and before open(), so only C-0001 has an empty
    // marker.
    t.sql(QStringLiteral("UPDATE ferlo SET ferlo = '' WHERE Number = 'C-0001'"));
    QVERIFY(t.open());
    QVERIFY(t.gotoNumber("C-0001"));
    QVERIFY(t.trigger("mnucopyentry"));
    QCOMPARE(transfer::copyBuffer()[1], QStringLiteral("C-0001")); // the sections were copied
    // Although the copy filled the buffer, the paste reports nothing to paste. A buffer copied
    // from an entry with an empty marker counts as no copy.
    QVERIFY(t.trigger("mnueditpaste"));
    QCOMPARE(testsupport::messages(), QStringList{info(QStringLiteral("No information to Paste - Copy entry first"))});
}

void TestCopyPaste::pasteBothSectionsThenMoveSaves()
{
    Window t;
    QVERIFY(t.open());
    QVERIFY(t.gotoNumber("C-0012")); // Copy flag Yes, with a loan date
    const QStringList source = t.texts(kDetails + kInfoNotes);
    QVERIFY(t.trigger("mnucopyentry"));
    QVERIFY(t.gotoNumber("C-0001")); // Copy flag No, no loan
    const QString id = t.text(QStringLiteral("ID"));
    const QString thickness = t.text(QStringLiteral("Thickness"));
    // Ensures the target's Thickness differs from 2.50, so the unchanged Thickness after the paste
    // cannot match by coincidence.
    QVERIFY(thickness != QLatin1String("2.50"));

    // The answer is queued before the trigger because the paste question is modal; the paste
    // consumes it.
    ui::MessageRecorder::queue(ui::Answer::Ok);
    QVERIFY(t.trigger("mnueditpaste"));
    QCOMPARE(testsupport::messages(), QStringList{kPasteQuestion});
    QCOMPARE(t.texts(kDetails + kInfoNotes), source);
    QCOMPARE(t.text(QStringLiteral("Thickness")), thickness);
    // The sortable date fields show the source's values on screen straight after the paste.
    QCOMPARE(t.text(QStringLiteral("Date_")), QStringLiteral("2010,07,19"));
    QCOMPARE(t.text(QStringLiteral("On_Loan_Date_")), QStringLiteral("2021,10,03"));
    QCOMPARE(t.text(QStringLiteral("ID")), id);

    // Moving to the next entry is what saves. The file is read afterwards under the target's
    // unchanged ID.
    QVERIFY(t.trigger("mnunext"));
    QCOMPARE(t.fileField(id, "Number").toString(), QStringLiteral("C-0012"));
    QCOMPARE(t.fileField(id, "Copy").toString(), QStringLiteral("Yes"));
    QCOMPARE(t.fileField(id, "Diameter").toString(), QStringLiteral("39.50"));
    QCOMPARE(t.fileField(id, "Weight").toString(), QStringLiteral("28.07"));
    QCOMPARE(t.fileField(id, "Thickness").toString(), thickness);
    QCOMPARE(t.fileField(id, "Date_").toString(), QStringLiteral("2010,07,19"));
    QCOMPARE(t.fileField(id, "On_Loan_to").toString(), QStringLiteral("KHM Münzkabinett"));
    QCOMPARE(t.fileField(id, "On_Loan_Date_").toString(), QStringLiteral("2021,10,03"));
    // Purchase and Quantity are read as numbers, not text, so they are compared as double and
    // integer.
    QCOMPARE(t.fileField(id, "Purchase").toDouble(), 28.0);
    QCOMPARE(t.fileField(id, "Quantity").toLongLong(), 1);
}

void TestCopyPaste::cancelledPasteChangesNothing()
{
    Window t;
    QVERIFY(t.open());
    QVERIFY(t.gotoNumber("C-0012"));
    QVERIFY(t.trigger("mnucopyentry"));
    QVERIFY(t.gotoNumber("C-0001"));
    const QString id = t.text(QStringLiteral("ID"));
    const QVariantList row = t.fileRow(id);
    const QStringList entry = t.texts(kDetails + kInfoNotes);
    // With Cancel answered, nothing changes on screen. After moving on, the whole saved row still
    // equals the one read before the paste.
    ui::MessageRecorder::queue(ui::Answer::Cancel);
    QVERIFY(t.trigger("mnueditpaste"));
    QCOMPARE(testsupport::messages(), QStringList{kPasteQuestion});
    QCOMPARE(t.texts(kDetails + kInfoNotes), entry);
    QVERIFY(t.trigger("mnunext"));
    QCOMPARE(t.fileRow(id), row);
}

void TestCopyPaste::detailsCopyThenPasteBothEmptiesInfoNotes()
{
    Window t;
    QVERIFY(t.open());
    // The copy takes only Details. The paste then uses both sections, so the Info / Notes slots in
    // the buffer are written as they are.
    t.chooseSections(true, false);
    QVERIFY(t.gotoNumber("C-0008"));
    const QStringList details = t.texts(kDetails);
    QVERIFY(t.trigger("mnucopyentry"));
    t.chooseSections(true, true);
    QVERIFY(t.gotoNumber("C-0009")); // on loan, with notes
    const QString id = t.text(QStringLiteral("ID"));
    ui::MessageRecorder::queue(ui::Answer::Ok);
    QVERIFY(t.trigger("mnueditpaste"));
    QCOMPARE(testsupport::messages(), QStringList{kPasteQuestion});
    QCOMPARE(t.texts(kDetails), details);
    // No copy of the run took the Info / Notes section, so its slots are empty.
    QCOMPARE(t.texts(kInfoNotes), QStringList(kInfoNotes.size(), QString()));
    // The sortable loan date is emptied as well, along with the pasted loan fields.
    QCOMPARE(t.text(QStringLiteral("On_Loan_Date_")), QString());
    QVERIFY(t.trigger("mnuprev"));
    QCOMPARE(t.fileField(id, "On_Loan_Date_").toString(), QString());
    QCOMPARE(t.fileField(id, "Notes").toString(), QString());
    // Purchase is saved as a null value, not as an empty text.
    QVERIFY(t.fileField(id, "Purchase").isNull());
    QCOMPARE(t.fileField(id, "Date_").toString(), QStringLiteral("1989,01,25"));
}

void TestCopyPaste::infoNotesOnlyLeavesDetails()
{
    Window t;
    QVERIFY(t.open());
    // Only Info / Notes is copied from C-0008. Pasting it into C-0001 must keep C-0001's Details
    // and sortable date, and bring the loan date across.
    t.chooseSections(false, true);
    QVERIFY(t.gotoNumber("C-0008"));
    const QStringList infoNotes = t.texts(kInfoNotes);
    QVERIFY(t.trigger("mnucopyentry"));
    QVERIFY(t.gotoNumber("C-0001"));
    const QStringList details = t.texts(kDetails);
    const QString sortableDate = t.text(QStringLiteral("Date_"));
    ui::MessageRecorder::queue(ui::Answer::Ok);
    QVERIFY(t.trigger("mnueditpaste"));
    QCOMPARE(testsupport::messages(), QStringList{kPasteQuestion});
    QCOMPARE(t.texts(kDetails), details); // Number and Topic included
    QCOMPARE(t.text(QStringLiteral("Date_")), sortableDate);
    QCOMPARE(t.texts(kInfoNotes), infoNotes);
    QCOMPARE(t.text(QStringLiteral("On_Loan_Date_")), QStringLiteral("2019,04,12"));
}

void TestCopyPaste::pasteIntoCopiedEntryChangesNothing()
{
    Window t;
    QVERIFY(t.open());
    // Copying an entry and pasting it straight back into itself, then saving by moving on, leaves
    // every column of the saved row unchanged.
    QVERIFY(t.gotoNumber("C-0009"));
    const QString id = t.text(QStringLiteral("ID"));
    const QVariantList row = t.fileRow(id);
    QVERIFY(t.trigger("mnucopyentry"));
    ui::MessageRecorder::queue(ui::Answer::Ok);
    QVERIFY(t.trigger("mnueditpaste"));
    QCOMPARE(testsupport::messages(), QStringList{kPasteQuestion});
    QVERIFY(t.trigger("mnunext"));
    QCOMPARE(t.fileRow(id), row);
}

void TestCopyPaste::pastedDateWithoutSortableFormEmptiesItsTwin()
{
    Window t;
    // A display text the calendar would never write, and no loan date.
    t.sql(QStringLiteral("UPDATE ferlo SET Date = 'about 1931' WHERE Number = 'C-0001'"));
    QVERIFY(t.open());
    QVERIFY(t.gotoNumber("C-0001"));
    QVERIFY(t.trigger("mnucopyentry"));
    // The paste goes into C-0008, then mnufirst moves away from it, and that saves.
    QVERIFY(t.gotoNumber("C-0008"));
    const QString id = t.text(QStringLiteral("ID"));
    ui::MessageRecorder::queue(ui::Answer::Ok);
    QVERIFY(t.trigger("mnueditpaste"));
    QCOMPARE(testsupport::messages(), QStringList{kPasteQuestion});
    QVERIFY(t.trigger("mnufirst"));
    QCOMPARE(t.fileField(id, "Date").toString(), QStringLiteral("about 1931"));
    // "about 1931" has no sortable form, so Date_ is saved empty. The source had no loan, so both
    // loan fields end up empty too.
    QCOMPARE(t.fileField(id, "Date_").toString(), QString());
    QCOMPARE(t.fileField(id, "On_Loan_Date").toString(), QString());
    QCOMPARE(t.fileField(id, "On_Loan_Date_").toString(), QString());
}

void TestCopyPaste::sortableDate_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("sortable");
    // Adds a named row, turning the Latin-1 literals into QStrings.
    const auto row = [](const char* name, const char* d, const char* s) {
        QTest::newRow(name) << QString::fromLatin1(d) << QString::fromLatin1(s);
    };
    // Accepted display form: a two-digit day, then a month as a capital letter and two lowercase
    // letters, then a year. For example, "05,Mar,1997" becomes "1997,03,05", and "10,Oct,905"
    // keeps its three-digit year as "905,10,10". Every rejected form below gives an empty string.
    row("calendar example", "05,Mar,1997", "1997,03,05");
    row("first day", "01,Jan,2000", "2000,01,01");
    row("last day", "31,Dec,1999", "1999,12,31");
    row("leap day", "29,Feb,2000", "2000,02,29");
    row("short year kept as written", "10,Oct,905", "905,10,10");
    row("empty", "", "");
    row("no such day", "31,Feb,2001", "");
    row("not a leap year", "29,Feb,1900", "");
    row("one-digit day", "5,Mar,1997", "");
    row("month in capitals", "05,MAR,1997", "");
    row("month number", "05,03,1997", "");
    row("sortable text", "1997,03,05", "");
    row("blanks", " 05,Mar,1997", "");
    row("signed year", "05,Mar,-997", "");
    row("year with zeros", "05,Mar,01997", "");
    row("four parts", "05,Mar,1997,1", "");
    row("words", "about 1931", "");
}

void TestCopyPaste::sortableDate()
{
    QFETCH(QString, display);
    // QTEST compares the result with the current row's "sortable" column.
    QTEST(dates::sortableFromDisplay(display), "sortable");
}

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestCopyPaste)
#include "tst_copypaste.moc"

// A value is the user's: showing it, moving past it, editing another field
// and pasting it elsewhere keep it byte for byte, however long it is and
// whatever its line ends, though the boxes take fewer letters when typed.
void TestCopyPaste::storedValuesKeepEveryByte()
{
    // The loop grows the note past 5000 characters, each line ending in CR LF.
    QString notes;
    for (int i = 0; notes.size() < 5000; ++i)
        notes += QStringLiteral("Line %1 of a note kept in another program, with its own line ends.\r\n").arg(i);
    QString remarks;
    // Grows to at least 1 << 20 (1,048,576) characters. Reserving the space first avoids
    // reallocating while appending.
    remarks.reserve(1 << 20);
    while (remarks.size() < (1 << 20))
        remarks += QStringLiteral("Österreich 1 000 Kronen, ");
    // 100 'T's plus "pic", 103 characters, longer than the Topic box accepts from typing.
    const QString topic = QString(100, u'T') + QStringLiteral("pic");
    const struct {
        const char* field;
        QVariant value;
    } stored[] = {
        {"Topic", topic},
        {"Notes", notes},
        {"Remarks", remarks},
        {"History", QStringLiteral("First line\r\nSecond line\r\n\r\nAfter a blank\rlone return")},
        {"Varieties", QStringLiteral("1\u00a0000 with a no-break space\u2028and a line separator")},
        {"Diameter", QStringLiteral("31.456")},
        {"Purchase", 12345678.905},
        {"Present_day", 1.005},
        {"Quantity", 2.5},
    };
    Window t;
    // The ID is read and the values are written before open(), through bound parameters ?1 and ?2,
    // so the window first sees them as already stored.
    const QString id =
        testsupport::query(t.dir.entries(), QStringLiteral("SELECT ID FROM ferlo WHERE Number = 'C-0012'")).toString();
    QVERIFY(!id.isEmpty());
    for (const auto& s : stored)
        testsupport::query(t.dir.entries(), u"UPDATE ferlo SET \"" + QLatin1String(s.field) + u"\" = ?1 WHERE ID = ?2",
                           {s.value, id.toLongLong()});
    // Taken after the writes and before the window shows anything; every later comparison is
    // against this row.
    const QVariantList before = t.fileRow(id);
    QVERIFY(t.open());

    // Shown whole, then moved past.
    QVERIFY(t.gotoNumber("C-0012"));
    QCOMPARE(t.field("Topic")->text(), topic);
    QCOMPARE(t.field("Diameter")->text(), QStringLiteral("31.456"));
    QCOMPARE(t.text(QStringLiteral("Notes")), notes);
    // Leaving and returning with no edits; the saved row must stay byte for byte as it was.
    QVERIFY(t.trigger("mnuprev"));
    QVERIFY(t.trigger("mnunext"));
    QVERIFY(t.trigger("mnuprev"));
    QCOMPARE(t.fileRow(id), before);

    // Another field edited: only that one changes.
    QVERIFY(t.gotoNumber("C-0012"));
    QLineEdit* metal = t.field("Metal");
    metal->setFocus();
    metal->selectAll();
    QTest::keyClicks(metal, QStringLiteral("Gold"));
    QVERIFY(t.trigger("mnuprev"));
    QVariantList expected = before;
    // Only the Metal position changes, found through ferloColumns so it lines up with fileRow's
    // order.
    expected[store::ferloColumns().indexOf(QStringLiteral("Metal"))] = QStringLiteral("Gold");
    QCOMPARE(t.fileRow(id), expected);

    // A long box still takes no more letters than it has.
    QVERIFY(t.gotoNumber("C-0012"));
    QLineEdit* topicBox = t.field("Topic");
    topicBox->setFocus();
    topicBox->end(false);
    // Typed text at the end is refused at full length. After one Backspace the box holds 102
    // characters, and it still refuses "xyz", so its typing limit is below 102 while the stored
    // 103 are shown whole.
    QTest::keyClicks(topicBox, QStringLiteral("xyz"));
    QCOMPARE(topicBox->text(), topic);
    QTest::keyClick(topicBox, Qt::Key_Backspace);
    QTest::keyClicks(topicBox, QStringLiteral("xyz"));
    QCOMPARE(topicBox->text(), topic.chopped(1));
    // Restoring the exact text means leaving the entry has no change to save, and the copy carries
    // the full Topic.
    t.w.setFieldText(QStringLiteral("Topic"), topic); // back as it was: nothing to save

    // Copied into another entry: the same bytes arrive there.
    t.chooseSections(true, true);
    QVERIFY(t.trigger("mnucopyentry"));
    QVERIFY(t.gotoNumber("C-0001"));
    const QString target = t.text(QStringLiteral("ID"));
    ui::MessageRecorder::queue(ui::Answer::Ok);
    QVERIFY(t.trigger("mnueditpaste"));
    QCOMPARE(testsupport::messages(), QStringList{kPasteQuestion});
    QVERIFY(t.trigger("mnunext"));
    // Each written field in the target file must equal the source's, compared as stored values.
    for (const auto& s : stored)
        QCOMPARE(t.fileField(target, s.field), t.fileField(id, s.field));
    QCOMPARE(t.fileField(target, "Notes").toString(), notes);
    // The source row still equals expected, so neither the paste nor the save after it touched
    // C-0012.
    QCOMPARE(t.fileRow(id), expected);
}
