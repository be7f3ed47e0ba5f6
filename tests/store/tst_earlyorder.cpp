// The record set's order of a large table: its first rows shown at once, the
// whole order built behind on a thread of its own. Each must be exactly the
// order of the full sort, and the commands that need the whole order wait for
// it. The thread is held by the test where a test looks at the record set
// before the whole order is known, so that nothing depends on its speed.

#include "store/database.h"
#include "store/findindex.h"
#include "store/orderindex.h"
#include "store/recordset.h"
#include "store/storeerror.h"
#include "support/testsupport.h"

#include <QtTest>
#include <limits>
#include <semaphore>
#include <set>
#include <sqlite3.h>
#include <thread>

using namespace store;

namespace {

// The early order's settings for one test, and the thread let go at the end
// whatever happens.
struct Early {
    RecordSet::EarlyOrder was = RecordSet::earlyOrder();
    Early(int firstRows, bool split, bool hold)
    {
        RecordSet::earlyOrder() = {
            .on = true, .from = 0, .splitFrom = split ? 0 : std::numeric_limits<qint64>::max(), .firstRows = firstRows};
        RecordSet::holdWholeOrder(hold);
    }
    ~Early()
    {
        RecordSet::holdWholeOrder(false);
        RecordSet::earlyOrder() = was;
    }
};

// Awkward texts for an order: accents on either side, case, empty and missing
// values, a very long one, other scripts, ties, a number in a text field,
// and keys at both ends of the key range.
struct AwkwardTable {
    testsupport::AppDir dir{testsupport::AppDir::EmptyCollection};
    AwkwardTable()
    {
        QStringList texts;
        for (const char* t :
             {"Österreich", "Oslo",    "osterreich", "OSTERREICH", "Ostrava", "",       "a",    "A",      "á",
              "Á",          "e\u0301", "é",          "Éire",       "Eire",    "eire",   "Eirf", "straße", "strasse",
              "STRASSE",    "Æther",   "aether",     "Ørsted",     "Łódź",    "Lodz",   "日本", "Ελλάδα", "Ελλαδα",
              "Россия",     "россия",  "ſ",          "s",          "Z",       "z",      "zz",   "~",      "0",
              "10",         "9",       " a",         "a ",         "España",  "Espana", "ß"})
            texts << QString::fromUtf8(t);
        texts << QString(10800, u'x') << QString(10800, u'x') + u'é' << QString(); // NULL
        auto db = Database::open(dir.entries());
        const auto insert = [&](const QVariant& id, const QString& number) {
            Statement st(db->handle(), QStringLiteral("INSERT INTO ferlo (ID, Number, Metal) VALUES (?1, ?2, 'x')"));
            st.bind(1, id);
            st.bind(2, number.isNull() ? QVariant() : QVariant(number));
            st.exec();
        };
        // Twice over, so that equal texts tie and go by key; keys at both ends
        // of the range hold texts from the front and the back of the order.
        inTransaction(*db, [&] {
            for (int round = 0; round < 2; ++round)
                for (const QString& t : texts)
                    insert(QVariant(), t);
            insert(qlonglong(std::numeric_limits<qint64>::min()), QStringLiteral("á"));
            insert(qlonglong(-7), QStringLiteral("A"));
            insert(qlonglong(1) << 62, QString());
            insert((qlonglong(1) << 62) - 1, QStringLiteral("zz"));
            // A number, stored as one.
            Statement num(db->handle(), QStringLiteral("INSERT INTO ferlo (Number) VALUES (42)"));
            num.exec();
        });
    }
};

// The keys of a record set in its order, walked from the first to the end.
std::vector<qint64> walkKeys(RecordSet& rs)
{
    std::vector<qint64> keys;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        keys.push_back(*rs.currentKey());
    return keys;
}

// The whole order of a record set opened on file by field; whether it was
// read from the order index. With waitForIndex, the index it begins to make
// is waited for.
std::vector<qint64> openedOrder(const QString& file, const QString& field, bool& fromIndex, bool waitForIndex = false)
{
    RecordSet rs;
    rs.setDatabaseName(file);
    rs.setRecordSource(u"select * from ferlo order by " + field);
    rs.refresh();
    if (!rs.waitForWholeOrder())
        return {};
    fromIndex = rs.orderFromIndex();
    if (waitForIndex)
        rs.waitForOrderIndex();
    return walkKeys(rs);
}

// The order of the full sort of the table.
std::vector<qint64> fullSort(const QString& file, const QString& field)
{
    auto db = Database::open(file);
    Statement st(db->handle(), u"SELECT rowid FROM ferlo ORDER BY " + quotedName(field) + u" COLLATE TOLVANE, rowid");
    std::vector<qint64> keys;
    while (st.step())
        keys.push_back(st.columnInt64(0));
    return keys;
}

// Writes of another program, through the plain SQLite C API.
void plainSqlite(const QString& file, const char* sql)
{
    sqlite3* raw = nullptr;
    QCOMPARE(sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(raw, sql, nullptr, nullptr, &error);
    const QString why = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    sqlite3_close(raw);
    QVERIFY2(rc == SQLITE_OK, qPrintable(why));
}

constexpr int kRawRows = 62;

// Values only another program would store: a zero byte inside a text, bytes
// that are no UTF-8, a byte order mark, pictures, numbers of both kinds, the
// Kelvin sign (a capital K beyond ASCII), the ASCII letters between the two
// cases and texts the same but for case.
constexpr const char* kRawAwkward =
    "INSERT INTO ferlo (Number, Metal) VALUES (CAST(x'610062' AS TEXT), 'x'), (CAST(x'610063' AS TEXT), 'x'),"
    "(CAST(x'ff41' AS TEXT), 'x'), (CAST(x'fe41' AS TEXT), 'x'), (CAST(x'efbbbf61' AS TEXT), 'x'),"
    "(x'00ff', 'x'), (x'41', 'X'), (2.5, 'x'), (-1, 'x'), ('\xE2\x84\xAA', 'x'), ('k', 'x'), ('K', 'x'), ('[', 'x'),"
    "('_', 'x'), ('`', 'x'), ('Ab', 'X'), ('aB', 'x'), ('AB', 'x'), ('ab', 'X'), ('a' || char(127), 'x'),"
    "('Z_', 'x'), ('z`', 'x'), ('ab', 'x'), ('Ab', 'x'), ('Eiré', 'x'), ('Ei' || char(0), 'x'),"
    "('Eire' || char(0) || 'a', 'x'), ('Zürich', 'x'), ('zz' || char(769), 'x'), ('10' || char(160), 'x');"
    // Every way of writing "abcde" in two cases, in no order of keys.
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 31) "
    "INSERT INTO ferlo (Number, Metal) SELECT char(97 - 32 * ((i * 7 % 32) & 1 > 0), 98 - 32 * ((i * 7 % 32) & 2 > 0), "
    "99 - 32 * ((i * 7 % 32) & 4 > 0), 100 - 32 * ((i * 7 % 32) & 8 > 0), 101 - 32 * ((i * 7 % 32) & 16 > 0)), 'x' "
    "FROM n;";

} // namespace

