// The object window: the object an entry carries, added, removed, opened and
// stored when the window closes; and the stored form of an object.

#include "browser/thumbnails.h"
#include "mainwindow/mainwindow.h"
#include "objects/insertobject.h"
#include "objects/objectcontainer.h"
#include "objects/objectwindow.h"
#include "reports/reportdocument.h"
#include "store/objectformat.h"
#include "support/mainwindowtest.h"
#include "support/testsupport.h"
#include "ui/banner.h"
#include "ui/hourglass.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <random>

using mainwindow::MainWindow;
using objects::InsertObject;
using objects::ObjectContainer;
using objects::ObjectWindow;
using store::EntryObject;
using testsupport::AppDir;

// Registering EntryObject as a metatype lets it serve as a QTest data column, as
// formatRoundTrip_data does.
Q_DECLARE_METATYPE(EntryObject)

namespace {

// Expected messages use the recorder's form: title, text, icon and buttons, joined by '|'.
const QString kDamagedOpen =
    QStringLiteral("Tolvane Information Manager|Error - Object File has been damaged or is corrupted|information|OK");
const QString kNotValid = QStringLiteral("Pellamy Information Manager|OLE Object/File is not Valid|information|OK");

// A solid-colour PNG, 60 by 40 by default. Its bytes are compared after a round trip through the
// stored form.
QByteArray pngBytes(QColor colour, QSize size = QSize(60, 40))
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // True only if the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray encoded(const EntryObject& o)
{
    // Gives an empty array when encoding fails, so a failure shows up as an empty value.
    const auto r = store::encodeObject(o);
    return r.value.value_or(QByteArray());
}

EntryObject embedded(const QString& name, const QByteArray& data, const QString& type = QStringLiteral("image/png"))
{
    EntryObject o;
    o.kind = EntryObject::Kind::Embedded;
    o.fileName = name;
    o.mediaType = type;
    o.data = data;
    return o;
}

// Pictures whose header claims more than their bytes hold, made in a moment:
// a decoder that believed them would ask for gigabytes.

quint32 crc32(const QByteArray& bytes)
{
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes) {
        // Reflected CRC-32 bit by bit. 0u - (c & 1) is all ones when the low bit is set and zero
        // otherwise, so the polynomial is XORed in only on a set bit.
        c ^= quint8(b);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

QByteArray bigEndian(quint32 v)
{
    // Most significant byte first. For example 13 gives 00 00 00 0D.
    const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    const QByteArray body = QByteArray(type) + data;
    // The length field counts only the data, while the CRC covers the type name plus the data.
    return bigEndian(quint32(data.size())) + body + bigEndian(crc32(body));
}

// A PNG whose header says width x height, with one row of pixel data.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    const QByteArray header = bigEndian(width) + bigEndian(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    // One scanline is a filter byte plus three bytes a pixel, all zero: 24,577 bytes for a width
    // of 8,192. mid(4) drops the four-byte length that qCompress puts before the zlib stream.
    const QByteArray row = qCompress(QByteArray(1 + qsizetype(width) * 3, '\0')).mid(4); // zlib stream only
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", row) + pngChunk("IEND", {});
}

// A JPEG of one grey block whose frame header then claims width x height.
QByteArray jpegClaiming(quint16 width, quint16 height, bool progressive)
{
    QImage grey(8, 8, QImage::Format_Grayscale8);
    grey.fill(128);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    // An empty result, from a failed write or a missing frame marker, is caught by the callers'
    // non-empty check.
    if (!writer.write(grey))
        return {};
    // A progressive write uses the SOF2 frame marker and a baseline write uses SOF0, so the marker
    // searched for follows the flag.
    const qsizetype frame = jpeg.indexOf(progressive ? "\xFF\xC2" : "\xFF\xC0");
    if (frame < 0)
        return {};
    // After the marker come a two-byte length and a one-byte precision. The height is at offsets 5
    // and 6 and the width at 7 and 8, big-endian.
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width);
    return jpeg;
}

// A whole, valid JPEG of width x height pixels of one grey (both multiples of
// 8, their blocks a multiple of 4), small on disk: every block of mid-grey is
// the same six bits with the standard tables (DC difference 0, end of block),
// so four blocks are three bytes.
QByteArray greyJpeg(quint16 width, quint16 height)
{
    QByteArray jpeg = jpegClaiming(width, height, false);
    const qsizetype scan = jpeg.indexOf("\xFF\xDA");
    if (scan < 0)
        return {};
    const int scanLength = (quint8(jpeg[scan + 2]) << 8) | quint8(jpeg[scan + 3]);
    // The scan header's length counts its own two bytes. Cutting at marker + 2 + length keeps the
    // header and drops the writer's scan data for the 8 by 8 picture.
    jpeg.truncate(scan + 2 + scanLength);
    const qsizetype blocks = qsizetype(width / 8) * (height / 8);
    QByteArray data;
    // Worked size: 8,192 by 8,192 has 1,048,576 blocks, giving 786,432 bytes of scan data.
    data.reserve(blocks / 4 * 3);
    for (qsizetype i = 0; i < blocks / 4; ++i)
        data.append("\x28\xA2\x8A", 3); // 001010 001010 001010 001010
    return jpeg + data + QByteArray("\xFF\xD9", 2);
}

// A picture's size; invalid for none.
QSize sizeOf(const QImage& image) { return image.isNull() ? QSize() : image.size(); }

QSize fitted(const QSize& full, const QSize& box)
{
    // An invalid size stays invalid, and one that already fits is unchanged. Otherwise it is
    // scaled keeping its aspect. For example 20,000 by 10 into 200 by 200 gives 200 by 0, raised
    // to 200 by 1.
    if (!full.isValid() || (full.width() <= box.width() && full.height() <= box.height()))
        return full;
    return full.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// Replaces the opener for one test.
struct Fakes {
    QList<QUrl> opened;
    ObjectContainer::Opener oldOpener;
    Fakes()
    {
        // setOpener hands back the previous opener, which the destructor puts back so later tests
        // get it. The fake records each URL and reports success.
        oldOpener = ObjectContainer::setOpener([this](const QUrl& u) {
            opened << u;
            return true;
        });
    }
    ~Fakes() { ObjectContainer::setOpener(oldOpener); }
};

// What the test saw inside the object window before it closed.
struct Seen {
    QString title;
    bool shown = false;
    bool empty = true;
    bool picture = false;
    // The container's bytes as read just before the window closed.
    QByteArray stored;
    QString note;
};

} // namespace

