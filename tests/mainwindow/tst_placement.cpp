// Where the windows beside the main window open: the placing itself on
// rectangles, and the browser and the statistics window opened on a small
// screen (1,600 x 1,000) at the scale the test runs with (1, or 2 through
// QT_SCALE_FACTOR).

#include "browser/browserwindow.h"
#include "photos/photoswindow.h"
#include "statistics/statisticswindow.h"
#include "support/mainwindowtest.h"
#include "support/testsupport.h"
#include "ui/placement.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Checks where the windows beside the main window open, first by calling ui::placeWindow on fixed
// screen, main-window and remembered rectangles, then by opening the browser, statistics and
// photos windows through the main window's commands on the one 1,600 x 1,000 screen that main()
// gives the offscreen platform. Beside finds the window a command opened among the visible
// top-level widgets. Settings go to a temporary INI folder that initTestCase sets before any
// QSettings is made, and init clears them, so a remembered place carries over only between the
// Beside instances of a single test.
const QRect kSmall(0, 0, 1600, 1000);
// kBrowser is the size every placesOnRectangles row asks for, and kBrowserLeast is the least it
// may shrink to when a side has less room.
const QSize kBrowser(900, 520), kBrowserLeast(540, 140);

// Whether a child is wholly on the screen's free area, as the user would see it.
bool onScreen(const QWidget* child, const QRect& free)
{
    // mapToGlobal turns the child's top-left into screen coordinates, so the rectangle tested is
    // where the child really shows, including any offset from its parents.
    return free.contains(QRect(child->mapToGlobal(QPoint(0, 0)), child->size()));
}

struct Beside : testsupport::MainWindowTest {
    using MainWindowTest::MainWindowTest;
    // Yields null when the main window fails to open, so callers need only check the one pointer.
    QWidget* openWindow(const char* command) { return open() ? window(command) : nullptr; }
    // The window a command of the shown main window opens.
    QWidget* window(const char* command)
    {
        // A command that cannot be triggered yields null, not the active window.
        if (!trigger(command))
            return nullptr;
        // The active window is only a fallback. Any visible browser, statistics or photos window
        // other than w replaces it, and the last one listed wins.
        QWidget* window = QApplication::activeWindow();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &w && top->isVisible() &&
                (qobject_cast<browser::BrowserWindow*>(top) || qobject_cast<statistics::StatisticsWindow*>(top) ||
                 qobject_cast<photos::PhotosWindow*>(top)))
                window = top;
        // Null when only the main window turned up, so the tests never take w for the window
        // opened.
        return window != &w ? window : nullptr;
    }
};

} // namespace

class TestPlacement : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { CHECK_CLEAN(); }

    void placesOnRectangles_data();
    void placesOnRectangles();

    void opensOnTheScreen_data();
    void opensOnTheScreen();
    void remembersAPlaceAndBringsItBack();

private:
    // Lives for the whole run, so every test case writes its settings into one folder.
    QTemporaryDir m_settings;
};

void TestPlacement::initTestCase()
{
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
}

void TestPlacement::init()
{
    // Clears places remembered by earlier test functions before each one runs.
    QSettings().clear();
    testsupport::begin();
}