class TestEarlyOrder : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::begin(); }
    void firstRowsThenWholeOrderAreTheFullSort_data();
    void firstRowsThenWholeOrderAreTheFullSort();
    void halvesEachUnderTheFirstRows();
    void commandsPastTheFirstRowsWait_data();
    void commandsPastTheFirstRowsWait();
    void cancelledWaitChangesNothing();
    void deleteBeforeTheWholeOrder();
    void fileChangedByPlainSqliteBetweenRuns();
    void wholeOrderFromTheIndexIsTheFullSort_data();
    void wholeOrderFromTheIndexIsTheFullSort();
    void firstRowsFromTheIndexAreTheFullSorts();
    void indexKeptRightByPlainSqlite();
    void indexNotOursOrOutOfOrderIsNotUsed();
    void recordSetMakesTheIndexAfterASort();
    void aSaveWaitingEndsTheMaking();
    void writtenBetweenFirstRowsAndWholeOrder();
};

void TestEarlyOrder::firstRowsThenWholeOrderAreTheFullSort_data()
{
    QTest::addColumn<int>("firstRows");
    QTest::addColumn<bool>("split");
    QTest::addColumn<QString>("field");
    QTest::newRow("one first row") << 1 << false << QStringLiteral("Number");
    QTest::newRow("a few, the key range in two halves") << 5 << true << QStringLiteral("Number");
    QTest::newRow("more than the front ties") << 13 << true << QStringLiteral("Number");
    QTest::newRow("every row but the last") << 96 << true << QStringLiteral("Number");
    QTest::newRow("every row among the first") << 1000 << true << QStringLiteral("Number");
    QTest::newRow("every row tied") << 7 << true << QStringLiteral("Metal");
}

