// The record-set engine, its record sources and its criteria.

#include "store/backup.h"
#include "store/criteria.h"
#include "store/database.h"
#include "store/recordset.h"
#include "store/recordsource.h"
#include "store/restore.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "store/tablerows.h"
#include "support/testsupport.h"

#include <QRandomGenerator>
#include <QtTest>
#include <optional>

using namespace store;

namespace {

// A binding without a widget: what a box would hold.
class FakeBox : public FieldBinding {
public:
    // text stands for what the box shows and what a test types into it; loaded holds the last
    // value that load gave or that markClean accepted, and isDirty compares the two.
    QString text;
    QString loaded;
    // A null value loads as an empty string into both fields, so a freshly loaded box is never
    // dirty.
    void load(const QVariant& v) override { text = loaded = v.isNull() ? QString() : v.toString(); }
    bool isDirty() const override { return text != loaded; }
    // Empty text reads back as a null QVariant rather than an empty string, so a box the user
    // clears would store NULL.
    QVariant value() const override { return text.isEmpty() ? QVariant() : QVariant(text); }
    // After markClean, the current text counts as loaded, so isDirty stays false until text
    // changes again.
    void markClean() override { loaded = text; }
};

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills a table, and its partner
// slot runs once per row of it.
class TestStore : public QObject {
    Q_OBJECT
private slots:
    void recordSources_data();
    void recordSources();
    void like_data();
    void like();
    void criteria_data();
    void criteria();
    void criteriaErrors_data();
    void criteriaErrors();
    void orderAndMoves();
    void boundFieldsSaveOnlyChanges();
    void addNewStaysLastUntilRefresh();
    void deleteAndMove();
    void findsFollowOrder();
    void findsKeysOfAnySize();
    void textOrder_data();
    void textOrder();
    void fileOrderAgreesWithCompareText();
    void emptyTable();
    void openErrors_data();
    void openErrors();
    void untouchedNumberStaysEmpty();
    void readingChangesNothing_data();
    void readingChangesNothing();
    void readingWithoutLocksNoticesAWrite();
    void awkwardNames_data();
    void awkwardNames();
};

// With ok true, a row gives the table, WHERE field, WHERE value and ORDER BY field that parse must
// yield; with ok false, only the text matters.
void TestStore::recordSources_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("ok");
    QTest::newRow("table name") << "ferlo"
                                << "ferlo"
                                << ""
                                << ""
                                << "" << true;
    QTest::newRow("select all") << "select * from data_tbl"
                                << "data_tbl"
                                << ""
                                << ""
                                << "" << true;
    QTest::newRow("order by") << "select * from ferlo order by Number"
                              << "ferlo"
                              << ""
                              << ""
                              << "Number" << true;
    QTest::newRow("category query") << "select * from data_tbl WHERE list_update = 'Obverse Design' order by data"
                                    << "data_tbl"
                                    << "list_update"
                                    << "Obverse Design"
                                    << "data" << true;
    // The doubled quote inside the literal must come back as a single quote in whereValue.
    QTest::newRow("quote in value") << "select * from data_tbl WHERE list_update = 'O''Brien' order by data"
                                    << "data_tbl"
                                    << "list_update"
                                    << "O'Brien"
                                    << "data" << true;
    // A second statement after a semicolon must be refused as a whole, not split off and dropped.
    QTest::newRow("injection refused") << "select * from ferlo; drop table ferlo"
                                       << ""
                                       << ""
                                       << ""
                                       << "" << false;
    QTest::newRow("other query refused") << "delete from ferlo"
                                         << ""
                                         << ""
                                         << ""
                                         << "" << false;
    QTest::newRow("unclosed quote") << "select * from data_tbl WHERE list_update = 'x order by data"
                                    << ""
                                    << ""
                                    << ""
                                    << "" << false;
    // Only a bare field is accepted after order by; a direction word makes the source refused.
    QTest::newRow("order by expression") << "select * from ferlo order by Number desc"
                                         << ""
                                         << ""
                                         << ""
                                         << "" << false;
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << ""
                           << "" << false;
}

// A source that parses must belong to an ok row and match every column. A source that throws must
// belong to a refused row, and its message must quote the text.
void TestStore::recordSources()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    try {
        const RecordSource rs = RecordSource::parse(text);
        QVERIFY2(ok, "accepted a record source it should refuse");
        QTEST(rs.table, "table");
        QTEST(rs.whereField, "where");
        QTEST(rs.whereValue, "value");
        QTEST(rs.orderField, "order");
    } catch (const StoreError& e) {
        // Prints the parser's message if it threw for a row that should have parsed.
        QVERIFY2(!ok, qPrintable(e.message()));
        QVERIFY(e.message().contains(text));
    }
}