class TestObjects : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::begin(); }
    void cleanup() { CHECK_CLEAN(); }

    void windowLayoutAndCaption();
    void addedObjectIsStoredAndComesBack();
    void linkedObjectKeepsThePath();
    void deleteThenCloseStoresNone();
    void closeByEveryRoadStores_data();
    void closeByEveryRoadStores();
    void cancelledAddKeepsTheObject();
    void failedAddKeepsTheObject_data();
    void failedAddKeepsTheObject();
    void damagedValueShowsEmptyAndIsKept();
    void entryNotFoundGivesNoWindow_data();
    void entryNotFoundGivesNoWindow();
    void doubleClickOpensPrivateCopy();
    void mainWindowLeavesTheObjectAlone();
    void runnableObjectAsksFirst_data();
    void runnableObjectAsksFirst();
    void phonePictureStandsUpright();
    void picturesAreReadAtTheirShownSize_data();
    void picturesAreReadAtTheirShownSize();
    void bannerKeepsItsProportions();
    void fileDialogStartsInAFolderThatExists();

    void formatRoundTrip_data();
    void formatRoundTrip();
    void formatLayout();
    void formatRejectsDamage_data();
    void formatRejectsDamage();
    void formatRejectsEveryCutAndFlip();
    void formatLimits();

private:
    struct Window : testsupport::MainWindowTest {
        // The temporary folder holds files made for the test. The fake opener lives as long as the
        // window fixture.
        QTemporaryDir files;
        Fakes fakes;
        QString id() { return text("ID"); }
        QVariant stored(const QString& entry)
        {
            // Reads the object column straight from the file. The value is null when no object is
            // stored.
            return testsupport::query(dir.entries(), QStringLiteral("SELECT OLE_Picture FROM ferlo WHERE ID = ?1"),
                                      {entry.toLongLong()});
        }
        void store(const QString& entry, const QByteArray& bytes)
        {
            testsupport::query(dir.entries(), QStringLiteral("UPDATE ferlo SET OLE_Picture = ?1 WHERE ID = ?2"),
                               {bytes, entry.toLongLong()});
        }
        QString file(const QString& name, const QByteArray& bytes)
        {
            const QString path = files.filePath(name);
            // The write's result is not checked, so a path is returned even if writing failed.
            writeFile(path, bytes);
            return path;
        }
        // Opens the object window, runs the action on it, then closes it by
        // the "&Close" button unless the action closed it already.
        Seen objectWindow(const std::function<void(ObjectWindow*)>& action = {})
        {
            Seen seen;
            // The handler runs once the modal object window is shown, opened by the trigger below.
            testsupport::onModal<ObjectWindow>([&seen, action](ObjectWindow* f) {
                seen.shown = true;
                seen.title = f->windowTitle();
                if (action)
                    action(f);
                // If the action already closed the window, nothing more is read, and empty,
                // picture and stored keep their defaults.
                if (f->isVisible()) {
                    seen.empty = f->container()->isEmpty();
                    seen.picture = f->container()->showsPicture();
                    seen.stored = f->container()->stored();
                    if (auto* close = f->findChild<QPushButton*>(QStringLiteral("Command4")))
                        close->click();
                }
            });
            trigger("mnusound");
            return seen;
        }
    };
    // Inside the object window: "&Add Object", then the insert dialog filled
    // in by the action.
    static void addObject(ObjectWindow* f, const std::function<void(InsertObject*)>& fill, QString* note = nullptr)
    {
        // The handler for the modal insert dialog must be registered before Add is clicked, since
        // that click opens the dialog.
        testsupport::onModal<InsertObject>([fill, note](InsertObject* d) {
            fill(d);
            if (note)
                *note = d->note();
        });
        if (auto* add = f->findChild<QPushButton*>(QStringLiteral("Command1")))
            add->click();
    }
    static void choose(InsertObject* d, const QString& path, EntryObject::Kind kind, bool ok = true)
    {
        // Without a button of the asked name, reject() closes the dialog as a cancel would.
        d->setPath(path);
        d->setKind(kind);
        auto* button = d->findChild<QPushButton*>(ok ? QStringLiteral("OK") : QStringLiteral("Cancel"));
        if (button)
            button->click();
        else
            d->reject();
    }
};

void TestObjects::windowLayoutAndCaption()
{
    Window t;
    QVERIFY(t.open());
    struct {
        QStringList buttons;
        // updateShown starts true, so a missing Update button fails the check that it is hidden.
        bool updateShown = true, banner = false, modal = false;
        QString menu, item;
        QKeySequence key;
    } got;
    const Seen seen = t.objectWindow([&](ObjectWindow* f) {
        for (const char* name : {"Command1", "Command2", "Command3", "Command4"})
            if (auto* b = f->findChild<QPushButton*>(QString::fromLatin1(name)))
                got.buttons << b->text();
        if (auto* b = f->findChild<QPushButton*>(QStringLiteral("Command3")))
            got.updateShown = b->isVisible();
        // The banner counts as drawn when the label holds a pixmap.
        if (auto* image = f->findChild<QLabel*>(QStringLiteral("Image1")))
            got.banner = !image->pixmap().isNull();
        got.modal = f->isModal();
        if (auto* item = f->findChild<QAction*>(QStringLiteral("mnuclose"))) {
            got.item = item->text();
            got.key = item->shortcut();
        }
        if (auto* bar = f->findChild<QMenuBar*>(); bar && !bar->actions().isEmpty())
            got.menu = bar->actions().first()->text();
    });
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, u"[ Object for :- " + t.text("Topic") + u" ]");
    QVERIFY(seen.empty); // the sample entries carry no object
    QCOMPARE(got.buttons, (QStringList{QStringLiteral("&Add Object"), QStringLiteral("&Delete Object"),
                                       QStringLiteral("&Update"), QStringLiteral("&Close")}));
    QVERIFY(!got.updateShown);
    QVERIFY(got.banner);
    QVERIFY(got.modal);
    QCOMPARE(got.menu, QStringLiteral("&File"));
    QCOMPARE(got.item, QStringLiteral("&Close"));
    QCOMPARE(got.key, QKeySequence(Qt::CTRL | Qt::Key_E));
    QVERIFY(!ui::isHourglass());

    // An empty Topic: the two pieces side by side.
    t.w.setFieldText(QStringLiteral("Topic"), QString());
    // With an empty Topic, the two fixed pieces meet and leave two spaces between them.
    QCOMPARE(t.objectWindow().title, QStringLiteral("[ Object for :-  ]"));
}

