// The Photos window: photos added from files, a drop and the clipboard,
// given sides and captions, moved, turned, removed and saved back byte for
// byte; refusals told and nothing added; the window following the main
// window's entry; the zoomed view reading no more of a photo than it shows;
// the browser's picture column with obverse and reverse; the photo catalogue.

#include "browser/browsermodel.h"
#include "objects/photofixtures.h"
#include "objects/photostore.h"
#include "photos/photoswindow.h"
#include "photos/photoview.h"
#include "reports/engine.h"
#include "reports/layout.h"
#include "reports/painter.h"
#include "store/database.h"
#include "store/photofiles.h"
#include "support/coinpictures.h"
#include "support/mainwindowtest.h"
#include "support/testsupport.h"
#include "support/writetargets.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPdfWriter>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>
#include <QtTest>

using namespace Qt::StringLiterals;
using objects::Photo;
using objects::PhotoSide;
using testsupport::AppDir;

namespace {

QByteArray coin(const QString& figure, QColor metal, const char* format = "JPG", int side = 240)
{
    return testsupport::encoded(testsupport::coinPicture({u"TEST COIN"_s, figure, {}, metal}, side), format);
}

// A picture of one colour, so that where it went can be told from its pixels.
QByteArray plain(QColor colour, QSize size = QSize(120, 80), const char* format = "PNG")
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return testsupport::encoded(image, format);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Window : testsupport::MainWindowTest {
    using testsupport::MainWindowTest::MainWindowTest;
    photos::PhotosWindow* p = nullptr;
    QTemporaryDir files;

    bool openPhotos()
    {
        if (!open() || !trigger("mnuphotos"))
            return false;
        p = w.findChild<photos::PhotosWindow*>(u"Photos"_s);
        return p && p->isVisible();
    }
    template <class W = QToolButton> W* control(const char* name) const
    {
        return p ? p->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    }
    // Clicks a button of the window; false (failing the test) when it is
    // missing or disabled.
    bool click(const char* name)
    {
        QToolButton* b = control(name);
        if (!QTest::qVerify(b && b->isEnabled(), "button there and enabled", name, __FILE__, __LINE__))
            return false;
        b->click();
        return true;
    }
    // Writes files for a test; returns their paths.
    QStringList write(const QList<std::pair<QString, QByteArray>>& named)
    {
        QStringList paths;
        for (const auto& [name, bytes] : named) {
            paths << files.filePath(name);
            writeFile(paths.last(), bytes);
        }
        return paths;
    }
    // Adds files through the window's file dialog.
    bool addThroughDialog(const QStringList& paths)
    {
        ui::FileDialogRecorder::queue(paths.join(u'\n'));
        return click("PhotosAdd");
    }
    QList<Photo> shown() const { return p->photos(); }
    QStringList sides() const
    {
        QStringList out;
        for (const Photo& ph : p->photos())
            out << (ph.side == PhotoSide::Further ? u"-"_s : objects::sideName(ph.side));
        return out;
    }
    qint64 rows() const { return file(u"SELECT count(*) FROM photos"_s).toLongLong(); }
    QStringList photoFiles() const { return QDir(dir.file(u"Photos"_s)).entryList(QDir::Files | QDir::NoDotAndDotDot); }
};

} // namespace

class TestPhotos : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { CHECK_CLEAN(); }

    void menuItemOpensTheWindowBesideTheBrowser();
    void addedPhotosTakeTheFreeSidesThenTheStrip();
    void sidesCaptionsOrderAndTurnsAreStored();
    void removeAsksFirst();
    void saveAsWritesTheBytesAsAdded();
    void saveAsStaysOutOfTheCollection_data() { testsupport::addRefusedWriteTargets(); }
    void saveAsStaysOutOfTheCollection();
    void refusedFilesAreToldAndNothingIsAdded_data();
    void refusedFilesAreToldAndNothingIsAdded();
    void dropAndPasteAddPhotos();
    void followsTheMainWindowsEntry();
    void endingTheProgramLeavesTheFileWhole();
    void viewReadsNoMoreThanItShowsAndComparesAtOneZoom();
    void browserPictureColumnShowsObverseAndReverse();
    void photoCatalogueDrawsThePhotos();

