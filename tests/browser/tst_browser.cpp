// The collection browser: its listing (order, filter, totals, following
// writes), the CSV export read back, thumbnails, and the window driven
// beside the main window.

#include "browser/browsermodel.h"
#include "browser/browserwindow.h"
#include "browser/columns.h"
#include "browser/csvwriter.h"
#include "browser/listing.h"
#include "browser/pagecache.h"
#include "browser/thumbnails.h"
#include "objects/photostore.h"
#include "store/database.h"
#include "store/fields.h"
#include "store/objectformat.h"
#include "store/photofiles.h"
#include "store/recordset.h"
#include "store/storeerror.h"
#include "support/mainwindowtest.h"
#include "support/testsupport.h"
#include "support/writetargets.h"

#include <QAction>
#include <QBuffer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStringDecoder>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>
#include <set>
#include <sys/stat.h>

using browser::Listing;
using namespace Qt::StringLiterals;
using testsupport::AppDir;

namespace {

// A field's text, a byte order mark at its start kept: only the one at the
// start of the file is the file's.
QString fieldText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8(bytes);
}

// A small RFC 4180 reader, independent of the writer: quoted fields may hold
// commas, doubled quotes and line ends; records end at CR LF (or LF).
std::vector<QStringList> parseCsv(const QByteArray& bytes, QString* error)
{
    std::vector<QStringList> records;
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    QStringList record;
    QByteArray field;
    bool quoted = false, inQuotes = false, any = false;
    for (qsizetype i = 0; i < b.size(); ++i) {
        const char c = b[i];
        if (inQuotes) {
            if (c == '"') {
                if (i + 1 < b.size() && b[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"') {
            if (!field.isEmpty() || quoted) {
                *error = QStringLiteral("quote inside an unquoted field at byte %1").arg(i);
                return {};
            }
            quoted = inQuotes = any = true;
        } else if (c == ',') {
            record << fieldText(field);
            field.clear();
            quoted = false;
            any = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && (i + 1 >= b.size() || b[i + 1] != '\n')) {
                *error = QStringLiteral("bare CR at byte %1").arg(i);
                return {};
            }
            if (c == '\r')
                ++i;
            record << fieldText(field);
            records.push_back(record);
            record.clear();
            field.clear();
            quoted = any = false;
        } else {
            if (quoted) {
                *error = QStringLiteral("text after a closing quote at byte %1").arg(i);
                return {};
            }
            field += c;
            any = true;
        }
    }
    if (inQuotes)
        *error = QStringLiteral("quote left open");
    else if (any || !field.isEmpty())
        *error = QStringLiteral("last record without its line end");
    return records;
}

// Rows the tests search, sort and export, beside the sample collection.
struct Row {
    const char* number;
    const char* country;
    const char* topic;
    const char* metal;
    double purchase;
    double present;
};
const Row kRows[] = {
    {"A-1", "Österreich", "Alpine thaler", "Silver .900", 10.25, 30.5},
    {"A-2", "Oslo mint", "Norse krone", "Bronze", 1.1, 2.2},
    {"A-3", "OSTERREICH", "Kaiser \"Franz\", Joseph", "Gold", 200, 450.75},
    {"A-4", "Zambia", "50% off, back\\slash", "Nickel", 0.05, 0.1},
    {"A-5", "Ísland", "Line one\r\nline two", "Aluminium", 3, 4},
    {"A-6", "Ålesund", "  leading spaces", "Silver", 7.77, 0.1 + 0.2}, // more decimals than the box writes
};

void addRows(const QString& file)
{
    auto db = store::Database::open(file);
    store::Statement st(db->handle(),
                        QStringLiteral("INSERT INTO ferlo (Number, Country, Topic, Metal, Purchase, "
                                       "Present_day, Copy, ferlo) VALUES (?1,?2,?3,?4,?5,?6,'No','Ferlo')"));
    for (const Row& r : kRows) {
        st.reset();
        st.bind(1, QString::fromUtf8(r.number));
        st.bind(2, QString::fromUtf8(r.country));
        st.bind(3, QString::fromUtf8(r.topic));
        st.bind(4, QString::fromUtf8(r.metal));
        st.bind(5, r.purchase);
        st.bind(6, r.present);
        st.exec();
    }
}

// The rows a filter must let through, worked out the slow way: every field
// read, folded by Qt and searched.
std::set<qint64> expectedMatches(const QString& file, const QStringList& fields, const QString& text)
{
    const browser::TextFilter f(text);
    auto db = store::Database::open(file);
    QStringList cols;
    for (const QString& c : fields)
        cols << u'"' + c + u'"';
    store::Statement st(db->handle(), u"SELECT rowid, " + cols.join(u',') + u" FROM ferlo");
    std::set<qint64> out;
    while (st.step()) {
        bool all = true;
        for (const std::string& w : f.words()) {
            bool found = false;
            for (int i = 0; i < fields.size() && !found; ++i)
                found = browser::foldText(browser::valueText(fields[i], st.column(i + 1))).find(w) != std::string::npos;
            all = all && found;
        }
        if (all)
            out.insert(st.columnInt64(0));
    }
    return out;
}

std::set<qint64> keysOf(const Listing& l)
{
    std::set<qint64> out;
    for (int i = 0; i < l.size(); ++i)
        out.insert(l.keyAt(i));
    return out;
}

QStringList searchedFields()
{
    QStringList f = browser::defaultColumns();
    f.removeAll(QStringLiteral("OLE_Picture"));
    return f;
}

QByteArray pngObject(const QString& name = QStringLiteral("coin.png"))
{
    QImage img(120, 60, QImage::Format_RGB32);
    img.fill(Qt::darkYellow);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    store::EntryObject o;
    o.fileName = name;
    o.mediaType = QStringLiteral("image/png");
    o.data = png;
    return *store::encodeObject(o).value;
}

} // namespace

class TestBrowser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { CHECK_CLEAN(); }

    void pageCacheKeepsThePagesUsedLast();

    void filterTakesAnyTextAsPlainText_data();
    void filterTakesAnyTextAsPlainText();
    void narrowingAgreesWithAFullScan();
    void sortFollowsTheEntryOrder_data();
    void sortFollowsTheEntryOrder();
    void totalsAreExactSums();
    void firstScreenThenTheWholeList();
    void followsWritesOfAnyRecordSet();
    void showsTheEntriesOfOneValue();
    void csvReadsBackAsStored();
    void thumbnails();
    void photoThumbnailsWrittenInTheCollectionOnly();

    void opensFromTheToolsMenu();
    void totalLineSaysWhenItCannotAdd_data();
    void totalLineSaysWhenItCannotAdd();
    void sortsByHeading();
    void filtersWithAccentsAndWords();
    void filterLooksInFieldsNotShown_data();
    void filterLooksInFieldsNotShown();
    void doubleClickShowsTheEntryInTheMainWindow();
    void mainWindowEditsAppear();
    void remembersColumnsAndSort();
    void exportFromTheWindow();
    void exportRefusesTheCollectionAndDevices_data();
    void exportRefusesTheCollectionAndDevices();

private:
    QTemporaryDir m_settings;
};

void TestBrowser::initTestCase()
{
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
}

void TestBrowser::init()
{
    QSettings().clear();
    testsupport::begin();
}