void TestEarlyOrder::firstRowsThenWholeOrderAreTheFullSort()
{
    QFETCH(int, firstRows);
    QFETCH(bool, split);
    QFETCH(QString, field);
    AwkwardTable table;
    const std::vector<qint64> want = fullSort(table.dir.entries(), field);
    QCOMPARE(want.size(), size_t(97));
    const Early early(firstRows, split, true);
    RecordSet rs;
    rs.setDatabaseName(table.dir.entries());
    rs.setRecordSource(u"select * from ferlo order by " + field);
    QSignalSpy ready(&rs, &RecordSet::wholeOrderReady);
    rs.refresh();
    const bool allFirst = firstRows >= int(want.size());
    QCOMPARE(rs.wholeOrderKnown(), allFirst);
    // Before the whole order: the first rows, forwards and back.
    std::vector<qint64> seen{*rs.currentKey()};
    const int known = std::min<int>(firstRows, int(want.size()));
    for (int i = 1; i < known; ++i) {
        rs.moveNext();
        seen.push_back(*rs.currentKey());
    }
    QVERIFY(std::equal(seen.begin(), seen.end(), want.begin()));
    for (int i = known - 1; i > 0; --i) {
        rs.movePrevious();
        QCOMPARE(*rs.currentKey(), want[size_t(i - 1)]);
    }
    rs.movePrevious();
    QVERIFY(rs.bof());
    rs.moveNext();
    QCOMPARE(*rs.currentKey(), want.front());
    QCOMPARE(rs.wholeOrderKnown(), allFirst);
    // After it: the whole order, the current row where it was.
    RecordSet::holdWholeOrder(false);
    QVERIFY(rs.waitForWholeOrder());
    QCOMPARE(ready.count(), allFirst ? 0 : 1);
    QCOMPARE(*rs.currentKey(), want.front());
    QCOMPARE(rs.recordCount(), int(want.size()));
    QCOMPARE(walkKeys(rs), want);
}

// Each half of the key range holds fewer rows than the first rows read, both
// together more: every row is among them, and none may be left out.
void TestEarlyOrder::halvesEachUnderTheFirstRows()
{
    testsupport::AppDir dir(testsupport::AppDir::EmptyCollection);
    {
        auto db = Database::open(dir.entries());
        inTransaction(*db, [&] {
            for (qint64 id : {1, 2, 3, 4, 5, 6, 7, 8, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008}) {
                Statement st(db->handle(), QStringLiteral("INSERT INTO ferlo (ID, Number) VALUES (?1, ?2)"));
                st.bind(1, id);
                st.bind(2, QStringLiteral("n%1").arg(id % 7));
                st.exec();
            }
        });
    }
    const std::vector<qint64> want = fullSort(dir.entries(), QStringLiteral("Number"));
    QCOMPARE(want.size(), size_t(16));
    const Early early(10, true, false);
    RecordSet rs;
    rs.setDatabaseName(dir.entries());
    rs.setRecordSource(QStringLiteral("select * from ferlo order by Number"));
    rs.refresh();
    QVERIFY(rs.waitForWholeOrder());
    QCOMPARE(rs.recordCount(), 16);
    QCOMPARE(walkKeys(rs), want);
}

void TestEarlyOrder::commandsPastTheFirstRowsWait_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("at"); // the position expected after it; -1: the last
    for (const char* c :
         {"last", "count", "next past the first rows", "goto beyond", "find beyond", "find first row", "add", "column"})
        QTest::newRow(c) << QString::fromLatin1(c) << (QByteArray(c) == "find first row" ? 0 : -1);
}