private:
    QTemporaryDir m_settings;
};

void TestPhotos::initTestCase()
{
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
}

void TestPhotos::init()
{
    QSettings().clear();
    testsupport::begin();
}

void TestPhotos::menuItemOpensTheWindowBesideTheBrowser()
{
    Window t;
    QVERIFY(t.open());
    auto* tools = t.w.findChild<QMenu*>(u"mnutools"_s);
    QVERIFY(tools);
    QStringList names;
    for (QAction* a : tools->actions())
        names << a->objectName();
    QCOMPARE(names.indexOf(u"mnuphotos"_s), names.indexOf(u"mnubrowse"_s) + 1);
    auto* item = t.w.findChild<QAction*>(u"mnuphotos"_s);
    QCOMPARE(item->text(), u"&Photos..."_s);
    QCOMPARE(item->shortcut(), QKeySequence(Qt::Key_F7));
    // F7 belongs to this command alone.
    for (QAction* a : t.w.findChildren<QAction*>())
        if (a != item)
            QVERIFY2(a->shortcut() != QKeySequence(Qt::Key_F7), qPrintable(a->objectName()));

    QVERIFY(t.trigger("mnuphotos"));
    t.p = t.w.findChild<photos::PhotosWindow*>(u"Photos"_s);
    QVERIFY(t.p && t.p->isVisible());
    QCOMPARE(t.p->windowTitle(), u"Photos"_s);
    QVERIFY(!t.p->isModal());
    // A second time brings the same window forward.
    QVERIFY(t.trigger("mnuphotos"));
    QCOMPARE(t.w.findChildren<photos::PhotosWindow*>().size(), 1);
    // Every control has its name.
    for (const char* name : {"PhotosAdd", "PhotosPaste", "PhotosRemove", "PhotosRotateLeft", "PhotosRotateRight",
                             "PhotosMoveLeft", "PhotosMoveRight", "PhotosSave", "PhotosCompare", "PhotosZoomIn",
                             "PhotosZoomOut", "PhotosFit", "PhotosOverview"})
        QVERIFY2(t.control(name), name);
    QVERIFY(t.control<QComboBox>("PhotosSide"));
    QVERIFY(t.control<QLineEdit>("PhotosCaption"));
    QVERIFY(t.control<QListWidget>("PhotosStrip"));
    QVERIFY(t.control<photos::PhotoView>("PhotosView"));

    // Its size and place are kept for the next time.
    t.p->resize(700, 500);
    const QRect was = t.p->geometry();
    t.p->close();
    testsupport::waitUntil([&] { return !t.w.findChild<photos::PhotosWindow*>(u"Photos"_s); });
    QVERIFY(t.openPhotos());
    QCOMPARE(t.p->geometry().size(), was.size());
    t.p->close();
}