// The page cache reads a row's whole page once, keeps the pages used last,
// and keeps nothing of a read that fails.
void TestBrowser::pageCacheKeepsThePagesUsedLast()
{
    constexpr int kRows = 25;
    QList<int> reads; // first row of each page read
    bool failNext = false;
    const browser::PageCache::Reader read = [&](int first, int count) {
        if (failNext) {
            failNext = false;
            throw store::StoreError(u"gone"_s);
        }
        reads << first;
        browser::PageCache::Rows rows;
        for (int r = first; r < std::min(first + count, kRows); ++r)
            rows.push_back({r});
        return rows;
    };
    browser::PageCache cache(10, 2);
    const auto value = [&](int row) {
        const QVariantList* v = cache.row(row, read);
        return v ? v->value(0).toInt() : -1;
    };
    QCOMPARE(value(3), 3);
    QCOMPARE(value(9), 9);   // same page: no read
    QCOMPARE(value(12), 12); // the second page
    QCOMPARE(value(4), 4);   // the first, used again
    QCOMPARE(value(27), -1); // past the end of the third page
    QCOMPARE(reads, (QList<int>{0, 10, 20}));
    QCOMPARE(cache.keptPages(), 2); // the page used longest ago (rows 10-19) went
    QCOMPARE(value(5), 5);
    QCOMPARE(value(15), 15);
    QCOMPARE(reads, (QList<int>{0, 10, 20, 10}));
    failNext = true;
    QVERIFY_THROWS_EXCEPTION(store::StoreError, cache.row(25, read));
    QCOMPARE(cache.keptPages(), 2); // the failed read kept nothing and dropped nothing
    QCOMPARE(value(15), 15);
    QCOMPARE(reads.size(), 4);
    QCOMPARE(cache.row(-1, read), nullptr);
    cache.clear();
    QCOMPARE(cache.keptPages(), 0);
}

void TestBrowser::filterTakesAnyTextAsPlainText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("atLeast"); // rows of kRows it must find
    QTest::newRow("accents ignored") << QStringLiteral("osterreich") << 2;
    QTest::newRow("case and accents in the words") << QStringLiteral("ÖSTERREICH") << 2;
    QTest::newRow("words in different fields") << QStringLiteral("gold kaiser") << 1;
    QTest::newRow("every word must match") << QStringLiteral("gold zambia") << 0;
    QTest::newRow("accented letter typed plain") << QStringLiteral("island") << 1;
    QTest::newRow("å and a") << QStringLiteral("alesund") << 1;
    QTest::newRow("percent") << QStringLiteral("50%") << 1;
    QTest::newRow("percent alone") << QStringLiteral("%") << 1;
    QTest::newRow("underscore") << QStringLiteral("_") << 0;
    QTest::newRow("backslash") << QStringLiteral("\\") << 1;
    QTest::newRow("quote") << QStringLiteral("\"franz\"") << 1;
    QTest::newRow("single quote") << QStringLiteral("'") << 0;
    QTest::newRow("sql") << QStringLiteral("'); DROP TABLE ferlo; --") << 0;
    QTest::newRow("sql or") << QStringLiteral("\" OR 1=1 --") << 0;
    QTest::newRow("money as shown") << QStringLiteral("450.75") << 1;
    QTest::newRow("money with more decimals") << QStringLiteral("0.30000000000000004") << 1;
    QTest::newRow("whole money") << QStringLiteral("200.00") << 1;
    QTest::newRow("10,000 characters") << QString(10000, u'x') << 0;
    QTest::newRow("nul and controls") << QString::fromUtf16(u"a\u0000b\u0007") << 0;
    QTest::newRow("only spaces") << QStringLiteral("   \t ") << 6;
}

void TestBrowser::filterTakesAnyTextAsPlainText()
{
    QFETCH(QString, text);
    QFETCH(int, atLeast);
    AppDir dir;
    addRows(dir.entries());
    const int before = testsupport::query(dir.entries(), QStringLiteral("SELECT count(*) FROM ferlo")).toInt();
    Listing l(store::Database::open(dir.entries()));
    l.setSearchedFields(searchedFields());
    l.setFilter(text);
    l.refresh();
    const std::set<qint64> expected = expectedMatches(dir.entries(), searchedFields(), text);
    QCOMPARE(keysOf(l), expected);
    QVERIFY2(l.size() >= atLeast, qPrintable(QString::number(l.size())));
    QCOMPARE(l.total(), before);
    QCOMPARE(testsupport::query(dir.entries(), QStringLiteral("SELECT count(*) FROM ferlo")).toInt(), before);
}

void TestBrowser::narrowingAgreesWithAFullScan()
{
    AppDir dir(AppDir::EmptyCollection);
    {
        auto db = store::Database::open(dir.entries());
        store::inTransaction(*db, [&] {
            store::Statement st(
                db->handle(),
                QStringLiteral("INSERT INTO ferlo (Number, Country, Metal, Purchase) VALUES (?1,?2,?3,?4)"));
            const char* countries[] = {"Österreich", "Sweden", "Suisse", "Spain", "Oslo", "Silesia"};
            const char* metals[] = {"Silver", "Gold", "Bronze", "Silver .925", "Copper", "Nickel", "Brass", "Zinc"};
            for (int i = 0; i < 400; ++i) {
                st.reset();
                st.bind(1, QStringLiteral("N-%1").arg(i, 4, 10, QLatin1Char('0')));
                st.bind(2, QString::fromUtf8(countries[i % 6]));
                st.bind(3, QString::fromUtf8(metals[i % 8]));
                st.bind(4, i * 0.25);
                st.exec();
            }
        });
    }
    Listing typed(store::Database::open(dir.entries()));
    typed.setSearchedFields(searchedFields());
    typed.setSort(QStringLiteral("Country"), false);
    bool narrowedOnce = false;
    for (const char* text : {"s", "si", "sil", "silv", "silver 9", "silver 92", "silver 925 n-03", "silver", "gold"}) {
        typed.setFilter(QString::fromUtf8(text));
        typed.refresh();
        narrowedOnce = narrowedOnce || typed.lastRefreshNarrowed();
        Listing fresh(store::Database::open(dir.entries()));
        fresh.setSearchedFields(searchedFields());
        fresh.setSort(QStringLiteral("Country"), false);
        fresh.setFilter(QString::fromUtf8(text));
        fresh.refresh();
        QVERIFY(!fresh.lastRefreshNarrowed());
        std::vector<qint64> a, b;
        for (int i = 0; i < typed.size(); ++i)
            a.push_back(typed.keyAt(i));
        for (int i = 0; i < fresh.size(); ++i)
            b.push_back(fresh.keyAt(i));
        QVERIFY2(a == b, text);
        QCOMPARE(typed.totals(), fresh.totals());
        QCOMPARE(typed.total(), 400);
    }
    QVERIFY(narrowedOnce);
}

void TestBrowser::sortFollowsTheEntryOrder_data()
{
    QTest::addColumn<bool>("oddValues");
    QTest::newRow("texts and empty fields") << false;
    QTest::newRow("bytes in a text field") << true;
}