void TestPlacement::placesOnRectangles_data()
{
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("main");
    // A null rectangle stands for "nothing remembered"; placesOnRectangles sets in.remembered only
    // when the value is not null.
    QTest::addColumn<QRect>("remembered"); // null: none
    QTest::addColumn<QRect>("expected");
    // At twice the scale the small screen is 800 x 500 to the windows.
    const QRect half(0, 0, 800, 500), second(1600, 0, 1920, 1080);
    // These three are the 628 x 425 main window centred, at the left and at the right: (1600 -
    // 628) / 2 = 486, (1000 - 425) / 2 = 287, and 1600 - 628 = 972.
    const QRect middle(486, 287, 628, 425), atLeft(0, 0, 628, 425), atRight(972, 0, 628, 425);
    QTest::newRow("scale 1, main window at the left: on its right")
        << QList{kSmall} << atLeft << QRect() << QRect(628, 0, 900, 520);
    QTest::newRow("scale 1, main window at the right: on its left")
        << QList{kSmall} << atRight << QRect() << QRect(72, 0, 900, 520);
    QTest::newRow("scale 1, less room on the right: made narrower there")
        << QList{kSmall} << QRect(0, 0, 1000, 425) << QRect() << QRect(1000, 0, 600, 520);
    QTest::newRow("scale 1, main window in the middle: below it, lower")
        << QList{kSmall} << middle << QRect() << QRect(486, 712, 900, 288);
    QTest::newRow("scale 1, main window at the bottom right: on its left, moved up to fit")
        << QList{kSmall} << QRect(972, 800, 628, 200) << QRect() << QRect(72, 480, 900, 520);
    QTest::newRow("scale 2, no room beside: the whole screen")
        << QList{half} << QRect(86, 37, 628, 425) << QRect() << half;
    QTest::newRow("scale 2 with a task bar: the free area only")
        << QList{QRect(0, 0, 800, 470)} << QRect(86, 20, 628, 425) << QRect() << QRect(0, 0, 800, 470);
    QTest::newRow("no room beside a main window filling the screen: within the screen")
        << QList{kSmall} << kSmall << QRect() << QRect(700, 0, 900, 520);
    QTest::newRow("no room beside: the side covering least of the main window")
        << QList{kSmall} << QRect(200, 0, 1200, 800) << QRect() << QRect(200, 480, 900, 520);
    QTest::newRow("remembered on the screen, over the main window: kept")
        << QList{kSmall} << middle << QRect(500, 300, 600, 400) << QRect(500, 300, 600, 400);
    QTest::newRow("remembered half off the screen: moved on, its size kept")
        << QList{kSmall} << atLeft << QRect(1200, 600, 900, 520) << QRect(700, 480, 900, 520);
    QTest::newRow("remembered at scale 1, opened at scale 2: made to fit")
        << QList{half} << QRect(86, 37, 628, 425) << QRect(628, 0, 900, 520) << half;
    QTest::newRow("remembered on a monitor now unplugged: placed anew with its size")
        << QList{kSmall} << atLeft << QRect(2000, 100, 700, 400) << QRect(628, 0, 700, 400);
    QTest::newRow("remembered on the second monitor: kept")
        << QList{kSmall, second} << atLeft << QRect(2000, 100, 900, 520) << QRect(2000, 100, 900, 520);
    QTest::newRow("main window on the second monitor: beside it there")
        << QList{kSmall, second} << QRect(1700, 0, 628, 425) << QRect() << QRect(2328, 0, 900, 520);
    QTest::newRow("no main window: in the middle of the first screen")
        << QList{kSmall} << QRect() << QRect() << QRect(350, 240, 900, 520);
}

void TestPlacement::placesOnRectangles()
{
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, main);
    QFETCH(QRect, remembered);
    QFETCH(QRect, expected);
    ui::PlacementRequest in{screens, main, kBrowser, kBrowserLeast, std::nullopt};
    if (!remembered.isNull())
        in.remembered = remembered;
    const QRect placed = ui::placeWindow(in);
    QCOMPARE(placed, expected);
    // Whatever row runs, the result must lie wholly on one screen, not straddle two.
    QVERIFY(std::any_of(screens.begin(), screens.end(), [&](const QRect& s) { return s.contains(placed); }));
}

void TestPlacement::opensOnTheScreen_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("mainAtLeft"); // else where it opens, in the middle
    QTest::newRow("browser, main window in the middle") << "mnubrowse"_ba << false;
    QTest::newRow("browser, main window at the left") << "mnubrowse"_ba << true;
    QTest::newRow("statistics, main window in the middle") << "mnustatistics"_ba << false;
    QTest::newRow("statistics, main window at the left") << "mnustatistics"_ba << true;
    QTest::newRow("photos, main window in the middle") << "mnuphotos"_ba << false;
    QTest::newRow("photos, main window at the left") << "mnuphotos"_ba << true;
}

