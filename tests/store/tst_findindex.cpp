// The find index: finds that go through it give exactly the answers, in
// exactly the order, of a comparison of every row, also after another
// program wrote the file with plain SQLite.

#include "store/criteria.h"
#include "store/database.h"
#include "store/findindex.h"
#include "store/recordset.h"
#include "support/testsupport.h"

#include <QtTest>
#include <sqlite3.h>

using namespace store;

namespace {

// More rows than a find indexes for; a handful of them awkward, the others
// plain filler with words of their own.
constexpr int kRows = int(findindex::kWorthIndexing) + 500;

// Awkward values of Metal, Notes and Country, and the ID each row gets (the
// first and last of the key range among them).
struct Awkward {
    // Keys 1 to 10 and 1 << 40 (1099511627776) make 1 the lowest and 1 << 40 the highest key of
    // the file, so a find must reach both ends of the key range.
    qint64 id;
    // A nullptr here is turned into a null QVariant by fill, not an empty string, so row 9 keeps
    // its Notes apart from row 4's empty ones.
    const char* metal;
    const char* notes;
    const char* country;
};

// 27 letters repeated 400 times give one 10800-letter word with no break; the pattern
// '*breakverylong*' only matches across the seam between two repeats, in other letter case.
const QString kLong = QString(QStringLiteral("Verylongwordwithoutanybreak")).repeated(400);

// Built afresh on each call; fill walks it once per file it fills.
QList<Awkward> awkwardRows()
{
    return {
        {1, "Nickel-brass", "first of all keys", "Österreich"},
        {2, "NICKEL", "", "ÖSTERREICH"},
        {3, "Cupronickel", "Tôned lustre, near ÉF", "Osterreich"},
        {4, "", "", ""},
        {5, "Silver .925", "Москва mint, патина", "Россия"},
        {6, "Gold", "東京 造幣局 記念", "日本"},
        {7, "Électrum", "Κέρκυρα obol", "Ελλάδα"},
        {8, "n1ckel", "crème brûlée tone", "Straße"},
        {9, "Bi-metallic", nullptr, "Strasse"},
        {10, "Æs grave", "ǅ digraph", "İstanbul"},
        {qint64(1) << 40, "Nickel", "last of all keys, far beyond the others", "Zürich"},
    };
}

// Writes the awkward rows, the long row 11 and the filler rows through one prepared statement
// inside one transaction, so every file filled by it holds the same rows.
void fill(Database& db)
{
    inTransaction(db, [&] {
        Statement st(db.handle(), QStringLiteral("INSERT INTO ferlo (ID, Number, Metal, Notes, Country) "
                                                 "VALUES (?1, ?2, ?3, ?4, ?5)"));
        const auto row = [&](qint64 id, const QVariant& number, const QVariant& metal, const QVariant& notes,
                             const QVariant& country) {
            // Reset before rebinding so the statement already run for the previous row can run
            // again.
            st.reset();
            st.bind(1, id);
            st.bind(2, number);
            st.bind(3, metal);
            st.bind(4, notes);
            st.bind(5, country);
            st.exec();
        };
        // Used for columns given no value, the same null QVariant that text gives for a nullptr.
        const QVariant none;
        for (const Awkward& a : awkwardRows()) {
            const auto text = [](const char* s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(); };
            // Number is "A" plus the ID modulo 997, which keeps it short for the far key:
            // 1099511627776 % 997 is 40, giving "A40".
            row(a.id, QStringLiteral("A%1").arg(a.id % 997), text(a.metal), text(a.notes), text(a.country));
        }
        // Row 11 carries kLong in Notes and no Country.
        row(11, QStringLiteral("LONG"), QStringLiteral("Copper"), kLong, none);
        // Filler IDs start at 1012, above every awkward key but 1 << 40 and above the IDs 100 to
        // 600 that later tests write, so no write there meets a filler row. Number scatters the
        // rows by i * 7919 % kRows, zero-padded to six digits, so the record set's order by Number
        // does not follow the IDs. Every third row is Copper-nickel, every odd row is in France,
        // and every Notes holds both its own word<i> and the shared word toned.
        for (int i = 12; i < kRows; ++i)
            row(1000 + i, QStringLiteral("F%1").arg(i * 7919 % kRows, 6, 10, QChar(u'0')),
                i % 3 ? QStringLiteral("Copper") : QStringLiteral("Copper-nickel"),
                QStringLiteral("filler word%1 and toned").arg(i), i % 2 ? QStringLiteral("France") : QVariant());
    });
}

// Points the record set at the file, ordered by Number, and loads it; callers ignore the returned
// pointer.
RecordSet* openSet(RecordSet& rs, const QString& file)
{
    rs.setDatabaseName(file);
    rs.setRecordSource(QStringLiteral("select * from ferlo order by Number"));
    rs.refresh();
    return &rs;
}

// The keys a find visits: findFirst then findNext to the end, and the same
// from the last one back with findPrevious.
QList<qint64> findAll(RecordSet& rs, const QString& criteria, QList<qint64>* backwards)
{
    QList<qint64> out;
    // findFirst then findNext until noMatch, so out lists the matches in the record set's order.
    for (rs.findFirst(criteria); !rs.noMatch(); rs.findNext(criteria))
        out << *rs.currentKey();
    backwards->clear();
    // The backward pass starts from the last row. findPrevious only looks before the current row,
    // so a match on the last row itself is added by hand, when the forward pass also ended on it.
    rs.moveLast();
    if (!out.isEmpty() && out.last() == *rs.currentKey())
        *backwards << *rs.currentKey();
    // Collected from last to first; callers reverse or sort it before comparing.
    for (rs.findPrevious(criteria); !rs.noMatch(); rs.findPrevious(criteria))
        *backwards << *rs.currentKey();
    return out;
}

// The same answer from a comparison of every row, in the record set's order.
QList<qint64> compareEveryRow(RecordSet& rs, const QString& criteria)
{
    // Parsed against the same columns the record set shows, so fields() names exactly the columns
    // whose values matches() needs.
    const Criteria c = Criteria::parse(criteria, rs.columns());
    // Whole columns are read once; index i of every list is the same row, in the record set's
    // order.
    const QVariantList ids = rs.columnValues(QStringLiteral("ID"));
    std::vector<QVariantList> columns;
    for (const QString& f : c.fields())
        columns.push_back(rs.columnValues(f));
    QList<qint64> out;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        QVariantList values;
        for (const QVariantList& col : columns)
            values << col.at(i);
        // values follow the order of c.fields(), the order matches takes them in.
        if (c.matches(values))
            out << ids.at(i).toLongLong();
    }
    return out;
}

