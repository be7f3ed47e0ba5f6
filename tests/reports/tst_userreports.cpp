// The User Defined Reports window: which files it lists, and how a file is
// chosen into the Report box or the window left without one.

#include "reports/reportfixture.h"
#include "reports/userreportswindow.h"
#include "support/testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using reports::UserReportsWindow;
using testsupport::AppDir;

class TestUserReports : public QObject {
    Q_OBJECT
private slots:
    // begin() runs before every slot and CHECK_CLEAN() after every slot.
    void init() { testsupport::begin(); }
    void cleanup() { CHECK_CLEAN(); }

    void showsItsCaptionsAndNotes();
    void listsOnlyUserTemplatesByName();
    void clickChoosesAndCloses();
    void arrowKeyChooses();
    void okWithNothingSelectedStaysOpen();
    void okAfterSelecting();
    void cancelLeavesTheReportBox_data();
    void cancelLeavesTheReportBox();
    void noUserTemplatesGivesAnEmptyList();
    void photoCatalogueIsListedWithTheUsersReports();

private:
    // Members are destroyed in reverse order: the window goes first, then the combo box it was
    // given, then the folder.
    struct Window {
        AppDir dir;
        QComboBox reportBox;
        std::unique_ptr<UserReportsWindow> w;
        explicit Window(const QStringList& extraFiles = {}, AppDir::Contents c = AppDir::Sample,
                        bool keepCatalogue = false)
            : dir(c)
        {
            // The templates are copied first, so that the photo catalogue can be removed from
            // among them.
            reportfixture::copyTemplates(dir);
            // The list's behaviour is shown on the example alone; the photo
            // catalogue shipped beside it has a test of its own.
            if (!keepCatalogue)
                QFile::remove(dir.file(u"UserPhotoCatalogue.rpt"_s));
            // Each extra file gets a one-line template; for the listing only its name matters.
            for (const QString& f : extraFiles)
                reportfixture::writeFile(dir.file(f), "column: Number\n");
            // The box starts on "Coin Tolvane General Listing", which the cancel and empty-Ok
            // tests check is still current.
            reportBox.setEditable(true);
            reportBox.addItem(u"Coin Tolvane General Listing"_s);
            w = std::make_unique<UserReportsWindow>(&reportBox);
            w->show();
        }
        // The list is found by its object name and may be null, which names() allows for.
        QListWidget* list() { return w->findChild<QListWidget*>(u"File1"_s); }
        QStringList names()
        {
            QStringList out;
            if (QListWidget* l = list())
                for (int i = 0; i < l->count(); ++i)
                    out << l->item(i)->text();
            return out;
        }
    };
};

void TestUserReports::showsItsCaptionsAndNotes()
{
    Window t;
    QCOMPARE(t.w->windowTitle(), u"User Defined Reports"_s);
    // Equal minimum and maximum size mean the window cannot be resized.
    QCOMPARE(t.w->minimumSize(), t.w->maximumSize());
    const QMap<QString, QString> labels{
        {u"Label1"_s, u"Click on the Report To Select"_s},
        {u"Label5"_s, u"Additional Reports can be added by :-"_s},
        {u"Label6"_s, u"1"_s},
        {u"Label2"_s, u"Create your own Reports (see Help, Report Templates)"_s},
        {u"Label7"_s, u"2"_s},
        // Only ways the program really has: no report service, nothing to download.
        {u"Label3"_s, u"Copying UserExample.rpt to a new name beginning with User and changing it in a text editor"_s},
        {u"Label8"_s, u"3"_s},
        {u"Label4"_s, u"Putting a template you were given into the program's folder"_s}};
    for (auto it = labels.begin(); it != labels.end(); ++it) {
        auto* l = t.w->findChild<QLabel*>(it.key());
        QVERIFY2(l, qPrintable(it.key()));
        QCOMPARE(l->text(), it.value());
    }
    auto* ok = t.w->findChild<QPushButton*>(u"Command1"_s);
    auto* cancel = t.w->findChild<QPushButton*>(u"Command2"_s);
    auto* menu = t.w->findChild<QMenu*>(u"mnufile"_s);
    QVERIFY(ok && cancel && menu);
    QCOMPARE(ok->text(), u"&Ok"_s);
    QCOMPARE(cancel->text(), u"&Cancel"_s);
    QCOMPARE(menu->title(), u"&File"_s);
    QStringList items;
    // No menu entry may carry a keyboard shortcut.
    for (QAction* a : menu->actions()) {
        items << a->text();
        QVERIFY(a->shortcut().isEmpty());
    }
    QCOMPARE(items, (QStringList{u"&Ok"_s, u"&Cancel"_s}));
    t.w->reject();
}