void TestPlacement::opensOnTheScreen()
{
    QFETCH(QByteArray, command);
    QFETCH(bool, mainAtLeft);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal scale = screen->devicePixelRatio();
    // Logical size times the device pixel ratio is 1,600 x 1,000 at scale 1 and at scale 2 (800 x
    // 500 times 2), which confirms the screen main() set up is in use.
    QCOMPARE(screen->geometry().size() * scale, kSmall.size());
    const QRect free = screen->availableGeometry();
    Beside t;
    QVERIFY(t.open());
    if (mainAtLeft)
        t.w.move(free.topLeft());
    QWidget* window = t.window(command.constData());
    QVERIFY(window);
    const QRect main = t.w.frameGeometry(), placed = window->frameGeometry();
    QVERIFY2(
        free.contains(placed),
        qPrintable(u"%1 x %2 at %3, %4"_s.arg(placed.width()).arg(placed.height()).arg(placed.x()).arg(placed.y())));
    // Its buttons and its totals are on the screen.
    for (auto* b : window->findChildren<QPushButton*>())
        QVERIFY2(onScreen(b, free), qPrintable(b->objectName()));
    if (qobject_cast<photos::PhotosWindow*>(window))
        for (auto* b : window->findChildren<QToolButton*>())
            QVERIFY2(onScreen(b, free), qPrintable(b->objectName()));
    for (auto* l : window->findChildren<QLabel*>(u"BrowserCount"_s) + window->findChildren<QLabel*>(u"StatsTotals"_s))
        QVERIFY2(onScreen(l, free), qPrintable(l->objectName()));
    // Beside the main window wherever the screen leaves room for it.
    const QSize least = window->minimumSizeHint();
    // Room means any one of the right, left or bottom sides holds the window's least size. The
    // space above the main window is not counted.
    const bool room = free.right() - main.right() >= least.width() || main.left() - free.left() >= least.width() ||
                      free.bottom() - main.bottom() >= least.height();
    if (scale == 1 && (mainAtLeft || command == "mnubrowse"))
        QVERIFY(room); // the cases the small screen must leave room in
    if (room)
        QVERIFY2(!placed.intersects(main), qPrintable(window->objectName()));
    window->close();
}

void TestPlacement::remembersAPlaceAndBringsItBack()
{
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    QRect left;
    {
        Beside t;
        auto* b = qobject_cast<browser::BrowserWindow*>(t.openWindow("mnubrowse"));
        QVERIFY(b);
        // The place is set away from where the window would open by itself, so the second open
        // proves it was remembered and not placed anew.
        b->setGeometry(free.left() + 10, free.top() + 20, 600, 300);
        left = b->geometry();
        b->close();
    }
    {
        // Where the user left it, over the main window or not.
        Beside t;
        auto* b = qobject_cast<browser::BrowserWindow*>(t.openWindow("mnubrowse"));
        QVERIFY(b);
        QCOMPARE(b->geometry(), left);
        // As on a monitor that has since been unplugged.
        b->move(free.right() + 2000, free.bottom() + 2000);
        b->close();
    }
    Beside t;
    auto* b = qobject_cast<browser::BrowserWindow*>(t.openWindow("mnubrowse"));
    QVERIFY(b);
    QVERIFY(free.contains(b->frameGeometry()));
    QCOMPARE(b->size(), left.size());
    b->close();
}

// The offscreen platform given one small screen, as a laptop's.
int main(int argc, char** argv)
{
    // Declared before app, so the file outlives the application that reads it.
    QTemporaryDir config;
    // Only the offscreen platform takes a screen description. Any other platform runs on its real
    // screens, and opensOnTheScreen then checks that the screen size is 1,600 x 1,000.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        const QString path = config.filePath(u"screens.json"_s);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1600, "height": 1000,
                        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0)
            return 1;
        f.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestPlacement t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_placement.moc"