void TestObjects::addedObjectIsStoredAndComesBack()
{
    Window t;
    QVERIFY(t.open());
    const QByteArray png = pngBytes(Qt::red);
    const QString path = t.file(QStringLiteral("obverse.png"), png);
    // The queued path answers the file chooser that browse() opens, and choose() then takes the
    // path browse() filled in.
    ui::FileDialogRecorder::queue(path);
    const Seen added = t.objectWindow([&](ObjectWindow* f) {
        addObject(f, [](InsertObject* d) {
            d->browse(); // through the file chooser
            choose(d, d->path(), EntryObject::Kind::Embedded);
        });
    });
    QVERIFY(!added.empty);
    QVERIFY(added.picture);

    // The file holds the object with the file's very bytes.
    const QVariant stored = t.stored(t.id());
    // The value written to the file equals what the container held when the window closed.
    QCOMPARE(stored.toByteArray(), added.stored);
    const auto decoded = store::decodeObject(stored.toByteArray());
    QVERIFY2(decoded.ok(), qPrintable(decoded.error));
    QCOMPARE(decoded.value->data, png);
    QCOMPARE(decoded.value->fileName, QStringLiteral("obverse.png"));
    QCOMPARE(decoded.value->mediaType, QStringLiteral("image/png"));
    QCOMPARE(decoded.value->kind, EntryObject::Kind::Embedded);

    // Opened afresh: the same object, shown as a picture.
    const Seen again = t.objectWindow();
    QCOMPARE(again.stored, added.stored);
    QVERIFY(again.picture);

    // Another entry has none.
    QVERIFY(t.trigger("mnunext"));
    // After moving to the next entry, the window opens empty.
    QVERIFY(t.objectWindow().empty);
}

void TestObjects::linkedObjectKeepsThePath()
{
    Window t;
    QVERIFY(t.open());
    const QString path = t.file(QStringLiteral("notes.txt"), QByteArray("struck at Bern"));
    t.objectWindow(
        [&](ObjectWindow* f) { addObject(f, [&](InsertObject* d) { choose(d, path, EntryObject::Kind::Linked); }); });
    const auto decoded = store::decodeObject(t.stored(t.id()).toByteArray());
    QVERIFY2(decoded.ok(), qPrintable(decoded.error));
    QCOMPARE(decoded.value->kind, EntryObject::Kind::Linked);
    QCOMPARE(decoded.value->linkPath, path);
    QVERIFY(decoded.value->data.isEmpty());
    // The media type follows from the .txt file name, while a linked object carries no data of its
    // own.
    QCOMPARE(decoded.value->mediaType, QStringLiteral("text/plain"));
    const Seen again = t.objectWindow();
    QVERIFY(!again.empty);
    QVERIFY(!again.picture);
}

void TestObjects::deleteThenCloseStoresNone()
{
    Window t;
    QVERIFY(t.open());
    // The object is seeded straight into the column, bypassing the window.
    t.store(t.id(), encoded(embedded(QStringLiteral("a.png"), pngBytes(Qt::blue))));
    const Seen seen = t.objectWindow([](ObjectWindow* f) {
        if (auto* del = f->findChild<QPushButton*>(QStringLiteral("Command2")))
            del->click();
    });
    // Deleting and then closing writes null to the column.
    QVERIFY(seen.empty);
    QVERIFY(t.stored(t.id()).isNull());

    // Delete, then add another, then close: the new one is stored.
    const QByteArray green = pngBytes(Qt::green);
    const QString path = t.file(QStringLiteral("b.png"), green);
    t.objectWindow([&](ObjectWindow* f) {
        if (auto* del = f->findChild<QPushButton*>(QStringLiteral("Command2")))
            del->click();
        // Deleting and then adding within one visit stores the added object.
        addObject(f, [&](InsertObject* d) { choose(d, path, EntryObject::Kind::Embedded); });
    });
    const auto decoded = store::decodeObject(t.stored(t.id()).toByteArray());
    QVERIFY2(decoded.ok(), qPrintable(decoded.error));
    QCOMPARE(decoded.value->data, green);
}

void TestObjects::closeByEveryRoadStores_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("Close button") << QStringLiteral("button");
    QTest::newRow("File > Close") << QStringLiteral("menu");
    QTest::newRow("Ctrl+E") << QStringLiteral("key");
    QTest::newRow("close box") << QStringLiteral("box");
    QTest::newRow("Escape") << QStringLiteral("escape");
}

void TestObjects::closeByEveryRoadStores()
{
    QFETCH(QString, road);
    Window t;
    QVERIFY(t.open());
    t.store(t.id(), encoded(embedded(QStringLiteral("a.png"), pngBytes(Qt::blue))));
    t.objectWindow([&](ObjectWindow* f) {
        // The object is deleted directly, then the window is closed by the row's road. Each road
        // must store the null.
        f->deleteObject();
        if (road == u"button") {
            if (auto* b = f->findChild<QPushButton*>(QStringLiteral("Command4")))
                b->click();
        } else if (road == u"menu") {
            if (auto* a = f->findChild<QAction*>(QStringLiteral("mnuclose")))
                a->trigger();
        } else if (road == u"key") {
            QTest::keyClick(f, Qt::Key_E, Qt::ControlModifier);
        } else if (road == u"box") {
            f->close();
        } else {
            QTest::keyClick(f, Qt::Key_Escape);
        }
    });
    QVERIFY(t.stored(t.id()).isNull());
}