void TestUserReports::listsOnlyUserTemplatesByName()
{
    // Only regular files whose names start with User and end in .rpt are listed, sorted by name.
    // MyUser.rpt, User.txt, the .bak file and the folder are all left out.
    Window t({u"UserZoo.rpt"_s, u"UserAlpha.rpt"_s, u"User.txt"_s, u"MyUser.rpt"_s, u"UserAlpha.rpt.bak"_s});
    QDir(t.dir.path()).mkdir(u"UserFolder.rpt"_s);
    QCOMPARE(t.names(), (QStringList{u"UserAlpha.rpt"_s, u"UserExample.rpt"_s, u"UserZoo.rpt"_s}));
    // What is there when the window opens: a new file shows at the next opening.
    reportfixture::writeFile(t.dir.file(u"UserNew.rpt"_s), "column: Number\n");
    QCOMPARE(t.names().size(), 3);
    t.w->reject();
    // A second window on the same box reads the folder again and now finds UserNew.rpt as well.
    UserReportsWindow again(&t.reportBox);
    auto* list = again.findChild<QListWidget*>(u"File1"_s);
    QVERIFY(list);
    QCOMPARE(list->count(), 4);
}

void TestUserReports::clickChoosesAndCloses()
{
    Window t({u"UserZoo.rpt"_s});
    QListWidget* list = t.list();
    QVERIFY(list && list->count() == 2);
    // The second item is UserZoo.rpt. Clicking it puts the name into the box, closes the window
    // and accepts it.
    const QRect second = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(t.reportBox.currentText(), u"UserZoo.rpt"_s);
    QVERIFY(!t.w->isVisible());
    QCOMPARE(t.w->result(), int(QDialog::Accepted));
    QCOMPARE(t.reportBox.count(), 1); // not added to the list
}

void TestUserReports::arrowKeyChooses()
{
    Window t({u"UserZoo.rpt"_s});
    QListWidget* list = t.list();
    QVERIFY(list);
    list->setFocus();
    // With no current item, Down moves to the first item, and moving there chooses it.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(t.reportBox.currentText(), u"UserExample.rpt"_s); // the first file, not the second
    QVERIFY(!t.w->isVisible());
}

void TestUserReports::okWithNothingSelectedStaysOpen()
{
    Window t;
    auto* ok = t.w->findChild<QPushButton*>(u"Command1"_s);
    auto* menuOk = t.w->findChild<QAction*>(u"mnuok"_s);
    QVERIFY(ok && menuOk);
    // Neither the Ok button nor the menu's Ok does anything while no item is selected.
    QTest::mouseClick(ok, Qt::LeftButton);
    menuOk->trigger();
    QVERIFY(t.w->isVisible());
    QCOMPARE(t.reportBox.currentText(), u"Coin Tolvane General Listing"_s);
    t.w->reject();
}

void TestUserReports::okAfterSelecting()
{
    Window t;
    QListWidget* list = t.list();
    QVERIFY(list && list->count() == 1);
    // Selected without the selection signal, as a list restored by the system might be.
    const QSignalBlocker quiet(list);
    list->item(0)->setSelected(true);
    auto* ok = t.w->findChild<QPushButton*>(u"Command1"_s);
    QVERIFY(ok);
    // Ok reads the selection itself, so it chooses the item even though no selection signal
    // arrived.
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(t.reportBox.currentText(), u"UserExample.rpt"_s);
    QVERIFY(!t.w->isVisible());
}

void TestUserReports::cancelLeavesTheReportBox_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "Command2";
    QTest::newRow("Cancel menu item") << "mnucancel";
    QTest::newRow("close box") << "close";
}

void TestUserReports::cancelLeavesTheReportBox()
{
    QFETCH(QString, how);
    Window t;
    // Each way of leaving must reject the window and keep the box's text.
    if (how == u"Command2") {
        auto* b = t.w->findChild<QPushButton*>(how);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
    } else if (how == u"mnucancel") {
        auto* a = t.w->findChild<QAction*>(how);
        QVERIFY(a);
        a->trigger();
    } else {
        t.w->close();
    }
    QVERIFY(!t.w->isVisible());
    QCOMPARE(t.w->result(), int(QDialog::Rejected));
    QCOMPARE(t.reportBox.currentText(), u"Coin Tolvane General Listing"_s);
}

void TestUserReports::noUserTemplatesGivesAnEmptyList()
{
    Window t({}, AppDir::NoFiles);
    // The folder starts empty apart from the copied example, and removing that leaves no user
    // template.
    QVERIFY(QFile::remove(t.dir.file(u"UserExample.rpt"_s)));
    UserReportsWindow w(&t.reportBox);
    w.show();
    auto* list = w.findChild<QListWidget*>(u"File1"_s);
    auto* ok = w.findChild<QPushButton*>(u"Command1"_s);
    QVERIFY(list && ok);
    QCOMPARE(list->count(), 0);
    // Down and Ok on an empty list leave the window open and the box unchanged.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(w.isVisible());
    QCOMPARE(t.reportBox.currentText(), u"Coin Tolvane General Listing"_s);
    w.reject();
    // The fixture's own window was built before the removal, so it is closed as well.
    t.w->reject();
}

void TestUserReports::photoCatalogueIsListedWithTheUsersReports()
{
    // Passing true keeps UserPhotoCatalogue.rpt, which is listed by name among the user's files.
    Window t({u"UserZoo.rpt"_s}, AppDir::Sample, true);
    QCOMPARE(t.names(), (QStringList{u"UserExample.rpt"_s, u"UserPhotoCatalogue.rpt"_s, u"UserZoo.rpt"_s}));
    t.w->reject();
}

// QTEST_MAIN creates a full application, which the widgets in these tests need.
QTEST_MAIN(TestUserReports)
#include "tst_userreports.moc"
