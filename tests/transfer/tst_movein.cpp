// Moving in from another program: OpenNumismat collections of two schema
// versions and Tellico files, mapped to our fields with nothing lost, their
// photos with their sides, every refusal writing nothing and leaving the
// source byte for byte as it was, and the command line.

#include "moveinfixtures.h"
#include "objects/photostore.h"
#include "store/database.h"
#include "store/storeerror.h"
#include "support/mainwindowtest.h"
#include "support/testsupport.h"
#include "transfer/movein.h"
#include "transfer/package.h"
#include "transfer/safezip.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <functional>

using namespace Qt::StringLiterals;
using namespace moveinfixtures;
using testsupport::AppDir;
namespace mi = transfer::movein;

namespace {

// One call of the sink's add callback, kept as it was given: the entry ID it was added to, the
// picture bytes, the side name and the caption. The side is empty for a photo with no side, such
// as the Swiss coin's third photo, which has only the caption "Photo 1".
struct AddedPhoto {
    qint64 entry;
    QByteArray bytes;
    QString side, caption;
};

// A photo store of the test's own: it keeps what it is given.
struct Photos {
    // Photos are appended in call order, so tests index them to match the order the source lists
    // them in. The two counters count calls of the sink's place and discard callbacks; a run that
    // writes nothing must end with placed at 0.
    QList<AddedPhoto> added;
    int placed = 0, discarded = 0;
    // The three callbacks are given in the order add, place, discard, and each captures this. The
    // Photos object must therefore outlive every import that uses the sink. Nothing is stored
    // anywhere: the test only sees what the import would have handed to a photo store.
    mi::PhotoSink sink()
    {
        return {[this](store::Database&, qint64 e, const QByteArray& b, const QString& s, const QString& c) {
                    added << AddedPhoto{e, b, s, c};
                },
                [this] { ++placed; }, [this] { ++discarded; }};
    }
};

// Counts the rows of the ferlo table in the collection's entries file. Refusal and stop tests use
// it to show that not one entry was written.
qint64 count(const AppDir& dir)
{
    return testsupport::query(dir.entries(), u"select count(*) from ferlo"_s).toLongLong();
}

// One entry's stored fields by name, the entries in ID order.
QList<QVariantMap> entries(const AppDir& dir)
{
    // The column names come from the database in the same order select * returns its columns, so
    // index i of the statement pairs with names[i]. An empty collection gives an empty list.
    auto db = store::Database::open(dir.entries());
    store::Statement st(db->handle(), u"select * from ferlo order by ID"_s);
    QList<QVariantMap> out;
    const QStringList names = db->columns(u"ferlo"_s);
    while (st.step()) {
        QVariantMap row;
        for (int i = 0; i < names.size(); ++i)
            row[names[i]] = st.column(i);
        out << row;
    }
    return out;
}

// This is 35 characters repeated 20 times, 700 characters with umlauts. Tests expect it back in
// Notes unchanged, so any cut or change to its encoding fails them.
const QString kLongNote = QString(u"Ein langer Vermerk über die Münze. "_s).repeated(20);

// Four coins, each meant to meet a different case. The order is fixed (Swiss, Greek, Japanese,
// empty), and tests reach the imported rows by that index. Each call builds fresh pictures, so
// tests call it again to get the expected bytes.
QList<Coin> awkwardCoins()
{
    Coin swiss;
    swiss.values = {{u"title"_s, u"5 Franken Tell"_s},
                    {u"value"_s, 5},
                    {u"unit"_s, u"Franken"_s},
                    {u"country"_s, u"Schweiz"_s},
                    {u"year"_s, 1888},
                    {u"material"_s, u"Silber"_s},
                    {u"status"_s, u"owned"_s},
                    {u"catalognum1"_s, u"KM# 34"_s},
                    {u"saller"_s, u"Münzen Müller"_s},
                    {u"payprice"_s, 12.5},
                    {u"paydate"_s, u"2021-03-05"_s},
                    {u"note"_s, kLongNote},
                    {u"quantity"_s, 2}};
    // Each photo differs in format and colour, so each can be matched byte for byte. The third
    // uses a field with no side and is expected back with an empty side and the caption "Photo 1".
    swiss.photos = {{u"obverseimg"_s, picture("PNG", Qt::red)},
                    {u"reverseimg"_s, picture("JPEG", Qt::blue)},
                    {u"photo1"_s, picture("PNG", Qt::green)}};
    swiss.tags = {u"Europe"_s, u"Silver"_s};
    Coin greek;
    // A negative year, a fractional value, a price in hundredths and a sale price in thousandths.
    // The test expects that last one as a Remarks line rather than a money field.
    greek.values = {{u"title"_s, u"Τετράδραχμο"_s}, {u"value"_s, 0.5},      {u"unit"_s, u"Drachma"_s},
                    {u"country"_s, u"Ελλάδα"_s},    {u"year"_s, -44},       {u"status"_s, u"wish"_s},
                    {u"payprice"_s, 0.07},          {u"saleprice"_s, 1.125}};
    Coin japan;
    // Non-Latin text and no value, so Denomination is expected to be the unit alone. The empty
    // note is expected to be stored as no value, not as an empty text.
    japan.values = {{u"title"_s, u"一円"_s},
                    {u"country"_s, u"日本"_s},
                    {u"year"_s, 850},
                    {u"unit"_s, u"Yen"_s},
                    {u"note"_s, u""_s}};
    Coin empty; // nothing but its order
    return {swiss, greek, japan, empty};
}

// Every entry's stored values, by ID, the ID left out.
QMap<qint64, QVariantList> rowsById(const AppDir& dir)
{
    // The ID is left out of each row, so the same entry stored under two different IDs compares
    // equal. The position of ID comes from the column list, not from an assumed place.
    auto db = store::Database::open(dir.entries());
    store::Statement st(db->handle(), u"select * from ferlo order by ID"_s);
    QMap<qint64, QVariantList> rows;
    const int id = int(db->columns(u"ferlo"_s).indexOf(u"ID"_s));
    while (st.step()) {
        QVariantList row;
        for (int i = 0; i < sqlite3_column_count(st.handle()); ++i)
            if (i != id)
                row << st.column(i);
        // Keyed by ID, so the map iterates in ID order and lastKey() is the largest ID present.
        rows.insert(st.columnInt64(id), row);
    }
    return rows;
}

// An entry's photos as they are shown: side, caption, turns, bytes.
QStringList photosShown(const AppDir& dir, qint64 entry)
{
    // Reads through PhotoStore, the way the application shows photos, in the order photosOf
    // returns them. Each photo becomes one text line with a SHA-256 hex of its bytes. That lets
    // lists from two collections be compared directly, even when the entries behind them have
    // different IDs.
    auto db = store::Database::open(dir.entries());
    objects::PhotoStore store(db, dir.path());
    QStringList out;
    for (const objects::Photo& p : store.photosOf(entry))
        out << u"%1|%2|%3|%4"_s.arg(objects::sideName(p.side), p.caption)
                   .arg(p.turns)
                   .arg(QString::fromLatin1(
                       QCryptographicHash::hash(store.bytesOf(p), QCryptographicHash::Sha256).toHex()));
    return out;
}

// The command-line program is expected beside the test binary. QTEST_MAIN creates the application
// object this path needs.
QString tolvane() { return QCoreApplication::applicationDirPath() + u"/tolvane"_s; }

int runTolvane(const QStringList& args, const QByteArray& input, QString* out)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With both removed the child has no display to use, so the command-line import is run the way
    // it runs headless.
    env.remove(u"DISPLAY"_s);
    env.remove(u"QT_QPA_PLATFORM"_s);
    p.setProcessEnvironment(env);
    p.start(tolvane(), args);
    // All input is written before the write channel is closed. Closing gives the child end of
    // file, so a prompt waiting for more lines ends instead of hanging.
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    // A crash or kill gives -1, apart from the exit codes 0, 1 and 2 that the tests expect.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

class TestMoveIn : public QObject {
    Q_OBJECT

private slots:
    // Every test runs between begin and end. end returns a description of anything left wrong, and
    // the empty string when all was fine; any problem fails the test in cleanup.
    void init() { testsupport::begin(); }
    void cleanup()
    {
        const QString problem = testsupport::end();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void openNumismatIsMapped_data()
    {
        // Both schema versions must give the same mapped rows; version 9 writes a table with fewer
        // columns.
        QTest::addColumn<int>("version");
        QTest::newRow("schema 10") << 10;
        QTest::newRow("schema 9, fewer columns") << 9;
    }
    void openNumismatIsMapped()
    {
        QFETCH(int, version);
        AppDir dir(AppDir::EmptyCollection);
        // In a folder of its own: nothing may appear beside it (no journal,
        // no lock file), and its bytes stay as they were.
        QTemporaryDir own;
        // A folder of its own, so the listing taken before the import compares only what lies
        // beside this one file.
        const QString file = own.filePath(u"coins.db"_s);
        writeNumismat(file, version, awkwardCoins());
        const QByteArray before = sha(file);
        // Hidden and system entries are listed too, so a journal, WAL, shared-memory or lock file
        // made by opening the source would show in the later comparison.
        const QStringList beside = QDir(own.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        QCOMPARE(mi::detectKind(file), mi::Kind::OpenNumismat);

        auto source = mi::Source::open(file);
        QVERIFY2(source->refusal().isEmpty(), qPrintable(source->refusal()));
        QCOMPARE(source->entryCount(), 4);
        Photos photos;
        const mi::Outcome o =
            mi::importSource(dir.entries(), *source, mi::defaultRoutes(*source), {}, {}, photos.sink());
        QVERIFY2(o.refusal.isEmpty(), qPrintable(o.refusal));
        QCOMPARE(o.added, 4);
        // Compared while the source is still open, so nothing may appear even during the import.
        // The bytes are compared only after reset() has closed it.
        QCOMPARE(QDir(own.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), beside);
        source.reset();
        QCOMPARE(sha(file), before);

        const auto rows = entries(dir);
        QCOMPARE(rows.size(), 4);
        const QVariantMap& swiss = rows[0];
        // Denomination joins value and unit with a space: 5 and "Franken" give "5 Franken". The
        // year fills both Date and Date_.
        QCOMPARE(swiss[u"Denomination"_s].toString(), u"5 Franken"_s);
        QCOMPARE(swiss[u"Topic"_s].toString(), u"5 Franken Tell"_s);
        QCOMPARE(swiss[u"Date"_s].toString(), u"1888"_s);
        QCOMPARE(swiss[u"Date_"_s].toString(), u"1888"_s);
        QCOMPARE(swiss[u"Metal"_s].toString(), u"Silber"_s);
        QCOMPARE(swiss[u"Quantity"_s].toLongLong(), 2);
        QCOMPARE(swiss[u"Purchase"_s].toDouble(), 12.5);
        QCOMPARE(swiss[u"Notes"_s].toString(), kLongNote); // longer than its box, whole
        // Fields with no column of their own are kept as "Label: value" lines in Remarks. Each
        // expected line must be one whole line after splitting on newlines, not merely a
        // substring.
        const QString remarks = swiss[u"Remarks"_s].toString();
        for (const QString& line : {u"Status: owned"_s, u"Catalogue number: KM# 34"_s, u"Seller: Münzen Müller"_s,
                                    u"Purchase date: 2021-03-05"_s, u"Tags: Europe, Silver"_s})
            QVERIFY2(remarks.split(u'\n').contains(line), qPrintable(remarks));

        const QVariantMap& greek = rows[1];
        QCOMPARE(greek[u"Denomination"_s].toString(), u"0.5 Drachma"_s);
        QCOMPARE(greek[u"Country"_s].toString(), u"Ελλάδα"_s);
        QCOMPARE(greek[u"Date"_s].toString(), u"-44"_s);
        QCOMPARE(greek[u"Date_"_s].toString(), u"-44"_s);
        QCOMPARE(greek[u"Purchase"_s].toDouble(), 0.07);
        // Thousandths do not fit a money field: kept whole as a line.
        QVERIFY(greek[u"Remarks"_s].toString().split(u'\n').contains(u"Sale price: 1.125"_s));
        QVERIFY(greek[u"Remarks"_s].toString().split(u'\n').contains(u"Status: wish"_s));

        const QVariantMap& japan = rows[2];
        QCOMPARE(japan[u"Topic"_s].toString(), u"一円"_s);
        // With no value, Denomination is the unit alone, with no number or space before it.
        QCOMPARE(japan[u"Denomination"_s].toString(), u"Yen"_s);
        QCOMPARE(japan[u"Date"_s].toString(), u"850"_s);
        QVERIFY(japan[u"Notes"_s].isNull());
        QVERIFY(rows[3][u"Topic"_s].isNull());

        // The photos: sides, captions and bytes as the file has them.
        QCOMPARE(photos.added.size(), 3);
        const QList<Coin> coins = awkwardCoins();
        QCOMPARE(photos.added[0].side, u"Obverse"_s);
        QCOMPARE(photos.added[0].bytes, coins[0].photos[0].second);
        QCOMPARE(photos.added[1].side, u"Reverse"_s);
        QCOMPARE(photos.added[1].bytes, coins[0].photos[1].second);
        QCOMPARE(photos.added[2].side, QString());
        QCOMPARE(photos.added[2].caption, u"Photo 1"_s);
        // The photo is tied to the ID the import gave the new entry, not to an ID from the source
        // file.
        QCOMPARE(photos.added[2].entry, swiss[u"ID"_s].toLongLong());

        // The report names every field of the file, and the long note.
        const QString report = mi::describe(o);
        QVERIFY(report.contains(u"Note (note): 1 value to Notes"_s));
        QVERIFY(report.contains(u"Sale price (saleprice): 1 value as lines in Remarks"_s));
        QVERIFY(report.contains(u"Obverse (obverseimg): 1 photo"_s));
        QVERIFY(report.contains(u"1 in Notes"_s));
        // The source is opened again because the first one was reset. Every field of the file must
        // be named in the report, either as "(name): " after its label or alone on an indented
        // line.
        const auto again = mi::Source::open(file);
        for (const mi::SourceField& f : again->fields()) {
            const QString named = QStringLiteral("(%1): ").arg(f.name), alone = QStringLiteral("\n  %1: ").arg(f.name);
            QVERIFY2(report.contains(named) || report.contains(alone), qPrintable(f.name));
        }
    }

    // With the collection's own photo store: the photos are its files, byte
    // for byte, with their sides.
    void photosGoToTheStore()
    {
        AppDir dir(AppDir::EmptyCollection);
        const QString file = dir.file(u"coins.db"_s);
        writeNumismat(file, 10, awkwardCoins());
        auto source = mi::Source::open(file);
        // collectionPhotos writes into the collection's real photo store instead of a recording
        // sink, so the import's photo count and the stored files are checked.
        const mi::Outcome o = mi::importSource(dir.entries(), *source, mi::defaultRoutes(*source), {}, {},
                                               mi::collectionPhotos(dir.path()));
        QVERIFY2(o.refusal.isEmpty(), qPrintable(o.refusal));
        QCOMPARE(o.photos, 3);
        auto db = store::Database::open(dir.entries());
        objects::PhotoStore store(db, dir.path());
        const qint64 first = entries(dir)[0][u"ID"_s].toLongLong();
        const QList<objects::Photo> shown = store.photosOf(first);
        QCOMPARE(shown.size(), 3);
        const QList<Coin> coins = awkwardCoins();
        QCOMPARE(shown[0].side, objects::PhotoSide::Obverse);
        QCOMPARE(store.bytesOf(shown[0]), coins[0].photos[0].second);
        QCOMPARE(shown[1].side, objects::PhotoSide::Reverse);
        QCOMPARE(store.bytesOf(shown[1]), coins[0].photos[1].second);
        // A photo with no side in the source is stored as Further, and it keeps its caption.
        QCOMPARE(shown[2].side, objects::PhotoSide::Further);
        QCOMPARE(shown[2].caption, u"Photo 1"_s);
        QCOMPARE(store.bytesOf(shown[2]), coins[0].photos[2].second);
        // Each with its thumbnail file.
        QCOMPARE(testsupport::photoFilesUnder(store.photosDir()).size(), 3);
        // Every photo file must have a thumbnail: the set of thumbnailed photos equals the set of
        // photo files.
        QCOMPARE(testsupport::thumbnailedPhotos(store.photosDir()), testsupport::photoFilesUnder(store.photosDir()));
    }

    // The password is asked before anything is read, and checked.
    void passwordIsAskedAndChecked()
    {
        AppDir dir(AppDir::EmptyCollection);
        const QString file = dir.file(u"guarded.db"_s);
        writeNumismat(file, 10, awkwardCoins(), u"sésame"_s);
        QStringList asked;
        // Builds an answer callback that hands out the given answers in order. Its argument is
        // false on the first ask and true after each wrong one. takeFirst needs a non-empty list,
        // so each list holds as many answers as the asks the test expects.
        const auto answer = [&](QList<std::optional<QString>> answers) {
            return [&asked, answers](bool again) mutable -> std::optional<QString> {
                asked << (again ? u"again"_s : u"first"_s);
                return answers.takeFirst();
            };
        };
        // A wrong answer, then no answer: asked twice, and the source counts as declined. It
        // refuses, with no fields read.
        auto declined = mi::Source::open(file, answer({u"wrong"_s, std::nullopt}));
        QVERIFY(declined->declined());
        QVERIFY(declined->refusal().contains(u"password"_s));
        QCOMPARE(asked, QStringList({u"first"_s, u"again"_s}));
        QVERIFY(declined->fields().isEmpty());
        // Importing a refused source, with no routes at all, still gives a refusal and writes no
        // entry.
        const mi::Outcome refused = mi::importSource(dir.entries(), *declined, {});
        QVERIFY(!refused.refusal.isEmpty());
        QCOMPARE(count(dir), 0);

        // Three tries, however many answers there would be.
        asked.clear();
        // The callback never declines, so the source gives up after the third ask on its own. It
        // is refused, not declined, because no answer came back empty.
        auto wrong = mi::Source::open(file, [&](bool again) -> std::optional<QString> {
            asked << (again ? u"again"_s : u"first"_s);
            return u"wrong"_s;
        });
        QVERIFY(!wrong->declined());
        QVERIFY2(wrong->refusal().contains(u"given wrong 3 times"_s), qPrintable(wrong->refusal()));
        QCOMPARE(asked, QStringList({u"first"_s, u"again"_s, u"again"_s}));

        asked.clear();
        // The right answer at once: one ask, and all four entries can be read.
        auto opened = mi::Source::open(file, answer({u"sésame"_s}));
        QVERIFY2(opened->refusal().isEmpty(), qPrintable(opened->refusal()));
        QCOMPARE(asked, QStringList({u"first"_s}));
        QCOMPARE(opened->entryCount(), 4);
    }

    void tellicoIsMapped_data()
    {
        QTest::addColumn<bool>("zipped");
        QTest::newRow("ZIP with images/") << true;
        QTest::newRow("bare XML, pictures inline, with a document type") << false;
    }
    void tellicoIsMapped()
    {
        QFETCH(bool, zipped);
        AppDir dir(AppDir::EmptyCollection);
        const QByteArray obverse = picture("PNG", Qt::yellow), reverse = picture("JPEG", Qt::cyan);
        // The pipe-separated years, the characters & < > in the location (which must survive XML
        // escaping) and the two-line comment are each checked after the import.
        TellicoEntry a{{{u"title"_s, u"1974 D 1 Dollar"_s},
                        {u"denomination"_s, u"1 Dollar"_s},
                        {u"years"_s, u"1974|1975"_s},
                        {u"mintmark"_s, u"D"_s},
                        {u"country"_s, u"Canada"_s},
                        {u"grade"_s, u"Very Fine-30"_s},
                        {u"pur_price"_s, u"12.50"_s},
                        {u"location"_s, u"Box 3 & tray <2>"_s},
                        {u"provenance"_s, u"Sammlung Ørsted"_s},
                        {u"comments"_s, u"Zeile eins\nZeile zwei"_s},
                        {u"obverse"_s, u"a1.png"_s},
                        {u"reverse"_s, u"b2.jpeg"_s}}};
        // "$3" is not a number, so it is expected as a Remarks line with Purchase left empty.
        // "set" is expected as the line "Coin Set: true".
        TellicoEntry b{{{u"year"_s, u"1850"_s}, {u"pur_price"_s, u"$3"_s}, {u"set"_s, u"true"_s}}};
        const QList<QPair<QString, QByteArray>> images{{u"a1.png"_s, obverse}, {u"b2.jpeg"_s, reverse}};
        const QByteArray doctype = "<!DOCTYPE tellico PUBLIC \"-//Robby Stephenson/DTD Tellico V11.0//EN\" "
                                   "\"http://periapsis.org/tellico/dtd/v11/tellico.dtd\">\n";
        // Named like a CSV file: the kind comes from what it holds.
        const QString file = dir.file(u"coins.csv"_s);
        if (zipped) {
            // Zipped, the pictures are members under images/ and the XML does not carry them
            // inline (third argument false). Bare, the pictures are inline and the document type
            // is written first.
            QVERIFY(writeZip(file, {{u"tellico.xml"_s, tellicoXml({a, b}, images, false)},
                                    {u"images/a1.png"_s, obverse},
                                    {u"images/b2.jpeg"_s, reverse}}));
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(tellicoXml({a, b}, images, true, doctype));
        }
        const QByteArray before = sha(file);
        QCOMPARE(mi::detectKind(file), mi::Kind::Tellico);
        auto source = mi::Source::open(file);
        QVERIFY2(source->refusal().isEmpty(), qPrintable(source->refusal()));
        Photos photos;
        const mi::Outcome o =
            mi::importSource(dir.entries(), *source, mi::defaultRoutes(*source), {}, {}, photos.sink());
        QVERIFY2(o.refusal.isEmpty(), qPrintable(o.refusal));
        QCOMPARE(sha(file), before);
        const auto rows = entries(dir);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0][u"Denomination"_s].toString(), u"1 Dollar"_s);
        QCOMPARE(rows[0][u"Mint"_s].toString(), u"D"_s);
        QCOMPARE(rows[0][u"Condition"_s].toString(), u"Very Fine-30"_s);
        QCOMPARE(rows[0][u"Purchase"_s].toDouble(), 12.5);
        QCOMPARE(rows[0][u"Notes"_s].toString(), u"Zeile eins\nZeile zwei"_s);
        // Two years: not one date, kept whole as the file gives them.
        QCOMPARE(rows[0][u"Date"_s].toString(), u"1974; 1975"_s);
        const QStringList lines = rows[0][u"Remarks"_s].toString().split(u'\n');
        QVERIFY2(lines.contains(u"Location: Box 3 & tray <2>"_s), qPrintable(lines.join(u'|')));
        QVERIFY(lines.contains(u"Provenance: Sammlung Ørsted"_s));
        QCOMPARE(rows[1][u"Date"_s].toString(), u"1850"_s);
        // No value at all, rather than a zero or a partial parse of "$3".
        QVERIFY(rows[1][u"Purchase"_s].isNull());
        QVERIFY(rows[1][u"Remarks"_s].toString().split(u'\n').contains(u"Purchase Price: $3"_s));
        QVERIFY(rows[1][u"Remarks"_s].toString().split(u'\n').contains(u"Coin Set: true"_s));
        QCOMPARE(photos.added.size(), 2);
        QCOMPARE(photos.added[0].side, u"Obverse"_s);
        QCOMPARE(photos.added[0].bytes, obverse);
        QCOMPARE(photos.added[1].side, u"Reverse"_s);
        QCOMPARE(photos.added[1].bytes, reverse);
        // The report splits one source field across its targets: one value went to Purchase and
        // one, which did not fit, to Remarks.
        QVERIFY(mi::describe(o).contains(u"Purchase Price (pur_price): 1 value to Purchase, 1 value as lines in "
                                         "Remarks (they do not fit Purchase)"_s));
    }