void TestObjects::cancelledAddKeepsTheObject()
{
    Window t;
    QVERIFY(t.open());
    const QByteArray old = encoded(embedded(QStringLiteral("a.png"), pngBytes(Qt::blue)));
    t.store(t.id(), old);
    const QString path = t.file(QStringLiteral("b.png"), pngBytes(Qt::green));
    const Seen seen = t.objectWindow([&](ObjectWindow* f) {
        addObject(f, [&](InsertObject* d) { choose(d, path, EntryObject::Kind::Embedded, false); });
    });
    // After a cancelled add, both the container and the file still hold the old bytes.
    QCOMPARE(seen.stored, old);
    QCOMPARE(t.stored(t.id()).toByteArray(), old);
}

void TestObjects::failedAddKeepsTheObject_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("link");
    QTest::addColumn<QString>("note");
    QTest::newRow("missing file, embedded")
        << QStringLiteral("missing") << false << QStringLiteral("There is no such file.");
    QTest::newRow("linked file gone") << QStringLiteral("missing") << true << QStringLiteral("There is no such file.");
    QTest::newRow("a folder") << QStringLiteral("folder") << false << QStringLiteral("That is a folder, not a file.");
    QTest::newRow("too large to embed") << QStringLiteral("large") << false
                                        << QStringLiteral("This file is 69.0 MiB; an embedded object can be at most "
                                                          "64.0 MiB. Choose \"Link to file\" instead.");
}

void TestObjects::failedAddKeepsTheObject()
{
    QFETCH(QString, what);
    QFETCH(bool, link);
    QFETCH(QString, note);
    Window t;
    QVERIFY(t.open());
    const QByteArray old = encoded(embedded(QStringLiteral("a.png"), pngBytes(Qt::blue)));
    t.store(t.id(), old);
    // This path is never created, so it serves the "missing" rows.
    QString path = t.files.filePath(QStringLiteral("gone.png"));
    if (what == u"folder") {
        path = t.files.path();
    } else if (what == u"large") {
        path = t.files.filePath(QStringLiteral("huge.bin"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file is set 5 MiB over the limit, so the note reads 69.0 MiB against at most 64.0
        // MiB.
        QVERIFY(f.resize(store::kMaxEmbeddedBytes + 5 * 1024 * 1024)); // sparse: costs no disk
    }
    QString shownNote;
    const Seen seen = t.objectWindow([&](ObjectWindow* f) {
        addObject(
            f,
            [&](InsertObject* d) { choose(d, path, link ? EntryObject::Kind::Linked : EntryObject::Kind::Embedded); },
            &shownNote);
    });
    // Every failing case shows the same message and leaves its reason in the dialog's note.
    QCOMPARE(testsupport::messages(), QStringList{kNotValid});
    QCOMPARE(shownNote, note);
    QCOMPARE(seen.stored, old);
    QCOMPARE(t.stored(t.id()).toByteArray(), old);
}

void TestObjects::damagedValueShowsEmptyAndIsKept()
{
    Window t;
    QVERIFY(t.open());
    QByteArray damaged = encoded(embedded(QStringLiteral("a.png"), pngBytes(Qt::blue)));
    // The middle byte is XORed with 0x5A, so the stored checksum no longer matches.
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x5A);
    t.store(t.id(), damaged);
    // The window tells of the damage once it is shown.
    const auto told = [](ObjectWindow*) { testsupport::waitUntil([] { return ui::MessageRecorder::waiting() > 0; }); };
    const Seen seen = t.objectWindow(told);
    QVERIFY(seen.shown);
    QVERIFY(seen.empty);
    const QStringList shown = testsupport::messages();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(
        shown.first().startsWith(QStringLiteral("Tolvane Information Manager|The object of this entry is damaged")),
        qPrintable(shown.first()));
    // Opening a damaged value writes nothing back to the file.
    QCOMPARE(t.stored(t.id()).toByteArray(), damaged); // nothing lost by looking

    // A value that is not ours at all, such as text.
    testsupport::query(t.dir.entries(), QStringLiteral("UPDATE ferlo SET OLE_Picture = 'picture' WHERE ID = ?1"),
                       {t.id().toLongLong()});
    QVERIFY(t.objectWindow(told).empty);
    // A plain-text value gets the same treatment: the window shows empty and one message is
    // recorded.
    QCOMPARE(testsupport::messages().size(), 1);

    // Delete Object then removes it for good.
    t.objectWindow([](ObjectWindow* f) { f->deleteObject(); });
    // Draining the recorder clears the damage message before the null check.
    testsupport::messages();
    QVERIFY(t.stored(t.id()).isNull());
}

void TestObjects::entryNotFoundGivesNoWindow_data()
{
    QTest::addColumn<bool>("emptyCollection");
    QTest::newRow("entry deleted behind the window's back") << false;
    QTest::newRow("no entry at all (empty ID)") << true;
}

void TestObjects::entryNotFoundGivesNoWindow()
{
    QFETCH(bool, emptyCollection);
    AppDir dir(emptyCollection ? AppDir::EmptyCollection : AppDir::Sample);
    MainWindow w;
    QVERIFY(w.load(false));
    w.show();
    // The current entry's row is removed from the file, so the window's ID no longer matches any
    // row.
    if (!emptyCollection)
        testsupport::query(dir.entries(), QStringLiteral("DELETE FROM ferlo WHERE ID = ?1"),
                           {w.fieldText(QStringLiteral("ID")).toLongLong()});
    // Were the window shown, this closes it, so the test fails instead of
    // hanging.
    bool shown = false;
    QTimer guard;
    // Every 20 ms, any object window that became the active modal is recorded and closed.
    // Otherwise a shown window would block the trigger below.
    guard.setInterval(20);
    connect(&guard, &QTimer::timeout, this, [&shown] {
        if (auto* f = qobject_cast<ObjectWindow*>(QApplication::activeModalWidget())) {
            shown = true;
            f->close();
        }
    });
    guard.start();
    QAction* item = w.findChild<QAction*>(QStringLiteral("mnusound"));
    QVERIFY(item);
    item->trigger();
    guard.stop();
    QVERIFY(!shown);
    // Instead of a window, a single damaged-or-corrupt message is shown.
    QCOMPARE(testsupport::messages(), QStringList{kDamagedOpen});
    QVERIFY(!ui::isHourglass());
}

void TestObjects::doubleClickOpensPrivateCopy()
{
    Window t;
    QVERIFY(t.open());
    const QByteArray png = pngBytes(Qt::darkYellow);
    // A hostile stored name must not place the copy outside the private folder.
    t.store(t.id(), encoded(embedded(QStringLiteral("../../escape.png"), png)));
    t.objectWindow([](ObjectWindow* f) { QTest::mouseDClick(f->container(), Qt::LeftButton); });
    QCOMPARE(t.fakes.opened.size(), 1);
    const QString copy = t.fakes.opened.first().toLocalFile();
    // The stored name carries parent steps, but the copy keeps only its last part and its path
    // holds no "/../".
    QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("escape.png"));
    QFile f(copy);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), png);
    const QFileInfo folder(QFileInfo(copy).absolutePath());
    const QFileInfo privateDir(folder.absolutePath());
    // The copy's folder sits inside the private folder. That folder must give no read permission
    // to group or others and no execute permission to others.
    QCOMPARE(privateDir.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
             QFileDevice::Permissions());
    QVERIFY(!QFileInfo(copy).absoluteFilePath().contains(u"/../"));

    // A linked object opens in place; one whose file is gone says so.
    const QString linked = t.file(QStringLiteral("linked.txt"), QByteArray("x"));
    EntryObject link;
    link.kind = EntryObject::Kind::Linked;
    link.fileName = QStringLiteral("linked.txt");
    link.mediaType = QStringLiteral("text/plain");
    link.linkPath = linked;
    t.store(t.id(), encoded(link));
    // A linked object opens at its own path rather than from a copy.
    t.objectWindow([](ObjectWindow* f) { f->container()->openObject(); });
    QCOMPARE(t.fakes.opened.last().toLocalFile(), linked);
    QFile::remove(linked);
    t.objectWindow([](ObjectWindow* f) { f->container()->openObject(); });
    // With the linked file gone, the opener is not called again, so the count stays 2 and one
    // message is shown.
    QCOMPARE(t.fakes.opened.size(), 2);
    QCOMPARE(testsupport::messages(), QStringList{u"Tolvane Information Manager|The linked file \"" + linked +
                                                  u"\" cannot be found.|information|OK"});
}