// Each row gives a value, a pattern and whether it should match. Patterns use * for any run, ? for
// one character, # for one digit, and [..] or [!..] for a character list or range.
void TestStore::like_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("match");
    QTest::newRow("contains") << "Fine gold"
                              << "*gold*" << true;
    QTest::newRow("case ignored") << "GOLD"
                                  << "*gold*" << true;
    QTest::newRow("umlaut case") << "ÖSTERREICH"
                                 << "*österreich*" << true;
    // Like ignores accents as the entry order does; = does not (criteria).
    QTest::newRow("accent in the value") << "Österreich"
                                         << "*osterreich*" << true;
    QTest::newRow("accent in the pattern") << "Cafe Royal"
                                           << "café*" << true;
    QTest::newRow("accent is one character") << "Señor"
                                             << "se?or" << true;
    // The row expects É to fall in the range [d-f], so both the accent and the case must be
    // dropped before the range is tested.
    QTest::newRow("accent then case") << "ÉCU"
                                      << "[d-f]cu" << true;
    QTest::newRow("different letter") << "Österreich"
                                      << "*usterreich*" << false;
    QTest::newRow("no match") << "Silver"
                              << "*gold*" << false;
    QTest::newRow("question") << "abc"
                              << "a?c" << true;
    // Each # takes one digit and the commas match only themselves.
    QTest::newRow("digit") << "1996,05,12"
                           << "####,##,##" << true;
    QTest::newRow("digit fails on letter") << "199a"
                                           << "###" << false;
    QTest::newRow("list") << "bat"
                          << "[bc]at" << true;
    // d lies outside a-c, so the range fails.
    QTest::newRow("range") << "dat"
                           << "[a-c]at" << false;
    QTest::newRow("negated list") << "dat"
                                  << "[!bc]at" << true;
    QTest::newRow("blanks are text") << "a  b"
                                     << "*  *" << true;
    // An empty pattern matches an empty value.
    QTest::newRow("empty pattern") << ""
                                   << "" << true;
    QTest::newRow("star only") << "anything"
                               << "*" << true;
    // Without wildcards, the pattern must cover the whole value, so gold does not match gold coin.
    QTest::newRow("whole value for plain") << "gold coin"
                                           << "gold" << false;
}

// Calls likeMatch directly, with no database involved.
void TestStore::like()
{
    QFETCH(QString, value);
    QFETCH(QString, pattern);
    QTEST(likeMatch(value, pattern), "match");
}

// Each row's values are given in Metal, Date_, ID order, the same order as cols in criteria().
void TestStore::criteria_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantList>("row"); // Metal, Date_, ID
    QTest::addColumn<bool>("match");
    // The shared row holds text for Metal, a date written as text with commas, and a 64-bit
    // integer ID.
    const QVariantList gold{QStringLiteral("Gold .917"), QStringLiteral("1996,05,12"), QVariant(qlonglong(17))};
    QTest::newRow("like") << "Metal Like '*gold*'" << gold << true;
    QTest::newRow("or second") << "Metal Like '*silver*' or Date_ = '1996,05,12'" << gold << true;
    QTest::newRow("and fails") << "Metal Like '*gold*' and Date_ = '1996,05,13'" << gold << false;
    QTest::newRow("equals ignores case") << "Metal = 'GOLD .917'" << gold << true;
    QTest::newRow("id number") << "ID = 17" << gold << true;
    QTest::newRow("id other") << "ID = 18" << gold << false;
    QTest::newRow("doubled quote") << "Metal = 'it''s'" << QVariantList{QStringLiteral("It's"), QVariant(), QVariant(1)}
                                   << true;
    // A null field fails even the bare * pattern that matches any text.
    QTest::newRow("null never matches") << "Metal Like '*'" << QVariantList{QVariant(), QVariant(), QVariant(1)}
                                        << false;
    // and binds tighter than or: (Metal = 'x' and ID = 1) is false, then or ID = 17 is true. Read
    // as Metal = 'x' and (ID = 1 or ID = 17), it would be false.
    QTest::newRow("and before or") << "Metal = 'x' and ID = 1 or ID = 17" << gold << true;
    // Date_ holds text, so the comparison goes character by character: '1' comes before '2', so
    // 1996,05,12 sorts below 2000.
    QTest::newRow("less than") << "Date_ < '2000'" << gold << true;
    QTest::newRow("field case") << "metal like '*GOLD*'" << gold << true;
    // U+212A, the Kelvin sign, must fold to k when like ignores case.
    QTest::newRow("kelvin sign folds to k")
        << "Metal Like '*k*'" << QVariantList{QStringLiteral("\u212A"), QVariant(), 1} << true;
    QTest::newRow("accented equality") << "Metal = 'ÉIRE'" << QVariantList{QStringLiteral("éire"), QVariant(), 1}
                                       << true;
    // Like ignores accents, in the quick path and in a find too; = keeps them.
    QTest::newRow("like without the accent")
        << "Metal Like '*osterreich*'" << QVariantList{QStringLiteral("Österreich"), QVariant(), 1} << true;
    QTest::newRow("whole-value like without the accent")
        << "Metal Like 'eire'" << QVariantList{QStringLiteral("Éire"), QVariant(), 1} << true;
    QTest::newRow("equality keeps the accent")
        << "Metal = 'eire'" << QVariantList{QStringLiteral("Éire"), QVariant(), 1} << false;
    QTest::newRow("ascii miss beside accents")
        << "Metal Like '*gold*'" << QVariantList{QStringLiteral("Österreich"), QVariant(), 1} << false;
    // A quoted '17' compared with an integer field must still match the number 17.
    QTest::newRow("number field as text") << "ID = '17'" << gold << true;
    QTest::newRow("not") << "not Metal Like '*silver*'" << gold << true;
    QTest::newRow("not of a group") << "not (Metal Like '*gold*' or ID = 1)" << gold << false;
    // Metal = 'x' on a null field is false, and not turns that into true; the null is not carried
    // through as unknown.
    QTest::newRow("not of a null") << "not Metal = 'x'" << QVariantList{QVariant(), QVariant(), 1} << true;
    // Longer than SQLite's own expressions may be.
    QTest::newRow("1,500 comparisons") << QString(QStringLiteral("Metal = 'x' or ").repeated(1500) + u"ID = 17") << gold
                                       << true;
    // not ID <> 17 is true for ID 17, so the or succeeds after the and has failed.
    QTest::newRow("or after a failing and") << "Metal = 'x' and Date_ = 'y' or not ID <> 17" << gold << true;
}