// Asks the index alone, on a connection of its own, which rows could match; an empty optional
// means the index does not narrow this criteria, and the tests check that against their expected
// flag.
std::optional<KeySet> narrowed(const QString& file, const QString& criteria)
{
    auto db = Database::open(file);
    const Criteria c = Criteria::parse(criteria, db->columns(QStringLiteral("ferlo")));
    return findindex::candidates(*db, QStringLiteral("ferlo"), c, kRows);
}

// Another program: SQLite alone, without the program's collation or
// functions, on the file.
void plainWrite(const QString& file, const char* sql)
{
    sqlite3* db = nullptr;
    // Only SQLITE_OPEN_READWRITE is given, so the file must already exist. No collation or
    // function of the program is registered on this handle.
    QCOMPARE(sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* error = nullptr;
    // sqlite3_exec runs each statement of sql in turn and stops at the first one that fails.
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases it, and the handle is closed before the
    // check, so a failed write still leaves the file closed. A failing check here returns only
    // from this helper.
    const QByteArray why = error ? QByteArray(error) : QByteArray();
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, why.constData());
}

} // namespace

// m_dir holds the filled, indexed file that answersOfEveryRow only reads. m_written is shared by
// every everyFormOfWrite case, and those cases pile up their writes, so each case uses IDs and
// words of its own.
class TestFindIndex : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void answersOfEveryRow_data();
    void answersOfEveryRow();
    void plainWritesAreFollowed();
    void everyFormOfWrite_data();
    void everyFormOfWrite();
    void oldTriggersAreRenewed();
    void unnotedWritesAreNotTrusted();