void TestObjects::mainWindowLeavesTheObjectAlone()
{
    Window t;
    QVERIFY(t.open());
    const QByteArray object = encoded(embedded(QStringLiteral("a.png"), pngBytes(Qt::blue)));
    t.store(t.id(), object);
    const QString id = t.id();
    t.w.setFieldText(QStringLiteral("Topic"), QStringLiteral("Changed topic"));
    QVERIFY(t.trigger("mnunext"));
    QVERIFY(t.trigger("mnuprev"));
    // Editing Topic and moving away and back leaves the stored object unchanged.
    QCOMPARE(t.stored(id).toByteArray(), object);
    // and the object window leaves the entry's other fields alone
    t.objectWindow([](ObjectWindow* f) { f->deleteObject(); });
    QCOMPARE(
        testsupport::query(t.dir.entries(), QStringLiteral("SELECT Topic FROM ferlo WHERE ID = ?1"), {id.toLongLong()})
            .toString(),
        QStringLiteral("Changed topic"));
}

void TestObjects::formatRoundTrip_data()
{
    QTest::addColumn<EntryObject>("object");
    QTest::newRow("picture") << embedded(QStringLiteral("coin.png"), pngBytes(Qt::red));
    QTest::newRow("empty file") << embedded(QStringLiteral("empty.txt"), QByteArray(), QStringLiteral("text/plain"));
    QTest::newRow("name beyond ASCII") << embedded(QStringLiteral("Münze – 日本.wav"), QByteArray(1000, '\x7f'),
                                                   QStringLiteral("audio/x-wav"));
    EntryObject link;
    link.kind = EntryObject::Kind::Linked;
    link.fileName = QStringLiteral("Sammlung.pdf");
    link.mediaType = QStringLiteral("application/pdf");
    link.linkPath = QStringLiteral("/home/someone/Münzen/Sammlung.pdf");
    QTest::newRow("link") << link;
}

void TestObjects::formatRoundTrip()
{
    QFETCH(EntryObject, object);
    const auto bytes = store::encodeObject(object);
    QVERIFY2(bytes.ok(), qPrintable(bytes.error));
    const auto back = store::decodeObject(*bytes.value);
    QVERIFY2(back.ok(), qPrintable(back.error));
    // The decoded object must equal the one encoded, field by field as EntryObject compares them.
    QCOMPARE(*back.value, object);
}

void TestObjects::formatLayout()
{
    QCOMPARE(store::crc32("123456789", 9), 0xCBF43926u); // the common check value
    const auto bytes = store::encodeObject(embedded(QStringLiteral("a"), QByteArray("xy"), QStringLiteral("t/b")));
    QVERIFY(bytes.ok());
    const QByteArray body = QByteArray::fromHex("544f4c564f424a1a" // magic
                                                "0001"             // version
                                                "01"
                                                "00" // embedded, no flags
                                                "00000001"
                                                "61" // name
                                                "00000003"
                                                "742f62" // media type
                                                "0000000000000002"
                                                "7879"); // payload
    // The encoded value is the expected body followed by exactly four bytes.
    QCOMPARE(bytes.value->left(body.size()).toHex(), body.toHex());
    QCOMPARE(bytes.value->size(), body.size() + 4);
    const quint32 crc = store::crc32(body.constData(), body.size());
    // The trailing four bytes are the body's CRC, most significant byte first. For example 0x1234
    // is padded to 00001234.
    QCOMPARE(bytes.value->right(4).toHex(),
             QByteArray::fromHex(QByteArray::number(crc, 16).rightJustified(8, '0')).toHex());
}

