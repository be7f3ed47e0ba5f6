// "Recently Deleted" and "Restore from Backup" as the user drives them from
// the main window's menus.

#include "mainwindow/restorewindows.h"
#include "store/backup.h"
#include "store/collectionfolder.h"
#include "store/database.h"
#include "store/deleted.h"
#include "support/mainwindowtest.h"
#include "support/testsupport.h"

#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using testsupport::info;
using testsupport::question;

namespace {

// Fixture for these tests: a main-window test with helpers that delete an entry by ID, open the
// Recently Deleted window and fetch the second entry's ID.
struct Window : testsupport::MainWindowTest {
    // Goes to the entry with this ID and deletes it, answering OK.
    void deleteEntry(qint64 id)
    {
        // findFirst moves the main record set to the entry matching "ID = n". If nothing matches,
        // QVERIFY fails the test and returns from this helper before anything is deleted.
        w.mainRecordSet().findFirst(u"ID = %1"_s.arg(id));
        QVERIFY(!w.mainRecordSet().noMatch());
        // The delete confirmation takes its answer from this queue, so Ok must be queued before
        // the menu item fires. The question it asks is recorded as the "Delete current entry"
        // message that the tests compare later.
        ui::MessageRecorder::queue(ui::Answer::Ok);
        trigger("mnudel");
    }
    // Returns null when the menu item could not be triggered, so callers QVERIFY the pointer
    // before using it.
    mainwindow::DeletedWindow* deleted()
    {
        if (!trigger("mnudeleted"))
            return nullptr;
        return w.findChild<mainwindow::DeletedWindow*>(u"Deleted"_s);
    }
    // OFFSET 1 after ORDER BY ID picks the second-smallest ID in the collection's file.
    qint64 secondId() const { return file(u"SELECT ID FROM ferlo ORDER BY ID LIMIT 1 OFFSET 1"_s).toLongLong(); }
};

// Finds a push button by object name. It gives null when no child has that name.
QPushButton* buttonOf(QWidget* w, const char* name) { return w->findChild<QPushButton*>(QString::fromLatin1(name)); }

// The letters after & of a menu's items.
QString menuLetters(QMenu* menu)
{
    // For "Recently &Deleted..." this adds 'd'. Items without an ampersand, such as separators
    // with empty text, add nothing.
    QString out;
    for (QAction* a : menu->actions()) {
        const qsizetype at = a->text().indexOf(u'&');
        // The size check skips a text ending in a lone '&', which has no letter after it.
        if (at >= 0 && at + 1 < a->text().size())
            out += a->text().at(at + 1).toLower();
    }
    return out;
}

} // namespace

class TestRestoreWindows : public QObject {
    Q_OBJECT
private slots:
    // begin() runs before each test function and CHECK_CLEAN() after it, for each data row as
    // well.
    void init() { testsupport::begin(); }
    void cleanup() { CHECK_CLEAN(); }

    void menuItemsInGroupsOfTheirOwn();
    void deletedEntryComesBack_data();
    void deletedEntryComesBack();
    void deleteForGoodAsksFirst();
    void readOnlyCollectionOnlyShows();
    void backupListedLookedAtAndRestored();
};

void TestRestoreWindows::menuItemsInGroupsOfTheirOwn()
{
    Window t;
    QVERIFY(t.open());
    auto* edit = t.w.findChild<QMenu*>(u"mnuedit"_s);
    const QList<QAction*> items = edit->actions();
    QCOMPARE(items.last()->objectName(), u"mnudeleted"_s);
    QCOMPARE(items.last()->text(), u"Recently &Deleted..."_s);
    // A separator sits just before the last item, and paste comes before that separator, so
    // Recently Deleted stands in a group of its own.
    QVERIFY(items[items.size() - 2]->isSeparator());
    QCOMPARE(items[items.size() - 3]->objectName(), u"mnueditpaste"_s);
    auto* file = t.w.findChild<QMenu*>(u"mnufile"_s);
    const QList<QAction*> fileItems = file->actions();
    // The position of Back Up is looked up so that Restore from Backup can be required to follow
    // it directly.
    const qsizetype backup = fileItems.indexOf(t.w.findChild<QAction*>(u"mnubackup"_s));
    QCOMPARE(fileItems[backup + 1]->objectName(), u"mnurestore"_s);
    QCOMPARE(fileItems[backup + 1]->text(), u"Res&tore from Backup..."_s);
    for (QMenu* m : {edit, file}) {
        const QString letters = menuLetters(m);
        // Any access letter used twice makes the set smaller than the string. For example "dxd"
        // gives a set of 2 against a length of 3.
        QCOMPARE(QSet<QChar>(letters.begin(), letters.end()).size(), letters.size());
    }
}