// Checks that three evaluators give the row's expected result: matches over QVariants, matchesRaw
// over raw values, and findFirst on a real file.
void TestStore::criteria()
{
    QFETCH(QString, text);
    QFETCH(QVariantList, row);
    const QStringList cols{QStringLiteral("Metal"), QStringLiteral("Date_"), QStringLiteral("ID")};
    // Parse gets the column names so that it can refuse a field the table lacks (see
    // criteriaErrors).
    const Criteria c = Criteria::parse(text, cols);
    QVariantList values;
    // values follows the order of c.fields() and takes each value from the row by its column name,
    // so both matchers see only the fields the criteria names, in the order they expect.
    for (const QString& f : c.fields())
        values << row.at(cols.indexOf(f));
    QTEST(c.matches(values), "match");
    // The quick path over raw values must agree.
    std::vector<QByteArray> texts;
    // Each Raw for text points into a QByteArray kept in texts, so texts must outlive raw.
    std::vector<Criteria::Raw> raw;
    // Reserving for every value means push_back never reallocates, so the QByteArray objects
    // behind the stored constData pointers stay where they are.
    texts.reserve(size_t(values.size()));
    for (const QVariant& v : values) {
        Criteria::Raw r;
        // A null value keeps the default-constructed Raw.
        if (v.isNull()) {
        } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
            r.type = Criteria::Raw::Integer;
            r.integer = v.toLongLong();
        } else {
            texts.push_back(v.toString().toUtf8());
            r.type = Criteria::Raw::Text;
            r.text = texts.back().constData();
            // The size is in UTF-8 bytes, which is more than the character count for accented
            // text.
            r.size = int(texts.back().size());
        }
        raw.push_back(r);
    }
    QTEST(c.matchesRaw(raw.data()), "match");
    // And so must a find in a file holding the row, which lets SQLite run
    // the comparisons.
    testsupport::AppDir dir{testsupport::AppDir::EmptyCollection};
    {
        // The inner scope ends db and st before the record set opens the same file.
        auto db = Database::open(dir.entries());
        Statement st(db->handle(), QStringLiteral("INSERT INTO ferlo (Metal, Date_, ID) VALUES (?1, ?2, ?3)"));
        for (int i = 0; i < 3; ++i)
            st.bind(i + 1, row.at(i));
        st.exec();
    }
    RecordSet rs;
    rs.setDatabaseName(dir.entries());
    rs.setRecordSource(QStringLiteral("ferlo"));
    rs.refresh();
    rs.findFirst(text);
    // noMatch being false means the find reached a matching row.
    QTEST(!rs.noMatch(), "match");
}

// Every text here must make parse throw.
void TestStore::criteriaErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("goto with nothing") << "ID = ";
    QTest::newRow("unknown field") << "Colour = 'red'";
    // The quote in it's is not doubled, so the literal ends early and the rest must be refused.
    QTest::newRow("single quote in text") << "Metal Like '*it's*'";
    QTest::newRow("sql") << "Metal = 'a'; drop table ferlo";
    QTest::newRow("no operator") << "Metal 'a'";
    QTest::newRow("empty") << "";
}