void TestPhotos::addedPhotosTakeTheFreeSidesThenTheStrip()
{
    Window t;
    QVERIFY(t.openPhotos());
    const QStringList paths = t.write({{u"one.jpg"_s, coin(u"1"_s, QColor(200, 160, 80))},
                                       {u"two.png"_s, coin(u"2"_s, QColor(180, 180, 190), "PNG")},
                                       {u"three.bmp"_s, coin(u"3"_s, QColor(170, 110, 70), "BMP")},
                                       {u"four.jpg"_s, coin(u"4"_s, QColor(200, 200, 200))}});
    QVERIFY(t.addThroughDialog(paths));
    const QList<ui::FileRequest> asked = ui::FileDialogRecorder::take();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind, ui::FileRequest::Kind::OpenMany);
    for (const char* pattern : {"*.jpg", "*.jpeg", "*.png", "*.webp", "*.tif", "*.tiff", "*.bmp", "*.gif"})
        QVERIFY2(asked[0].filter.contains(QLatin1String(pattern)), pattern);

    QCOMPARE(t.sides(), (QStringList{u"Obverse"_s, u"Reverse"_s, u"-"_s, u"-"_s}));
    QCOMPARE(t.rows(), 4);
    // The entry of the main window, each photo's bytes kept as they came.
    const qint64 entry = t.w.mainRecordSet().currentKey().value();
    QCOMPARE(t.file(u"SELECT count(*) FROM photos WHERE entry = ?1"_s, {entry}).toInt(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(t.p->store().bytesOf(t.shown()[i]), readFile(paths[i]));
    // Obverse and reverse large, the others in the strip with their names.
    QVERIFY(t.p->leftView()->hasPhoto());
    QVERIFY(t.p->rightView()->hasPhoto());
    QCOMPARE(t.p->strip()->count(), 2);
    QCOMPARE(t.p->strip()->item(0)->text(), u"Photo 1"_s);
    QVERIFY(!t.p->strip()->item(0)->icon().isNull());
    // The last one added is the one chosen.
    QCOMPARE(t.p->current()->id, t.shown()[3].id);
    t.p->close();
}

void TestPhotos::sidesCaptionsOrderAndTurnsAreStored()
{
    Window t;
    QVERIFY(t.openPhotos());
    QVERIFY(t.addThroughDialog(t.write({{u"a.png"_s, plain(Qt::red)},
                                        {u"b.png"_s, plain(Qt::green)},
                                        {u"c.png"_s, plain(Qt::blue)},
                                        {u"d.png"_s, plain(Qt::yellow)}})));
    const QList<Photo> added = t.shown();
    QCOMPARE(added.size(), 4);
    const qint64 c = added[2].id, d = added[3].id;

    // Order among the further photos: d moved before c.
    t.p->selectPhoto(d);
    QVERIFY(!t.control("PhotosMoveRight")->isEnabled()); // already last
    QVERIFY(t.click("PhotosMoveLeft"));
    QCOMPARE(t.shown()[2].id, d);
    QCOMPARE(t.shown()[3].id, c);
    QCOMPARE(
        t.file(u"SELECT position < (SELECT position FROM photos WHERE id = ?2) FROM photos WHERE id = ?1"_s, {d, c})
            .toInt(),
        1);

    // A side: c becomes the edge, out of the strip's order.
    t.p->selectPhoto(c);
    auto* side = t.control<QComboBox>("PhotosSide");
    QVERIFY(side->isEnabled());
    side->setCurrentIndex(side->findText(u"Edge"_s));
    emit side->activated(side->currentIndex());
    QCOMPARE(t.file(u"SELECT side FROM photos WHERE id = ?1"_s, {c}).toString(), u"Edge"_s);
    QCOMPARE(t.sides(), (QStringList{u"Obverse"_s, u"Reverse"_s, u"Edge"_s, u"-"_s}));
    // Taking the obverse's side: the old obverse goes to the strip.
    side->setCurrentIndex(side->findText(u"Obverse"_s));
    emit side->activated(side->currentIndex());
    QCOMPARE(t.file(u"SELECT side FROM photos WHERE id = ?1"_s, {c}).toString(), u"Obverse"_s);
    QCOMPARE(t.file(u"SELECT side FROM photos WHERE id = ?1"_s, {added[0].id}).toString(), QString());

    // A caption, typed and confirmed.
    auto* caption = t.control<QLineEdit>("PhotosCaption");
    caption->setFocus();
    caption->selectAll();
    QTest::keyClicks(caption, u"Mint mark under the bust"_s);
    QTest::keyClick(caption, Qt::Key_Return);
    QCOMPARE(t.file(u"SELECT caption FROM photos WHERE id = ?1"_s, {c}).toString(), u"Mint mark under the bust"_s);
    QVERIFY(t.p->leftView()->isVisible());

    // Quarter turns, stored; the bytes stay as they came.
    const QByteArray before = t.p->store().bytesOf(*t.p->current());
    QVERIFY(t.click("PhotosRotateRight"));
    QCOMPARE(t.file(u"SELECT turns FROM photos WHERE id = ?1"_s, {c}).toInt(), 1);
    QVERIFY(t.click("PhotosRotateLeft"));
    QVERIFY(t.click("PhotosRotateLeft"));
    QCOMPARE(t.file(u"SELECT turns FROM photos WHERE id = ?1"_s, {c}).toInt(), 3);
    QCOMPARE(t.p->current()->shownSize(), QSize(80, 120));
    QCOMPARE(t.p->store().bytesOf(*t.p->current()), before);
    // The view shows it turned: taller than wide.
    QCOMPARE(t.p->leftView()->photoSize(), QSize(80, 120));
    t.p->close();
}

void TestPhotos::removeAsksFirst()
{
    Window t;
    QVERIFY(t.openPhotos());
    QVERIFY(t.addThroughDialog(t.write({{u"a.png"_s, plain(Qt::red)}, {u"b.png"_s, plain(Qt::blue)}})));
    const Photo reverse = t.shown()[1];
    t.p->selectPhoto(reverse.id);
    const QString asked = testsupport::question(u"Remove this photo (Reverse) from the entry?"_s);

    ui::MessageRecorder::queue(ui::Answer::Cancel);
    QVERIFY(t.click("PhotosRemove"));
    QCOMPARE(testsupport::messages(), QStringList{asked});
    QCOMPARE(t.rows(), 2);
    QVERIFY(t.photoFiles().contains(reverse.file));

    ui::MessageRecorder::queue(ui::Answer::Ok);
    QVERIFY(t.click("PhotosRemove"));
    QCOMPARE(testsupport::messages(), QStringList{asked});
    QCOMPARE(t.rows(), 1);
    QVERIFY(!t.photoFiles().contains(reverse.file));
    QCOMPARE(t.sides(), QStringList{u"Obverse"_s});
    QVERIFY(!t.p->rightView()->hasPhoto());
    t.p->close();
}

void TestPhotos::saveAsWritesTheBytesAsAdded()
{
    Window t;
    QVERIFY(t.openPhotos());
    // A JPEG with its own compression: saving must not encode it again.
    const QByteArray original = coin(u"5"_s, QColor(190, 140, 70), "JPG", 300);
    QVERIFY(t.addThroughDialog(t.write({{u"five.jpg"_s, original}})));
    ui::FileDialogRecorder::take();
    const QString target = t.files.filePath(u"saved back.jpg"_s);
    ui::FileDialogRecorder::queue(target);
    QVERIFY(t.click("PhotosSave"));
    const QList<ui::FileRequest> asked = ui::FileDialogRecorder::take();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind, ui::FileRequest::Kind::Save);
    QVERIFY(asked[0].dir.endsWith(u".jpg"_s));
    QCOMPARE(readFile(target), original);
    // Turned first: still the bytes as they came.
    QVERIFY(t.click("PhotosRotateRight"));
    ui::FileDialogRecorder::queue(target);
    QVERIFY(t.click("PhotosSave"));
    ui::FileDialogRecorder::take();
    QCOMPARE(readFile(target), original);
    t.p->close();
}