private:
    testsupport::AppDir m_dir{testsupport::AppDir::EmptyCollection};
    testsupport::AppDir m_written{testsupport::AppDir::EmptyCollection};
};

// Both shared files are filled and indexed once for all tests; m_dir also shows that a fresh file
// has no index until build.
void TestFindIndex::initTestCase()
{
    auto db = Database::open(m_dir.entries());
    fill(*db);
    QCOMPARE(findindex::state(*db, QStringLiteral("ferlo")), findindex::State::Missing);
    QVERIFY(findindex::build(*db, QStringLiteral("ferlo")));
    QCOMPARE(findindex::state(*db, QStringLiteral("ferlo")), findindex::State::Ready);
    auto written = Database::open(m_written.entries());
    fill(*written);
    QVERIFY(findindex::build(*written, QStringLiteral("ferlo")));
}

void TestFindIndex::answersOfEveryRow_data()
{
    QTest::addColumn<QString>("criteria");
    QTest::addColumn<bool>("narrowed"); // whether the index narrows it
    // Adds one data row from a name, criteria text and expected narrowing flag.
    const auto row = [](const char* name, const char* criteria, bool narrowed) {
        QTest::newRow(name) << QString::fromUtf8(criteria) << narrowed;
    };
    row("accents and case of the text", "Country Like '*osterreich*'", true);
    row("accents and case of the pattern", "Country Like 'ÖSTERREICH'", true);
    row("inside a word", "Metal Like '*ckel*'", false); // in a third of the rows: not worth narrowing
    // ustr occurs only in row 3's Notes, so the index is worth using here.
    row("inside a word, rare", "Notes Like '*ustr*'", true);
    row("several words in a row", "Notes Like '*tôned LUSTRE*'", true);
    row("German sharp s", "Country Like '*straße*'", true);
    row("Cyrillic", "Notes Like '*МОСКВА*'", true);
    row("Japanese", "Notes Like '*造幣*'", true);
    row("Greek with accents", "Notes Like '*κερκυρα*'", true);
    row("digraph letter", "Notes Like '*ǆ*'", true);
    row("dotted capital I", "Country Like '*istanbul*'", true);
    row("a very long word", "Notes Like '*breakverylong*'", true);
    // The one-letter wildcard splits the pattern, so only the parts on either side of it are
    // looked up.
    row("question mark breaks the word", "Notes Like '*м?сква*'", true);
    row("digit sign breaks the word", "Metal Like '*n#ckel*'", false);
    row("list of letters not taken", "Metal Like '[ns]ickel*'", false);
    row("first and last key", "Notes Like '*of all keys*'", true);
    // An and is narrowed when either side can be, here by the rare word keys.
    row("and narrows by both", "Metal Like '*nickel*' and Notes Like '*keys*'", true);
    row("or of two narrowed", "Country Like '*zürich*' or Notes Like '*obol*'", true);
    // An or narrows only if both sides do; Metal <> 'Copper' is no Like, so the find reads every
    // row.
    row("or with one not narrowed", "Country Like '*zürich*' or Metal <> 'Copper'", false);
    row("not", "not Country Like '*france*'", false);
    row("empty pattern", "Notes Like ''", false);
    row("star alone", "Notes Like '*'", false);
    // Narrowed and empty: a word in no row must give no match at all.
    row("no such word", "Notes Like '*unobtainium*'", true);
    row("filler word late in the order", "Notes Like '*word20400*'", true);
    row("common word", "Notes Like '*toned*'", false);
    // Equality is not narrowed, yet must still agree with a comparison of every row.
    row("equality", "Metal = 'nickel'", false);
}