void TestObjects::formatRejectsDamage_data()
{
    // Hand-made values with a correct checksum, so each reaches the check it
    // is meant for.
    const auto sealed = [](QByteArray b) {
        const quint32 crc = store::crc32(b.constData(), b.size());
        // The CRC is appended most significant byte first, matching the layout test.
        for (int i = 3; i >= 0; --i)
            b.append(char((crc >> (8 * i)) & 0xFF));
        return b;
    };
    const QByteArray magic = QByteArray::fromHex("544f4c564f424a1a");
    // Offsets in this value after the magic: version 0 to 1, kind 2, flags 3, name length 4 to 7,
    // name 8, type length 9 to 12, type 13 to 15, payload length 16 to 23, payload 24 to 25. The
    // rows below splice at these offsets.
    const QByteArray good = QByteArray::fromHex("0001"
                                                "0100"
                                                "00000001"
                                                "61"
                                                "00000003"
                                                "742f62"
                                                "0000000000000002"
                                                "7879");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::newRow("sealed good value reads") << sealed(magic + good) << QString();
    QTest::newRow("empty") << QByteArray() << QStringLiteral("not an object");
    QTest::newRow("text") << QByteArray("picture") << QStringLiteral("not an object");
    QTest::newRow("wrong magic") << sealed("TOLVOBJ!" + good) << QStringLiteral("not an object");
    QTest::newRow("newer version") << sealed(magic + QByteArray::fromHex("0002") + good.mid(2))
                                   << QStringLiteral("form 2");
    QTest::newRow("unknown kind") << sealed(magic + QByteArray::fromHex("000103") + good.mid(3))
                                  << QStringLiteral("unknown kind");
    // A non-zero flags byte is reported with the same error as an unknown kind.
    QTest::newRow("flags set") << sealed(magic + QByteArray::fromHex("000101ff") + good.mid(4))
                               << QStringLiteral("unknown kind");
    QTest::newRow("huge name length") << sealed(magic + QByteArray::fromHex("00010100ffffffff") + good.mid(8))
                                      << QStringLiteral("file name length");
    QTest::newRow("huge payload length") << sealed(magic + good.left(16) + QByteArray::fromHex("ffffffffffffffff") +
                                                   good.mid(24))
                                         << QStringLiteral("payload length");
    // The payload length is 0x400, that is 1,024 bytes, while only two bytes follow.
    QTest::newRow("payload longer than the value")
        << sealed(magic + good.left(16) + QByteArray::fromHex("0000000000000400") + good.mid(24))
        << QStringLiteral("cut short");
    // The byte appended after the sealed value sits past the checksum.
    QTest::newRow("bytes after the end") << sealed(magic + good) + "!" << QStringLiteral("after its end");
    // Four zero bytes replace the checksum of an otherwise correct value.
    QTest::newRow("checksum wrong") << magic + good + QByteArray(4, '\0') << QStringLiteral("checksum");
    // The kind byte 02 with a payload length of zero.
    QTest::newRow("link with an empty path") << sealed(magic + QByteArray::fromHex("0001"
                                                                                   "0200"
                                                                                   "00000001"
                                                                                   "61"
                                                                                   "00000003"
                                                                                   "742f62"
                                                                                   "0000000000000000"))
                                             << QStringLiteral("empty link");
}

void TestObjects::formatRejectsDamage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const auto r = store::decodeObject(bytes);
    if (error.isEmpty()) {
        QVERIFY2(r.ok(), qPrintable(r.error));
        return;
    }
    QVERIFY(!r.ok());
    // Only a part of the error text is matched, so the wording around it may change.
    QVERIFY2(r.error.contains(error), qPrintable(r.error));
}

void TestObjects::formatRejectsEveryCutAndFlip()
{
    const QByteArray whole = encoded(embedded(QStringLiteral("coin.png"), pngBytes(Qt::red, QSize(8, 8))));
    QVERIFY(!whole.isEmpty());
    for (qsizetype n = 0; n < whole.size(); ++n)
        QVERIFY2(!store::decodeObject(whole.left(n)).ok(), qPrintable(QString::number(n)));
    for (qsizetype i = 0; i < whole.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            QByteArray b = whole;
            // Each of the eight single-bit flips in every byte must be refused.
            b[i] = char(b[i] ^ (1 << bit));
            QVERIFY2(!store::decodeObject(b).ok(), qPrintable(QStringLiteral("byte %1 bit %2").arg(i).arg(bit)));
        }
    }
    // A fixed seed makes the same 2,000 values on every run. Odd rounds begin with the real first
    // eight bytes, so decoding gets past the magic into the length checks.
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        QByteArray b(qsizetype(random() % 200), '\0');
        for (char& c : b)
            c = char(random());
        if (i % 2)
            b.replace(0, 8, whole.left(8)); // past the magic into the lengths
        QVERIFY(!store::decodeObject(b).ok());
    }
}

void TestObjects::formatLimits()
{
    const auto big = store::encodeObject(
        embedded(QStringLiteral("big.bin"), QByteArray(store::kMaxEmbeddedBytes + 1, 'x'), QString()));
    // One byte over the limit fails, while exactly the limit reads back below.
    QVERIFY(!big.ok());
    QVERIFY2(big.error.contains(QStringLiteral("at most 64.0 MiB")), qPrintable(big.error));
    const auto longName = store::encodeObject(embedded(QString(2000, u'n'), QByteArray("x")));
    // A file name of 2,000 characters is refused.
    QVERIFY(!longName.ok());
    // Exactly at the limit is allowed and reads back.
    const auto atLimit = store::encodeObject(
        embedded(QStringLiteral("limit.bin"), QByteArray(store::kMaxEmbeddedBytes, 'x'), QString()));
    QVERIFY2(atLimit.ok(), qPrintable(atLimit.error));
    QVERIFY(store::decodeObject(*atLimit.value).ok());
}