// The only fields known are Metal and ID, so Colour is unknown. A refusal must throw a StoreError
// whose message quotes the text.
void TestStore::criteriaErrors()
{
    QFETCH(QString, text);
    try {
        Criteria::parse(text, {QStringLiteral("Metal"), QStringLiteral("ID")});
        QFAIL("accepted");
    } catch (const StoreError& e) {
        QVERIFY(e.message().contains(text));
    }
}

namespace {

// A small collection: Numbers given out of order, one empty.
struct Fixture {
    testsupport::AppDir dir{testsupport::AppDir::EmptyCollection};
    // Inserts one row for each entry in the given order, with Metal set to "Metal of " plus the
    // number. Later tests read the first inserted row as ID 1.
    Fixture(const QStringList& numbers)
    {
        auto db = Database::open(dir.entries());
        for (const QString& n : numbers) {
            Statement st(db->handle(), QStringLiteral("INSERT INTO ferlo (Number, Metal) VALUES (?1, ?2)"));
            // An empty entry is stored as NULL, which lets the ordering tests place a null.
            st.bind(1, n.isEmpty() ? QVariant() : QVariant(n));
            st.bind(2, QString(QStringLiteral("Metal of ") + n));
            st.exec();
        }
    }
};

// Gives the current row's Number as text; a null Number gives an empty string.
QString current(RecordSet& rs) { return rs.field(QStringLiteral("Number")).toString(); }

} // namespace

void TestStore::orderAndMoves()
{
    // Inserted as b, C, a, NULL; ordering by Number must give NULL, a, b, C.
    Fixture fx({QStringLiteral("b"), QStringLiteral("C"), QStringLiteral("a"), QString()});
    RecordSet rs;
    rs.setDatabaseName(fx.dir.entries());
    rs.setRecordSource(QStringLiteral("select * from ferlo order by Number"));
    rs.refresh();
    QCOMPARE(rs.recordCount(), 4);
    QCOMPARE(current(rs), QString()); // empty sorts first
    rs.moveNext();
    QCOMPARE(current(rs), QStringLiteral("a"));
    rs.moveNext();
    QCOMPARE(current(rs), QStringLiteral("b"));
    rs.moveNext();
    QCOMPARE(current(rs), QStringLiteral("C")); // case ignored in the order
    rs.moveNext();
    // Moving past the last row sets eof.
    QVERIFY(rs.eof());
    // movePrevious from eof returns to the last row.
    rs.movePrevious();
    QCOMPARE(current(rs), QStringLiteral("C"));
    rs.moveFirst();
    // Moving before the first row sets bof; moveNext from there returns to the first row.
    rs.movePrevious();
    QVERIFY(rs.bof());
    rs.moveNext();
    QCOMPARE(current(rs), QString());
}

void TestStore::boundFieldsSaveOnlyChanges()
{
    Fixture fx({QStringLiteral("1"), QStringLiteral("2")});
    // Two record sets on the same file. Each must save only the fields whose box is dirty.
    RecordSet main, other;
    FakeBox number, metal, otherMetal;
    for (RecordSet* rs : {&main, &other}) {
        rs->setDatabaseName(fx.dir.entries());
        rs->setRecordSource(QStringLiteral("ferlo"));
    }
    main.bind(QStringLiteral("Number"), &number);
    main.bind(QStringLiteral("Metal"), &metal);
    // other binds only Metal, so it can only ever write Metal.
    other.bind(QStringLiteral("Metal"), &otherMetal);
    main.refresh();
    other.refresh();
    QCOMPARE(metal.text, QStringLiteral("Metal of 1"));
    // The other record set changes Metal; main changes only Number.
    otherMetal.text = QStringLiteral("Copper");
    // other saves Copper into row 1 while main still shows Metal of 1.
    other.commitBoundFields();
    number.text = QStringLiteral("1a");
    // Moving saves main's dirty Number before leaving the row.
    main.moveNext();
    // Both changes land in row 1, so main's save did not write its stale, unchanged Metal back
    // over Copper.
    QCOMPARE(
        testsupport::query(fx.dir.entries(), QStringLiteral("SELECT Number || '/' || Metal FROM ferlo WHERE ID = 1")),
        QVariant(QStringLiteral("1a/Copper")));
    main.movePrevious(); // read fresh: sees the other's save
    QCOMPARE(metal.text, QStringLiteral("Copper"));
}