void TestBrowser::sortFollowsTheEntryOrder()
{
    QFETCH(bool, oddValues);
    AppDir dir;
    addRows(dir.entries());
    testsupport::query(dir.entries(),
                       QStringLiteral("INSERT INTO ferlo (Number, Country, Metal) VALUES "
                                      "('Z-1', NULL, 'silver'), ('Z-2', '', 'silver'), "
                                      "('z-4', 'oslo', 'Silver'), ('Z-5', 'OSLO', 'SILVER'), "
                                      "('z-5', 'Oslo', 'silver'), ('Z-6', 'ABCDEFGH', 'Silvers'), "
                                      "('Z-7', 'abcdefgh', 'silverß'), ('Z-8', 'abcdefghi', 'silvér'), "
                                      "('Z-9', 'ABCDEFGHé', 'Silver'), ('Z-10', 'abcdefgh', 'Ağ silver')"));
    if (oddValues) // bytes in a text field: SQLite sorts them
        testsupport::query(dir.entries(), QStringLiteral("INSERT INTO ferlo (Number, Country, Metal, Topic) VALUES "
                                                         "('Z-3', X'414243', X'00', 'silver')"));
    // A date sorts by its sortable form, as the main window's order does.
    for (const char* field : {"Country", "Number", "Topic", "Metal", "Date"}) {
        const QString by = QString::fromLatin1(field) == u"Date" ? QStringLiteral("Date_") : QString::fromLatin1(field);
        store::RecordSet rs;
        rs.setDatabaseName(dir.entries());
        rs.setRecordSource(u"select * from ferlo order by " + by);
        rs.refresh();
        std::vector<qint64> main;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            main.push_back(*rs.currentKey());
        Listing l(store::Database::open(dir.entries()));
        for (bool descending : {false, true}) {
            l.setSort(QString::fromLatin1(field), descending);
            l.refresh();
            std::vector<qint64> shown;
            for (int i = 0; i < l.size(); ++i)
                shown.push_back(l.keyAt(i));
            if (descending)
                std::reverse(shown.begin(), shown.end());
            QVERIFY2(shown == main, field);
            // Filtered, the same order among the rows left.
            l.setSearchedFields(searchedFields());
            l.setFilter(QStringLiteral("silver"));
            l.refresh();
            std::vector<qint64> some;
            for (int i = 0; i < l.size(); ++i)
                some.push_back(l.keyAt(i));
            if (descending)
                std::reverse(some.begin(), some.end());
            const std::set<qint64> kept = keysOf(l);
            std::vector<qint64> expected;
            std::copy_if(main.begin(), main.end(), std::back_inserter(expected),
                         [&](qint64 k) { return kept.count(k) > 0; });
            QVERIFY2(some == expected, field);
            QVERIFY(some.size() >= 2);
            l.setFilter(QString());
        }
    }
    // Numbers sort by value, not as texts.
    Listing l(store::Database::open(dir.entries()));
    l.setSort(QStringLiteral("Purchase"), false);
    l.refresh();
    const auto values = l.readRows(0, l.size(), {QStringLiteral("Purchase")});
    for (size_t i = 1; i < values.size(); ++i)
        QVERIFY(values[i - 1].value(0).toDouble() <= values[i].value(0).toDouble());
}

void TestBrowser::totalsAreExactSums()
{
    AppDir dir;
    addRows(dir.entries());
    Listing l(store::Database::open(dir.entries()));
    l.setSearchedFields(searchedFields());
    for (const char* text : {"", "osterreich", "silver", "nothing at all"}) {
        l.setFilter(QString::fromUtf8(text));
        l.refresh();
        qint64 purchase = 0, present = 0;
        for (const QVariantList& r :
             l.readRows(0, l.size(), {QStringLiteral("Purchase"), QStringLiteral("Present_day")})) {
            purchase += qRound64(r.value(0).toDouble() * 100);
            present += qRound64(r.value(1).toDouble() * 100);
        }
        QVERIFY(l.totals().purchase.exact() && l.totals().presentDay.exact());
        QCOMPARE(l.totals().purchase.hundredths(), purchase);
        QCOMPARE(l.totals().presentDay.hundredths(), present);
    }
    QCOMPARE(browser::moneyText(123456789), QStringLiteral("1,234,567.89"));
    QCOMPARE(browser::moneyText(5), QStringLiteral("0.05"));
    QCOMPARE(browser::moneyText(-100), QStringLiteral("-1.00"));
}

// On a large collection the model shows a first screen from a scan of its
// own and builds the whole list on a worker thread; here every collection
// counts as large and the first screen is three rows.
void TestBrowser::firstScreenThenTheWholeList()
{
    AppDir dir;
    addRows(dir.entries());
    testsupport::query(dir.entries(), QStringLiteral("INSERT INTO ferlo (Number, Country, Metal, Purchase) VALUES "
                                                     "('Z-1', NULL, 'silver', 1), ('z-2', 'oslo', 'Silver', 2), "
                                                     "('Z-3', 'OSLO', 'SILVER', 3), ('Z-4', 'Åland', 'Ağ silver', 4)"));
    // Keys at both ends of 64 bits: the halves of their range still split.
    testsupport::query(dir.entries(), QStringLiteral("INSERT INTO ferlo (ID, Number, Metal) VALUES "
                                                     "(-4611686018427387904, 'Y-1', 'silver'), "
                                                     "(9223372036854775807, 'Y-2', 'Silver')"));
    const auto fresh = [&](const QString& sort, bool descending, const QString& filter) {
        auto l = std::make_unique<Listing>(store::Database::open(dir.entries()));
        l->setSearchedFields(searchedFields());
        l->setSort(sort, descending);
        l->setFilter(filter);
        l->refresh();
        return l;
    };
    const auto keys = [](const Listing& l, int n) {
        std::vector<qint64> out;
        for (int i = 0; i < n; ++i)
            out.push_back(l.keyAt(i));
        return out;
    };
    auto model = std::make_unique<browser::BrowserModel>(store::Database::open(dir.entries()));
    model->setFirstScreen(3, 0);
    const struct {
        const char* sort;
        bool descending;
        const char* filter;
    } cases[] = {{"Number", false, ""}, {"Country", true, ""}, {"Country", false, "silver"}, {"Purchase", true, ""}};
    // Scanned whole, and in two halves at once (on a collection this small
    // only when told to).
    for (const qint64 splitAbove : {qint64(1) << 62, qint64(0)}) {
        model->listing().setSplitAbove(splitAbove);
        for (const auto& c : cases) {
            const QString when = QStringLiteral("%1 %2 \"%3\" in halves %4")
                                     .arg(QString::fromLatin1(c.sort))
                                     .arg(c.descending)
                                     .arg(QString::fromUtf8(c.filter))
                                     .arg(splitAbove == 0);
            model->setFilter(QString::fromUtf8(c.filter));
            model->sortByField(QString::fromLatin1(c.sort), c.descending);
            const auto whole = fresh(QString::fromLatin1(c.sort), c.descending, QString::fromUtf8(c.filter));
            const Listing& shown = model->listing();
            QVERIFY2(!shown.complete(), qPrintable(when));
            QCOMPARE(model->rowCount(), whole->size());
            QCOMPARE(shown.total(), whole->total());
            QVERIFY2(keys(shown, 3) == keys(*whole, 3), qPrintable(when));
            QCOMPARE(model->index(0, 1).data().toString(), whole->readRows(0, 1, model->fields()).front().value(1));
            QCOMPARE(model->index(3, 1).data().toString(), QString()); // not known yet
            QCOMPARE(model->keyAt(3), -1);
            testsupport::waitUntil([&] { return shown.complete(); });
            QVERIFY2(keys(shown, shown.size()) == keys(*whole, whole->size()), qPrintable(when));
            QVERIFY2(shown.totals() == whole->totals(), qPrintable(when));
            QVERIFY(!model->index(3, 1).data().toString().isEmpty());
        }
    }
    // A write while the list is built: the list is built again with it.
    model->setFilter(QString());
    testsupport::query(dir.entries(), QStringLiteral("UPDATE ferlo SET Purchase = 1000 WHERE Number = 'A-1'"));
    model->afterWrite(1, Listing::Write::Changed);
    model->completeNow();
    QVERIFY(model->listing().complete());
    QVERIFY(model->listing().totals() == fresh(QStringLiteral("Purchase"), true, QString())->totals());
    // Gone while it builds: the worker is stopped and waited for.
    model->setFilter(QStringLiteral("s"));
    model.reset();
}