void TestRestoreWindows::deletedEntryComesBack_data()
{
    QTest::addColumn<bool>("idTaken");
    QTest::newRow("with its own ID") << false;
    QTest::newRow("with a new ID, its own taken") << true;
}

void TestRestoreWindows::deletedEntryComesBack()
{
    QFETCH(bool, idTaken);
    Window t;
    QVERIFY(t.open());
    const qint64 id = t.secondId();
    // The Number is read before deleting, because afterwards the row is gone from ferlo.
    const QString number = t.file(u"SELECT Number FROM ferlo WHERE ID = ?1"_s, {id}).toString();
    const int count = t.w.mainRecordSet().recordCount();
    t.deleteEntry(id);
    QCOMPARE(t.w.mainRecordSet().recordCount(), count - 1);
    if (idTaken) {
        // A row is written straight into the file with the deleted entry's ID, so the restore
        // cannot reuse that ID. The database handle lives only inside this block.
        auto db = store::Database::open(t.dir.entries());
        db->exec(u"INSERT INTO ferlo (ID, Number) VALUES (%1, 'newcomer')"_s.arg(id));
    }
    auto* w = t.deleted();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), u"Recently Deleted"_s);
    auto* table = w->findChild<QTableWidget*>(u"DeletedTable"_s);
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), number);
    QCOMPARE(table->horizontalHeaderItem(4)->text(), u"Deleted"_s);
    table->selectRow(0);
    // Restoring removes the row from the list, and the main window then shows the restored entry,
    // as the ID and Number checks below rely on.
    buttonOf(w, "DeletedRestore")->click();
    QCOMPARE(table->rowCount(), 0);
    const qint64 shown = t.text("ID").toLongLong();
    QCOMPARE(t.text("Number"), number);
    // When the ID was free, the only message is the delete question. When it was taken, an
    // information message naming both IDs follows.
    QStringList expected{question(u"Delete current entry"_s)};
    if (idTaken) {
        QVERIFY(shown != id);
        expected << info(
            u"The entry with ID %1 was restored with the ID %2: its ID had been taken."_s.arg(id).arg(shown));
    } else {
        QCOMPARE(shown, id);
    }
    QCOMPARE(testsupport::messages(), expected);
    // Worked count: delete gives count-1, the newcomer adds 1, and the restore adds 1. That makes
    // count+1 when the ID was taken and count otherwise.
    QCOMPARE(t.w.mainRecordSet().recordCount(), count + (idTaken ? 1 : 0));
}

void TestRestoreWindows::deleteForGoodAsksFirst()
{
    Window t;
    QVERIFY(t.open());
    t.deleteEntry(t.secondId());
    auto* w = t.deleted();
    QVERIFY(w);
    auto* table = w->findChild<QTableWidget*>(u"DeletedTable"_s);
    table->selectRow(0);
    const QString asked =
        question(u"Delete the chosen entry for good, with its object and photos? It cannot be restored."_s);
    // The first purge is cancelled, so the row must stay. The second purge is answered Ok. Both
    // clicks ask the same question, which is why it appears twice in the expected messages.
    ui::MessageRecorder::queue(ui::Answer::Cancel);
    buttonOf(w, "DeletedPurge")->click();
    QCOMPARE(table->rowCount(), 1);
    table->selectRow(0);
    ui::MessageRecorder::queue(ui::Answer::Ok);
    buttonOf(w, "DeletedPurge")->click();
    QCOMPARE(table->rowCount(), 0);
    // After the purge, the deleted_ferlo table holds no rows.
    QCOMPARE(t.file(u"SELECT count(*) FROM deleted_ferlo"_s).toInt(), 0);
    QCOMPARE(testsupport::messages(), (QStringList{question(u"Delete current entry"_s), asked, asked}));
}