void TestStore::addNewStaysLastUntilRefresh()
{
    Fixture fx({QStringLiteral("b"), QStringLiteral("c")});
    RecordSet rs;
    FakeBox number;
    rs.setDatabaseName(fx.dir.entries());
    rs.setRecordSource(QStringLiteral("select * from ferlo order by Number"));
    rs.bind(QStringLiteral("Number"), &number);
    rs.refresh();
    rs.addNew();
    // A new row starts with empty boxes.
    QCOMPARE(number.text, QString());
    number.text = QStringLiteral("a");
    rs.moveLast(); // saves the new row, which is last
    QCOMPARE(rs.recordCount(), 3);
    QCOMPARE(number.text, QStringLiteral("a"));
    // Position is zero-based: 2 is the third and last row, even though a sorts first.
    QCOMPARE(rs.position(), 2);
    rs.refresh();
    QCOMPARE(number.text, QStringLiteral("a")); // now in its place
}

void TestStore::deleteAndMove()
{
    Fixture fx({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    RecordSet rs;
    FakeBox number;
    rs.setDatabaseName(fx.dir.entries());
    rs.setRecordSource(QStringLiteral("ferlo"));
    rs.bind(QStringLiteral("Number"), &number);
    rs.refresh();
    // Moves to the row holding b.
    rs.moveNext();
    number.text = QStringLiteral("edited"); // an edit of a deleted row is not saved anywhere
    rs.deleteCurrent();
    rs.moveFirst();
    QCOMPARE(number.text, QStringLiteral("a"));
    QCOMPARE(rs.recordCount(), 2);
    // Only a and c remain, and the edit made before the delete reached no other row.
    QCOMPARE(testsupport::queryColumn(fx.dir.entries(), QStringLiteral("SELECT Number FROM ferlo ORDER BY ID")),
             (QVariantList{QStringLiteral("a"), QStringLiteral("c")}));
}

void TestStore::findsFollowOrder()
{
    // Inserted as 3, 1, 2, 4, so ID order differs from Number order; the finds must walk Number
    // order.
    Fixture fx({QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")});
    RecordSet rs;
    rs.setDatabaseName(fx.dir.entries());
    rs.setRecordSource(QStringLiteral("select * from ferlo order by Number"));
    rs.refresh();
    // Every row matches the like; the second condition excludes the row with Number 2.
    const QString crit = QStringLiteral("Metal Like '*of*' and Number <> '2'");
    rs.findFirst(crit);
    QVERIFY(!rs.noMatch());
    QCOMPARE(current(rs), QStringLiteral("1"));
    rs.findNext(crit);
    QCOMPARE(current(rs), QStringLiteral("3")); // 2 skipped
    rs.findNext(crit);
    QCOMPARE(current(rs), QStringLiteral("4"));
    // With no further match, noMatch is set.
    rs.findNext(crit);
    QVERIFY(rs.noMatch());
    QCOMPARE(current(rs), QStringLiteral("4")); // no match leaves it
    // findPrevious searches backwards from 4 and stops at 3.
    rs.findPrevious(crit);
    QCOMPARE(current(rs), QStringLiteral("3"));
    // The fourth insert has ID 4 and Number 4.
    rs.findFirst(QStringLiteral("ID = 4"));
    QCOMPARE(current(rs), QStringLiteral("4"));
    // A findFirst that fails also leaves the current row where it was.
    rs.findFirst(QStringLiteral("ID = 99"));
    QVERIFY(rs.noMatch());
    QCOMPARE(current(rs), QStringLiteral("4"));
}

// IDs far beyond the usual range, in the file or typed into a goto, must
// neither be missed nor cost memory by their size.
void TestStore::findsKeysOfAnySize()
{
    // One ordinary row, plus two rows with explicit IDs 2^62 and -5, each with Metal 'Far' and
    // Number set to its ID as text.
    Fixture fx({QStringLiteral("1")});
    {
        auto db = Database::open(fx.dir.entries());
        for (const qint64 id : {qint64(1) << 62, qint64(-5)}) {
            Statement st(db->handle(), QStringLiteral("INSERT INTO ferlo (ID, Number, Metal) VALUES (?1, ?2, 'Far')"));
            st.bind(1, qlonglong(id));
            st.bind(2, QString::number(id));
            st.exec();
        }
    }
    RecordSet rs;
    rs.setDatabaseName(fx.dir.entries());
    rs.setRecordSource(QStringLiteral("select * from ferlo order by Number"));
    rs.refresh();
    const QString far = QStringLiteral("Metal = 'Far'");
    rs.findFirst(far);
    // Both Far rows are found in Number order, -5 first; the row with Number 1 has a different
    // Metal.
    QCOMPARE(current(rs), QStringLiteral("-5"));
    rs.findNext(far);
    QCOMPARE(current(rs), QString::number(qint64(1) << 62));
    rs.findFirst(QStringLiteral("ID = -5"));
    QCOMPARE(current(rs), QStringLiteral("-5"));
    // 22222222222222 fits in 64 bits but names no row. The two 23-digit values lie outside qint64,
    // and 2.5 is not an integer. Each must give no match rather than an error.
    for (const char* missing :
         {"ID = 22222222222222", "ID = 99999999999999999999999", "ID = -99999999999999999999999", "ID = 2.5"}) {
        rs.findFirst(QString::fromLatin1(missing));
        QVERIFY2(rs.noMatch(), missing);
    }
}

void TestStore::textOrder_data()
{
    // Each list is already in the order that ordering by Number must produce.
    QTest::addColumn<QStringList>("texts"); // in the order expected
    QTest::newRow("case ignored") << QStringList{QStringLiteral("apple"), QStringLiteral("Banana"),
                                                 QStringLiteral("cherry")};
    QTest::newRow("accents beside their letter")
        << QStringList{QStringLiteral("Norway"), QStringLiteral("Österreich"), QStringLiteral("Poland"),
                       QStringLiteral("West Germany")};
    // A null sorts before any text, and here A comes before a.
    QTest::newRow("empty first") << QStringList{QString(), QStringLiteral("A"), QStringLiteral("a")};
    // Éire must sit beside its unaccented letter, between Eire and Eirf, not after Ezz.
    QTest::newRow("mixed ascii and accents")
        << QStringList{QStringLiteral("Eire"), QStringLiteral("Éire"), QStringLiteral("Eirf"), QStringLiteral("Ezz")};
}

void TestStore::textOrder()
{
    QFETCH(QStringList, texts);
    QStringList shuffled = texts;
    std::reverse(shuffled.begin(), shuffled.end());
    // The fixture inserts the list reversed, so a result equal to texts comes from the sort, not
    // from insertion order.
    Fixture fx(shuffled);
    RecordSet rs;
    rs.setDatabaseName(fx.dir.entries());
    rs.setRecordSource(QStringLiteral("select * from ferlo order by Number"));
    rs.refresh();
    QStringList got;
    // columnValues gives Number for every row, in record-set order.
    for (const QVariant& v : rs.columnValues(QStringLiteral("Number")))
        got << v.toString();
    QCOMPARE(got, texts);
}

// The file's collation takes short cuts; every pair must still come out as
// the full comparison orders it.
void TestStore::fileOrderAgreesWithCompareText()
{
    // Starts with a null string, which is bound below as an empty string.
    QStringList texts{QString()};
    // Pairs that differ by case, by accent, by a composed against a combining accent, by ligatures
    // and special letters, by scripts beyond Latin, and by a trailing space.
    for (const char* t : {"a",        "A",        "e",       "é",          "É",       "e\u0301",    "Eire",   "Éire",
                          "eire",     "Eirf",     "Oslo",    "Österreich", "Ostrava", "Osterreich", "straße", "strasse",
                          "STRASSE",  "strasze",  "Æther",   "aether",     "Ørsted",  "ørsted",     "Łódź",   "Lodz",
                          "São Tomé", "Sao Tome", "日本",    "Ελλάδα",     "Ελλαδα",  "e\u0301x",   "éx",     "ex",
                          "España",   "Espana",   "España ", "ſ",          "s"})
        texts << QString::fromUtf8(t);
    testsupport::AppDir dir{testsupport::AppDir::EmptyCollection};
    auto db = Database::open(dir.entries());
    // The statement gives 0, -1 or 1 from the file's TOLVANE collation, so compareText must return
    // exactly those values for the comparison to pass.
    Statement st(db->handle(), QStringLiteral("SELECT CASE WHEN ?1 = ?2 COLLATE TOLVANE THEN 0 "
                                              "WHEN ?1 < ?2 COLLATE TOLVANE THEN -1 ELSE 1 END"));
    // And texts made at random from letters that take every path.
    const QStringList letters = QString::fromUtf8("a A e é É \u0301 ß s ſ S Ø ø 日 x - Σ ς æ").split(u' ');
    // A fixed seed gives the same random texts on every run, so a failure repeats.
    QRandomGenerator random(20261213);
    for (int n = 0; n < 60; ++n) {
        QString t;
        // bounded(5) gives 0 to 4, and the loop counts k down to 0, so each text has 1 to 5
        // letters.
        for (int k = int(random.bounded(5)); k >= 0; --k)
            t += letters.at(int(random.bounded(int(letters.size()))));
        texts << t;
    }
    // Every ordered pair, each text against itself included: 38 listed texts plus 60 random ones
    // make 98, so 9604 comparisons.
    for (const QString& a : texts) {
        for (const QString& b : texts) {
            // Reset lets the prepared statement run again with new bindings.
            st.reset();
            // The file sees an empty string where compareText gets the null QString, so
            // compareText must treat the two alike.
            st.bind(1, a.isNull() ? QStringLiteral("") : a);
            st.bind(2, b.isNull() ? QStringLiteral("") : b);
            QVERIFY(st.step());
            const qint64 want = Database::compareText(a, b);
            QVERIFY2(st.columnInt64(0) == want,
                     qPrintable(u'"' + a + u"\" against \"" + b + u"\": " + QString::number(st.columnInt64(0)) +
                                u" for " + QString::number(want)));
        }
    }
}

void TestStore::emptyTable()
{
    Fixture fx({});
    RecordSet rs;
    FakeBox number;
    rs.setDatabaseName(fx.dir.entries());
    rs.setRecordSource(QStringLiteral("select * from ferlo order by Number"));
    rs.bind(QStringLiteral("Number"), &number);
    rs.refresh();
    // An empty set is at eof and at bof at once.
    QVERIFY(rs.eof() && rs.bof());
    QVERIFY(!rs.hasCurrent());
    // Moving and saving with no current row must neither throw nor write.
    rs.moveNext();
    rs.movePrevious();
    rs.commitBoundFields();
    // addNew on an empty set, then moveLast saves the new row as the only one.
    rs.addNew();
    number.text = QStringLiteral("first");
    rs.moveLast();
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(testsupport::query(fx.dir.entries(), QStringLiteral("SELECT Number FROM ferlo")),
             QVariant(QStringLiteral("first")));
}

void TestStore::openErrors_data()
{
    // The marker text empty-db asks for a database without the table rather than a file holding
    // those bytes.
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("expected");
    // Empty content creates no file at all.
    QTest::newRow("missing") << QByteArray() << "is missing";
    QTest::newRow("not a database") << QByteArray("this is not a database file at all, just text") << "damaged";
    QTest::newRow("no table") << QByteArray("empty-db") << "has no table \"ferlo\"";
}

void TestStore::openErrors()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    // The messages below must name this file.
    const QString path = dir.filePath(QStringLiteral("Entries.MDB"));
    if (content == "empty-db") {
        Database::create(path);
    } else if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content.repeated(200));
    }
    // Reads the bytes before the check, or leaves them empty when there is no file.
    const QByteArray before = QFile::exists(path) ? [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }() : QByteArray();
    try {
        checkEntriesFile(path);
        QFAIL("opened");
    } catch (const StoreError& e) {
        QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("Entries.MDB")), qPrintable(e.message()));
    }
    // Only a file the test wrote by hand is compared; the created empty database is skipped.
    if (!before.isEmpty() && content != "empty-db") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before); // left as it was
    }
}