void TestEarlyOrder::commandsPastTheFirstRowsWait()
{
    QFETCH(QString, command);
    QFETCH(int, at);
    AwkwardTable table;
    const std::vector<qint64> want = fullSort(table.dir.entries(), QStringLiteral("Number"));
    const Early early(3, true, true);
    RecordSet rs;
    rs.setDatabaseName(table.dir.entries());
    rs.setRecordSource(QStringLiteral("select * from ferlo order by Number"));
    int waits = 0;
    // What the main window's progress window does, with the thread let go as
    // soon as a command waits.
    rs.setOrderWaiter([&waits](RecordSet& r) {
        ++waits;
        RecordSet::holdWholeOrder(false);
        return r.waitForWholeOrder();
    });
    rs.refresh();
    QVERIFY(!rs.wholeOrderKnown());
    int expectedWaits = 1;
    if (command == u"last") {
        rs.moveLast();
    } else if (command == u"count") {
        QCOMPARE(rs.recordCount(), int(want.size()));
        rs.moveLast();
    } else if (command == u"next past the first rows") {
        rs.moveNext();
        rs.moveNext();
        QCOMPARE(waits, 0);
        rs.moveNext();
        QCOMPARE(*rs.currentKey(), want[3]);
        rs.moveLast();
    } else if (command == u"goto beyond") {
        rs.findFirst(u"ID = " + QString::number(want.back()));
    } else if (command == u"find beyond") {
        // Every row holding "zz", in the order, and then no more.
        const QString zz = QStringLiteral("Number = 'zz'");
        const QVariantList holding =
            testsupport::queryColumn(table.dir.entries(), QStringLiteral("SELECT ID FROM ferlo WHERE Number = 'zz'"));
        std::set<qint64> keys;
        for (const QVariant& v : holding)
            keys.insert(v.toLongLong());
        std::vector<qint64> hits;
        for (qint64 k : want)
            if (keys.count(k))
                hits.push_back(k);
        QCOMPARE(hits.size(), size_t(3));
        rs.findFirst(zz);
        for (size_t i = 0; i < hits.size(); ++i) {
            if (i > 0)
                rs.findNext(zz);
            QVERIFY(!rs.noMatch());
            QCOMPARE(*rs.currentKey(), hits[i]);
        }
        rs.findNext(zz);
        QVERIFY(rs.noMatch());
        rs.moveLast();
    } else if (command == u"find first row") {
        rs.findFirst(u"ID = " + QString::number(want.front()));
        expectedWaits = 0;
    } else if (command == u"add") {
        rs.addNew();
        QCOMPARE(waits, 0);
        rs.moveFirst(); // saves the new row, which goes last
        rs.moveLast();
    } else if (command == u"column") {
        QCOMPARE(rs.columnValues(QStringLiteral("ID")).size(), qsizetype(want.size()));
        rs.moveLast();
    }
    QCOMPARE(waits, expectedWaits);
    if (at >= 0) {
        QCOMPARE(*rs.currentKey(), want[size_t(at)]);
        QVERIFY(!rs.wholeOrderKnown());
        return;
    }
    QVERIFY(rs.wholeOrderKnown());
    std::vector<qint64> order = want;
    if (command == u"add")
        order.push_back(*rs.currentKey());
    QCOMPARE(*rs.currentKey(), order.back());
    QCOMPARE(walkKeys(rs), order);
}

void TestEarlyOrder::cancelledWaitChangesNothing()
{
    AwkwardTable table;
    const std::vector<qint64> want = fullSort(table.dir.entries(), QStringLiteral("Number"));
    const Early early(3, true, true);
    RecordSet rs;
    rs.setDatabaseName(table.dir.entries());
    rs.setRecordSource(QStringLiteral("select * from ferlo order by Number"));
    rs.setOrderWaiter([](RecordSet&) { return false; }); // the user pressed Cancel
    rs.refresh();
    rs.moveNext();
    QVERIFY_THROWS_EXCEPTION(OrderWaitCancelled, rs.moveLast());
    QVERIFY_THROWS_EXCEPTION(OrderWaitCancelled, rs.recordCount());
    QVERIFY_THROWS_EXCEPTION(OrderWaitCancelled, rs.findFirst(u"ID = " + QString::number(want.back())));
    rs.moveNext();
    QVERIFY_THROWS_EXCEPTION(OrderWaitCancelled, rs.moveNext());
    QCOMPARE(*rs.currentKey(), want[2]);
    QVERIFY(!rs.noMatch());
    QVERIFY(!rs.wholeOrderKnown());
    RecordSet::holdWholeOrder(false);
    QVERIFY(rs.waitForWholeOrder());
    QCOMPARE(*rs.currentKey(), want[2]);
    rs.moveNext();
    QCOMPARE(*rs.currentKey(), want[3]);
    QCOMPARE(walkKeys(rs), want);
}