void TestBrowser::followsWritesOfAnyRecordSet()
{
    AppDir dir;
    addRows(dir.entries());
    browser::BrowserModel model(store::Database::open(dir.entries()));
    model.setFilter(QStringLiteral("silver"));
    QObject::connect(&store::WriteNotifier::instance(), &store::WriteNotifier::aboutToWrite, &model,
                     [&](const QString&, const QString&, qint64 k) { model.beforeWrite(k); });
    QObject::connect(&store::WriteNotifier::instance(), &store::WriteNotifier::written, &model,
                     [&](const QString&, const QString&, qint64 k, store::WriteNotifier::Write w) {
                         model.afterWrite(k, w == store::WriteNotifier::Write::Added     ? Listing::Write::Added
                                             : w == store::WriteNotifier::Write::Deleted ? Listing::Write::Deleted
                                                                                         : Listing::Write::Changed);
                     });
    const auto check = [&](const char* when) {
        Listing fresh(store::Database::open(dir.entries()));
        fresh.setSearchedFields(searchedFields());
        fresh.setFilter(QStringLiteral("silver"));
        fresh.refresh();
        QVERIFY2(keysOf(model.listing()) == keysOf(fresh), when);
        QVERIFY2(model.listing().totals() == fresh.totals(), when);
        QCOMPARE(model.listing().total(), fresh.total());
        QCOMPARE(model.rowCount(), fresh.size());
    };
    // A record set of its own, as the object window has.
    store::RecordSet rs;
    rs.setDatabaseName(dir.entries());
    rs.setRecordSource(QStringLiteral("select * from ferlo order by Number"));
    struct Box : store::FieldBinding {
        QVariant v, shown;
        void load(const QVariant& x) override { v = shown = x; }
        bool isDirty() const override { return v != shown; }
        QVariant value() const override { return v; }
        void markClean() override { shown = v; }
    } metal, purchase;
    rs.bind(QStringLiteral("Metal"), &metal);
    rs.bind(QStringLiteral("Purchase"), &purchase);
    rs.refresh();
    const int before = model.rowCount();
    rs.findFirst(QStringLiteral("Metal Like \"Gold*\""));
    QVERIFY(!rs.noMatch());
    metal.v = QStringLiteral("Silver .500"); // now it matches
    purchase.v = 99.99;
    rs.commitBoundFields();
    QCOMPARE(model.rowCount(), before + 1);
    check("after a change that makes it match");
    purchase.v = 1.01; // still matches, the total moves
    rs.commitBoundFields();
    check("after a change of its value");
    // Past what hundredths hold and back: the total says so, then is exact again.
    const auto exact = [&] { return model.listing().totals().purchase.exact(); };
    purchase.v = 1e300;
    rs.commitBoundFields();
    check("after a value too large to add");
    QVERIFY(!exact());
    purchase.v = 9e16;
    rs.commitBoundFields();
    check("after a large value");
    QVERIFY(exact());
    rs.findFirst(QStringLiteral("Number = \"A-1\""));
    QVERIFY(!rs.noMatch());
    purchase.v = 9e16; // two of them pass 64 bits
    rs.commitBoundFields();
    check("after a sum past 64 bits");
    QVERIFY(!exact());
    purchase.v = 10.25;
    rs.commitBoundFields();
    check("after a sum back within 64 bits");
    QVERIFY(exact());
    metal.v = QStringLiteral("Copper"); // no longer matches
    rs.commitBoundFields();
    check("after a change that drops it");
    rs.addNew();
    metal.v = QStringLiteral("silver");
    purchase.v = 5.0;
    rs.moveLast();
    check("after an add");
    rs.findFirst(QStringLiteral("Metal Like \"Silver*\""));
    rs.deleteCurrent();
    check("after a delete");
}

// One country however it is written, as the statistics window asks for it:
// the same rows and totals through the first screen and the worker's build,
// and through writes that bring entries into the group or take them out.
void TestBrowser::showsTheEntriesOfOneValue()
{
    AppDir dir;
    addRows(dir.entries());
    const browser::FieldCondition austria{u"Country"_s, u"Country: Österreich"_s, [](const QVariant& v) {
                                              return store::foldedText(v.toString()) == u"osterreich"_s;
                                          }};
    const auto plain = [&](const QString& filter) {
        // Read the slow way: every row's country folded by Qt, the words found by a fresh listing.
        std::set<qint64> out;
        Listing words(store::Database::open(dir.entries()));
        words.setSearchedFields(searchedFields());
        words.setFilter(filter);
        words.refresh();
        for (int i = 0; i < words.size(); ++i) {
            const QString country =
                testsupport::query(dir.entries(), u"SELECT Country FROM ferlo WHERE rowid = ?1"_s, {words.keyAt(i)})
                    .toString();
            if (country.normalized(QString::NormalizationForm_D).remove(QRegularExpression(u"\\p{M}"_s)).toLower() ==
                u"osterreich"_s)
                out.insert(words.keyAt(i));
        }
        return out;
    };
    auto model = std::make_unique<browser::BrowserModel>(store::Database::open(dir.entries()));
    model->setCondition(austria);
    QCOMPARE(keysOf(model->listing()), plain(QString()));
    QCOMPARE(model->rowCount(), 3); // Österreich, OSTERREICH and the sample's coin
    QCOMPARE(model->listing().total(), 3);
    model->setFilter(u"gold"_s);
    QCOMPARE(keysOf(model->listing()), plain(u"gold"_s));
    QCOMPARE(model->listing().total(), 3);
    // A first screen of one row, the rest built by the worker, in halves.
    model->setFirstScreen(1, 0);
    model->listing().setSplitAbove(0);
    model->setFilter(QString());
    QCOMPARE(model->listing().total(), 3);
    testsupport::waitUntil([&] { return model->listing().complete(); });
    QCOMPARE(keysOf(model->listing()), plain(QString()));
    model->setFirstScreen(256, qint64(1) << 40);

    QObject::connect(&store::WriteNotifier::instance(), &store::WriteNotifier::aboutToWrite, model.get(),
                     [&](const QString&, const QString&, qint64 k) { model->beforeWrite(k); });
    QObject::connect(&store::WriteNotifier::instance(), &store::WriteNotifier::written, model.get(),
                     [&](const QString&, const QString&, qint64 k, store::WriteNotifier::Write w) {
                         model->afterWrite(k, w == store::WriteNotifier::Write::Added     ? Listing::Write::Added
                                              : w == store::WriteNotifier::Write::Deleted ? Listing::Write::Deleted
                                                                                          : Listing::Write::Changed);
                     });
    const auto check = [&](const char* when) {
        Listing fresh(store::Database::open(dir.entries()));
        fresh.setSearchedFields(searchedFields());
        fresh.setCondition(austria);
        fresh.refresh();
        QVERIFY2(keysOf(model->listing()) == keysOf(fresh), when);
        QVERIFY2(keysOf(fresh) == plain(QString()), when);
        QVERIFY2(model->listing().totals() == fresh.totals(), when);
        QCOMPARE(model->listing().total(), fresh.total());
    };
    store::RecordSet rs;
    rs.setDatabaseName(dir.entries());
    rs.setRecordSource(u"select * from ferlo order by Number"_s);
    struct Box : store::FieldBinding {
        QVariant v, shown;
        void load(const QVariant& x) override { v = shown = x; }
        bool isDirty() const override { return v != shown; }
        QVariant value() const override { return v; }
        void markClean() override { shown = v; }
    } country, purchase;
    rs.bind(u"Country"_s, &country);
    rs.bind(u"Purchase"_s, &purchase);
    rs.refresh();
    rs.findFirst(u"Number = \"A-2\""_s);
    country.v = u"österreich"_s; // comes in
    rs.commitBoundFields();
    QCOMPARE(model->rowCount(), 4);
    check("after a change that brings an entry in");
    purchase.v = 12.5;
    rs.commitBoundFields();
    check("after a change of its value");
    rs.findFirst(u"Number = \"A-1\""_s);
    country.v = u"Zambia"_s; // goes out
    rs.commitBoundFields();
    check("after a change that takes an entry out");
    rs.addNew();
    country.v = u"OSTERREICH"_s;
    rs.moveLast();
    check("after an add");
    rs.findFirst(u"Number = \"A-4\""_s); // Zambian: deleted outside the group
    rs.deleteCurrent();
    check("after a delete outside");
    rs.findFirst(u"Number = \"A-3\""_s);
    rs.deleteCurrent();
    check("after a delete inside");
    // Every entry again.
    model->setCondition(std::nullopt);
    QCOMPARE(model->rowCount(), testsupport::query(dir.entries(), u"SELECT count(*) FROM ferlo"_s).toInt());
}