void TestStore::untouchedNumberStaysEmpty()
{
    Fixture fx({QStringLiteral("1")});
    RecordSet rs;
    FakeBox number, quantity;
    rs.setDatabaseName(fx.dir.entries());
    rs.setRecordSource(QStringLiteral("ferlo"));
    rs.bind(QStringLiteral("Number"), &number);
    // Quantity is bound but never edited.
    rs.bind(QStringLiteral("Quantity"), &quantity);
    rs.refresh();
    number.text = QStringLiteral("2");
    // Saving the edited Number must not write the untouched Quantity, which stays NULL.
    rs.commitBoundFields();
    // IS NULL yields 1 when true.
    QCOMPARE(testsupport::query(fx.dir.entries(), QStringLiteral("SELECT Quantity IS NULL FROM ferlo")),
             QVariant(qlonglong(1)));
}

namespace {

// A small file of three rows, closed, with nothing beside it.
void makeSmallFile(const QString& path, Database::Journal journal)
{
    auto db = Database::create(path, journal);
    db->exec(QStringLiteral("CREATE TABLE t (a TEXT)"));
    // Table t holds three text rows; the readers below count them.
    db->exec(QStringLiteral("INSERT INTO t VALUES ('one'), ('two'), ('three')"));
}

} // namespace