void TestEarlyOrder::deleteBeforeTheWholeOrder()
{
    AwkwardTable table;
    std::vector<qint64> want = fullSort(table.dir.entries(), QStringLiteral("Number"));
    const Early early(4, true, true);
    RecordSet rs;
    rs.setDatabaseName(table.dir.entries());
    rs.setRecordSource(QStringLiteral("select * from ferlo order by Number"));
    rs.refresh();
    rs.moveNext();
    rs.deleteCurrent();
    rs.moveNext(); // the row after the deleted one
    QCOMPARE(*rs.currentKey(), want[2]);
    want.erase(want.begin() + 1);
    RecordSet::holdWholeOrder(false);
    QVERIFY(rs.waitForWholeOrder());
    QCOMPARE(rs.position(), 1);
    QCOMPARE(rs.recordCount(), int(want.size()));
    QCOMPARE(walkKeys(rs), want);
    QCOMPARE(fullSort(table.dir.entries(), QStringLiteral("Number")), want);
}

// Another program writes the file with plain SQLite between two runs of
// ours: the next run's order is that of the full sort of the file as it is.
void TestEarlyOrder::fileChangedByPlainSqliteBetweenRuns()
{
    AwkwardTable table;
    const Early early(5, true, false);
    {
        RecordSet rs;
        rs.setDatabaseName(table.dir.entries());
        rs.setRecordSource(QStringLiteral("select * from ferlo order by Number"));
        rs.refresh();
        QVERIFY(rs.waitForWholeOrder());
    }
    sqlite3* raw = nullptr;
    QCOMPARE(sqlite3_open_v2(table.dir.entries().toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr),
             SQLITE_OK);
    const char* writes = "INSERT INTO ferlo (Number) VALUES ('Ärger'), (''), ('AAA'), (NULL), ('aaa');"
                         "UPDATE ferlo SET Number = 'zzz' WHERE rowid IN (SELECT rowid FROM ferlo WHERE Number = 'a');"
                         "DELETE FROM ferlo WHERE Number = 'Oslo';"
                         "INSERT INTO ferlo (ID, Number) VALUES (-9000000000000000000, 'Ä');";
    char* error = nullptr;
    const int rc = sqlite3_exec(raw, writes, nullptr, nullptr, &error);
    QVERIFY2(rc == SQLITE_OK, error);
    sqlite3_close(raw);
    const std::vector<qint64> want = fullSort(table.dir.entries(), QStringLiteral("Number"));
    QCOMPARE(want.size(), size_t(97 + 6 - 2));
    RecordSet rs;
    rs.setDatabaseName(table.dir.entries());
    rs.setRecordSource(QStringLiteral("select * from ferlo order by Number"));
    rs.refresh();
    QCOMPARE(walkKeys(rs), want);
    QVERIFY(rs.wholeOrderKnown());
    // And plain SQLite still reads the whole file as it should.
    QCOMPARE(testsupport::query(table.dir.entries(), QStringLiteral("PRAGMA integrity_check")).toString(),
             QStringLiteral("ok"));
}

void TestEarlyOrder::wholeOrderFromTheIndexIsTheFullSort_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("firstRows"); // 0: the order sorted at once
    QTest::newRow("texts, at once") << QStringLiteral("Number") << 0;
    QTest::newRow("texts, after the first rows") << QStringLiteral("Number") << 6;
    QTest::newRow("nearly every row tied") << QStringLiteral("Metal") << 6;
    QTest::newRow("no value at all") << QStringLiteral("Country") << 0;
}