void TestFindIndex::answersOfEveryRow()
{
    QFETCH(QString, criteria);
    QFETCH(bool, narrowed);
    // The global narrowed is meant, not the column fetched just above.
    QCOMPARE(::narrowed(m_dir.entries(), criteria).has_value(), narrowed);
    RecordSet rs;
    openSet(rs, m_dir.entries());
    const QList<qint64> expected = compareEveryRow(rs, criteria);
    QList<qint64> backwards;
    QCOMPARE(findAll(rs, criteria, &backwards), expected);
    // Reversed, the backward keys must equal the forward ones, so the backward find gives the same
    // rows in the opposite order.
    std::reverse(backwards.begin(), backwards.end());
    QCOMPARE(backwards, expected);
    // Lets any index work this record set started finish before it is destroyed.
    rs.waitForFindIndex();
}

// Rows inserted, changed and deleted by another program between two runs:
// the triggers note them, and the next find indexes them again first.
void TestFindIndex::plainWritesAreFollowed()
{
    // A directory of its own, so these writes leave the shared files alone. The inner block closes
    // the connection before another program writes.
    testsupport::AppDir dir(testsupport::AppDir::EmptyCollection);
    {
        auto db = Database::open(dir.entries());
        fill(*db);
        QVERIFY(findindex::build(*db, QStringLiteral("ferlo")));
    }
    // Row 5 loses its Москва notes, the far key 1 << 40 moves from Zürich to Suisse, row 20 is new
    // and row 7 with the obol is deleted. So zircon must find 5 then 20, while Москва and obol
    // find nothing.
    plainWrite(dir.entries(), "UPDATE ferlo SET Notes = 'Zirconium plated' WHERE ID = 5;"
                              "UPDATE ferlo SET Country = 'Suisse' WHERE ID = 1099511627776;"
                              "INSERT INTO ferlo (ID, Number, Notes) VALUES (20, 'B1', 'zirconium too');"
                              "DELETE FROM ferlo WHERE ID = 7;");
    // The foreign writes, fired triggers included, must leave the file sound.
    QCOMPARE(testsupport::query(dir.entries(), QStringLiteral("PRAGMA integrity_check")).toString(),
             QStringLiteral("ok"));
    RecordSet rs;
    openSet(rs, dir.entries());
    QList<qint64> backwards;
    for (const char* criteria : {"Notes Like '*zircon*'", "Notes Like '*москва*'", "Country Like '*zürich*'",
                                 "Country Like '*suisse*'", "Notes Like '*obol*'"}) {
        const QString c = QString::fromUtf8(criteria);
        QVERIFY2(narrowed(dir.entries(), c).has_value(), criteria);
        QCOMPARE(findAll(rs, c, &backwards), compareEveryRow(rs, c));
    }
    QCOMPARE(findAll(rs, QStringLiteral("Notes Like '*zircon*'"), &backwards), (QList<qint64>{5, 20}));
    QVERIFY(findAll(rs, QStringLiteral("Notes Like '*москва*'"), &backwards).isEmpty());
    QVERIFY(findAll(rs, QStringLiteral("Notes Like '*obol*'"), &backwards).isEmpty());
    // Once the finds have indexed the noted rows again, no note is left in the table of written
    // rows.
    QCOMPARE(testsupport::query(dir.entries(), QStringLiteral("SELECT count(*) FROM tolvane_find_written")).toInt(), 0);
}