void TestObjects::phonePictureStandsUpright()
{
    // A JPEG as a phone writes it: the pixels lie on their side, 40 wide and
    // 20 high, and an Exif orientation mark (6) says to turn them a quarter.
    QImage sideways(40, 20, QImage::Format_RGB32);
    sideways.fill(Qt::darkYellow);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(sideways.save(&buffer, "jpeg"));
    static const char exif[] = "\xFF\xE1\x00\x22"
                               "Exif\0\0"
                               "II\x2A\0\x08\0\0\0"                 // little-endian TIFF, first IFD at 8
                               "\x01\0"                             // one entry:
                               "\x12\x01\x03\0\x01\0\0\0\x06\0\0\0" // orientation, one short, 6
                               "\0\0\0\0";                          // no further IFD
    jpeg.insert(2, QByteArray(exif, sizeof exif - 1));              // after the start marker
    // QImage ignores the Exif mark here, so the picture reads at its stored 40 by 20.
    QCOMPARE(QImage::fromData(jpeg).size(), QSize(40, 20));         // as stored
    const EntryObject phone = embedded(QStringLiteral("phone.jpg"), jpeg, QStringLiteral("image/jpeg"));

    ObjectContainer shown;
    QVERIFY(shown.setObject(phone).ok());
    // The container applies the mark and shows the picture 20 by 40, both embedded and linked.
    QCOMPARE(shown.picture().size(), QSize(20, 40));
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("phone.jpg")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size());
    file.close();
    EntryObject linked = phone;
    linked.kind = EntryObject::Kind::Linked;
    linked.data.clear();
    linked.linkPath = file.fileName();
    QVERIFY(shown.setObject(linked).ok());
    QCOMPARE(shown.picture().size(), QSize(20, 40));

    // The reports lay it out and draw it upright too, also when reduced.
    const QByteArray stored = store::encodeObject(phone).value.value_or(QByteArray());
    QCOMPARE(reports::pictureSizeOfObject(stored), QSize(20, 40));
    QCOMPARE(reports::pictureOfObject(stored).size(), QSize(20, 40));
    // Fitting the upright 20 by 40 into 10 by 10 keeps the aspect and gives 5 by 10.
    QCOMPARE(reports::pictureOfObject(stored, QSize(10, 10)).size(), QSize(5, 10));
}

void TestObjects::picturesAreReadAtTheirShownSize_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("full"); // invalid: refused, shown as an object
    QTest::newRow("PNG claiming 100,000 x 100,000") << pngClaiming(100000, 100000) << QSize();
    // 8,192 by 8,193 is one row past 8,192 squared pixels, the limit these rows test.
    QTest::newRow("PNG claiming one row past the most pixels") << pngClaiming(8192, 8193) << QSize();
    QTest::newRow("JPEG claiming 12,000 x 12,000") << jpegClaiming(12000, 12000, false) << QSize();
    QTest::newRow("progressive JPEG claiming 40,000 x 40,000") << jpegClaiming(40000, 40000, true) << QSize();
    QTest::newRow("whole JPEG one block past the most pixels") << greyJpeg(8192, 8200) << QSize();
    QTest::newRow("whole JPEG at the most pixels, 8,192 x 8,192") << greyJpeg(8192, 8192) << QSize(8192, 8192);
    QTest::newRow("PNG of 20,000 x 10") << pngBytes(Qt::red, QSize(20000, 10)) << QSize(20000, 10);
    QTest::newRow("PNG of 60 x 40, smaller than every box") << pngBytes(Qt::red) << QSize(60, 40);
}

void TestObjects::picturesAreReadAtTheirShownSize()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, full);
    QVERIFY(!bytes.isEmpty());
    const EntryObject object = embedded(QStringLiteral("picture"), bytes, QStringLiteral("image/png"));
    const QByteArray stored = encoded(object);
    QVERIFY(!stored.isEmpty());

    // The browser's thumbnail, the report's picture and its measure.
    const QSize thumbnail(browser::Thumbnails::kSize, browser::Thumbnails::kSize);
    // The thumbnail is fitted to a square of kSize, the report picture to 200 by 200, and the
    // measure gives the full size, invalid when refused.
    QCOMPARE(sizeOf(browser::decodeThumbnail(stored, browser::Thumbnails::kSize)), fitted(full, thumbnail));
    QCOMPARE(sizeOf(reports::pictureOfObject(stored, QSize(200, 200))), fitted(full, QSize(200, 200)));
    QCOMPARE(reports::pictureSizeOfObject(stored), full);

    // The object window: at most the screen, the most it can ever show;
    // a refused picture shows as an object, kept as it is.
    ObjectContainer shown;
    QVERIFY(shown.setObject(object).ok());
    // The screen's size in device pixels, the largest the window shows.
    const QSize screen = shown.screen()->size() * shown.screen()->devicePixelRatio();
    QCOMPARE(shown.showsPicture(), full.isValid());
    QCOMPARE(sizeOf(shown.picture()), fitted(full, screen));
    // A refused picture keeps its bytes unchanged in the object.
    QCOMPARE(shown.object()->data, bytes);
}

void TestObjects::bannerKeepsItsProportions()
{
    // A picture twice as wide as high, red then blue, in a banner twice as
    // high and five times as wide: drawn 40 by 20 and repeated, not stretched.
    QPixmap picture(20, 10);
    picture.fill(Qt::red);
    QPainter(&picture).fillRect(10, 0, 10, 10, Qt::blue);
    ui::Banner banner;
    // The 20 by 10 picture scaled to the banner's height of 20 becomes 40 by 20: red from 0 to 19,
    // blue from 20 to 39, repeated. So x 45 falls at 5, which is red, and x 65 at 25, which is
    // blue.
    banner.setPixmap(picture);
    banner.resize(100, 20);
    const QImage drawn = banner.grab().toImage();
    QCOMPARE(drawn.size(), QSize(100, 20));
    const QList<int> reds{5, 15, 45, 55, 85, 95}, blues{25, 35, 65, 75};
    for (int x : reds)
        QVERIFY2(drawn.pixelColor(x, 10) == QColor(Qt::red), qPrintable(QString::number(x)));
    for (int x : blues)
        QVERIFY2(drawn.pixelColor(x, 10) == QColor(Qt::blue), qPrintable(QString::number(x)));
}