void TestEarlyOrder::wholeOrderFromTheIndexIsTheFullSort()
{
    QFETCH(QString, field);
    QFETCH(int, firstRows);
    AwkwardTable table;
    plainSqlite(table.dir.entries(), kRawAwkward);
    const std::vector<qint64> want = fullSort(table.dir.entries(), field);
    QCOMPARE(want.size(), size_t(97 + kRawRows));
    {
        auto db = Database::open(table.dir.entries());
        QVERIFY(!orderindex::exists(db->handle(), QStringLiteral("ferlo"), field));
        QVERIFY(!orderindex::wholeOrder(db->handle(), QStringLiteral("ferlo"), field));
        QVERIFY(orderindex::build(*db, QStringLiteral("ferlo"), field));
        QVERIFY(orderindex::exists(db->handle(), QStringLiteral("ferlo"), field));
        const auto read = orderindex::wholeOrder(db->handle(), QStringLiteral("ferlo"), field);
        QVERIFY(read);
        QCOMPARE(*read, want);
    }
    const Early early(std::max(firstRows, 1), true, false);
    RecordSet::earlyOrder().on = firstRows > 0;
    bool fromIndex = false;
    QCOMPARE(openedOrder(table.dir.entries(), field, fromIndex), want);
    QVERIFY(fromIndex);
}

// Whatever row the first rows end at, they are the full sort's first rows.
void TestEarlyOrder::firstRowsFromTheIndexAreTheFullSorts()
{
    AwkwardTable table;
    plainSqlite(table.dir.entries(), kRawAwkward);
    // Texts in a column of numbers, beside numbers.
    plainSqlite(table.dir.entries(), "UPDATE ferlo SET Quantity = CASE rowid % 4 WHEN 0 THEN '1921z' WHEN 1 THEN "
                                     "'1921\xC3\xA9' WHEN 2 THEN 1921 ELSE '1921' || Number END");
    auto db = Database::open(table.dir.entries());
    for (const QString field :
         {QStringLiteral("Number"), QStringLiteral("Metal"), QStringLiteral("Country"), QStringLiteral("Quantity")}) {
        const std::vector<qint64> want = fullSort(table.dir.entries(), field);
        QVERIFY(!orderindex::firstRows(db->handle(), QStringLiteral("ferlo"), field, 5));
        QVERIFY(orderindex::build(*db, QStringLiteral("ferlo"), field));
        for (int rows = 1; rows <= int(want.size()) + 1; ++rows) {
            const auto first = orderindex::firstRows(db->handle(), QStringLiteral("ferlo"), field, rows);
            QVERIFY(first);
            const std::vector<qint64> head(want.begin(), want.begin() + std::min<int>(rows, int(want.size())));
            QVERIFY2(*first == head, qPrintable(QStringLiteral("%1, %2 rows").arg(field).arg(rows)));
        }
    }
}

// SQLite keeps the index as another program writes the file: our next run's
// order is still the full sort's.
void TestEarlyOrder::indexKeptRightByPlainSqlite()
{
    AwkwardTable table;
    {
        auto db = Database::open(table.dir.entries());
        QVERIFY(orderindex::build(*db, QStringLiteral("ferlo"), QStringLiteral("Number")));
    }
    plainSqlite(table.dir.entries(),
                "INSERT INTO ferlo (Number) VALUES ('Ärger'), (''), ('AAA'), (NULL), ('aaa'), ('Aaa');"
                "UPDATE ferlo SET Number = 'zzz' WHERE rowid IN (SELECT rowid FROM ferlo WHERE Number = 'a');"
                "UPDATE ferlo SET Number = 'Oslo' WHERE Number = 'Ørsted';"
                "DELETE FROM ferlo WHERE Number = 'Eire';"
                "INSERT INTO ferlo (ID, Number) VALUES (-9000000000000000000, 'Ä'), (9000000000000000000, 'a');");
    plainSqlite(table.dir.entries(), kRawAwkward);
    const std::vector<qint64> want = fullSort(table.dir.entries(), QStringLiteral("Number"));
    QCOMPARE(want.size(), size_t(97 + 8 - 2 + kRawRows));
    auto db = Database::open(table.dir.entries());
    const auto read = orderindex::wholeOrder(db->handle(), QStringLiteral("ferlo"), QStringLiteral("Number"));
    QVERIFY(read);
    QCOMPARE(*read, want);
}