// Every form of write SQLite takes on a plain table, by another program on
// a file with the index: each succeeds as it would without the index (a
// row noted already must not make the statement's own conflict clause
// fail or undo it), and the finds then give what a comparison of every row
// gives. Each case writes rows of its own, one of them twice, so that the
// second write's note meets the first's.
void TestFindIndex::everyFormOfWrite_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QList<qint64>>("found");
    const auto row = [](const char* name, const char* sql, const char* word, const QList<qint64>& found) {
        QTest::newRow(name) << QString::fromUtf8(sql) << QString::fromUtf8(word) << found;
    };
    // The ID deleted just before is inserted again, so its second note meets the first.
    row("insert of an ID just deleted",
        "INSERT INTO ferlo (ID, Notes) VALUES (100, 'first'); DELETE FROM ferlo WHERE ID = 100;"
        "INSERT INTO ferlo (ID, Notes) VALUES (100, 'qzinsert');",
        "qzinsert", {100});
    // Raised by 10 before each clause: ABORT gets 120, FAIL 130, IGNORE 140, REPLACE 150 and
    // ROLLBACK 160, and their update cases get 320 to 360.
    int id = 110; // the rows of each clause
    for (const char* clause : {"ABORT", "FAIL", "IGNORE", "REPLACE", "ROLLBACK"}) {
        const QByteArray c(clause);
        id += 10;
        // For example qzinsabort, a word no other case writes.
        const QByteArray word = "qzins" + c.toLower();
        QTest::newRow(QByteArray("insert or " + c.toLower() + " of an ID just deleted").constData())
            << QStringLiteral("INSERT INTO ferlo (ID, Notes) VALUES (%1, 'first'); DELETE FROM ferlo WHERE ID = %1;"
                              "INSERT OR %2 INTO ferlo (ID, Notes) VALUES (%1, '%3');")
                   .arg(id)
                   .arg(QString::fromLatin1(c), QString::fromLatin1(word))
            << QString::fromLatin1(word) << QList<qint64>{id};
        const QByteArray uword = "qzupd" + c.toLower();
        QTest::newRow(QByteArray("update or " + c.toLower() + " of a row written before").constData())
            << QStringLiteral("INSERT INTO ferlo (ID, Notes) VALUES (%1, 'first');"
                              "UPDATE OR %2 ferlo SET Notes = '%3' WHERE ID = %1;")
                   .arg(id + 200)
                   .arg(QString::fromLatin1(c), QString::fromLatin1(uword))
            << QString::fromLatin1(uword) << QList<qint64>{id + 200};
    }
    row("replace of a row written before",
        "INSERT INTO ferlo (ID, Notes) VALUES (500, 'first');"
        "REPLACE INTO ferlo (ID, Notes) VALUES (500, 'qzreplace');",
        "qzreplace", {500});
    // Row 5 comes from fill and is indexed already; in m_written both writes replace it, so its
    // Москва notes are gone.
    row("insert or replace over an indexed row",
        "INSERT OR REPLACE INTO ferlo (ID, Notes) VALUES (5, 'qzover');"
        "INSERT OR REPLACE INTO ferlo (ID, Notes) VALUES (5, 'qzover too');",
        "qzover", {5});
    row("upsert doing an update",
        "INSERT INTO ferlo (ID, Notes) VALUES (510, 'first');"
        "INSERT INTO ferlo (ID, Notes) VALUES (510, 'other') ON CONFLICT(ID) DO UPDATE SET Notes = 'qzupsert';",
        "qzupsert", {510});
    row("upsert doing nothing",
        "INSERT INTO ferlo (ID, Notes) VALUES (520, 'qznothing');"
        "INSERT INTO ferlo (ID, Notes) VALUES (520, 'other') ON CONFLICT(ID) DO NOTHING;"
        "INSERT INTO ferlo (ID, Notes) VALUES (521, 'qznothing') ON CONFLICT DO NOTHING;",
        "qznothing", {520, 521});
    // 530 moves to 532, then 531 moves into the freed 530, so both keys end with qzmoved.
    row("update that moves the key",
        "INSERT INTO ferlo (ID, Notes) VALUES (530, 'first'); INSERT INTO ferlo (ID, Notes) VALUES (531, 'x');"
        "UPDATE OR ABORT ferlo SET ID = 532, Notes = 'qzmoved' WHERE ID = 530;"
        "UPDATE OR FAIL ferlo SET ID = 530, Notes = 'qzmoved again' WHERE ID = 531;",
        "qzmoved", {530, 532});
    row("update of several rows",
        "INSERT INTO ferlo (ID, Notes) VALUES (540, 'first'); INSERT INTO ferlo (ID, Notes) VALUES (541, 'first');"
        "UPDATE OR FAIL ferlo SET Notes = 'qzseveral' WHERE ID IN (540, 541);",
        "qzseveral", {540, 541});
    // Row 551 stays; 550 is noted three times and then deleted, and row 3 with its lustre notes is
    // deleted too.
    row("delete of rows written before",
        "INSERT INTO ferlo (ID, Notes) VALUES (550, 'qzdelete'); INSERT INTO ferlo (ID, Notes) VALUES (551, "
        "'qzdelete'); UPDATE ferlo SET Notes = 'qzdelete' WHERE ID = 550; DELETE FROM ferlo WHERE ID = 550;"
        "DELETE FROM ferlo WHERE ID = 3;",
        "qzdelete", {551});
    // Inside an explicit transaction, so an update with ROLLBACK must not undo the earlier insert.
    row("update or rollback after an earlier insert",
        "BEGIN; INSERT INTO ferlo (ID, Notes) VALUES (560, 'qzkept');"
        "UPDATE OR ROLLBACK ferlo SET Notes = 'qzkept and changed' WHERE ID = 560; COMMIT;",
        "qzkept", {560});
    row("insert or rollback after an earlier insert",
        "BEGIN; INSERT INTO ferlo (ID, Notes) VALUES (570, 'qzalso'); DELETE FROM ferlo WHERE ID = 570;"
        "INSERT OR ROLLBACK INTO ferlo (ID, Notes) VALUES (570, 'qzalso'); "
        "INSERT INTO ferlo (ID, Notes) VALUES (571, 'qzalso'); COMMIT;",
        "qzalso", {570, 571});
}