void TestBrowser::csvReadsBackAsStored()
{
    AppDir dir;
    addRows(dir.entries());
    testsupport::query(
        dir.entries(),
        QStringLiteral("UPDATE ferlo SET OLE_Picture = ?1, Notes = ?2, Remarks = ?3 WHERE Number = 'A-1'"),
        {pngObject(QStringLiteral("front, \"left\".png")), QStringLiteral("ütf-8 ✓ 日本\n\"quoted\""),
         QString(QChar(0xFEFF) + u"begins with a byte order mark"_s)});
    Listing l(store::Database::open(dir.entries()));
    l.setSort(QStringLiteral("Number"), false);
    l.refresh();
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("shown.csv"));
    QCOMPARE(browser::writeCsv(path, l, browser::allFields()), QString());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QString error;
    const auto records = parseCsv(bytes, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(int(records.size()), l.size() + 1);
    // The file's own mark first; a stored one stays with its value.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBFNumber,"));
    QVERIFY(bytes.contains(",\xEF\xBB\xBF"
                           "begins with a byte order mark"));
    QCOMPARE(records[0], browser::allFields());
    const auto rows = l.readRows(0, l.size(), browser::allFields());
    for (int r = 0; r < l.size(); ++r) {
        QCOMPARE(records[size_t(r + 1)].size(), browser::allFields().size());
        for (int c = 0; c < browser::allFields().size(); ++c) {
            const QString field = browser::allFields()[c];
            if (field == u"OLE_Picture")
                continue;
            QCOMPARE(records[size_t(r + 1)][c], browser::valueText(field, rows[size_t(r)][c]));
        }
    }
    // Values come back byte for byte, line ends and spaces included.
    const int picture = int(browser::allFields().indexOf(QStringLiteral("OLE_Picture")));
    const int topic = int(browser::allFields().indexOf(QStringLiteral("Topic")));
    bool sawLines = false, sawSpaces = false, sawPicture = false;
    for (const QStringList& rec : records) {
        sawLines = sawLines || rec[topic] == u"Line one\r\nline two";
        sawSpaces = sawSpaces || rec[topic] == u"  leading spaces";
        sawPicture = sawPicture || rec[picture] == u"front, \"left\".png";
    }
    QVERIFY(sawLines && sawSpaces && sawPicture);
    // A place that cannot be written is told, and nothing is left behind.
    const QString bad = out.filePath(QStringLiteral("no/such/folder/x.csv"));
    QVERIFY(browser::writeCsv(bad, l, browser::allFields()).contains(QStringLiteral("could not be written")));
    QVERIFY(!QFile::exists(bad));
}