// Save As never puts the photo in the place of the collection's files, a
// device or a pipe, nor over another photo or into the backups.
void TestPhotos::saveAsStaysOutOfTheCollection()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    Window t;
    QVERIFY(t.openPhotos());
    QVERIFY(t.addThroughDialog(t.write({{u"a.png"_s, plain(Qt::red)}})));
    ui::FileDialogRecorder::take();
    const QString path = testsupport::makeWriteTarget(t.dir.path(), target);
    QVERIFY(!path.isEmpty());
    const QByteArray before = testsupport::writeTargetState(path);
    // The thumbnails are made meanwhile.
    const auto files = [&] {
        return testsupport::filesUnder(t.dir.path()).filter(QRegularExpression(u"^(?!Photos/\\.thumbnails/)"_s));
    };
    const QStringList filesBefore = files();
    ui::FileDialogRecorder::queue(path);
    QVERIFY(t.click("PhotosSave"));
    QCOMPARE(ui::FileDialogRecorder::take().size(), 1);
    const QStringList shown = testsupport::messages();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].contains(u"The photo could not be saved to \"%1\": %2"_s.arg(path, reason)),
             qPrintable(shown[0]));
    QCOMPARE(testsupport::writeTargetState(path), before);
    QCOMPARE(files(), filesBefore);
    t.p->close();
}