void TestFindIndex::everyFormOfWrite()
{
    QFETCH(QString, sql);
    QFETCH(QString, word);
    QFETCH(QList<qint64>, found);
    // Writes to the shared m_written, on top of the writes of earlier cases.
    plainWrite(m_written.entries(), sql.toUtf8().constData());
    const QString c = u"Notes Like '*" + word + u"*'";
    // The index must still narrow after the foreign write, rather than being set aside.
    QVERIFY(narrowed(m_written.entries(), c).has_value());
    RecordSet rs;
    openSet(rs, m_written.entries());
    QList<qint64> backwards;
    const QList<qint64> forwards = findAll(rs, c, &backwards);
    QCOMPARE(forwards, compareEveryRow(rs, c));
    // found lists IDs in ascending order while finds follow the record set's order, so both lists
    // are sorted before the comparison.
    std::sort(backwards.begin(), backwards.end());
    QList<qint64> sorted = forwards;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(sorted, found);
    QCOMPARE(backwards, found);
    // The rows the case removed are gone from the index too.
    for (const char* gone : {"Notes Like '*lustre*'", "Notes Like '*first*'"})
        QCOMPARE(findAll(rs, QString::fromLatin1(gone), &backwards), compareEveryRow(rs, QString::fromLatin1(gone)));
}