    // A photo of a phone's size inline in the XML is taken whole.
    void largeInlinePhotoIsTaken()
    {
        AppDir dir(AppDir::EmptyCollection);
        // 2200 × 2200 pixels saved without compression come to about 2200 × 2200 × 3 = 14,520,000
        // bytes, above the 13 MiB (13,631,488 bytes) checked next.
        QImage flat(2200, 2200, QImage::Format_RGB32);
        flat.fill(Qt::darkGreen);
        QByteArray big;
        QBuffer buffer(&big);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(flat.save(&buffer, "PNG", 100)); // stored, not compressed
        // This makes sure the picture really is over 13 MiB, so a size limit that cut or refused
        // it would fail the test.
        QVERIFY(big.size() > (13 << 20));
        const QString file = dir.file(u"coins.xml"_s);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(tellicoXml({TellicoEntry{{{u"country"_s, u"Peru"_s}, {u"obverse"_s, u"big.png"_s}}}},
                               {{u"big.png"_s, big}}, true));
        }
        auto source = mi::Source::open(file);
        QVERIFY2(source->refusal().isEmpty(), qPrintable(source->refusal()));
        Photos photos;
        const mi::Outcome o =
            mi::importSource(dir.entries(), *source, mi::defaultRoutes(*source), {}, {}, photos.sink());
        QVERIFY2(o.refusal.isEmpty(), qPrintable(o.refusal));
        QCOMPARE(photos.added.size(), 1);
        QVERIFY(photos.added[0].bytes == big);
    }