void TestPhotos::refusedFilesAreToldAndNothingIsAdded_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("named"); // a word the message must hold

    QTest::newRow("text file") << QByteArray("Not a picture at all\n") << u"not a picture"_s;
    QByteArray heic("\x00\x00\x00\x18"
                    "ftypheic\x00\x00\x00\x00mif1heic",
                    24);
    heic += QByteArray(200, '\x01');
    QTest::newRow("HEIC photo") << heic << u"HEIC"_s;
    QTest::newRow("JPEG cut after its header") << coin(u"6"_s, Qt::gray).left(300) << u"JPEG"_s;
    QTest::newRow("empty file") << QByteArray() << u"empty"_s;
    // Refused from its header, before a pixel is decoded.
    QTest::newRow("PNG claiming 100,000 x 100,000")
        << photofixtures::pngClaiming(100000, 100000) << u"100000 x 100000"_s;
}

void TestPhotos::refusedFilesAreToldAndNothingIsAdded()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, named);
    Window t;
    QVERIFY(t.openPhotos());
    QVERIFY(t.addThroughDialog(t.write({{u"refused.jpg"_s, bytes}})));
    const QStringList shown = testsupport::messages();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].contains(named, Qt::CaseInsensitive), qPrintable(shown[0]));
    QVERIFY2(shown[0].endsWith(u"|stop|OK"_s), qPrintable(shown[0]));
    QCOMPARE(t.rows(), 0);
    QVERIFY(t.photoFiles().isEmpty());
    QVERIFY(t.shown().isEmpty());

    // Among good ones, only the refused file is left out.
    QVERIFY(t.addThroughDialog(
        t.write({{u"good.png"_s, plain(Qt::red)}, {u"refused.jpg"_s, bytes}, {u"good2.png"_s, plain(Qt::blue)}})));
    QCOMPARE(testsupport::messages().size(), 1);
    QCOMPARE(t.sides(), (QStringList{u"Obverse"_s, u"Reverse"_s}));
    t.p->close();
}

void TestPhotos::dropAndPasteAddPhotos()
{
    Window t;
    QVERIFY(t.openPhotos());
    // Files dropped from a file manager.
    const QStringList paths =
        t.write({{u"dropped 1.png"_s, plain(Qt::red)}, {u"dropped 2.jpg"_s, coin(u"7"_s, Qt::lightGray)}});
    auto* dropped = new QMimeData;
    dropped->setUrls({QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(paths[1])});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t.p, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t.p, &drop);
    QCOMPARE(t.sides(), (QStringList{u"Obverse"_s, u"Reverse"_s}));
    QCOMPARE(t.p->store().bytesOf(t.shown()[1]), readFile(paths[1]));
    delete dropped;

    // A picture's bytes on the clipboard, kept as they are.
    auto* copied = new QMimeData;
    const QByteArray png = plain(Qt::green, QSize(50, 30));
    copied->setData(u"image/png"_s, png);
    QApplication::clipboard()->setMimeData(copied);
    QVERIFY(t.click("PhotosPaste"));
    QCOMPARE(t.shown().size(), 3);
    QCOMPARE(t.p->store().bytesOf(t.shown()[2]), png);
    // Only a decoded picture: kept as a PNG of it.
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QApplication::clipboard()->setImage(image);
    QVERIFY(t.click("PhotosPaste"));
    QCOMPARE(t.shown().size(), 4);
    QCOMPARE(t.shown()[3].size, QSize(40, 20));
    // Nothing to paste: told so.
    QApplication::clipboard()->setText(u"just words"_s);
    QVERIFY(t.click("PhotosPaste"));
    QCOMPARE(testsupport::messages(),
             QStringList{testsupport::info(u"The clipboard holds no picture and no picture file."_s)});
    QCOMPARE(t.shown().size(), 4);
    QApplication::clipboard()->clear();
    t.p->close();
}