void TestBrowser::thumbnails()
{
    const QImage good = browser::decodeThumbnail(pngObject(), browser::Thumbnails::kSize);
    QVERIFY(!good.isNull());
    QCOMPARE(good.size(), QSize(40, 20));
    QByteArray cut = pngObject();
    cut.chop(10);
    QByteArray flipped = pngObject();
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
    store::EntryObject noise;
    noise.fileName = QStringLiteral("noise.png");
    noise.mediaType = QStringLiteral("image/png");
    noise.data = QByteArray(5000, '\x7f');
    store::EntryObject sound = noise;
    sound.mediaType = QStringLiteral("audio/x-wav");
    for (const QByteArray& damaged :
         {cut, flipped, *store::encodeObject(noise).value, *store::encodeObject(sound).value, QByteArray("garbage")})
        QVERIFY(browser::decodeThumbnail(damaged, browser::Thumbnails::kSize).isNull());
    // A linked picture is read from its file; a missing file, a folder or a
    // pipe gives no picture (and a pipe must not hold the worker).
    QTemporaryDir files;
    const QString png = files.filePath(QStringLiteral("linked.png"));
    QImage(90, 30, QImage::Format_RGB32).save(png);
    const QString fifo = files.filePath(QStringLiteral("pipe.png"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const auto linked = [](const QString& path) {
        store::EntryObject o;
        o.kind = store::EntryObject::Kind::Linked;
        o.fileName = QFileInfo(path).fileName();
        o.mediaType = QStringLiteral("image/png");
        o.linkPath = path;
        return *store::encodeObject(o).value;
    };
    QCOMPARE(browser::decodeThumbnail(linked(png), browser::Thumbnails::kSize).size(), QSize(40, 13));
    for (const QString& path : {files.filePath(QStringLiteral("gone.png")), files.path(), fifo})
        QVERIFY2(browser::decodeThumbnail(linked(path), browser::Thumbnails::kSize).isNull(), qPrintable(path));

    // In the table: the picture once decoded, the icon for the others.
    AppDir dir;
    addRows(dir.entries());
    testsupport::query(dir.entries(), QStringLiteral("UPDATE ferlo SET OLE_Picture = ?1 WHERE Number = 'A-1'"),
                       {pngObject()});
    testsupport::query(dir.entries(), QStringLiteral("UPDATE ferlo SET OLE_Picture = ?1 WHERE Number = 'A-2'"), {cut});
    browser::BrowserModel model(store::Database::open(dir.entries()));
    model.setFilter(QString());
    const auto decoration = [&](const char* number) {
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.data(model.index(r, 1), Qt::DisplayRole).toString() == QString::fromLatin1(number))
                return model.data(model.index(r, 0), Qt::DecorationRole);
        return QVariant();
    };
    QVERIFY(decoration("A-1").canConvert<QIcon>()); // waiting: the icon
    model.thumbnails().waitForDone();
    (void)decoration("A-2");
    model.thumbnails().waitForDone();
    QCOMPARE(decoration("A-1").typeId(), QMetaType::QImage);
    QVERIFY(decoration("A-2").canConvert<QIcon>());
    QVERIFY(!decoration("A-3").isValid()); // no object, nothing drawn
}

// A Photos/.thumbnails that is a link leads out of the collection: the
// browser shows the photo's thumbnail made in memory, and neither writes
// into the folder the link points to nor replaces a file there of a
// thumbnail's name.
void TestBrowser::photoThumbnailsWrittenInTheCollectionOnly()
{
    AppDir dir;
    addRows(dir.entries());
    const qint64 id =
        testsupport::query(dir.entries(), QStringLiteral("SELECT ID FROM ferlo WHERE Number = 'A-1'")).toLongLong();
    QByteArray png;
    {
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        QImage picture(60, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkRed);
        picture.save(&out, "PNG");
    }
    QString file;
    {
        auto db = store::Database::open(dir.entries());
        file = objects::PhotoStore(*db).add(id, png, objects::PhotoSide::Obverse).file;
    }
    const QString thumbs = store::thumbnailsFolder(store::photosFolder(dir.path()));
    QVERIFY(QDir(thumbs).removeRecursively());
    QTemporaryDir mine;
    for (const QString& name : store::thumbnailFileNames(file)) {
        QFile f(mine.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("my own file");
    }
    QVERIFY(QFile::link(mine.path(), thumbs));
    const QStringList names = testsupport::filesUnder(mine.path());

    browser::BrowserModel model(store::Database::open(dir.entries()));
    model.setFilter(QString());
    int row = -1;
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.data(model.index(r, 1), Qt::DisplayRole).toString() == QStringLiteral("A-1"))
            row = r;
    QVERIFY(row >= 0);
    (void)model.data(model.index(row, 0), Qt::DecorationRole);
    model.thumbnails().waitForDone();
    const QVariant shown = model.data(model.index(row, 0), Qt::DecorationRole);
    QCOMPARE(shown.typeId(), QMetaType::QImage);
    QVERIFY(!shown.value<QImage>().isNull());
    QCOMPARE(testsupport::filesUnder(mine.path()), names);
    for (const QString& name : names)
        QCOMPARE(testsupport::fileBytes(mine.filePath(name)), QByteArray("my own file"));
}

namespace {

struct Beside : testsupport::MainWindowTest {
    using testsupport::MainWindowTest::MainWindowTest;
    browser::BrowserWindow* b = nullptr;
    bool openBrowser()
    {
        if (!open() || !trigger("mnubrowse"))
            return false;
        b = w.browserWindow();
        return b && b->isVisible();
    }
    int rowOf(const QString& number) const
    {
        const int col = int(b->shownFields().indexOf(QStringLiteral("Number")));
        for (int r = 0; r < b->model().rowCount(); ++r)
            if (b->model().data(b->model().index(r, col), Qt::DisplayRole).toString() == number)
                return r;
        return -1;
    }
    QStringList column(const char* field) const
    {
        const int col = int(b->shownFields().indexOf(QString::fromLatin1(field)));
        QStringList out;
        for (int r = 0; r < b->model().rowCount(); ++r)
            out << b->model().data(b->model().index(r, col), Qt::DisplayRole).toString();
        return out;
    }
    void type(const QString& text)
    {
        b->filterBox()->clear();
        QTest::keyClicks(b->filterBox(), text);
        b->applyFilter();
    }
};

} // namespace

void TestBrowser::opensFromTheToolsMenu()
{
    Beside t;
    addRows(t.dir.entries());
    QVERIFY(t.open());
    auto* tools = t.w.findChild<QMenu*>(QStringLiteral("mnutools"));
    QVERIFY(tools);
    const QList<QAction*> items = tools->actions();
    const qsizetype browse = items.indexOf(t.w.findChild<QAction*>(QStringLiteral("mnubrowse")));
    QVERIFY(browse >= 2);
    QVERIFY(items[browse - 1]->isSeparator());
    QCOMPARE(items[browse - 2]->objectName(), QStringLiteral("mnuupdateeo"));
    QCOMPARE(items[browse]->text(), QStringLiteral("&Browse Collection"));
    QCOMPARE(items[browse]->shortcut(), QKeySequence(Qt::Key_F6));
    QVERIFY(t.trigger("mnubrowse"));
    t.b = t.w.browserWindow();
    QVERIFY(t.b && t.b->isVisible());
    QCOMPARE(t.b->objectName(), QStringLiteral("Browser"));
    QCOMPARE(t.b->windowTitle(), QStringLiteral("Collection"));
    QVERIFY(!t.b->isModal());
    QVERIFY(t.b->isWindow());
    QVERIFY(t.b->findChild<QTableView*>(QStringLiteral("BrowserTable")));
    QVERIFY(t.b->findChild<QLineEdit*>(QStringLiteral("BrowserFilter")));
    QStringList captions;
    for (int c = 0; c < t.b->model().columnCount(); ++c)
        captions << t.b->model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(captions, (QStringList{u"Picture"_s, u"Number"_s, u"Country"_s, u"Denomination"_s, u"Date"_s, u"Metal"_s,
                                    u"Condition"_s, u"Purchase Value"_s, u"Current Value"_s, u"Topic"_s}));
    const int all = t.file(QStringLiteral("SELECT count(*) FROM ferlo")).toInt();
    QCOMPARE(t.b->model().rowCount(), all);
    QVERIFY2(t.b->countLine()->text().startsWith(QStringLiteral("%1 of %1 entries").arg(all)),
             qPrintable(t.b->countLine()->text()));
    // The main window can still be used beside it; F6 again brings the same window.
    QVERIFY(t.trigger("mnunext"));
    QVERIFY(t.trigger("mnubrowse"));
    QCOMPARE(t.w.browserWindow(), t.b);
    t.b->close();
}

void TestBrowser::totalLineSaysWhenItCannotAdd_data()
{
    QTest::addColumn<QVariantList>("purchases"); // as stored, one entry each
    QTest::addColumn<QString>("shown");
    const double inf = std::numeric_limits<double>::infinity();
    const QString tooLarge = u"too large to add"_s, notNumbers = u"not all numbers"_s;
    QTest::newRow("infinity") << QVariantList{1.5, inf} << tooLarge;
    QTest::newRow("minus infinity") << QVariantList{1.5, -inf} << tooLarge;
    QTest::newRow("not a number (SQLite keeps it as empty)")
        << QVariantList{1.5, std::numeric_limits<double>::quiet_NaN()} << u"1.50"_s;
    QTest::newRow("1e300") << QVariantList{1e300} << tooLarge;
    QTest::newRow("5e16 twice") << QVariantList{5e16, 5e16} << tooLarge;
    QTest::newRow("-5e16 twice") << QVariantList{-5e16, -5e16} << tooLarge;
    QTest::newRow("5e16 twice less 5e16: past 64 bits and back")
        << QVariantList{5e16, 5e16, -5e16} << u"50,000,000,000,000,000.00"_s;
    QTest::newRow("the most the box takes, twice") << QVariantList{9999999.99, 9999999.99} << u"19,999,999.98"_s;
    QTest::newRow("the largest whole hundredths a double holds, twice")
        << QVariantList{90071992547409.91, 90071992547409.91} << u"180,143,985,094,819.82"_s;
    QTest::newRow("a text") << QVariantList{1.5, u"twelve"_s} << notNumbers;
    QTest::newRow("a text and a value too large") << QVariantList{u"twelve"_s, inf} << notNumbers;
    QTest::newRow("an empty text is no value") << QVariantList{1.5, u""_s, u"  "_s} << u"1.50"_s;
    // As the statistics read them.
    QTest::newRow("infinity written as a text") << QVariantList{1.5, u"inf"_s} << notNumbers;
    QTest::newRow("a blank text with a line end is no value") << QVariantList{1.5, u" \r\n"_s} << u"1.50"_s;
    QTest::newRow("nothing stored") << QVariantList{QVariant()} << u"0.00"_s;
}

void TestBrowser::totalLineSaysWhenItCannotAdd()
{
    QFETCH(QVariantList, purchases);
    QFETCH(QString, shown);
    Beside t(AppDir::EmptyCollection);
    for (int i = 0; i < purchases.size(); ++i)
        testsupport::query(t.dir.entries(),
                           u"INSERT INTO ferlo (Number, Purchase, Copy, ferlo) VALUES (?1, ?2, 'No', 'Ferlo')"_s,
                           {u"T-%1"_s.arg(i), purchases[i]});
    QVERIFY(t.openBrowser());
    QCOMPARE(t.b->countLine()->text(),
             u"%1 of %1 entries      Purchase Value: %2      Current Value: 0.00"_s.arg(purchases.size()).arg(shown));
    t.b->close();
}

void TestBrowser::sortsByHeading()
{
    Beside t;
    addRows(t.dir.entries());
    QVERIFY(t.openBrowser());
    QHeaderView* h = t.b->table()->horizontalHeader();
    const int country = int(t.b->shownFields().indexOf(QStringLiteral("Country")));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(country) + 5, h->height() / 2));
    QCOMPARE(t.b->model().listing().sortField(), QStringLiteral("Country"));
    const QStringList up = t.column("Country");
    // Accents and case do not count: Ålesund and Österreich among the O's and A's.
    QVERIFY(up.indexOf(QStringLiteral("Ålesund")) < up.indexOf(QStringLiteral("Oslo mint")));
    QVERIFY(up.indexOf(QStringLiteral("Oslo mint")) < up.indexOf(QStringLiteral("Österreich")));
    QVERIFY(up.indexOf(QStringLiteral("Österreich")) < up.indexOf(QStringLiteral("Zambia")));
    for (int i = 1; i < up.size(); ++i)
        QVERIFY2(store::Database::compareText(up[i - 1], up[i]) <= 0, qPrintable(up[i - 1] + u" / " + up[i]));
    QCOMPARE(h->sortIndicatorSection(), country);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(country) + 5, h->height() / 2));
    QVERIFY(t.b->model().listing().descending());
    QStringList down = t.column("Country");
    std::reverse(down.begin(), down.end());
    QCOMPARE(down, up);
    QCOMPARE(h->sortIndicatorOrder(), Qt::DescendingOrder);
    t.b->close();
}