    // A collection with saves still in its log is read with them, and
    // nothing is made beside it: no shared-memory file, no change.
    void logBesideIsReadLeavingNothing()
    {
        AppDir dir(AppDir::EmptyCollection);
        const QString writing = dir.file(u"writing.db"_s), file = dir.file(u"coins.db"_s);
        writeNumismat(writing, 10, awkwardCoins());
        {
            Sql db(writing);
            // WAL mode with automatic checkpoints off keeps the inserted row in the -wal file
            // only; the main file does not hold it.
            db.exec(u"PRAGMA journal_mode=WAL"_s);
            db.exec(u"PRAGMA wal_autocheckpoint=0"_s);
            db.exec(u"INSERT INTO coins (title, country, sort_id) VALUES ('Only in the log', 'Peru', 99)"_s);
            // Copied as a program that has not closed it leaves it.
            QVERIFY(QFile::copy(writing, file));
            QVERIFY(QFile::copy(writing + u"-wal"_s, file + u"-wal"_s));
        }
        const QByteArray before = sha(file), logBefore = sha(file + u"-wal"_s);
        auto source = mi::Source::open(file);
        QVERIFY2(source->refusal().isEmpty(), qPrintable(source->refusal()));
        // 5 is the four coins plus the row that exists only in the log, which shows the log was
        // read.
        QCOMPARE(source->entryCount(), 5);
        const mi::Outcome o = mi::importSource(dir.entries(), *source, mi::defaultRoutes(*source));
        QVERIFY2(o.refusal.isEmpty(), qPrintable(o.refusal));
        QCOMPARE(count(dir), 5);
        // Checked both while the source is open and after it is closed: a shared-memory file never
        // appears, and neither file's bytes change.
        QVERIFY(!QFileInfo::exists(file + u"-shm"_s));
        source.reset();
        QVERIFY(!QFileInfo::exists(file + u"-shm"_s));
        QCOMPARE(sha(file), before);
        QCOMPARE(sha(file + u"-wal"_s), logBefore);
    }