void TestPhotos::followsTheMainWindowsEntry()
{
    Window t;
    QVERIFY(t.openPhotos());
    const qint64 first = t.w.mainRecordSet().currentKey().value();
    QVERIFY(t.addThroughDialog(t.write({{u"a.png"_s, plain(Qt::red)}})));
    QCOMPARE(t.p->entry(), first);

    t.w.nextEntry();
    QVERIFY(t.p->entry() != first);
    QVERIFY(t.shown().isEmpty());
    QVERIFY(!t.p->leftView()->hasPhoto());
    QVERIFY(t.control("PhotosAdd")->isEnabled());
    t.w.firstEntry();
    QCOMPARE(t.p->entry(), first);
    QCOMPARE(t.shown().size(), 1);

    // A new entry: its own photos, none yet.
    t.w.addEntry();
    QVERIFY(t.p->entry() && *t.p->entry() != first);
    QVERIFY(t.shown().isEmpty());
    t.w.firstEntry();
    QVERIFY(t.control("PhotosAdd")->isEnabled());
    t.p->selectPhoto(t.shown()[0].id);
    QVERIFY(t.control("PhotosRemove")->isEnabled());

    // A collection that may only be read is shown, not changed; a photo can
    // still be saved to a file.
    {
        testsupport::PlainUser plain;
        QFile::setPermissions(t.dir.entries(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        t.p->reload();
        QVERIFY(!t.p->editable());
        for (const char* name : {"PhotosAdd", "PhotosPaste", "PhotosRemove", "PhotosRotateLeft", "PhotosRotateRight"})
            QVERIFY2(!t.control(name)->isEnabled(), name);
        QVERIFY(!t.control<QComboBox>("PhotosSide")->isEnabled());
        QVERIFY(t.control("PhotosSave")->isEnabled());
        QFile::setPermissions(t.dir.entries(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }
    t.p->reload();
    QVERIFY(t.p->editable());
    t.p->close();

    // With no entry at all (an empty collection) there is nothing to add to.
    Window empty(AppDir::EmptyCollection);
    QVERIFY(empty.openPhotos());
    QVERIFY(!empty.p->entry());
    QVERIFY(!empty.p->editable());
    QVERIFY(!empty.control("PhotosAdd")->isEnabled());
    QVERIFY(!empty.control("PhotosPaste")->isEnabled());
    empty.p->close();
}

// The collection file is left whole on its own when the program ends with
// the Photos window open: the window lets go of the file first.
void TestPhotos::endingTheProgramLeavesTheFileWhole()
{
    Window t;
    QVERIFY(t.openPhotos());
    QVERIFY(t.addThroughDialog(t.write({{u"a.png"_s, plain(Qt::red)}})));
    QVERIFY(QFile::exists(t.dir.entries() + u"-wal"_s));
    QVERIFY(t.w.close());
    QVERIFY(!QFile::exists(t.dir.entries() + u"-wal"_s));
    QVERIFY(!t.w.findChild<photos::PhotosWindow*>(u"Photos"_s));
    QCOMPARE(testsupport::query(t.dir.entries(), u"SELECT count(*) FROM photos"_s).toInt(), 1);
}

void TestPhotos::viewReadsNoMoreThanItShowsAndComparesAtOneZoom()
{
    Window t;
    QVERIFY(t.openPhotos());
    // A photograph of 4000 x 3000 pixels shown in a window of a few hundred.
    QVERIFY(t.addThroughDialog(t.write({{u"big.jpg"_s, plain(QColor(150, 120, 60), QSize(4000, 3000), "JPG")},
                                        {u"other.jpg"_s, plain(QColor(60, 120, 150), QSize(2000, 1500), "JPG")}})));
    t.p->resize(800, 600);
    const Photo big = t.shown()[0];
    t.p->showAlone(big.id);
    QVERIFY(t.p->showingAlone());
    photos::PhotoView* view = t.p->singleView();
    testsupport::waitUntil([&] { return view->isVisible(); });
    const auto bytesHeld = [](const photos::PhotoView* v) { return qint64(v->held().sizeInBytes()); };
    const qint64 whole = qint64(4000) * 3000 * 4;
    QVERIFY(!view->held().isNull());
    QVERIFY2(view->held().width() <= view->width() * 2 * view->devicePixelRatioF(),
             qPrintable(QStringLiteral("%1 read for a view %2 wide").arg(view->held().width()).arg(view->width())));
    QVERIFY(bytesHeld(view) < whole / 10);

    // Zoomed in, the view reads more, never more than the photo has.
    const int fitted = view->held().width();
    for (int i = 0; i < 12; ++i)
        QVERIFY(t.click("PhotosZoomIn"));
    QVERIFY(view->zoom() > view->fittedZoom());
    QVERIFY(view->held().width() > fitted);
    QVERIFY(view->held().width() <= 4000);
    QVERIFY(bytesHeld(view) <= whole);
    // + and - on the view itself, and the wheel; back to the fitted size.
    const double before = view->shownZoom();
    QTest::keyClick(view, Qt::Key_Minus);
    QVERIFY(view->shownZoom() < before);
    QTest::keyClick(view, Qt::Key_Plus);
    QCOMPARE(view->shownZoom(), before);
    const QPointF at(view->width() / 2.0, view->height() / 2.0);
    QWheelEvent wheel(at, view->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(view, &wheel);
    QVERIFY(view->shownZoom() < before);
    QVERIFY(t.click("PhotosFit"));
    QCOMPARE(view->zoom(), 0.0);

    // Compared: the other photo beside it, at the same share of its size.
    QVERIFY(t.click("PhotosCompare"));
    photos::PhotoView* other = t.p->compareView();
    testsupport::waitUntil([&] { return other->isVisible(); });
    QVERIFY(other->hasPhoto());
    QCOMPARE(other->photoSize(), QSize(2000, 1500));
    QVERIFY(t.click("PhotosZoomIn"));
    QVERIFY(t.click("PhotosZoomIn"));
    QVERIFY(std::abs(view->shownZoom() / view->fittedZoom() - other->shownZoom() / other->fittedZoom()) < 1e-6);
    // A drag moves both to the same spot.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(200, 200));
    QTest::mouseMove(view, QPoint(150, 170));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(150, 170));
    QVERIFY(view->centre() != QPointF(2000, 1500));
    QVERIFY(std::abs(view->centre().x() / 4000 - other->centre().x() / 2000) < 1e-3);
    QVERIFY(t.click("PhotosOverview"));
    QVERIFY(!t.p->showingAlone());
    t.p->close();
}

void TestPhotos::browserPictureColumnShowsObverseAndReverse()
{
    AppDir dir;
    const auto db = store::Database::open(dir.entries());
    const qint64 first = testsupport::query(dir.entries(), u"SELECT min(ID) FROM ferlo"_s).toLongLong();
    const qint64 second = testsupport::query(dir.entries(), u"SELECT max(ID) FROM ferlo"_s).toLongLong();
    {
        objects::PhotoStore photos(db);
        photos.add(first, plain(Qt::red, QSize(300, 300)), PhotoSide::Obverse);
        photos.add(first, plain(Qt::blue, QSize(300, 300)), PhotoSide::Reverse);
        photos.add(first, plain(Qt::green, QSize(300, 300)), PhotoSide::Edge);
        // A reverse alone: its half, the other left empty.
        photos.add(second, plain(Qt::blue, QSize(300, 300)), PhotoSide::Reverse);
        // The photo files are never read for the column: gone, it still shows.
        for (const QString& name : QDir(photos.photosDir()).entryList(QDir::Files))
            QVERIFY(QFile::remove(QDir(photos.photosDir()).filePath(name)));
        // The second entry's thumbnail kept in the table as an earlier
        // version kept it, its file gone: shown from the table.
        const objects::Photo reverse = photos.photosOf(second).first();
        const QString thumbs = store::thumbnailsFolder(photos.photosDir());
        const QString file = thumbs + u'/' + store::thumbnailFileNames(reverse.file).first();
        const QByteArray kept = testsupport::fileBytes(file);
        QVERIFY(!kept.isEmpty());
        QVERIFY(QFile::remove(file));
        testsupport::query(dir.entries(), u"UPDATE photos SET thumb = ?1 WHERE id = ?2"_s, {kept, reverse.id});
    }
    browser::BrowserModel model(db);
    model.setFilter(QString());
    const int column = int(model.fields().indexOf(u"OLE_Picture"_s));
    QVERIFY(column >= 0);
    const auto picture = [&](qint64 key) {
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.keyAt(r) == key) {
                (void)model.data(model.index(r, column), Qt::DecorationRole);
                model.thumbnails().waitForDone();
                return model.data(model.index(r, column), Qt::DecorationRole).value<QImage>();
            }
        return QImage();
    };
    const int size = browser::Thumbnails::kSize;
    const QImage both = picture(first);
    QCOMPARE(both.size(), QSize(2 * size, size));
    // The kept thumbnails may be JPEG: near the colour is enough.
    const auto near = [](QRgb pixel, QColor colour) {
        const QColor c(pixel);
        return std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
               std::abs(c.blue() - colour.blue()) < 40;
    };
    QVERIFY(near(both.pixel(size / 2, size / 2), Qt::red));
    QVERIFY(near(both.pixel(size + size / 2, size / 2), Qt::blue));
    const QImage reverse = picture(second);
    QCOMPARE(reverse.size(), QSize(2 * size, size));
    QCOMPARE(qAlpha(reverse.pixel(size / 2, size / 2)), 0);
    QVERIFY(near(reverse.pixel(size + size / 2, size / 2), Qt::blue));
}

void TestPhotos::photoCatalogueDrawsThePhotos()
{
    AppDir dir;
    QFile::copy(QStringLiteral(TOLVANE_SOURCE_DIR) + u"/reports/UserPhotoCatalogue.rpt"_s,
                dir.file(u"UserPhotoCatalogue.rpt"_s));
    const auto db = store::Database::open(dir.entries());
    const QVariantList ids = testsupport::queryColumn(dir.entries(), u"SELECT ID FROM ferlo ORDER BY ID"_s);
    QVERIFY(ids.size() >= 3);
    {
        objects::PhotoStore photos(db);
        for (const QVariant& id : ids) {
            photos.add(id.toLongLong(), plain(Qt::red, QSize(200, 100)), PhotoSide::Obverse);
            const Photo r = photos.add(id.toLongLong(), plain(Qt::blue, QSize(200, 100)), PhotoSide::Reverse);
            photos.rotate(r.id, 1);
        }
    }
    reports::ReportEngine engine;
    engine.setReportFileName(dir.file(u"UserPhotoCatalogue.rpt"_s));
    const reports::ReportDocument doc = engine.prepare();
    QCOMPARE(doc.title, u"Photo Catalogue"_s);
    QCOMPARE(doc.tmpl.photos, (QStringList{u"Obverse"_s, u"Reverse"_s}));
    QCOMPARE(doc.rows.size(), ids.size());

    const QString pdf = dir.file(u"catalogue.pdf"_s);
    QPdfWriter writer(pdf);
    writer.setPageSize(QPageSize(QPageSize::A4));
    const QList<reports::LaidOutPage> pages = reports::layOut(doc, writer);
    // Several entries a page, each with its two photos side by side.
    QVERIFY(pages.size() < doc.rows.size());
    int photos = 0;
    for (const reports::LaidOutItem& item : pages[0]) {
        if (item.kind != reports::LaidOutItem::Kind::Picture)
            continue;
        QVERIFY(item.photo >= 0);
        ++photos;
        // The reverse was turned a quarter: taller than wide.
        if (item.photo == 1)
            QVERIFY(item.rect.height() > item.rect.width());
        else
            QVERIFY(item.rect.width() > item.rect.height());
    }
    QVERIFY2(photos >= 4, qPrintable(QString::number(photos)));
    const QImage reverse = doc.photoOf(ids[0].toLongLong(), u"Reverse"_s, QSize(100, 100));
    QCOMPARE(reverse.size(), QSize(50, 100));
    QCOMPARE(QColor(reverse.pixel(25, 50)), QColor(Qt::blue));

    // Drawn to a PDF: the pictures are in it.
    QVERIFY(reports::renderToPdf(doc, pdf));
    const QByteArray written = readFile(pdf);
    QVERIFY(written.startsWith("%PDF"));
    QVERIFY(written.count("/Subtype /Image") >= 2);
}

QTEST_MAIN(TestPhotos)
#include "tst_photos.moc"