void TestRestoreWindows::readOnlyCollectionOnlyShows()
{
    Window t;
    QVERIFY(t.open());
    t.deleteEntry(t.secondId());
    // The backup is taken while the folder is still writable. Mode 0555 then removes write
    // permission before both windows open.
    store::backUpCollection(t.dir.path(), t.dir.file(u"Backups"_s), QDateTime::currentDateTime());
    QVERIFY(::chmod(QFile::encodeName(t.dir.path()).constData(), 0555) == 0);
    auto* deleted = t.deleted();
    t.trigger("mnurestore");
    // Write permission is given back before any QVERIFY. A failing check returns early and would
    // otherwise leave the folder read-only for cleanup.
    QVERIFY(::chmod(QFile::encodeName(t.dir.path()).constData(), 0755) == 0);
    QVERIFY(deleted && deleted->isVisible());
    QCOMPARE(deleted->table()->rowCount(), 1);
    // In a read-only collection the deleted entry is still listed, but Restore and Purge are
    // disabled.
    QVERIFY(!buttonOf(deleted, "DeletedRestore")->isEnabled());
    QVERIFY(!buttonOf(deleted, "DeletedPurge")->isEnabled());
    auto* restore = t.w.findChild<mainwindow::RestoreWindow*>(u"Restore"_s);
    QVERIFY(restore && restore->isVisible());
    QCOMPARE(restore->backups()->rowCount(), 1);
    // Looking into a backup stays possible. Restoring the whole backup or chosen entries does not.
    QVERIFY(buttonOf(restore, "RestoreLook")->isEnabled());
    QVERIFY(!buttonOf(restore, "RestoreWhole")->isEnabled());
    QVERIFY(!buttonOf(restore, "RestoreChosen")->isEnabled());
    // Only the earlier delete question was recorded. Opening both windows read-only showed no
    // message.
    QCOMPARE(testsupport::messages(), QStringList{question(u"Delete current entry"_s)});
}

void TestRestoreWindows::backupListedLookedAtAndRestored()
{
    Window t;
    QVERIFY(t.open());
    const int count = t.w.mainRecordSet().recordCount();
    // The backup is dated a day back. The backup that the whole restore makes later is therefore
    // newer, and it is the one expected at row 0.
    store::backUpCollection(t.dir.path(), t.dir.file(u"Backups"_s), QDateTime::currentDateTime().addDays(-1));
    // Since then: an entry deleted for good, one added.
    const qint64 gone = t.secondId();
    const QString goneNumber = t.file(u"SELECT Number FROM ferlo WHERE ID = ?1"_s, {gone}).toString();
    t.deleteEntry(gone);
    {
        auto db = store::Database::open(t.dir.entries());
        // The single deleted entry is purged by its key, so it can come back only from the backup.
        // The handle closes at the end of the block, before the window is used.
        store::purgeDeleted(*db, t.dir.path(), {store::deletedEntries(*db).first().key});
        // No ID is given, so the database assigns one.
        db->exec(u"INSERT INTO ferlo (Number) VALUES ('since')"_s);
    }
    QVERIFY(t.trigger("mnurestore"));
    auto* w = t.w.findChild<mainwindow::RestoreWindow*>(u"Restore"_s);
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->windowTitle(), u"Restore from Backup"_s);
    QCOMPARE(w->backups()->rowCount(), 1);
    // Column 1 holds the number of entries in the backup and column 3 its kind.
    QCOMPARE(w->backups()->item(0, 1)->text(), QString::number(count));
    QCOMPARE(w->backups()->item(0, 3)->text(), u"whole"_s);

    buttonOf(w, "RestoreLook")->click();
    QCOMPARE(w->entries()->rowCount(), count);
    int row = -1;
    // Scans for the row whose column 0 holds the purged entry's ID. row stays -1 if no row has it.
    for (int r = 0; r < w->entries()->rowCount(); ++r)
        if (w->entries()->item(r, 0)->text().toLongLong() == gone)
            row = r;
    QVERIFY(row >= 0);
    // Column 5 marks an entry that the backup has but the collection lacks.
    QCOMPARE(w->entries()->item(row, 5)->text(), u"Missing"_s);
    w->entries()->selectRow(row);
    buttonOf(w, "RestoreChosen")->click();
    QCOMPARE(t.text("ID").toLongLong(), gone);
    QCOMPARE(t.text("Number"), goneNumber);
    // Worked count: count-1 after the delete, +1 for 'since', +1 for the restored entry gives
    // count+1.
    QCOMPARE(t.w.mainRecordSet().recordCount(), count + 1);

    w->backups()->selectRow(0);
    // The whole restore asks for confirmation first, and Ok is queued for it.
    ui::MessageRecorder::queue(ui::Answer::Ok);
    buttonOf(w, "RestoreWhole")->click();
    QCOMPARE(t.w.mainRecordSet().recordCount(), count);
    QCOMPARE(t.file(u"SELECT count(*) FROM ferlo WHERE Number = 'since'"_s).toInt(), 0);
    // The collection as it was is now the newest backup.
    QCOMPARE(w->backups()->rowCount(), 2);
    // The newest backup holds count+1 entries: the collection just before the whole restore.
    QCOMPARE(w->backups()->item(0, 1)->text(), QString::number(count + 1));
    const QStringList shown = testsupport::messages();
    QCOMPARE(shown.size(), 3);
    // Only the third recorded message, the restore report, is checked by its wording.
    QVERIFY2(shown[2].contains(u"The collection was restored from the backup of"_s), qPrintable(shown[2]));
}

QTEST_MAIN(TestRestoreWindows)
#include "tst_restorewindows.moc"