    // The user may send a field elsewhere, or leave it out.
    void routesCanBeChanged()
    {
        AppDir dir(AppDir::EmptyCollection);
        const QString file = dir.file(u"coins.db"_s);
        writeNumismat(file, 10, awkwardCoins());
        auto source = mi::Source::open(file);
        QList<mi::Route> routes = mi::defaultRoutes(*source);
        for (mi::Route& r : routes) {
            // catalognum1 goes to Number instead of its default, while status and obverseimg are
            // sent to kLeftOut and so are dropped.
            if (r.source == u"catalognum1")
                r.target = u"Number"_s;
            if (r.source == u"status" || r.source == u"obverseimg")
                r.target = QString::fromLatin1(mi::kLeftOut);
        }
        // The preview covers the first two entries, one column per previewFields() name, looked up
        // by index. The Photos column lists the photos still routed, by side or caption.
        const QList<QStringList> shown = mi::preview(*source, routes, 2);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0][mi::previewFields().indexOf(u"Number"_s)], u"KM# 34"_s);
        QCOMPARE(shown[0][mi::previewFields().indexOf(u"Photos"_s)], u"Reverse, Photo 1"_s);
        Photos photos;
        const mi::Outcome o = mi::importSource(dir.entries(), *source, routes, {}, {}, photos.sink());
        QVERIFY(o.refusal.isEmpty());
        const auto rows = entries(dir);
        QCOMPARE(rows[0][u"Number"_s].toString(), u"KM# 34"_s);
        QVERIFY(!rows[0][u"Remarks"_s].toString().contains(u"Status"_s));
        // With the obverse left out, only the reverse and photo1 reach the sink.
        QCOMPARE(photos.added.size(), 2);
        QVERIFY(mi::describe(o).contains(u"Status (status): left out (as chosen)"_s));
    }

    // The command line: the password from standard input, exit status 0
    // when all was added and 1 when nothing was; a CSV file goes the CSV way.
    void commandLine()
    {
        AppDir dir(AppDir::EmptyCollection);
        const QString file = dir.file(u"guarded.db"_s);
        // A schema 9 file, guarded by a password, for the command-line run.
        writeNumismat(file, 9, awkwardCoins(), u"sésame"_s);
        const QByteArray before = sha(file);
        QString out;
        // The arguments are the source file, then the collection folder. The input is one wrong
        // line and then end of file, so the second ask gets no answer: declined, nothing added,
        // exit code 1.
        QCOMPARE(runTolvane({u"--import"_s, file, dir.path()}, "wrong\n", &out), 1);
        QVERIFY2(out.contains(u"password, which was not given"_s) && out.contains(u"Nothing was added."_s),
                 qPrintable(out));
        QCOMPARE(count(dir), 0);
        // Wrong answers on a pipe that never ends: three tries, then no.
        QCOMPARE(runTolvane({u"--import"_s, file, dir.path()}, QByteArray("wrong\n").repeated(1000) + "sésame\n", &out),
                 1);
        QVERIFY2(out.contains(u"given wrong 3 times"_s) && out.count(u"Password: "_s) == 3, qPrintable(out));
        QCOMPARE(count(dir), 0);
        // The second try is right, so all is added and the exit code is 0.
        QCOMPARE(runTolvane({u"--import"_s, file, dir.path()}, "wrong\nsésame\n", &out), 0);
        QVERIFY2(out.contains(u"4 entries were added, with 3 photos."_s), qPrintable(out));
        QVERIFY(out.contains(u"Tags (tags): 1 value as lines in Remarks"_s));
        QCOMPARE(count(dir), 4);
        QCOMPARE(sha(file), before);
        const QString csv = dir.file(u"rows.csv"_s);
        {
            QFile f(csv);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Number,Country\r\nN1,Peru\r\n");
        }
        // The CSV file needs no input. Its one data row makes the count 5.
        QCOMPARE(runTolvane({u"--import"_s, csv, dir.path()}, {}, &out), 0);
        QCOMPARE(count(dir), 5);
        // With no source or folder given, the exit code is 2, apart from the two import outcomes.
        QCOMPARE(runTolvane({u"--import"_s}, {}, &out), 2);
    }

    // The menu command: its place and caption, the password asked, the
    // preview, a field sent elsewhere in it, and the report.
    void windowImports()
    {
        testsupport::MainWindowTest t;
        QVERIFY(t.open());
        auto* fileMenu = t.w.findChild<QMenu*>(u"mnufile"_s);
        QStringList names, letters;
        // Collects object names in menu order, and each action's shortcut letter: the character
        // after its first &, lowercased.
        for (QAction* a : fileMenu->actions()) {
            names << a->objectName();
            const qsizetype amp = a->text().indexOf(u'&');
            if (amp >= 0 && amp + 1 < a->text().size())
                letters << a->text().mid(amp + 1, 1).toLower();
        }
        // The import command must sit directly after the CSV export command.
        QCOMPARE(names.indexOf(u"mnuimport"_s), names.indexOf(u"mnuexportcsv"_s) + 1);
        QCOMPARE(t.w.findChild<QAction*>(u"mnuimport"_s)->text(), u"Import from &Another Program..."_s);
        // A set the same size as the list means no two actions of the menu share a shortcut
        // letter.
        QCOMPARE(QSet<QString>(letters.begin(), letters.end()).size(), letters.size());

        const qint64 before = count(t.dir);
        const QString file = t.dir.file(u"guarded.db"_s);
        writeNumismat(file, 10, awkwardCoins(), u"pass"_s);
        // Queued answers and modal handlers are set up before the command is triggered. Each runs
        // when its dialog opens: the file chooser, the password input, then the import dialog.
        ui::FileDialogRecorder::queue(file);
        testsupport::onModal<QInputDialog>([](QInputDialog* d) {
            d->setTextValue(u"pass"_s);
            d->accept();
        });
        QStringList firstRow;
        // The import dialog is found by its object name. The catalognum1 route is changed first,
        // and the preview's first row is read after the change, so the row shows the new target.
        // Ok is clicked last.
        testsupport::onModalWidget([](QWidget* w) { return w->objectName() == u"moveinimport"; },
                                   [&](QWidget* w) {
                                       auto* box = w->findChild<QComboBox*>(u"moveinroute_catalognum1"_s);
                                       box->setCurrentText(u"Number"_s);
                                       auto* preview = w->findChild<QTableWidget*>(u"moveinpreview"_s);
                                       for (int c = 0; c < preview->columnCount(); ++c)
                                           firstRow << preview->horizontalHeaderItem(c)->text() + u'=' +
                                                           preview->item(0, c)->text();
                                       w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                                   });
        // Ok answers the question shown before adding. Two messages are then expected: the ready
        // count, and the added count.
        ui::MessageRecorder::queue(ui::Answer::Ok);
        QVERIFY(t.trigger("mnuimport"));
        QVERIFY2(firstRow.contains(u"Number=KM# 34"_s), qPrintable(firstRow.join(u", ")));
        QVERIFY(firstRow.contains(u"Denomination=5 Franken"_s));
        QVERIFY(firstRow.contains(u"Photos=Obverse, Reverse, Photo 1"_s));
        const QStringList shown = testsupport::messages();
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[0].contains(u"4 entries are ready to be added, with 3 photos."_s), qPrintable(shown[0]));
        QVERIFY2(shown[1].contains(u"4 entries were added, with 3 photos."_s), qPrintable(shown[1]));
        QCOMPARE(count(t.dir), before + 4);
        QCOMPARE(testsupport::query(t.dir.entries(), u"select count(*) from ferlo where Number = 'KM# 34'"_s).toInt(),
                 1);
        t.w.close();
    }

    // The menu command reads a package of ours into the collection open,
    // which holds entries: they are added, and the report says how many got
    // a new ID.
    void windowImportsAPackage()
    {
        testsupport::MainWindowTest t;
        QVERIFY(t.open());
        const qint64 before = count(t.dir);
        QVERIFY(before > 0);
        const QString zip = t.dir.file(u"Collection.zip"_s);
        // The package is made from the very collection it goes back into, so every ID in it is
        // taken. Every entry gets a new ID and the count doubles.
        transfer::package::exportPackage(t.dir.path(), zip);
        ui::FileDialogRecorder::queue(zip);
        QVERIFY(t.trigger("mnuimport"));
        const QStringList shown = testsupport::messages();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].contains(u"%1 entries, 0 objects and 0 photos were added.\n%1 entries got a new ID, since "
                                   "the one in the package was taken."_s.arg(before)),
                 qPrintable(shown[0]));
        QCOMPARE(count(t.dir), 2 * before);
        t.w.close();
    }

    // The collection package: read back into an empty collection it gives
    // every field, object and photo (side, caption, turns, bytes) again; a
    // changed file, or a collection that holds entries, is refused.
    void packageRoundTrip()
    {
        AppDir from(AppDir::Sample);
        // 27 bytes, including a NUL and a 0xff byte, stored as the first entry's object.
        const QByteArray object("an object's stored bytes \x00\x01\xff", 27);
        const QByteArray obverse = picture("PNG", Qt::red), further = picture("JPEG", Qt::blue);
        qint64 first = 0;
        {
            auto db = store::Database::open(from.entries());
            store::Statement min(db->handle(), u"select min(ID) from ferlo"_s);
            min.step();
            first = min.columnInt64(0);
            store::Statement set(db->handle(), u"update ferlo set OLE_Picture = ?, Notes = ? where ID = ?"_s);
            set.bind(1, object);
            set.bind(2, u"Ελλάδα, 日本, a long note "_s.repeated(20));
            set.bind(3, first);
            set.exec();
            objects::PhotoStore store(db, from.path());
            store.add(first, obverse, objects::PhotoSide::Obverse);
            // The further photo is added with a caption and then turned once. The round trip must
            // bring back its turns as well as its bytes.
            store.rotate(store.add(first, further, objects::PhotoSide::Further, u"Slab, back"_s).id, 1);
        }
        // Writing the package over the collection's own entries file is refused with a UserError.
        QVERIFY_THROWS_EXCEPTION(store::UserError, transfer::package::exportPackage(from.path(), from.entries()));
        const QString zip = from.file(u"Collection.zip"_s);
        const auto out = transfer::package::exportPackage(from.path(), zip);
        QVERIFY(out.entries > 0);
        QCOMPARE(out.objects, 1);
        QCOMPARE(out.photos, 2);
        QCOMPARE(mi::detectKind(zip), mi::Kind::Package);

        AppDir to(AppDir::EmptyCollection);
        const auto in = transfer::package::importPackage(to.path(), zip);
        QCOMPARE(in.entries, out.entries);
        // The dump keeps the ID. The target was empty, so every ID is free and the rows must come
        // back identical, IDs included.
        const auto dump = [](const AppDir& d) {
            auto db = store::Database::open(d.entries());
            store::Statement st(db->handle(), u"select * from ferlo order by ID"_s);
            QList<QVariantList> rows;
            while (st.step()) {
                QVariantList row;
                for (int i = 0; i < sqlite3_column_count(st.handle()); ++i)
                    row << st.column(i);
                rows << row;
            }
            return rows;
        };
        QCOMPARE(dump(to), dump(from));
        auto db = store::Database::open(to.entries());
        objects::PhotoStore store(db, to.path());
        // first is valid in the target too, because no ID changed on the way in.
        const QList<objects::Photo> photos = store.photosOf(first);
        QCOMPARE(photos.size(), 2);
        QCOMPARE(photos[0].side, objects::PhotoSide::Obverse);
        QCOMPARE(store.bytesOf(photos[0]), obverse);
        QCOMPARE(photos[1].caption, u"Slab, back"_s);
        QCOMPARE(photos[1].turns, 1);
        QCOMPARE(store.bytesOf(photos[1]), further);

        // A file changed after the manifest was written.
        AppDir other(AppDir::EmptyCollection);
        const QString changed = other.file(u"changed.zip"_s);
        {
            // Every member is copied while the manifest stays as it was. Only entries.csv changes,
            // so its checksum no longer matches the manifest's. 1 << 30 is the largest size read
            // for a member.
            transfer::SafeZip read;
            QVERIFY(read.open(zip));
            QList<ZipMember> members;
            for (const QString& name : read.names()) {
                QByteArray bytes;
                QVERIFY(read.read(name, qint64(1) << 30, bytes));
                if (name == u"entries.csv")
                    bytes.replace("Ελλάδα", "Hellas");
                members << ZipMember{name, bytes};
            }
            QVERIFY(writeZip(changed, members));
        }
        try {
            transfer::package::importPackage(other.path(), changed);
            QFAIL("a changed package was read");
        } catch (const store::UserError& e) {
            QVERIFY2(e.message().contains(u"checksum differs"_s), qPrintable(e.message()));
        }
        // The refused package adds no entry to the empty collection.
        QCOMPARE(count(other), 0);
    }

    // A package read into a collection that holds entries adds its own:
    // those already there stay as they were; each new one is the package's
    // byte for byte, with its object and photos (sides, captions, turns),
    // under its own ID while that is free, else the next after the largest.
    // A photo refused at the end writes nothing, entries included.
    void packageAddsToACollectionWithEntries()
    {
        AppDir from(AppDir::Sample);
        // 11 bytes, with a NUL, a CR LF pair and a 0xff byte.
        const QByteArray object("\x00object\r\n\xff", 11);
        const QByteArray obverse = picture("PNG", Qt::red), reverse = picture("JPEG", Qt::blue),
                         further = picture("PNG", Qt::green, 40, 30);
        QList<qint64> fromIds;
        for (const QVariant& v : testsupport::queryColumn(from.entries(), u"select ID from ferlo order by ID"_s))
            fromIds << v.toLongLong();
        QVERIFY(fromIds.size() >= 3);
        {
            auto db = store::Database::open(from.entries());
            store::Statement set(
                db->handle(),
                u"update ferlo set OLE_Picture = ?1, Notes = ?2, Topic = ?3, Remarks = ?4 where ID = ?5"_s);
            set.bind(1, object);
            // CR LF and LF line ends, a blank line, spaces at both ends, several scripts and an
            // emoji flag, repeated 30 times. Each must come back exactly through the package's
            // CSV.
            set.bind(2, u"Zeile eins\r\nZeile zwei\n\n  Ελλάδα, 日本 🇨🇭  "_s.repeated(30));
            set.bind(3, u"  spaces at both ends, \"quotes\", commas  "_s);
            set.bind(4, u""_s); // an empty text, apart from no value
            set.bind(5, fromIds[0]);
            set.exec();
            objects::PhotoStore store(db, from.path());
            store.add(fromIds[0], obverse, objects::PhotoSide::Obverse);
            store.rotate(store.add(fromIds[0], further, objects::PhotoSide::Further, u"Slab, back"_s).id, 3);
            // The third entry gets a reverse photo, so two entries carry photos and their sides
            // differ.
            store.add(fromIds[2], reverse, objects::PhotoSide::Reverse);
        }
        const QString zip = from.file(u"Collection.zip"_s);
        transfer::package::exportPackage(from.path(), zip);
        // The package's hash, compared after each import to show reading it changes nothing.
        const QByteArray zipBefore = sha(zip);

        // The collection it goes into: the sample entries, the second of
        // them deleted (its ID free again), one photo of its own.
        AppDir to(AppDir::Sample);
        // The second ID is deleted, so the package's entry with that ID is expected to keep it.
        // The photo "mine" on the first entry must stay as it was.
        testsupport::query(to.entries(), u"delete from ferlo where ID = ?1"_s, {fromIds[1]});
        {
            auto db = store::Database::open(to.entries());
            objects::PhotoStore(db, to.path()).add(fromIds[0], reverse, objects::PhotoSide::Obverse, u"mine"_s);
        }
        const QMap<qint64, QVariantList> had = rowsById(to);
        const QStringList hadPhotos = photosShown(to, fromIds[0]);
        qint64 top = testsupport::query(to.entries(), u"select max(seq) from sqlite_sequence where name = 'ferlo'"_s)
                         .toLongLong();
        // New IDs count up from the larger of the table's sequence and its largest ID.
        top = std::max(top, had.lastKey());
        QMap<qint64, qint64> expected; // ID in the package -> ID it gets
        // For example, with package IDs 1, 2 and 3, a target holding 1 and 3, and top 3: package 1
        // gets 4, 2 keeps 2, and 3 gets 5.
        for (qint64 id : fromIds)
            expected[id] = had.contains(id) ? ++top : id;

        const auto counts = transfer::package::importPackage(to.path(), zip);
        QCOMPARE(counts.entries, fromIds.size());
        QCOMPARE(counts.objects, 1);
        QCOMPARE(counts.photos, 3);
        // Only the entry whose ID was deleted keeps its own, so every other one gets a new ID.
        QCOMPARE(counts.newIds, fromIds.size() - 1);
        QCOMPARE(sha(zip), zipBefore);

        const QMap<qint64, QVariantList> now = rowsById(to), source = rowsById(from);
        QCOMPARE(now.size(), had.size() + fromIds.size());
        for (auto it = had.constBegin(); it != had.constEnd(); ++it)
            QCOMPARE(now.value(it.key()), it.value());
        for (qint64 id : fromIds)
            QCOMPARE(now.value(expected[id]), source.value(id));
        QCOMPARE(photosShown(to, fromIds[0]), hadPhotos);
        QCOMPARE(photosShown(to, expected[fromIds[0]]), photosShown(from, fromIds[0]));
        QCOMPARE(photosShown(to, expected[fromIds[2]]), photosShown(from, fromIds[2]));
        // The first entry's two photos (obverse, and further with its caption and three turns)
        // arrive under its new ID.
        QCOMPARE(photosShown(to, expected[fromIds[0]]).size(), 2);

        // Stopped after its first photo was written: nothing added.
        const QStringList filesBefore = QDir(to.path() + u"/Photos"_s).entryList(QDir::Files);
        const auto nothingAdded = [&] {
            QCOMPARE(rowsById(to), now);
            QCOMPARE(testsupport::query(to.entries(), u"select count(*) from photos"_s).toLongLong(), 4);
            QCOMPARE(QDir(to.path() + u"/Photos"_s).entryList(QDir::Files), filesBefore);
            QCOMPARE(QDir(to.path() + u"/Photos/.part"_s).entryList(QDir::Files | QDir::Hidden), QStringList());
        };
        QList<int> steps;
        // Progress is in thousandths. The callback returns false at the first report above 500,
        // which stops the import; the test expects that last report to be 666.
        const auto stopped = transfer::package::importPackage(to.path(), zip, [&](int permille) {
            steps << permille;
            return permille <= 500;
        });
        QVERIFY(stopped.cancelled);
        QCOMPARE(stopped.entries, 0);
        QCOMPARE(steps.last(), 666);
        nothingAdded();
        // The later cases assume the state nothingAdded checked, so the test ends at the first
        // failure.
        if (QTest::currentTestFailed())
            return;

        // A copy of the package whose last photo holds other bytes (its
        // checksum made to match), its manifest then changed by edit.
        const auto repack = [&](const QString& out, const QByteArray& lastBytes,
                                const std::function<void(QJsonObject&, const QString&)>& edit) {
            transfer::SafeZip read;
            QByteArray manifest;
            if (!read.open(zip) || !read.read(u"manifest.json"_s, 1 << 20, manifest))
                return false;
            QJsonObject m = QJsonDocument::fromJson(manifest).object();
            // The last photo record's file name, which is the member whose bytes are replaced.
            const QString last = m[u"photos"_s].toArray().last()[u"file"_s].toString();
            QJsonObject files = m[u"files"_s].toObject();
            files[last] = QString::fromLatin1(QCryptographicHash::hash(lastBytes, QCryptographicHash::Sha256).toHex());
            m[u"files"_s] = files;
            if (edit)
                edit(m, last);
            QList<ZipMember> members;
            for (const QString& name : read.names()) {
                QByteArray bytes;
                if (!read.read(name, qint64(1) << 30, bytes))
                    return false;
                // Every member is copied as it was, except the replaced photo file and the
                // rewritten manifest.
                members << ZipMember{name, name == last               ? lastBytes
                                           : name == u"manifest.json" ? QJsonDocument(m).toJson()
                                                                      : bytes};
            }
            return writeZip(out, members);
        };

        // The same package with its last photo no picture: refused at the
        // last photo, nothing added.
        const QString bad = from.file(u"Bad.zip"_s);
        // No edit: the last photo's bytes are plain text, not an image.
        QVERIFY(repack(bad, "no picture at all", {}));
        try {
            transfer::package::importPackage(to.path(), bad);
            QFAIL("a package with a photo that is no picture was read");
        } catch (const store::UserError& e) {
            QVERIFY2(e.message().contains(u"cannot be taken"_s) && e.message().endsWith(u"Nothing was added."_s),
                     qPrintable(e.message()));
        }
        nothingAdded();
        if (QTest::currentTestFailed())
            return;

        // A few kilobytes naming one picture of a megabyte for many photos:
        // refused once that picture has been unpacked past its share.
        const QString shared = from.file(u"Shared.zip"_s);
        QImage flat(580, 580, QImage::Format_RGB32);
        flat.fill(Qt::blue);
        QByteArray big;
        QBuffer buffer(&big);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(flat.save(&buffer, "PNG", 100)); // stored, not compressed
        // The edit replaces the photo list with 80 records on the first entry, all naming the same
        // roughly 1 MB file, each with an empty side.
        QVERIFY(repack(shared, big, [&](QJsonObject& m, const QString& last) {
            QJsonArray photos;
            for (int i = 0; i < 80; ++i)
                photos << QJsonObject{{u"entry"_s, fromIds[0]}, {u"file"_s, last}, {u"side"_s, u""_s}};
            m[u"photos"_s] = photos;
        }));
        // The flat picture compresses well, so the whole package stays under 64 KiB while its 80
        // records would unpack to about 80 MB.
        QVERIFY(QFileInfo(shared).size() < (64 << 10));
        try {
            transfer::package::importPackage(to.path(), shared);
            QFAIL("a package naming one picture too often was read");
        } catch (const store::UserError& e) {
            QVERIFY2(e.message().contains(u"named so many times"_s) && e.message().endsWith(u"Nothing was added."_s),
                     qPrintable(e.message()));
        }
        nothingAdded();
        if (QTest::currentTestFailed())
            return;

        // The command line adds it as well.
        QString out;
        // After the refused packages, the command line imports the unchanged one into the same
        // collection. It adds a second copy of each entry and leaves the package's bytes
        // unchanged.
        QCOMPARE(runTolvane({u"--import"_s, zip, to.path()}, {}, &out), 0);
        QVERIFY2(out.contains(u"1 objects and 3 photos were added."_s), qPrintable(out));
        QCOMPARE(rowsById(to).size(), now.size() + fromIds.size());
        QCOMPARE(sha(zip), zipBefore);
    }

    // Refusals: a clear reason, nothing written, the source as it was.
    void refusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // Each reason is a substring the refusal text must contain.
        QTest::newRow("ZIP name going up") << u"up"_s << u"outside the folder"_s;
        QTest::newRow("ZIP name absolute") << u"absolute"_s << u"outside the folder"_s;
        QTest::newRow("ZIP member a link") << u"link"_s << u"is a link"_s;
        QTest::newRow("ZIP member twice") << u"twice"_s << u"twice"_s;
        QTest::newRow("ZIP bomb") << u"bomb"_s << u"would unpack to"_s;
        QTest::newRow("ZIP damaged") << u"damaged zip"_s << u"damaged"_s;
        QTest::newRow("XML entity") << u"entity"_s << u"entities"_s;
        QTest::newRow("XML huge text") << u"huge text"_s << u"more than"_s;
        QTest::newRow("XML not well formed") << u"bad xml"_s << u"XML is damaged"_s;
        QTest::newRow("photo no picture") << u"no picture"_s << u"no picture"_s;
        QTest::newRow("photo claims enormous size") << u"enormous"_s << u"claims 100000 x 100000 pixels"_s;
        QTest::newRow("another program's SQLite") << u"other sqlite"_s << u"not an OpenNumismat collection"_s;
        QTest::newRow("damaged SQLite") << u"damaged sqlite"_s << u"damaged"_s;
        QTest::newRow("no kind known") << u"binary"_s << u"neither"_s;
        QTest::newRow("coins a view without end") << u"view"_s << u"\"coins\" is a view, not a table"_s;
        QTest::newRow("one picture named too often") << u"shared"_s << u"named so many times"_s;
        QTest::newRow("ZIP sizes lie") << u"lying zip"_s << u"shorter than the ZIP's list of files says"_s;
        QTest::newRow("XML huge attribute") << u"huge attribute"_s << u"more than 18 MB"_s;
        QTest::newRow("XML long attribute") << u"long attribute"_s << u"an attribute of 2048 KB"_s;
        QTest::newRow("XML huge inline picture") << u"huge inline"_s << u"more than 48 MB"_s;
        QTest::newRow("photo JPEG cut short") << u"cut jpeg"_s << u"damaged"_s;
        QTest::newRow("photo BMP claiming more than it holds") << u"lying bmp"_s << u"damaged"_s;
    }
    void refusals()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        AppDir dir(AppDir::EmptyCollection);
        // The file has no extension, so only its content can decide what kind of source it is.
        const QString file = dir.file(u"source"_s);
        const QByteArray xml = tellicoXml({TellicoEntry{{{u"country"_s, u"Peru"_s}}}}, {}, false);
        const QByteArray png = picture("PNG", Qt::red);
        if (kind == u"up")
            QVERIFY(writeZip(file, {{u"tellico.xml"_s, xml}, {u"images/../../evil.png"_s, png}}));
        else if (kind == u"absolute")
            QVERIFY(writeZip(file, {{u"tellico.xml"_s, xml}, {u"/tmp/evil.png"_s, png}}));
        else if (kind == u"link")
            QVERIFY(writeZip(file, {{u"tellico.xml"_s, xml}, {u"images/a.png"_s, "/etc/passwd", true}}));
        else if (kind == u"twice") {
            // The second member's name differs only in its last character and has the same length.
            // renameInPlace can then make both names tellico.xml without moving any offset in the
            // archive.
            QVERIFY(writeZip(file, {{u"tellico.xml"_s, xml}, {u"tellico.xmX"_s, xml}}));
            renameInPlace(file, "tellico.xmX", "tellico.xml");
        } else if (kind == u"bomb")
            QVERIFY(writeZip(file, {{u"tellico.xml"_s, xml}, {u"images/zeros"_s, QByteArray(64 << 20, '\0')}}));
        else if (kind == u"damaged zip") {
            // The 4000 spaces make the member long enough that the 8 bytes written at offset 60
            // fall inside its compressed data. That data starts after the 30-byte local header and
            // the 11-character name.
            QVERIFY(writeZip(file, {{u"tellico.xml"_s, xml + QByteArray(4000, ' ')}}));
            QFile f(file);
            f.open(QIODevice::ReadWrite);
            f.seek(60);
            f.write("XXXXXXXX");
        } else if (kind == u"shared") {
            // One picture of a megabyte packed into a few kilobytes, named by
            // more entries than its share allows.
            QImage flat(580, 580, QImage::Format_RGB32);
            flat.fill(Qt::blue);
            QByteArray big;
            QBuffer buffer(&big);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(flat.save(&buffer, "PNG", 100)); // stored, not compressed
            // Between 900 KiB and 1 MiB, so the 80 entries naming it add up to about 80 MB.
            QVERIFY(big.size() > (900 << 10) && big.size() < (1 << 20));
            const QList<TellicoEntry> many(80, TellicoEntry{{{u"obverse"_s, u"one.png"_s}}});
            QVERIFY(writeZip(file, {{u"tellico.xml"_s, tellicoXml(many, {{u"one.png"_s, big}}, false)},
                                    {u"images/one.png"_s, big}}));
            QVERIFY(QFileInfo(file).size() < (64 << 10));
        } else if (kind == u"lying zip") {
            // The member's size, in its header and the list alike, larger
            // than what it unpacks to.
            QVERIFY(writeZip(file, {{u"tellico.xml"_s, xml}}));
            QFile f(file);
            f.open(QIODevice::ReadWrite);
            QByteArray all = f.readAll();
            // grow reads a little-endian 32-bit number at the given offset, adds 1000 to it and
            // writes it back in the same byte order.
            const auto grow = [&](qsizetype at) {
                quint32 v = 0;
                for (int i = 3; i >= 0; --i)
                    v = v << 8 | uchar(all[at + i]);
                v += 1000;
                for (int i = 0; i < 4; ++i)
                    all[at + i] = char(v >> (8 * i) & 0xFF);
            };
            // In the ZIP format, offset 22 of a local header and offset 24 of a central directory
            // entry hold the uncompressed size. Growing both keeps them in agreement, and each
            // claims 1000 bytes more than the member unpacks to.
            grow(all.indexOf("PK\x03\x04") + 22);
            grow(all.indexOf("PK\x01\x02") + 24);
            f.seek(0);
            f.write(all);
        } else if (kind == u"entity" || kind == u"huge text" || kind == u"bad xml" || kind == u"huge attribute" ||
                   kind == u"long attribute" || kind == u"huge inline") {
            QByteArray bad = xml;
            // An attribute of 20 MiB or 2 MiB of x characters is put into the first entry's start
            // tag.
            if (kind == u"huge attribute" || kind == u"long attribute")
                bad.replace("<entry id=\"1\"",
                            QByteArray("<entry id=\"1\" note=\"")
                                .append(QByteArray(kind == u"huge attribute" ? 20 << 20 : 2 << 20, 'x'))
                                .append('"'));
            else if (kind == u"huge inline")
                bad.replace(
                    "<images>",
                    QByteArray("<images><image id=\"a.png\">").append(QByteArray(49 << 20, 'A')).append("</image>"));
            else if (kind == u"entity")
                bad.replace("<tellico ", "<!DOCTYPE tellico [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;\">]>\n"
                                         "<tellico ");
            else if (kind == u"huge text")
                bad.replace("Peru", QByteArray(17 << 20, 'x'));
            else
                bad.replace("</entry>", "</entr>");
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            f.write(bad);
        } else if (kind == u"no picture" || kind == u"enormous" || kind == u"cut jpeg" || kind == u"lying bmp") {
            Coin c;
            c.values = {{u"country"_s, u"Peru"_s}};
            // The default photo bytes, kept for "no picture", are plain text.
            QByteArray bytes("GIF? no");
            if (kind == u"enormous") {
                bytes = pngClaiming(100000, 100000);
            } else if (kind == u"cut jpeg") {
                // Varied pixels make the JPEG carry real data. It is cut to two thirds of its
                // size, and Qt's reader still decodes it, as checked. The refusal must therefore
                // come from the import's own check.
                QImage shades(200, 200, QImage::Format_RGB32);
                for (int y = 0; y < shades.height(); ++y)
                    for (int x = 0; x < shades.width(); ++x)
                        shades.setPixel(x, y, qRgb(x, y, (x * y) & 0xFF));
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly | QIODevice::Truncate);
                QVERIFY(shades.save(&buffer, "JPEG", 90));
                bytes.truncate(bytes.size() * 2 / 3);
                // Its reader still draws it, the rest made up.
                QVERIFY(!QImage::fromData(bytes).isNull());
            } else if (kind == u"lying bmp") {
                // 154 bytes claiming 8000 x 8000 pixels of 24 bits.
                bytes = QByteArray("BM", 2);
                const auto le32 = [&](quint32 v) {
                    for (int i = 0; i < 4; ++i)
                        bytes.append(char(v >> (8 * i) & 0xFF));
                };
                le32(154);
                le32(0);
                le32(54);
                le32(40);
                le32(8000);
                le32(8000);
                bytes.append("\x01\x00\x18\x00", 4);
                for (int i = 0; i < 6; ++i)
                    le32(0);
                bytes.append(QByteArray(100, '\x55'));
                QCOMPARE(bytes.size(), 154);
            }
            c.photos = {{u"obverseimg"_s, bytes}};
            // A coin without photos comes first, so the refusal comes after one entry has already
            // been read.
            writeNumismat(file, 10, {Coin{{{u"country"_s, u"Chile"_s}}, {}, {}}, c});
        } else if (kind == u"view") {
            // The view's recursive query has no end condition and yields rows without end. The
            // source must be refused by the table's type before rows are read.
            writeNumismat(file, 10, {});
            Sql db(file);
            db.exec(u"DROP TABLE coins"_s);
            db.exec(u"CREATE VIEW coins AS WITH RECURSIVE n(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM n) "
                    "SELECT id, 'Peru' AS country, id AS sort_id FROM n"_s);
        } else if (kind == u"other sqlite") {
            // A SQLite file with a settings table, but of another type, and no coins table.
            Sql db(file);
            db.exec(u"CREATE TABLE settings (title TEXT, value TEXT)"_s);
            db.exec(u"INSERT INTO settings VALUES ('Type', 'SomethingElse')"_s);
        } else if (kind == u"damaged sqlite") {
            // 300 rows, each with a 100-character country, spread over many pages. 200 bytes of
            // 0x7f are then written at offset 100 of every 4096-byte page from the fourth on.
            QList<Coin> many;
            for (int i = 0; i < 300; ++i)
                many << Coin{{{u"country"_s, QString(u"Land "_s).repeated(20)}}, {}, {}};
            writeNumismat(file, 10, many);
            QFile f(file);
            f.open(QIODevice::ReadWrite);
            for (qint64 at = 4096 * 3; at < f.size(); at += 4096) {
                f.seek(at + 100);
                f.write(QByteArray(200, '\x7f'));
            }
        } else {
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            // 10 bytes that are neither SQLite, ZIP nor XML.
            f.write(QByteArray("\x00\x01\x02garbage", 10));
        }
        const QByteArray before = sha(file);
        auto source = mi::Source::open(file);
        Photos photos;
        // A source refused on opening is imported with empty routes, so its refusal still reaches
        // the Outcome. Otherwise the default routes and the sink are used, so photo refusals
        // happen during the import.
        const mi::Outcome o =
            source->refusal().isEmpty()
                ? mi::importSource(dir.entries(), *source, mi::defaultRoutes(*source), {}, {}, photos.sink())
                : mi::importSource(dir.entries(), *source, {});
        QVERIFY2(o.refusal.contains(reason), qPrintable(o.refusal));
        QVERIFY(mi::describe(o).endsWith(u"Nothing was added."_s));
        QCOMPARE(o.added, 0);
        QCOMPARE(count(dir), 0);
        // Photos taken before the refusal are discarded with the entries.
        QVERIFY(photos.added.isEmpty() || (photos.discarded > 0 && photos.placed == 0));
        source.reset();
        QCOMPARE(sha(file), before);
    }

    // Cancel in the progress, or No when asked, writes nothing; so does a
    // photo the store refuses, or files it cannot put in place: the files
    // written are discarded with the rolled back entries.
    void stoppingWritesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel in the progress") << u"cancel"_s;
        QTest::newRow("no to the question") << u"confirm"_s;
        QTest::newRow("photo store refuses") << u"store"_s;
        QTest::newRow("photo files cannot be placed") << u"place"_s;
    }
    void stoppingWritesNothing()
    {
        QFETCH(QString, how);
        AppDir dir(AppDir::EmptyCollection);
        const QString file = dir.file(u"coins.db"_s);
        writeNumismat(file, 10, awkwardCoins());
        auto source = mi::Source::open(file);
        Photos photos;
        mi::PhotoSink sink = photos.sink();
        if (how == u"store")
            sink.add = [&](store::Database&, qint64 e, const QByteArray& b, const QString& s, const QString& c) {
                if (!photos.added.isEmpty())
                    throw store::StoreError(u"the disk is full"_s);
                photos.added << AddedPhoto{e, b, s, c};
            };
        // This throws when the photo files are to be put in place, after all entries and photos
        // were taken.
        if (how == u"place")
            sink.place = [] { throw store::StoreError(u"the disk is full"_s); };
        // done counts processed entries. For "cancel", false comes once two are done, after the
        // first entry and its photos.
        const auto progress = [&](qint64 done, qint64) {
            if (how == u"cancel") // past the first entry and its photos
                return done < 2;
            return true;
        };
        const mi::Outcome o = mi::importSource(
            dir.entries(), *source, mi::defaultRoutes(*source), progress,
            [&](const mi::Outcome&) { return how != u"confirm"; }, sink);
        QCOMPARE(o.added, 0);
        QCOMPARE(o.photos, 0);
        QCOMPARE(count(dir), 0);
        // Every case took at least one photo before stopping. The discard callback ran exactly
        // once and place never did.
        QVERIFY(!photos.added.isEmpty());
        QCOMPARE(photos.placed, 0);
        QCOMPARE(photos.discarded, 1);
        if (how == u"store" || how == u"place")
            QVERIFY2(o.refusal.contains(u"the disk is full"_s), qPrintable(o.refusal));
        else
            QVERIFY(o.cancelled);
        QCOMPARE(mi::describe(o).contains(u"Nothing was added."_s), true);
    }

    // With the collection's own photo store, entries and photos are one
    // transaction: a photo the store refuses after others were written
    // leaves no entry, no photo row and no file; a cancel after photos were
    // written the same.
    void photosAndEntriesLandTogether_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a photo refused in the middle") << u"refused"_s;
        QTest::newRow("cancel after photos were written") << u"cancel"_s;
    }
    void photosAndEntriesLandTogether()
    {
        QFETCH(QString, how);
        AppDir dir(AppDir::EmptyCollection);
        const QString file = dir.file(u"coins.db"_s);
        QList<Coin> coins = awkwardCoins();
        // A picture Qt reads but the store does not take: a PPM.
        const QByteArray ppm = QByteArray("P6\n2 2\n255\n") + QByteArray(12, '\x40');
        // Inserted second, so the Swiss coin's photos are written before the PPM is reached. For
        // "cancel" the PPM is removed, so only the cancel can stop the import.
        coins.insert(1, Coin{{{u"country"_s, u"Chile"_s}},
                             {{u"obverseimg"_s, picture("PNG", Qt::green)}, {u"reverseimg"_s, ppm}},
                             {}});
        if (how == u"cancel")
            coins[1].photos.removeLast();
        writeNumismat(file, 10, coins);
        auto source = mi::Source::open(file);
        const mi::Outcome o = mi::importSource(
            dir.entries(), *source, mi::defaultRoutes(*source),
            [&](qint64 done, qint64) { return how != u"cancel" || done < 2; }, {}, mi::collectionPhotos(dir.path()));
        if (how == u"refused")
            QVERIFY2(o.refusal.contains(u"not a picture Coin Tolvane can read"_s), qPrintable(o.refusal));
        else
            QVERIFY(o.cancelled);
        QCOMPARE(o.added, 0);
        QCOMPARE(count(dir), 0);
        {
            auto db = store::Database::open(dir.entries());
            // ensureTable makes sure the photos table exists, so the count works even if the
            // import never created it.
            objects::PhotoStore::ensureTable(*db);
            QCOMPARE(testsupport::query(dir.entries(), u"select count(*) from photos"_s).toLongLong(), 0);
        }
        const QString photosDir = dir.path() + u"/Photos"_s;
        // The Photos folder, its .part folder and its .thumbnails folder must all be empty.
        QCOMPARE(QDir(photosDir).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(QDir(photosDir + u"/.part"_s).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(QDir(photosDir + u"/.thumbnails"_s).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // "tolvane --import" killed at random moments of its run: the
    // collection holds every entry with every photo, or none of them, and
    // every photo row names a whole file. A start clears the files a kill
    // left without a row.
    void killedImportLeavesAllOrNothing()
    {
        AppDir dir(AppDir::EmptyCollection);
        const QString file = dir.file(u"coins.db"_s);
        QList<Coin> coins;
        // 60 coins with two small photos each, coloured by i, give 120 photo rows after a whole
        // run.
        for (int i = 0; i < 60; ++i)
            coins << Coin{{{u"country"_s, u"Land %1"_s.arg(i)}},
                          {{u"obverseimg"_s, picture("PNG", QColor(i, 0, 0), 64, 64)},
                           {u"reverseimg"_s, picture("JPEG", QColor(0, i, 0), 64, 64)}},
                          {}};
        writeNumismat(file, 10, coins);
        const auto photoRows = [&] {
            return testsupport::query(dir.entries(), u"select count(*) from photos"_s).toLongLong();
        };
        // One whole run first: how long an import takes here, and what it
        // leaves; then the collection is emptied again.
        QElapsedTimer whole;
        whole.start();
        QString out;
        QCOMPARE(runTolvane({u"--import"_s, file, dir.path()}, {}, &out), 0);
        // At least 1 ms, because the bound given to the random generator must be positive.
        const qint64 span = qMax<qint64>(whole.elapsed(), 1);
        QCOMPARE(count(dir), 60);
        QCOMPARE(photoRows(), 120);
        const auto empty = [&] {
            auto db = store::Database::open(dir.entries());
            db->exec(u"delete from ferlo"_s);
            db->exec(u"delete from photos"_s);
            // clearUnreferenced handles the photo files no row lists any more, and the set-aside
            // folder is then deleted, so the next round starts empty.
            objects::PhotoStore(*db, dir.path()).clearUnreferenced();
            // The photo files no row lists are set aside whole; the user
            // deletes them there.
            QDir(store::setAsideFolder(store::photosFolder(dir.path()))).removeRecursively();
        };
        empty();
        // A fixed seed, so the kill moments are the same on every run of the test.
        QRandomGenerator rng(20261214);
        int kept = 0, none = 0;
        for (int round = 0; round < 12; ++round) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(u"DISPLAY"_s);
            env.remove(u"QT_QPA_PLATFORM"_s);
            p.setProcessEnvironment(env);
            p.start(tolvane(), {u"--import"_s, file, dir.path()});
            QVERIFY(p.waitForStarted());
            // Sleeps a random time below the length of one whole run, then sends SIGKILL, which
            // the program cannot catch or clean up after.
            QThread::msleep(rng.bounded(quint32(span)));
            ::kill(pid_t(p.processId()), SIGKILL);
            p.waitForFinished(-1);
            // The entries file must be a sound database after every kill.
            QCOMPARE(testsupport::query(dir.entries(), u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
            const qint64 entries = count(dir);
            QVERIFY2(entries == 0 || entries == 60, qPrintable(u"round %1: %2 entries"_s.arg(round).arg(entries)));
            if (entries) {
                QCOMPARE(photoRows(), 120);
                // Each photo row's file must exist under Photos with exactly the size the row
                // records, so no row names a cut file.
                for (const QVariant& v :
                     testsupport::queryColumn(dir.entries(), u"select file || '|' || bytes from photos"_s)) {
                    const QStringList r = v.toString().split(u'|');
                    QCOMPARE(QFileInfo(dir.path() + u"/Photos/"_s + r[0]).size(), r[1].toLongLong());
                }
                ++kept;
            } else {
                QCOMPARE(photoRows(), 0);
                ++none;
            }
            empty();
            // After empty(), no file may remain anywhere under Photos, hidden subfolders included.
            QDirIterator left(dir.path() + u"/Photos"_s, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            QVERIFY2(!left.hasNext(),
                     qPrintable(u"round %1: %2 left"_s.arg(round).arg(left.hasNext() ? left.next() : QString())));
        }
        // How the kills split between whole imports and none; both outcomes are allowed.
        qInfo("%d kills: %d left the whole import, %d nothing", kept + none, kept, none);
    }
};

QTEST_MAIN(TestMoveIn)
#include "tst_movein.moc"