// A file opened only to read keeps its bytes, its journal mode and the
// files beside it, whether it keeps a log or a rollback journal, whether a
// writer has it open or not, and when it is read-only.
void TestStore::readingChangesNothing_data()
{
    // log picks a write-ahead log over a rollback journal; openForWriting keeps a writer open
    // while the read happens.
    QTest::addColumn<bool>("log");
    QTest::addColumn<bool>("openForWriting");
    QTest::newRow("a file that keeps a log") << true << false;
    QTest::newRow("a file that keeps a log, open for writing") << true << true;
    QTest::newRow("a file with a rollback journal") << false << false;
}

void TestStore::readingChangesNothing()
{
    QFETCH(bool, log);
    QFETCH(bool, openForWriting);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Entries.MDB"));
    makeSmallFile(path, log ? Database::Journal::WriteAheadLog : Database::Journal::Rollback);
    // The writer stays open for the whole test.
    std::shared_ptr<Database> writer;
    if (openForWriting)
        writer = Database::open(path);
    // The file is made readable only, for every class of user.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QByteArray before = testsupport::fileBytes(path);
    // Hidden and system entries are included, so any journal or log file created beside the
    // database shows in the listing.
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QStringList beside = QDir(dir.path()).entryList(all);
    {
        // Opened only to read, naming table t and its column a.
        const auto reader = Database::openToRead(path, QStringLiteral("t"), {QStringLiteral("a")});
        Statement st(reader->handle(), QStringLiteral("SELECT count(*) FROM t"));
        QVERIFY(st.step());
        QCOMPARE(st.columnInt64(0), 3);
        // Nothing wrote meanwhile, so this check must not throw.
        reader->checkUnchanged();
    }
    // After the reader is gone, the bytes and the directory listing must match the snapshots.
    QCOMPARE(testsupport::fileBytes(path), before);
    QCOMPARE(QDir(dir.path()).entryList(all), beside);
    if (writer) // and the reader left no lock behind
        writer->exec(QStringLiteral("INSERT INTO t VALUES ('four')"));
}