// A file whose index an earlier version made, with triggers whose notes
// could conflict: opening it renews them, plain writes of every kind then
// succeed, and the index is built again once and trusted from then on.
void TestFindIndex::oldTriggersAreRenewed()
{
    testsupport::AppDir dir(testsupport::AppDir::EmptyCollection);
    {
        auto db = Database::open(dir.entries());
        fill(*db);
        QVERIFY(findindex::build(*db, QStringLiteral("ferlo")));
    }
    // Puts back triggers that note with INSERT OR IGNORE and marks the index as version 2. The
    // stored schema is read after the new triggers are made, so it matches the file and the index
    // is not taken for stale.
    plainWrite(dir.entries(),
               "DROP TRIGGER tolvane_find_inserted; DROP TRIGGER tolvane_find_updated;"
               "CREATE TRIGGER tolvane_find_inserted AFTER INSERT ON \"ferlo\" BEGIN INSERT OR IGNORE INTO "
               "tolvane_find_written (entry) VALUES (new.rowid); END;"
               "CREATE TRIGGER tolvane_find_updated AFTER UPDATE ON \"ferlo\" BEGIN INSERT OR IGNORE INTO "
               "tolvane_find_written (entry) VALUES (old.rowid); INSERT OR IGNORE INTO tolvane_find_written (entry) "
               "VALUES (new.rowid); END;"
               "UPDATE tolvane_find_state SET value = '2' WHERE name = 'version';"
               "UPDATE tolvane_find_state SET value = (SELECT schema_version FROM pragma_schema_version) "
               "WHERE name = 'schema';");
    const QString c = QStringLiteral("Notes Like '*qzrenewed*'");
    QList<qint64> backwards;
    {
        RecordSet rs;
        // Opening the record set comes before the foreign write, so that write meets the renewed
        // triggers.
        openSet(rs, dir.entries());
        plainWrite(dir.entries(), "INSERT INTO ferlo (ID, Notes) VALUES (600, 'first');"
                                  "UPDATE OR ABORT ferlo SET Notes = 'qzrenewed' WHERE ID = 600;");
        // Reloads so the record set holds row 600.
        rs.refresh();
        QCOMPARE(findAll(rs, c, &backwards), (QList<qint64>{600}));
        rs.waitForFindIndex(); // built again
    }                          // and its threads ended before the file is opened again
    {
        // The rebuild has left the index ready.
        auto db = Database::open(dir.entries());
        QCOMPARE(findindex::state(*db, QStringLiteral("ferlo")), findindex::State::Ready);
    }
    RecordSet again;
    openSet(again, dir.entries()); // a later opening leaves the index as it is
    {
        auto db = Database::open(dir.entries());
        QCOMPARE(findindex::state(*db, QStringLiteral("ferlo")), findindex::State::Ready);
    }
    // From now on the index narrows again and gives the same single row.
    QVERIFY(narrowed(dir.entries(), c).has_value());
    QCOMPARE(findAll(again, c, &backwards), (QList<qint64>{600}));
}

// Writes that could go by the triggers (a trigger dropped and made again, a
// table made anew) change the file's schema: the index is not used, finds
// read every row, and the index is built again for the next one.
void TestFindIndex::unnotedWritesAreNotTrusted()
{
    testsupport::AppDir dir(testsupport::AppDir::EmptyCollection);
    {
        auto db = Database::open(dir.entries());
        fill(*db);
        QVERIFY(findindex::build(*db, QStringLiteral("ferlo")));
    }
    // The trigger's own SQL is kept so it can be made again exactly as it was.
    const QString trigger =
        testsupport::query(dir.entries(),
                           QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'tolvane_find_updated'"))
            .toString();
    // Row 6 changes while no trigger notes updates, so the index still holds its old words.
    plainWrite(dir.entries(), "DROP TRIGGER tolvane_find_updated;"
                              "UPDATE ferlo SET Notes = 'Zirconium unnoted' WHERE ID = 6;");
    // Making the trigger again changes the schema, which marks the index Stale even though the
    // trigger looks as before.
    plainWrite(dir.entries(), trigger.toUtf8().constData());
    const QString c = QStringLiteral("Notes Like '*zircon*'");
    {
        auto db = Database::open(dir.entries());
        QCOMPARE(findindex::state(*db, QStringLiteral("ferlo")), findindex::State::Stale);
    }
    // A stale index is not asked; the find must read every row.
    QVERIFY(!narrowed(dir.entries(), c));
    RecordSet rs;
    openSet(rs, dir.entries());
    QList<qint64> backwards;
    // Found only because every row is read: the index still lacks the new word of row 6.
    QCOMPARE(findAll(rs, c, &backwards), (QList<qint64>{6}));
    rs.waitForFindIndex(); // the find started building it again
    {
        auto db = Database::open(dir.entries());
        QCOMPARE(findindex::state(*db, QStringLiteral("ferlo")), findindex::State::Ready);
    }
    // After the rebuild the index knows row 6's new words and narrows again.
    QVERIFY(narrowed(dir.entries(), c).has_value());
    RecordSet again;
    openSet(again, dir.entries());
    QCOMPARE(findAll(again, c, &backwards), (QList<qint64>{6}));
}

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestFindIndex)
#include "tst_findindex.moc"