void TestBrowser::filtersWithAccentsAndWords()
{
    Beside t;
    addRows(t.dir.entries());
    QVERIFY(t.openBrowser());
    const int all = t.b->model().rowCount();
    t.type(QStringLiteral("osterreich"));
    // The sample's Austrian coin is written with its accent too.
    QCOMPARE(t.column("Number"), (QStringList{u"A-1"_s, u"A-3"_s, u"C-0011"_s}));
    const qint64 purchase = t.file(QStringLiteral("SELECT sum(round(Purchase * 100)) FROM ferlo WHERE Number IN "
                                                  "('A-1', 'A-3', 'C-0011')"))
                                .toLongLong();
    const qint64 present = t.file(QStringLiteral("SELECT sum(round(Present_day * 100)) FROM ferlo WHERE Number IN "
                                                 "('A-1', 'A-3', 'C-0011')"))
                               .toLongLong();
    QCOMPARE(t.b->countLine()->text(), QStringLiteral("3 of %1 entries      Purchase Value: %2      Current Value: %3")
                                           .arg(all)
                                           .arg(browser::moneyText(purchase), browser::moneyText(present)));
    t.type(QStringLiteral("Gold Österreich"));
    QCOMPARE(t.column("Number"), (QStringList{u"A-3"_s}));
    // Typing on, without Return, applies after a pause.
    QTest::keyClicks(t.b->filterBox(), QStringLiteral("x"));
    testsupport::waitUntil([&] { return t.b->model().rowCount() == 0; });
    QVERIFY(t.b->countLine()->text().startsWith(QStringLiteral("0 of %1 entries").arg(all)));
    t.type(QString());
    QCOMPARE(t.b->model().rowCount(), all);
    t.b->close();
}

void TestBrowser::filterLooksInFieldsNotShown_data()
{
    QTest::addColumn<QStringList>("typed"); // one after the other, the last one checked
    QTest::addColumn<bool>("firstScreen");  // the list built from a first screen
    QTest::addColumn<QStringList>("found");
    QTest::newRow("a word only in Notes") << QStringList{u"zebrafinch"_s} << false << QStringList{u"A-2"_s};
    QTest::newRow("a word only in Notes, first screen first")
        << QStringList{u"zebrafinch"_s} << true << QStringList{u"A-2"_s};
    QTest::newRow("narrowed down to a word in Notes")
        << QStringList{u"zebra"_s, u"zebrafinch"_s} << false << QStringList{u"A-2"_s};
    QTest::newRow("a word in History beside one in a column shown")
        << QStringList{u"lighthouse zambia"_s} << false << QStringList{u"A-4"_s};
    QTest::newRow("a number as Quantity shows it") << QStringList{u"4711"_s} << true << QStringList{u"A-3"_s};
    QTest::newRow("words in two hidden fields of one entry")
        << QStringList{u"zebrafinch harbour"_s} << false << QStringList{u"A-2"_s};
    QTest::newRow("words in hidden fields of two entries")
        << QStringList{u"zebrafinch lighthouse"_s} << false << QStringList{};
}

void TestBrowser::filterLooksInFieldsNotShown()
{
    QFETCH(QStringList, typed);
    QFETCH(bool, firstScreen);
    QFETCH(QStringList, found);
    Beside t;
    addRows(t.dir.entries());
    testsupport::query(t.dir.entries(),
                       u"UPDATE ferlo SET Notes = 'Bought with the Zebrafinch hoard', Remarks = 'Harbour find' "
                       u"WHERE Number = 'A-2'"_s);
    testsupport::query(t.dir.entries(), u"UPDATE ferlo SET History = 'Lighthouse issue' WHERE Number = 'A-4'"_s);
    testsupport::query(t.dir.entries(), u"UPDATE ferlo SET Quantity = 4711 WHERE Number = 'A-3'"_s);
    QVERIFY(t.openBrowser());
    QVERIFY(!t.b->shownFields().contains(u"Notes"_s));
    if (firstScreen)
        t.b->model().setFirstScreen(1, 0);
    for (const QString& text : typed)
        t.type(text);
    t.b->model().completeNow();
    QStringList numbers = t.column("Number");
    numbers.sort();
    QCOMPARE(numbers, found);
    // The same rows as every field but the picture read and searched the slow way.
    const std::set<qint64> expected = expectedMatches(t.dir.entries(), browser::searchedFields(), typed.last());
    QCOMPARE(keysOf(t.b->model().listing()), expected);
    // And as a plain query over those fields finds them (the words are ASCII,
    // where LIKE ignores case as the filter does).
    QStringList all, any;
    for (const QString& f : browser::searchedFields())
        any << u'"' + f + u"\" LIKE ?%1"_s;
    QVariantList words;
    for (const QString& w : typed.last().split(u' ')) {
        words << QVariant(u'%' + w + u'%');
        all << u'(' + any.join(u" OR "_s).arg(words.size()) + u')';
    }
    std::set<qint64> plain;
    {
        auto db = store::Database::open(t.dir.entries());
        store::Statement st(db->handle(), u"SELECT rowid FROM ferlo WHERE "_s + all.join(u" AND "_s));
        for (int i = 0; i < words.size(); ++i)
            st.bind(i + 1, words[i].toString());
        while (st.step())
            plain.insert(st.columnInt64(0));
    }
    QCOMPARE(expected, plain);
    // Showing or hiding a column changes only what is shown.
    t.b->setShownFields({u"Number"_s, u"Notes"_s});
    QCOMPARE(t.column("Number").size(), found.size());
    t.b->setShownFields(browser::defaultColumns());
    numbers = t.column("Number");
    numbers.sort();
    QCOMPARE(numbers, found);
    t.b->close();
}