// A file that keeps a log, read with nothing beside it, is read without
// locks: a write that reaches the file meanwhile makes what was read
// unusable, and is told.
void TestStore::readingWithoutLocksNoticesAWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Entries.MDB"));
    makeSmallFile(path, Database::Journal::WriteAheadLog);
    {
        // Its times a while ago, so that a write shows in them however coarse
        // the file system's clock.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Sets the modification time an hour back.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    const auto reader = Database::openToRead(path);
    // Nothing has written yet, so the first check passes.
    reader->checkUnchanged();
    Database::open(path)->exec(QStringLiteral("INSERT INTO t VALUES ('four')")); // folded into the file at its close
    // Holds the message if the second check throws.
    std::optional<QString> told;
    try {
        reader->checkUnchanged();
    } catch (const StoreError& e) {
        told = e.message();
    }
    // The write must be noticed and reported.
    QVERIFY(told);
    QVERIFY2(told->contains(QStringLiteral("was written by another program while it was read")), qPrintable(*told));
}

// Names that come from a file, not from the program (a column an older
// collection file has beside ours, a table, a report's or form's field) reach
// SQL as names, however they are spelled.
void TestStore::awkwardNames_data()
{
    // Each name holds characters or words that would break a statement if pasted in unquoted.
    QTest::addColumn<QString>("name");
    QTest::newRow("double quote") << QStringLiteral("say \"hi\"");
    QTest::newRow("lone quote") << QStringLiteral("a\"b");
    QTest::newRow("bracket") << QStringLiteral("a]b[");
    QTest::newRow("space") << QStringLiteral("two words");
    QTest::newRow("keyword") << QStringLiteral("select");
}

void TestStore::awkwardNames()
{
    QFETCH(QString, name);
    // Any StoreError fails the test with its message.
    try {
        testsupport::AppDir dir{testsupport::AppDir::EmptyCollection};
        {
            auto db = Database::open(dir.entries());
            // The name is added both as a column of ferlo and as a new table with a column of the
            // same name.
            db->exec(u"ALTER TABLE ferlo ADD COLUMN " + quotedName(name) + u" TEXT");
            db->exec(u"CREATE TABLE " + quotedName(name) + u" (" + quotedName(name) + u" TEXT)");
            // Entry 5 gets kept in the new column.
            Statement st(db->handle(), u"INSERT INTO ferlo (\"ID\", " + quotedName(name) + u") VALUES (5, 'kept')");
            st.exec();

            // RowWriter writes one row into the table named name; rowCount then counts it.
            RowWriter writer(*db, name, {name});
            writer.add({QStringLiteral("row")});
            QCOMPARE(rowCount(*db, name), 1);
            QCOMPARE(entryValue(*db, 5, name), QVariant(QStringLiteral("kept")));
        }
        // The backup is taken while entry 5 still holds kept.
        const QString backup =
            backUpCollection(dir.path(), dir.file(QStringLiteral("Backups")), QDateTime::currentDateTime());

        // The field through a form's record set.
        RecordSet rs;
        FakeBox box;
        rs.setDatabaseName(dir.entries());
        rs.setRecordSource(QStringLiteral("ferlo"));
        // Binds the box to the awkward column.
        rs.bind(name, &box);
        rs.refresh();
        QCOMPARE(box.text, QStringLiteral("kept"));
        box.text = QStringLiteral("changed");
        // Saves changed into entry 5.
        rs.commitBoundFields();
        // Closes the record set before the file is opened again.
        rs.close();

        // The entry back from the backup as it was there.
        auto db = Database::open(dir.entries());
        QCOMPARE(entryValue(*db, 5, name), QVariant(QStringLiteral("changed")));
        // Restoring entry 5 from the backup must bring back kept.
        restoreChosenEntries(*db, dir.path(), backup, {5}, QDateTime::currentDateTime());
        QCOMPARE(entryValue(*db, 5, name), QVariant(QStringLiteral("kept")));
    } catch (const StoreError& e) {
        QFAIL(qPrintable(e.message()));
    }
}

// Builds a main that runs every test slot without a GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