// An index of the name that is not ours (another collation, more columns),
// or one another program's NOCASE put out of order: the order is sorted.
void TestEarlyOrder::indexNotOursOrOutOfOrderIsNotUsed()
{
    AwkwardTable table;
    const QString name = orderindex::indexName(QStringLiteral("ferlo"), QStringLiteral("Number"));
    const std::vector<qint64> want = fullSort(table.dir.entries(), QStringLiteral("Number"));
    for (const QString& columns : {QStringLiteral("(Number)"), QStringLiteral("(Number COLLATE NOCASE, Metal)"),
                                   QStringLiteral("(Number COLLATE NOCASE DESC)")}) {
        plainSqlite(table.dir.entries(), (u"CREATE INDEX \"" + name + u"\" ON ferlo " + columns).toUtf8().constData());
        auto db = Database::open(table.dir.entries());
        QVERIFY2(!orderindex::exists(db->handle(), QStringLiteral("ferlo"), QStringLiteral("Number")),
                 qPrintable(columns));
        QVERIFY(!orderindex::wholeOrder(db->handle(), QStringLiteral("ferlo"), QStringLiteral("Number")));
        db->exec(u"DROP INDEX \"" + name + u'"');
    }
    {
        // A program whose NOCASE orders backwards.
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open_v2(table.dir.entries().toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        sqlite3_create_collation(
            raw, "NOCASE", SQLITE_UTF8, nullptr, [](void*, int n1, const void* a, int n2, const void* b) {
                return -sqlite3_strnicmp(static_cast<const char*>(a), static_cast<const char*>(b), std::min(n1, n2));
            });
        QCOMPARE(sqlite3_exec(raw, (u"CREATE INDEX \"" + name + u"\" ON ferlo (Number COLLATE NOCASE)").toUtf8(),
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(raw);
    }
    auto db = Database::open(table.dir.entries());
    QVERIFY(orderindex::exists(db->handle(), QStringLiteral("ferlo"), QStringLiteral("Number")));
    QVERIFY(!orderindex::wholeOrder(db->handle(), QStringLiteral("ferlo"), QStringLiteral("Number")));
    const Early early(5, true, false);
    bool fromIndex = true;
    QCOMPARE(openedOrder(table.dir.entries(), QStringLiteral("Number"), fromIndex), want);
    QVERIFY(!fromIndex);
}

// After a sort of a large table the record set makes the index, leaving a
// ready find index ready; the next run reads the order from it.
void TestEarlyOrder::recordSetMakesTheIndexAfterASort()
{
    AwkwardTable table;
    {
        auto db = Database::open(table.dir.entries());
        QVERIFY(findindex::build(*db, QStringLiteral("ferlo")));
    }
    const std::vector<qint64> want = fullSort(table.dir.entries(), QStringLiteral("Country"));
    for (const bool early : {false, true}) {
        const Early settings(5, true, false);
        RecordSet::earlyOrder().on = early;
        RecordSet::earlyOrder().indexFrom = 10;
        const QString field = early ? QStringLiteral("Number") : QStringLiteral("Country");
        const std::vector<qint64> order = fullSort(table.dir.entries(), field);
        bool fromIndex = true;
        QCOMPARE(openedOrder(table.dir.entries(), field, fromIndex, true), order);
        QVERIFY(!fromIndex);
        auto db = Database::open(table.dir.entries());
        QVERIFY(orderindex::exists(db->handle(), QStringLiteral("ferlo"), field));
        QCOMPARE(findindex::state(*db, QStringLiteral("ferlo")), findindex::State::Ready);
        QCOMPARE(openedOrder(table.dir.entries(), field, fromIndex), order);
        QVERIFY(fromIndex);
    }
    QCOMPARE(fullSort(table.dir.entries(), QStringLiteral("Country")), want);
}

namespace {
std::binary_semaphore g_making{0}, g_goOn{0};
}

// A save of ours that has to wait for the file while the index is being made
// ends the making; the save is written and the index is not there.
void TestEarlyOrder::aSaveWaitingEndsTheMaking()
{
    testsupport::AppDir dir(testsupport::AppDir::EmptyCollection);
    plainSqlite(dir.entries(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                               "INSERT INTO ferlo (Number) SELECT 'n' || (i * 7919 % 5000) FROM n;");
    orderindex::setBuildHook([] {
        g_making.release();
        g_goOn.acquire();
    });
    std::atomic<int> made{-1};
    std::thread maker([&] {
        try {
            auto db = Database::open(dir.entries());
            made = orderindex::build(*db, QStringLiteral("ferlo"), QStringLiteral("Number")) ? 1 : 0;
        } catch (...) {
            made = 2;
        }
    });
    g_making.acquire(); // the file is held for writing
    const unsigned before = busyWaitSteps();
    std::thread saver([&] {
        auto db = Database::open(dir.entries());
        // Tried again should this machine be slower than the wait.
        for (;;) {
            try {
                db->exec(QStringLiteral("INSERT INTO ferlo (Number) VALUES ('saved')"));
                return;
            } catch (const StoreError&) {
            }
        }
    });
    while (busyWaitSteps() == before)
        std::this_thread::yield();
    g_goOn.release();
    maker.join();
    saver.join();
    orderindex::setBuildHook(nullptr);
    QCOMPARE(made.load(), 0);
    auto db = Database::open(dir.entries());
    QVERIFY(!orderindex::exists(db->handle(), QStringLiteral("ferlo"), QStringLiteral("Number")));
    QCOMPARE(testsupport::query(dir.entries(), QStringLiteral("SELECT count(*) FROM ferlo WHERE Number = 'saved'")),
             QVariant(1));
}

namespace {
QByteArray g_otherWrite;
QString g_otherFile;
std::atomic<int> g_otherResult{-1};
} // namespace

// Another program writes the file in the moment between the first rows and
// the whole order, moving the entry shown to elsewhere in the order: Next and
// a find past the first rows go on from it where the whole order has it.
void TestEarlyOrder::writtenBetweenFirstRowsAndWholeOrder()
{
    for (const bool find : {false, true}) {
        AwkwardTable table;
        {
            auto db = Database::open(table.dir.entries());
            QVERIFY(orderindex::build(*db, QStringLiteral("ferlo"), QStringLiteral("Number")));
        }
        const std::vector<qint64> before = fullSort(table.dir.entries(), QStringLiteral("Number"));
        const qint64 moved = before[4];
        g_otherFile = table.dir.entries();
        g_otherWrite = "UPDATE ferlo SET Number = 'Mm' WHERE rowid = " + QByteArray::number(moved);
        g_otherResult = -1;
        RecordSet::setBeforeWholeOrderRead([] {
            sqlite3* raw = nullptr;
            sqlite3_open_v2(g_otherFile.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
            g_otherResult = sqlite3_exec(raw, g_otherWrite.constData(), nullptr, nullptr, nullptr);
            sqlite3_close(raw);
        });
        const Early early(5, false, true);
        RecordSet rs;
        rs.setDatabaseName(table.dir.entries());
        rs.setRecordSource(QStringLiteral("select * from ferlo order by Number"));
        rs.refresh();
        RecordSet::setBeforeWholeOrderRead(nullptr);
        QCOMPARE(g_otherResult.load(), SQLITE_OK);
        for (int i = 0; i < 4; ++i)
            rs.moveNext();
        QCOMPARE(*rs.currentKey(), moved);
        const std::vector<qint64> after = fullSort(table.dir.entries(), QStringLiteral("Number"));
        const size_t at = size_t(std::find(after.begin(), after.end(), moved) - after.begin());
        QVERIFY(at > 5 && at + 1 < after.size());
        RecordSet::holdWholeOrder(false);
        if (find)
            rs.findNext(QStringLiteral("Metal = 'x'")); // every row
        else
            rs.moveNext();
        QVERIFY(rs.wholeOrderKnown());
        QCOMPARE(*rs.currentKey(), after[at + 1]);
        QCOMPARE(walkKeys(rs), after);
    }
}

QTEST_GUILESS_MAIN(TestEarlyOrder)
#include "tst_earlyorder.moc"