void TestBrowser::doubleClickShowsTheEntryInTheMainWindow()
{
    Beside t;
    addRows(t.dir.entries());
    QVERIFY(t.openBrowser());
    // An edit in the main window, not yet saved.
    const QString shown = t.text("Number");
    t.w.setFieldText(QStringLiteral("Topic"), QStringLiteral("Edited before the move"));
    const int row = t.rowOf(QStringLiteral("A-4"));
    QVERIFY(row >= 0);
    QTableView* table = t.b->table();
    const QRect cell = table->visualRect(t.b->model().index(row, 1));
    // As the system sends a double click: a click, then the second press.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(t.text("Number"), QStringLiteral("A-4"));
    QCOMPARE(t.text("Country"), QStringLiteral("Zambia"));
    QCOMPARE(t.file(QStringLiteral("SELECT Topic FROM ferlo WHERE Number = ?1"), {shown}).toString(),
             QStringLiteral("Edited before the move"));
    // Return on a row does the same; the main window keeps its own order.
    const int other = t.rowOf(QStringLiteral("A-2"));
    table->setCurrentIndex(t.b->model().index(other, 1));
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(t.text("Number"), QStringLiteral("A-2"));
    QCOMPARE(t.w.mainRecordSet().recordSource(), QStringLiteral("select * from ferlo order by Number"));
    t.b->close();
}

void TestBrowser::mainWindowEditsAppear()
{
    Beside t;
    addRows(t.dir.entries());
    QVERIFY(t.openBrowser());
    // A gold coin in the main window, made silver and dearer there.
    QVERIFY(t.b->showInMainWindow(t.rowOf(QStringLiteral("A-3"))));
    t.type(QStringLiteral("silver"));
    const int silver = t.b->model().rowCount();
    QCOMPARE(t.rowOf(QStringLiteral("A-3")), -1);
    const QString number = QStringLiteral("A-3");
    t.w.setFieldText(QStringLiteral("Metal"), QStringLiteral("Silver .800"));
    t.w.setFieldText(QStringLiteral("Purchase"), QStringLiteral("1000.00"));
    QVERIFY(t.trigger("mnunext"));
    QCOMPARE(t.b->model().rowCount(), silver + 1);
    QVERIFY(t.rowOf(number) >= 0);
    QVERIFY(t.b->countLine()->text().startsWith(QStringLiteral("%1 of").arg(silver + 1)));
    // An added entry appears; a deleted one goes.
    QVERIFY(t.trigger("mnuadd"));
    t.w.setFieldText(QStringLiteral("Number"), QStringLiteral("NEW-1"));
    t.w.setFieldText(QStringLiteral("Metal"), QStringLiteral("silver"));
    QVERIFY(t.trigger("mnufirst"));
    QVERIFY(t.rowOf(QStringLiteral("NEW-1")) >= 0);
    const int all = t.file(QStringLiteral("SELECT count(*) FROM ferlo")).toInt();
    QVERIFY(t.b->countLine()->text().startsWith(QStringLiteral("%1 of %2 entries").arg(silver + 2).arg(all)));
    QVERIFY(t.b->showInMainWindow(t.rowOf(QStringLiteral("NEW-1"))));
    ui::MessageRecorder::queue(ui::Answer::Ok);
    QVERIFY(t.trigger("mnudel"));
    QCOMPARE(testsupport::messages().size(), 1);
    QCOMPARE(t.rowOf(QStringLiteral("NEW-1")), -1);
    QCOMPARE(t.b->model().rowCount(), silver + 1);
    t.b->close();
}

void TestBrowser::remembersColumnsAndSort()
{
    {
        Beside t;
        QVERIFY(t.openBrowser());
        t.b->setShownFields({QStringLiteral("Number"), QStringLiteral("Mint"), QStringLiteral("Purchase")});
        t.b->model().sortByField(QStringLiteral("Mint"), true);
        t.b->resize(700, 333);
        t.b->close();
    }
    Beside t;
    QVERIFY(t.openBrowser());
    QCOMPARE(t.b->shownFields(), (QStringList{u"Number"_s, u"Mint"_s, u"Purchase"_s}));
    QCOMPARE(t.b->model().listing().sortField(), QStringLiteral("Mint"));
    QVERIFY(t.b->model().listing().descending());
    QCOMPARE(t.b->size(), QSize(700, 333));
    t.b->close();
}

void TestBrowser::exportFromTheWindow()
{
    Beside t;
    addRows(t.dir.entries());
    QVERIFY(t.openBrowser());
    t.type(QStringLiteral("osterreich"));
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("x.csv"));
    // The button asks for the file.
    ui::FileDialogRecorder::queue(path);
    QTest::mouseClick(t.b->findChild<QPushButton*>(QStringLiteral("BrowserExport")), Qt::LeftButton);
    QCOMPARE(ui::FileDialogRecorder::take().size(), 1);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QString error;
    const auto records = parseCsv(f.readAll(), &error);
    QVERIFY(error.isEmpty());
    QCOMPARE(int(records.size()), 4);
    const int number = int(browser::allFields().indexOf(QStringLiteral("Number")));
    QCOMPARE(records[1][number] + records[2][number] + records[3][number], QStringLiteral("A-1A-3C-0011"));
    t.b->close();
}

void TestBrowser::exportRefusesTheCollectionAndDevices_data() { testsupport::addRefusedWriteTargets(); }

void TestBrowser::exportRefusesTheCollectionAndDevices()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    Beside t;
    QVERIFY(t.openBrowser());
    const QString path = testsupport::makeWriteTarget(t.dir.path(), target);
    QVERIFY(!path.isEmpty());
    const QByteArray before = testsupport::writeTargetState(path);
    const QStringList files = testsupport::filesUnder(t.dir.path());
    ui::FileDialogRecorder::queue(path);
    QTest::mouseClick(t.b->findChild<QPushButton*>(QStringLiteral("BrowserExport")), Qt::LeftButton);
    QCOMPARE(ui::FileDialogRecorder::take().size(), 1);
    const QStringList shown = testsupport::messages();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].contains(u"The entries could not be written to \"%1\": %2"_s.arg(path, reason)),
             qPrintable(shown[0]));
    QCOMPARE(testsupport::writeTargetState(path), before);
    QCOMPARE(testsupport::filesUnder(t.dir.path()), files);
    t.b->close();
}

QTEST_MAIN(TestBrowser)
#include "tst_browser.moc"