void TestObjects::fileDialogStartsInAFolderThatExists()
{
    const QString first = objects::fileDialogFolder();
    QVERIFY(QFileInfo(first).isDir());
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The first folder is Pictures when it exists and home otherwise.
    QCOMPARE(first, QFileInfo(pictures).isDir() ? pictures : QDir::homePath());
    for (const char* kind : {"Pictures (", "Sounds (", "Documents (", "All files (*)"})
        QVERIFY2(objects::fileDialogFilters().contains(QString::fromLatin1(kind)), kind);

    // Then the folder of the last file chosen, while it is there.
    auto dir = std::make_unique<QTemporaryDir>();
    const QString chosen = dir->filePath(QStringLiteral("coin.png"));
    ui::FileDialogRecorder::queue(chosen);
    // The chosen file's folder becomes the next starting folder.
    QCOMPARE(objects::chooseFile(nullptr), chosen);
    QCOMPARE(objects::fileDialogFolder(), QFileInfo(dir->path()).absoluteFilePath());
    ui::FileDialogRecorder::queue(QString()); // a dialog left without a choice changes nothing
    objects::chooseFile(nullptr);
    QCOMPARE(objects::fileDialogFolder(), QFileInfo(dir->path()).absoluteFilePath());
    // The recorder kept both requests, with their caption, folder and filter.
    const QList<ui::FileRequest> asked = ui::FileDialogRecorder::take();
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[0].caption, QStringLiteral("Insert Object"));
    QCOMPARE(asked[0].dir, first);
    QCOMPARE(asked[1].dir, QFileInfo(dir->path()).absoluteFilePath());
    QCOMPARE(asked[1].filter, objects::fileDialogFilters());
    dir.reset();
    // Once the temporary folder is deleted, the remembered folder no longer exists and the first
    // one is used again.
    QCOMPARE(objects::fileDialogFolder(), first);
}

QTEST_MAIN(TestObjects)
#include "tst_objects.moc"

void TestObjects::runnableObjectAsksFirst_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("asks");
    const auto row = [](const char* what, const char* name, const char* type, const QByteArray& data, bool asks,
                        bool linked = false) {
        // The column order is name, type, data, linked, asks, while the lambda takes asks before
        // linked.
        QTest::newRow(what) << QString::fromLatin1(name) << QString::fromLatin1(type) << data << linked << asks;
    };
    row("program by its bytes", "tool", "application/octet-stream",
        QByteArray("\x7f"
                   "ELF\x02\x01\x01",
                   7),
        true);
    row("windows program", "setup.exe", "application/x-msdownload", QByteArray("MZ\x90\x00", 4), true);
    row("shell script", "run.sh", "text/plain", "#!/bin/sh\nrm -rf ~\n", true);
    row("script calling itself a text", "notes.txt", "text/plain", "#!/usr/bin/env python3\n", true);
    row("desktop launcher", "coin.desktop", "text/plain", "[Desktop Entry]\nType=Application\nExec=sh\n", true);
    row("packaged batch file", "install.bat", "application/octet-stream", "@echo off\r\ndel *.*\r\n", true);
    row("linked program", "helper", "application/octet-stream", QByteArray("\x00\x01\xfe\xff\x13\x37", 6), true, true);
    row("picture", "coin.png", "image/png", pngBytes(Qt::red), false);
    row("sound", "ring.wav", "audio/x-wav", QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16), false);
    row("document", "invoice.pdf", "application/pdf", "%PDF-1.4\n", false);
    row("text", "notes.txt", "text/plain", "Bought in Vienna, 1997.\r\n", false);
}

void TestObjects::runnableObjectAsksFirst()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QByteArray, data);
    QFETCH(bool, linked);
    QFETCH(bool, asks);
    Window t;
    QVERIFY(t.open());
    EntryObject o = embedded(name, data, type);
    if (linked) {
        o.kind = EntryObject::Kind::Linked;
        o.data.clear();
        o.linkPath = t.file(name, data);
        // The linked file is made executable for its owner only.
        QVERIFY(QFile::setPermissions(o.linkPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    t.store(t.id(), encoded(o));
    if (!asks) {
        // An object that is not runnable opens on the first double-click with no question.
        t.objectWindow([](ObjectWindow* f) { QTest::mouseDClick(f->container(), Qt::LeftButton); });
        QCOMPARE(t.fakes.opened.size(), 1);
        QVERIFY(testsupport::messages().isEmpty());
        return;
    }
    // Cancel opens nothing; OK opens it as any other object.
    ui::MessageRecorder::queue(ui::Answer::Cancel);
    // The Cancel answer is used up by the question, so nothing opens.
    t.objectWindow([](ObjectWindow* f) { QTest::mouseDClick(f->container(), Qt::LeftButton); });
    QVERIFY(t.fakes.opened.isEmpty());
    const QStringList shown = testsupport::messages();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].contains(u'"' + name + u'"') && shown[0].contains(QStringLiteral("runs it on this computer")) &&
                 shown[0].endsWith(u"|question|OK+Cancel"),
             qPrintable(shown[0]));
    ui::MessageRecorder::queue(ui::Answer::Ok);
    t.objectWindow([](ObjectWindow* f) { QTest::mouseDClick(f->container(), Qt::LeftButton); });
    // On Ok the opener is called once. The message count is 1 again because the earlier call to
    // messages() drained the recorder.
    QCOMPARE(t.fakes.opened.size(), 1);
    QCOMPARE(testsupport::messages().size(), 1);
}
