// The collection in figures: the tally against plain queries on the file,
// the window following the main window's saves, a group opened in the
// browser, and the chart, the table and the page written to files.

#include "browser/browsermodel.h"
#include "browser/browserwindow.h"
#include "browser/listing.h"
#include "statistics/chart.h"
#include "statistics/statisticsmodel.h"
#include "statistics/statisticswindow.h"
#include "statistics/tally.h"
#include "store/backup.h"
#include "store/database.h"
#include "store/deleted.h"
#include "store/recordset.h"
#include "store/restore.h"
#include "store/storeerror.h"
#include "support/mainwindowtest.h"
#include "support/testsupport.h"
#include "support/writetargets.h"
#include "transfer/csvio.h"

#include <QBarSet>
#include <QChartView>
#include <QComboBox>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPieSeries>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <set>

using namespace Qt::StringLiterals;
using statistics::Grouping;
using statistics::Measure;
using statistics::Tally;
using testsupport::AppDir;

namespace {

// Entries beside the sample collection, each awkward in its own way.
struct Row {
    // Bound to Number as Latin-1 text; rows may share one, as the metal and alloy rows below all
    // use "M".
    const char* number;
    // Each QVariant goes to bind as it is, so a row can give a column a text where a number
    // belongs, an empty text or no value.
    QVariant country;
    QVariant metal;
    QVariant date; // the sortable twin
    QVariant quantity;
    QVariant purchase;
    QVariant present;
};
// A default QVariant, used wherever a row leaves a field without a value.
const QVariant kNull;

// Nine entries, S-1 to S-9, added beside the sample collection: four Austrian spellings that join
// the sample's C-0011 in one group of five, two entries without a country, and three Icelandic
// ones whose coins go beyond 64 bits.
QList<Row> awkwardRows()
{
    return {
        // One country written three ways, shown as most of its entries write it.
        {"S-1", u"Österreich"_s, u"Silver"_s, u"1925,02,03"_s, 1, 10.25, 30.5},
        {"S-2", u"osterreich"_s, u"silver"_s, u"1925,07,01"_s, kNull, 9999999.99, 9999999.99},
        {"S-3", u"ÖSTERREICH"_s, u"SILVER"_s, u"1931"_s, 0, 9999999999.0, 9999999999.0}, // the boxes' largest
        {"S-4", u"Österreich"_s, u"Gold"_s, u"1999,12,31"_s, 99999999999LL, 0.1 + 0.2, 0.3},
        // No country, told apart two ways; a text in a money field.
        {"S-5", kNull, u"Gold"_s, kNull, u""_s, u"twelve"_s, 5.0},
        {"S-6", u""_s, u"gold"_s, u""_s, 2.5, 1.0, u"12,50"_s},
        {"S-7", u"Ísland"_s, kNull, u"abc"_s, u"a few"_s, 3.0, 4.0},
        // Coins beyond what 64 bits hold, and a loss.
        {"S-8", u"Ísland"_s, u"Bronze"_s, u"2001,01,01"_s, std::numeric_limits<qint64>::max(), kNull, kNull},
        {"S-9", u"ISLAND"_s, u"Bronze"_s, u"2005"_s, 5, -2.5, 1.0},
    };
}

// Adds every row in one transaction through one prepared statement; Copy and ferlo get fixed
// values and no ID is given.
void insertRows(const QString& file, const QList<Row>& rows)
{
    auto db = store::Database::open(file);
    store::inTransaction(*db, [&] {
        store::Statement st(db->handle(),
                            u"INSERT INTO ferlo (Number, Country, Metal, Date_, Quantity, Purchase, Present_day, "
                            u"Copy, ferlo) VALUES (?1,?2,?3,?4,?5,?6,?7,'No','Ferlo')"_s);
        for (const Row& r : rows) {
            // Reset before binding, so the statement run for the previous row can be run again
            // with new values.
            st.reset();
            st.bind(1, QString::fromLatin1(r.number));
            st.bind(2, r.country);
            st.bind(3, r.metal);
            st.bind(4, r.date);
            st.bind(5, r.quantity);
            st.bind(6, r.purchase);
            st.bind(7, r.present);
            st.exec();
        }
    });
}

// The figures of the entries a condition selects, worked out by SQLite
// alone: its own sums, its own test of what is a number.
struct Plain {
    qint64 entries = 0;
    std::optional<qint64> coins, purchase, present;
    qint64 priced = 0, notNumbers = 0;
};

// Runs one SELECT per figure with where pasted in after WHERE and params bound, so a condition
// from groupWhere must stand alone; "1" selects the whole file.
Plain plainFigures(const QString& file, const QString& where, const QVariantList& params)
{
    // One row's coins: a NULL or empty quantity counts as one, a stored integer as itself, and
    // anything else, a real such as 2.5 or a word, as zero.
    const QString coin = u"(CASE WHEN Quantity IS NULL OR Quantity = '' THEN 1 WHEN typeof(Quantity) = 'integer' "
                         u"THEN Quantity ELSE 0 END)"_s;
    // Money in whole hundredths, rounded: 0.1 + 0.2 gives round(30.000000000000004) = 30, -2.5
    // gives -250, and a text or NULL gives 0.
    const auto cents = [](const char* f) {
        return u"(CASE WHEN typeof(%1) IN ('integer','real') THEN CAST(round(%1 * 100) AS INTEGER) ELSE 0 END)"_s.arg(
            QString::fromLatin1(f));
    };
    // The three tests are joined by OR, so an entry counts once however many of its fields are not
    // numbers; S-5, with an empty quantity and "twelve" as purchase, adds exactly 1.
    const QString bad = u"((typeof(Quantity) = 'real' OR (typeof(Quantity) = 'text' AND Quantity <> '')) OR "
                        u"(typeof(Purchase) = 'text' AND Purchase <> '') OR "
                        u"(typeof(Present_day) = 'text' AND Present_day <> ''))"_s;
    // Returns the single value of the query; where goes in as text, while the values in params go
    // through binding.
    const auto one = [&](const QString& expr) {
        return testsupport::query(file, u"SELECT "_s + expr + u" FROM ferlo WHERE "_s + where, params);
    };
    Plain p;
    p.entries = one(u"count(*)"_s).toLongLong();
    // SQLite's sum of whole numbers refuses to go beyond 64 bits.
    const auto exact = [&](const QString& expr) -> std::optional<qint64> {
        try {
            // coalesce turns the NULL that sum gives over no entries into 0, so an empty group has
            // zero sums rather than missing ones.
            return one(u"coalesce(sum("_s + expr + u"), 0)"_s).toLongLong();
        } catch (const store::StoreError& e) {
            // Only the overflow becomes a missing sum; any other store error reaches the test
            // unchanged.
            if (!e.message().contains(u"integer overflow"_s))
                throw;
            return std::nullopt;
        }
    };
    p.coins = exact(coin);
    p.purchase = exact(cents("Purchase"));
    p.present = exact(cents("Present_day"));
    // SQLite gives a test as 0 or 1, so this sum counts the entries whose Purchase is stored as an
    // integer or a real.
    p.priced = one(u"coalesce(sum(typeof(Purchase) IN ('integer','real')), 0)"_s).toLongLong();
    p.notNumbers = one(u"coalesce(sum("_s + bad + u"), 0)"_s).toLongLong();
    return p;
}

// Lists each figure on which the tally and the plain queries disagree; an empty text means they
// agree on all six.
QString figuresDiffer(const statistics::Figures& f, const Plain& p)
{
    QStringList out;
    // The optionals are compared whole, so a missing sum, shown as "too large", equals only
    // another missing sum.
    const auto check = [&](const char* what, std::optional<qint64> got, std::optional<qint64> want) {
        if (got != want)
            out << u"%1: %2, plainly %3"_s.arg(QString::fromLatin1(what), got ? QString::number(*got) : u"too large"_s,
                                               want ? QString::number(*want) : u"too large"_s);
    };
    check("entries", f.entries, p.entries);
    check("coins", f.coins.value(), p.coins);
    check("purchase", f.purchase.value(), p.purchase);
    check("present", f.present.value(), p.present);
    check("priced", f.priced, p.priced);
    check("not numbers", f.notNumbers, p.notNumbers);
    return out.join(u"; "_s);
}

// The entries of a group, as a plain condition on the file.
QString groupWhere(const Tally& t, const statistics::Group& g, QVariantList& params, const QString& file)
{
    // The column the grouping reads, taken from its definition; it is put into the SQL in double
    // quotes.
    const QString field = QString::fromLatin1(statistics::groupingDef(t.grouping()).field.data());
    if (statistics::isPeriod(t.grouping())) {
        // In this file every date that begins with a digit begins with its year.
        if (g.key.isEmpty())
            return u"(Date_ IS NULL OR NOT (Date_ GLOB '[0-9]*'))"_s;
        // A year's key takes a date that is the year alone or the year and a comma: for 1925 the
        // patterns are 1925 and 1925,*, so a date of 19250 stays out.
        if (t.grouping() == Grouping::Year) {
            params << g.key << QString(g.key + u",*"_s);
            return u"(Date_ = ?1 OR Date_ GLOB ?2)"_s;
        }
        // A decade key loses its last digit, which any digit may replace: 1920 gives 192[0-9] and
        // 192[0-9],*.
        const QString stem = g.key.chopped(1);
        params << QString(stem + u"[0-9]"_s) << QString(stem + u"[0-9],*"_s);
        return u"(Date_ GLOB ?1 OR Date_ GLOB ?2)"_s;
    }
    // An empty key is the group without a value, which holds NULL and empty text alike.
    if (g.key.isEmpty())
        return u"(\"%1\" IS NULL OR \"%1\" = '')"_s.arg(field);
    // Every way the file writes the group's name, folded by the store's rule.
    QStringList spellings;
    // Each distinct stored value whose folded form equals the key belongs to the group, so
    // Österreich, osterreich and ÖSTERREICH all go into one list.
    for (const QVariant& v :
         testsupport::queryColumn(file, u"SELECT DISTINCT \"%1\" FROM ferlo WHERE \"%1\" <> ''"_s.arg(field)))
        if (store::foldedText(v.toString()) == g.key)
            spellings << v.toString();
    // The list goes in as one compact JSON array bound to ?1 and is unpacked by json_each, so any
    // number of spellings needs a single parameter.
    params << QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(spellings)).toJson(QJsonDocument::Compact));
    return u"\"%1\" IN (SELECT value FROM json_each(?1))"_s.arg(field);
}

// The first group with this display name that holds an entry; groups with no entries are passed
// over, and nullptr means none was found.
const statistics::Group* groupNamed(const Tally& t, const QString& name)
{
    for (const statistics::Group& g : t.groups())
        if (g.name == name && g.figures.entries > 0)
            return &g;
    return nullptr;
}

// Whether two tallies hold the same groups with the same figures.
QString talliesDiffer(const Tally& a, const Tally& b)
{
    // Keys the groups with entries by their key, so the two tallies are compared group for group
    // whatever order they list them in.
    const auto shown = [](const Tally& t) {
        std::map<QString, const statistics::Group*> out;
        for (const statistics::Group& g : t.groups())
            if (g.figures.entries > 0)
                out[g.key] = &g;
        return out;
    };
    const auto x = shown(a), y = shown(b);
    QStringList out;
    // Walks the first tally only; a group found only in the second shows in the count of groups
    // below.
    for (const auto& [key, g] : x) {
        const auto it = y.find(key);
        if (it == y.end()) {
            out << u"%1 only in the first"_s.arg(g->name);
            continue;
        }
        const statistics::Figures &f = g->figures, &h = it->second->figures;
        // A group under the same key with another display name differs too, as does any one of the
        // six figures.
        if (g->name != it->second->name || f.entries != h.entries || f.coins.value() != h.coins.value() ||
            f.purchase.value() != h.purchase.value() || f.present.value() != h.present.value() ||
            f.priced != h.priced || f.notNumbers != h.notNumbers)
            out << u"%1 differs"_s.arg(g->name);
    }
    // Differing counts mean one tally holds a group the other lacks.
    if (x.size() != y.size())
        out << u"%1 groups against %2"_s.arg(x.size()).arg(y.size());
    return out.join(u"; "_s);
}

// A new tally of the given grouping, scanned from the file as it is now over a connection of its
// own; the tests hold a window's tally against it.
std::unique_ptr<Tally> freshTally(const QString& file, Grouping g)
{
    auto t = std::make_unique<Tally>(g);
    t->scan(*store::Database::open(file));
    return t;
}

// A small RFC 4180 reader for the exported table: no line ends in fields.
QList<QStringList> readCsv(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as no records, which the size checks then catch.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray b = f.readAll();
    // Three leading bytes, when present, are dropped before splitting, so the first heading
    // compares equal.
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    QList<QStringList> out;
    // Lines are split on line feeds before quotes are read, so a quoted field may not hold a line
    // end; empty lines, the one after the last line feed among them, are skipped.
    for (const QByteArray& line : b.split('\n')) {
        if (line.isEmpty())
            continue;
        QStringList fields;
        QByteArray field;
        bool quoted = false;
        // A carriage return before the line feed is dropped, so lines ended either way read alike.
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        for (qsizetype i = 0; i < l.size(); ++i) {
            const char c = l[i];
            // Inside quotes two quotes in a row stand for one: "a""b" reads as a"b.
            if (quoted && c == '"' && i + 1 < l.size() && l[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = !quoted;
            } else if (c == ',' && !quoted) {
                fields << QString::fromUtf8(field);
                field.clear();
            } else {
                field += c;
            }
        }
        // The last field has no comma after it, so it is added once the line is read; a line of
        // one comma gives two empty fields.
        fields << QString::fromUtf8(field);
        out << fields;
    }
    return out;
}

// Adds to the main window fixture the statistics window once opened, and helpers that read its
// table and the browser's by the text they show.
struct Stats : testsupport::MainWindowTest {
    using MainWindowTest::MainWindowTest;
    // Null until openStats or a test sets it; every helper below reads it without checking.
    statistics::StatisticsWindow* s = nullptr;
    // Opens the main window, triggers the Statistics action and finds the window by object name;
    // false when any step fails or the window is not shown.
    bool openStats()
    {
        if (!open() || !trigger("mnustatistics"))
            return false;
        s = w.findChild<statistics::StatisticsWindow*>(u"Statistics"_s);
        return s && s->isVisible();
    }
    QAbstractItemModel* table() const { return s->table()->model(); }
    // The first row whose group column shows name as its text, or -1; cell then gives an empty
    // text for a group not in the table.
    int rowOf(const QString& name) const
    {
        for (int r = 0; r < table()->rowCount(); ++r)
            if (table()->index(r, 0).data().toString() == name)
                return r;
        return -1;
    }
    QString cell(const QString& group, int column) const
    {
        const int r = rowOf(group);
        return r < 0 ? QString() : table()->index(r, column).data().toString();
    }
    // The Number of every row the browser now shows, sorted so it compares with numbersWhere
    // whatever order the browser uses; empty when no browser is open.
    QStringList browserNumbers() const
    {
        browser::BrowserWindow* b = w.browserWindow();
        QStringList out;
        if (!b)
            return out;
        const int col = int(b->shownFields().indexOf(u"Number"_s));
        for (int r = 0; r < b->model().rowCount(); ++r)
            out << b->model().index(r, col).data().toString();
        out.sort();
        return out;
    }
    // The Numbers of the entries the condition selects, read from the file itself and sorted the
    // same way.
    QStringList numbersWhere(const QString& where, const QVariantList& params = {}) const
    {
        QStringList out;
        for (const QVariant& v :
             testsupport::queryColumn(dir.entries(), u"SELECT Number FROM ferlo WHERE "_s + where, params))
            out << v.toString();
        out.sort();
        return out;
    }
    // A single click and then a double click land on the centre of the group's first cell, so the
    // group must be a row of the table.
    void doubleClick(const QString& group)
    {
        QTableView* view = s->table();
        const QRect cell = view->visualRect(view->model()->index(rowOf(group), 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    }
};

} // namespace

// Qt Test runs each private slot in turn, with init before and cleanup after each; a slot ending
// in _data gives the rows of the slot of the same name.
class TestStatistics : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { CHECK_CLEAN(); }

    void yearOfASortableDate_data();
    void yearOfASortableDate();
    void oneEntrysFigures_data();
    void oneEntrysFigures();
    void everyFigureEqualsThePlainSum_data();
    void everyFigureEqualsThePlainSum();
    void largestGroupsAndTheOthers();

    void opensFromTheToolsMenuAndRemembers();
    void tableShowsFiguresAsTheReportsWriteThem();
    void followsSavesAddsAndDeletes();
    void followsWritesOfOtherPrograms();
    void openWindowsFollowEveryWrite_data();
    void openWindowsFollowEveryWrite();
    void doubleClickBrowsesTheGroup();
    void chartFollowsTheChoices();
    void savesChartExportsTableAndPrints();
    void refusedFilesAreReported();
    // The rows come from the shared list of refused targets; each gives the target and the reason
    // its message must name.
    void writesStayOutOfTheCollection_data() { testsupport::addRefusedWriteTargets(); }
    void writesStayOutOfTheCollection();
    void anEmptyCollection();

private:
    // Holds the settings of the whole run, so what the windows remember is written only inside
    // this folder.
    QTemporaryDir m_settings;
};

// Runs once before any test, so every QSettings made later writes INI files under the temporary
// folder.
void TestStatistics::initTestCase()
{
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
}

void TestStatistics::init()
{
    // Each test starts with nothing remembered; opensFromTheToolsMenuAndRemembers relies on
    // choices surviving only within its own test.
    QSettings().clear();
    testsupport::begin();
}

// The rows cover short and negative years, a year alone, texts that are no date, and a year with
// more digits than yearOf accepts.
void TestStatistics::yearOfASortableDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("year"); // -1: none
    QTest::newRow("a whole date") << u"1997,03,05"_s << qint64(1997);
    QTest::newRow("a year alone") << u"1931"_s << qint64(1931);
    QTest::newRow("a short year") << u"825,01,01"_s << qint64(825);
    QTest::newRow("before the common era") << u"-44,03,15"_s << qint64(-44);
    QTest::newRow("empty") << QString() << qint64(-1);
    QTest::newRow("letters") << u"abc"_s << qint64(-1);
    QTest::newRow("a year followed by letters") << u"1997x"_s << qint64(-1);
    QTest::newRow("more digits than a year has") << u"12345678901,01,01"_s << qint64(-1);
    QTest::newRow("a minus alone") << u"-,01,01"_s << qint64(-1);
}

void TestStatistics::yearOfASortableDate()
{
    QFETCH(QString, text);
    QFETCH(qint64, year);
    // yearOf reads a string_view over these UTF-8 bytes, so they are kept in a named variable that
    // lives past the call.
    const QByteArray utf8 = text.toUtf8();
    const auto got = statistics::yearOf(std::string_view(utf8.constData(), size_t(utf8.size())));
    // value_or(-1) maps no year to the -1 the data rows use.
    QCOMPARE(got.value_or(-1), year);
    // Decades begin at a year that ends in 0, also before the common era.
    if (year != -1 && text == u"-44,03,15"_s)
        QCOMPARE(statistics::groupKeyOf(Grouping::Decade, text), u"-50"_s);
}

// Each row puts one quantity or one purchase into an empty collection; the expected figures follow
// plainFigures' rules, such as 9999999.99 becoming 999999999 hundredths and 0.1 + 0.2 becoming 30.
void TestStatistics::oneEntrysFigures_data()
{
    QTest::addColumn<QVariant>("quantity");
    QTest::addColumn<QVariant>("purchase");
    QTest::addColumn<qint64>("coins"); // -1: too large
    QTest::addColumn<qint64>("cents"); // -1: too large
    QTest::addColumn<qint64>("priced");
    QTest::addColumn<qint64>("notNumbers");
    // Named so the rows whose sums overflow read as such.
    const qint64 tooLarge = -1;
    QTest::newRow("no quantity is one coin") << kNull << kNull << 1LL << 0LL << 0LL << 0LL;
    QTest::newRow("an empty text quantity is one coin") << QVariant(u""_s) << kNull << 1LL << 0LL << 0LL << 0LL;
    QTest::newRow("no coin") << QVariant(0) << kNull << 0LL << 0LL << 0LL << 0LL;
    QTest::newRow("the quantity box's largest")
        << QVariant(99999999999LL) << kNull << 99999999999LL << 0LL << 0LL << 0LL;
    QTest::newRow("a fraction of a coin") << QVariant(2.5) << kNull << 0LL << 0LL << 0LL << 1LL;
    QTest::newRow("words as a quantity") << QVariant(u"a few"_s) << kNull << 0LL << 0LL << 0LL << 1LL;
    // 9999999999.0 times 100 is 999999999900 hundredths, well within 64 bits.
    QTest::newRow("the money box's largest") << kNull << QVariant(9999999999.0) << 1LL << 999999999900LL << 1LL << 0LL;
    QTest::newRow("the largest with two decimals") << kNull << QVariant(9999999.99) << 1LL << 999999999LL << 1LL << 0LL;
    QTest::newRow("more decimals than two") << kNull << QVariant(0.1 + 0.2) << 1LL << 30LL << 1LL << 0LL;
    QTest::newRow("a loss") << kNull << QVariant(-2.5) << 1LL << -250LL << 1LL << 0LL;
    QTest::newRow("a whole number in the money field") << kNull << QVariant(12) << 1LL << 1200LL << 1LL << 0LL;
    QTest::newRow("words as money") << kNull << QVariant(u"twelve"_s) << 1LL << 0LL << 0LL << 1LL;
    QTest::newRow("a comma for the point") << kNull << QVariant(u"12,50"_s) << 1LL << 0LL << 0LL << 1LL;
    // A blob is neither a number nor empty, so it counts among the values that are not numbers.
    QTest::newRow("bytes as money") << kNull << QVariant(QByteArray("\x01\x02", 2)) << 1LL << 0LL << 0LL << 1LL;
    // A text the column kept as text is read as the browser's totals read it:
    // words, however much it looks like a number, or no value when blank.
    QTest::newRow("infinity written as a text") << kNull << QVariant(u"inf"_s) << 1LL << 0LL << 0LL << 1LL;
    QTest::newRow("minus infinity written as a text") << kNull << QVariant(u"-Infinity"_s) << 1LL << 0LL << 0LL << 1LL;
    QTest::newRow("a blank text with a line end is no value")
        << kNull << QVariant(u" \r\n"_s) << 1LL << 0LL << 0LL << 0LL;
    // 1e300 is stored as a real, so the entry is priced, but its hundredths overflow and the sum
    // is too large.
    QTest::newRow("money beyond 64 bits of hundredths") << kNull << QVariant(1e300) << 1LL << tooLarge << 1LL << 0LL;
    // The largest qint64 times 100 overflows, so even a whole number can make the money sum too
    // large.
    QTest::newRow("the largest whole number as money")
        << kNull << QVariant(std::numeric_limits<qint64>::max()) << 1LL << tooLarge << 1LL << 0LL;
}

void TestStatistics::oneEntrysFigures()
{
    QFETCH(QVariant, quantity);
    QFETCH(QVariant, purchase);
    QFETCH(qint64, coins);
    QFETCH(qint64, cents);
    // An empty collection, so the totals hold the one inserted entry and nothing else.
    AppDir dir(AppDir::EmptyCollection);
    insertRows(dir.entries(), {{"X-1", u"Here"_s, kNull, kNull, quantity, purchase, kNull}});
    // Grouped by country only so that the single entry makes a single group, held against the
    // totals at the end.
    const auto t = freshTally(dir.entries(), Grouping::Country);
    const statistics::Figures& f = t->totals();
    QCOMPARE(f.entries, 1);
    // value_or(-1) turns a sum too large into the -1 the rows use for it.
    QCOMPARE(f.coins.value().value_or(-1), coins);
    QCOMPARE(f.purchase.value().value_or(-1), cents);
    QTEST(f.priced, "priced");
    QTEST(f.notNumbers, "notNumbers");
    // Shown as the reports write money; a sum too large says so.
    const QString text = statistics::figureText(f.purchase.value(), true);
    if (cents == -1)
        QCOMPARE(text, u"too large"_s);
    else if (cents == 999999999900LL)
        QCOMPARE(text, u"9,999,999,999.00"_s);
    else if (cents == -250)
        QCOMPARE(text, u"-2.50"_s);
    // The whole file's one group holds the same.
    QCOMPARE(t->groups().size(), size_t(1));
    QCOMPARE(t->groups().front().figures.purchase.value(), f.purchase.value());
}

// One row per grouping in kGroupings, named by its caption.
void TestStatistics::everyFigureEqualsThePlainSum_data()
{
    QTest::addColumn<int>("grouping");
    for (const statistics::GroupingDef& g : statistics::kGroupings)
        QTest::newRow(g.caption.data()) << int(g.grouping);
}

void TestStatistics::everyFigureEqualsThePlainSum()
{
    QFETCH(int, grouping);
    // The default directory holds the sample collection, to which the awkward rows are added.
    AppDir dir;
    insertRows(dir.entries(), awkwardRows());
    const auto t = freshTally(dir.entries(), Grouping(grouping));
    qint64 entries = 0;
    // Every group is turned into a plain condition whose figures SQLite works out on its own; the
    // entries summed over the groups must then equal the total, so no entry sits in two groups or
    // in none.
    for (const statistics::Group& g : t->groups()) {
        QVERIFY(g.figures.entries > 0);
        entries += g.figures.entries;
        QVariantList params;
        const QString where = groupWhere(*t, g, params, dir.entries());
        const QString differs = figuresDiffer(g.figures, plainFigures(dir.entries(), where, params));
        QVERIFY2(differs.isEmpty(), qPrintable(g.name + u": "_s + differs));
    }
    // The totals are checked against the whole file, selected by the condition "1".
    const QString differs = figuresDiffer(t->totals(), plainFigures(dir.entries(), u"1"_s, {}));
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
    QCOMPARE(entries, t->totals().entries);
    if (statistics::isPeriod(Grouping(grouping))) // no date, an empty one, and a text
        QCOMPARE(groupNamed(*t, statistics::kNoneName)->figures.entries, 3);
    if (Grouping(grouping) == Grouping::Country) {
        // Three spellings, one group, named as three of its five entries write it.
        const statistics::Group* austria = groupNamed(*t, u"Österreich"_s);
        QVERIFY(austria);
        QCOMPARE(austria->figures.entries, 5); // the sample's coin too
        QVERIFY(!groupNamed(*t, u"osterreich"_s) && !groupNamed(*t, u"ÖSTERREICH"_s));
        // Two of its three entries are spelt Ísland, and one holds the largest qint64 as its
        // quantity, so the group's coins overflow.
        const statistics::Group* island = groupNamed(*t, u"Ísland"_s);
        QVERIFY(island);
        QVERIFY(!island->figures.coins.value()); // beyond 64 bits: too large, never wrapped
        QVERIFY(groupNamed(*t, statistics::kNoneName));
        QCOMPARE(groupNamed(*t, statistics::kNoneName)->figures.entries, 2); // empty and NULL alike
    }
}

void TestStatistics::largestGroupsAndTheOthers()
{
    AppDir dir(AppDir::EmptyCollection);
    QList<Row> rows;
    // Metal n has n entries: 25 metals.
    for (int n = 1; n <= 25; ++n)
        for (int i = 0; i < n; ++i)
            rows.push_back(
                {"M", u"Here"_s, u"Metal %1"_s.arg(n, 2, 10, QLatin1Char('0')), kNull, kNull, n * 1.0, kNull});
    insertRows(dir.entries(), rows);
    const auto t = freshTally(dir.entries(), Grouping::Metal);
    // By entries the 20 largest stay: Metal 25 down to Metal 06, then Others for Metal 01 to 05
    // with 1 + 2 + 3 + 4 + 5 = 15 entries.
    const statistics::Ranking r = statistics::largestGroups(*t, Measure::Entries, 20);
    QCOMPARE(int(r.parts.size()), 21);
    QCOMPARE(r.parts.front().name, u"Metal 25"_s);
    QCOMPARE(r.parts[19].name, u"Metal 06"_s);
    QCOMPARE(r.parts.back().name, u"Others"_s);
    QCOMPARE(r.parts.back().value, 1.0 + 2 + 3 + 4 + 5);
    QCOMPARE(r.others, 5);
    // Money in whole units: metal 25 paid 25 for each of 25 entries.
    QCOMPARE(statistics::largestGroups(*t, Measure::Purchase, 20).parts.front().value, 625.0);
    // One group more than fits is shown by its own name, not as "Others".
    const statistics::Ranking all = statistics::largestGroups(*t, Measure::Entries, 24);
    // With room for 24, the one group left would be Others by itself, so all 25 show by name and
    // others counts none.
    QCOMPARE(int(all.parts.size()), 25);
    QCOMPARE(all.others, 0);
}

void TestStatistics::opensFromTheToolsMenuAndRemembers()
{
    {
        // Inside a block, so this main window and its statistics window are gone before the second
        // fixture opens.
        Stats t;
        QVERIFY(t.open());
        // The Tools menu must end with Browse, Photos, a separator and Statistics, in that order.
        auto* tools = t.w.findChild<QMenu*>(u"mnutools"_s);
        QVERIFY(tools);
        const QList<QAction*> items = tools->actions();
        QCOMPARE(items.last()->objectName(), u"mnustatistics"_s);
        QCOMPARE(items.last()->text(), u"&Statistics..."_s);
        QCOMPARE(items.last()->shortcut(), QKeySequence(Qt::Key_F12));
        QVERIFY(items[items.size() - 2]->isSeparator());
        QCOMPARE(items[items.size() - 3]->objectName(), u"mnuphotos"_s);
        QCOMPARE(items[items.size() - 4]->objectName(), u"mnubrowse"_s);
        QVERIFY(t.trigger("mnustatistics"));
        t.s = t.w.findChild<statistics::StatisticsWindow*>(u"Statistics"_s);
        QVERIFY(t.s && t.s->isVisible());
        QCOMPARE(t.s->windowTitle(), u"Statistics"_s);
        QVERIFY(t.s->isWindow());
        QVERIFY(!t.s->isModal());
        QVERIFY(t.s->findChild<QComboBox*>(u"StatsGroup"_s));
        QVERIFY(t.s->findChild<QTableView*>(u"StatsTable"_s));
        QVERIFY(t.s->findChild<QChartView*>(u"StatsChart"_s));
        QStringList choices;
        for (int i = 0; i < t.s->groupBox()->count(); ++i)
            choices << t.s->groupBox()->itemText(i);
        QCOMPARE(choices, (QStringList{u"Country"_s, u"Denomination"_s, u"Metal"_s, u"Condition"_s, u"Mint"_s,
                                       u"Shape"_s, u"Topic"_s, u"Year"_s, u"Decade"_s}));
        // The main window goes on working beside it; F12 again brings the same window.
        QVERIFY(t.trigger("mnunext"));
        QVERIFY(t.trigger("mnustatistics"));
        QCOMPARE(t.w.findChildren<statistics::StatisticsWindow*>().size(), 1);
        // Each choice made here, together with the sort and the size, is looked for again in the
        // second window.
        t.s->setGrouping(Grouping::Metal);
        t.s->setMeasure(Measure::Purchase);
        t.s->setChartKind(statistics::ChartKind::Pie);
        t.s->table()->sortByColumn(statistics::StatisticsModel::PurchaseColumn, Qt::AscendingOrder);
        t.s->resize(700, 444);
        t.s->close();
        testsupport::waitUntil(
            [&] { return t.w.findChildren<statistics::StatisticsWindow*>().isEmpty(); }); // gone when closed
    }
    // Made after the first in the same test, so it reads the settings the first window left
    // behind.
    Stats t;
    QVERIFY(t.openStats());
    QCOMPARE(t.s->groupBox()->currentText(), u"Metal"_s);
    QCOMPARE(t.s->measureBox()->currentText(), u"Purchase Value"_s);
    QCOMPARE(t.s->chartBox()->currentText(), u"Pie"_s);
    QCOMPARE(t.s->tally().grouping(), Grouping::Metal);
    QCOMPARE(t.s->table()->horizontalHeader()->sortIndicatorSection(),
             int(statistics::StatisticsModel::PurchaseColumn));
    QCOMPARE(t.s->size(), QSize(700, 444));
    t.s->close();
}

void TestStatistics::tableShowsFiguresAsTheReportsWriteThem()
{
    Stats t;
    // The rows go in before the window opens, so its first scan already holds them.
    insertRows(t.dir.entries(), awkwardRows());
    QVERIFY(t.openStats());
    // Österreich: 10.25 + 9,999,999.99 + 9,999,999,999.00 + 0.30 + the sample coin.
    const Plain austria = plainFigures(t.dir.entries(), u"Number IN ('S-1','S-2','S-3','S-4','C-0011')"_s, {});
    using M = statistics::StatisticsModel;
    QCOMPARE(t.cell(u"Österreich"_s, M::EntriesColumn), u"5"_s);
    QCOMPARE(t.cell(u"Österreich"_s, M::PurchaseColumn), statistics::figureText(austria.purchase, true));
    // The four awkward prices alone add up to 10,010,000,009.54; with the sample coin added only
    // the leading groups are checked.
    QVERIFY(t.cell(u"Österreich"_s, M::PurchaseColumn).startsWith(u"10,010,000,"_s)); // grouped by thousands
    // The gain is present value less purchase, both worked out in hundredths before being written
    // as money.
    QCOMPARE(t.cell(u"Österreich"_s, M::GainColumn),
             statistics::figureText(*austria.present - *austria.purchase, true));
    // Ísland's coins go beyond 64 bits, so the cell says so instead of showing a wrapped number.
    QCOMPARE(t.cell(u"Ísland"_s, M::CoinsColumn), u"too large"_s);
    // The entries with words for money say so, in the group and below the table.
    const int none = t.rowOf(u"(none)"_s);
    QVERIFY(none >= 0);
    QVERIFY(t.table()
                ->index(none, 0)
                .data(Qt::ToolTipRole)
                .toString()
                .startsWith(u"2 entries with a value that is "
                            u"not a number"_s));
    // The whole file, for the totals line below the table.
    const Plain all = plainFigures(t.dir.entries(), u"1"_s, {});
    QVERIFY2(t.s->totalsLine()->text().contains(u"%1 entries with a value that is not a number"_s.arg(all.notNumbers)),
             qPrintable(t.s->totalsLine()->text()));
    QVERIFY(t.s->totalsLine()->text().contains(u"Purchase Value "_s + statistics::figureText(all.purchase, true)));
    QVERIFY(t.s->totalsLine()->text().contains(u"coins: too large"_s));
    QVERIFY(t.s->totalsLine()->text().contains(u"without a quantity counts as one coin"_s));
    // The totals are not a row: sorting never moves them.
    QCOMPARE(t.table()->rowCount(), int(std::count_if(t.s->tally().groups().begin(), t.s->tally().groups().end(),
                                                      [](const auto& g) { return g.figures.entries > 0; })));
    // Sorted by any heading, money by its value, a sum too large last.
    QHeaderView* h = t.s->table()->horizontalHeader();
    // Each column is clicked until it sorts ascending, then each pair of neighbouring rows is
    // checked by its sort role.
    for (int column : {int(M::PurchaseColumn), int(M::CoinsColumn), int(M::GroupColumn)}) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + 5, h->height() / 2));
        // A first click may sort descending; a second click turns the order round.
        if (h->sortIndicatorOrder() != Qt::AscendingOrder)
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                              QPoint(h->sectionViewportPosition(column) + 5, h->height() / 2));
        QCOMPARE(h->sortIndicatorSection(), column);
        for (int r = 1; r < t.table()->rowCount(); ++r) {
            const QVariant a = t.table()->index(r - 1, column).data(M::SortRole);
            const QVariant b = t.table()->index(r, column).data(M::SortRole);
            // Group names follow the store's text comparison; money and coins compare as integers,
            // an invalid value, a sum too large, only after valid ones.
            if (column == M::GroupColumn)
                QVERIFY(store::Database::compareText(a.toString(), b.toString()) <= 0);
            else
                QVERIFY(!b.isValid() || (a.isValid() && a.toLongLong() <= b.toLongLong()));
        }
    }
    // GroupColumn was sorted last, and (none) comes before every name.
    QCOMPARE(t.table()->index(0, 0).data().toString(), u"(none)"_s);
    t.s->close();
}

void TestStatistics::followsSavesAddsAndDeletes()
{
    Stats t;
    insertRows(t.dir.entries(), awkwardRows());
    QVERIFY(t.openStats());
    t.s->setChartKind(statistics::ChartKind::ByYear); // the chart's tally by year follows too
    // After each write the window's tally, totals line and row count must equal those of a tally
    // made afresh from the file, and the year chart's points must still add up.
    const auto check = [&](const char* when) {
        const auto fresh = freshTally(t.dir.entries(), Grouping::Country);
        const QString differs = talliesDiffer(t.s->tally(), *fresh);
        QVERIFY2(differs.isEmpty(), qPrintable(QString::fromLatin1(when) + u": "_s + differs));
        QCOMPARE(t.s->totalsLine()->text(), statistics::totalsText(*fresh));
        QCOMPARE(t.table()->rowCount(), int(std::count_if(fresh->groups().begin(), fresh->groups().end(),
                                                          [](const auto& g) { return g.figures.entries > 0; })));
        const auto years = freshTally(t.dir.entries(), Grouping::Year);
        auto* series = qobject_cast<QLineSeries*>(t.s->chartView()->chart()->series().value(0));
        QVERIFY2(series, when);
        qreal sum = 0;
        for (const QPointF& p : series->points())
            sum += p.y();
        // The line leaves out the group without a year, so its points add up to all entries less
        // that group's.
        QCOMPARE(qint64(sum), years->totals().entries - groupNamed(*years, statistics::kNoneName)->figures.entries);
    };
    // The main window shows the first entry by Number; it becomes Zambian.
    const QString first = t.text("Number");
    // The Country change reaches the file when the main window moves on with Next.
    t.w.setFieldText(u"Country"_s, u"zambia"_s);
    t.w.setFieldText(u"Date_"_s, u"1950,01,01"_s);
    QVERIFY(t.trigger("mnunext"));
    QCOMPARE(t.cell(u"zambia"_s, statistics::StatisticsModel::EntriesColumn), u"1"_s);
    check("after a change of country");
    // A new entry: the group it joins, its value added exactly.
    QVERIFY(t.trigger("mnuadd"));
    t.w.setFieldText(u"Number"_s, u"NEW-1"_s);
    t.w.setFieldText(u"Country"_s, u"Zambia"_s);
    t.w.setFieldText(u"Purchase"_s, u"9999999.99"_s);
    QVERIFY(t.trigger("mnufirst"));
    QCOMPARE(t.rowOf(u"zambia"_s), -1); // two spellings, one each: the first in the entry order names it
    QCOMPARE(t.cell(u"Zambia"_s, statistics::StatisticsModel::EntriesColumn), u"2"_s);
    // The first entry and NEW-1 together, summed by SQLite for the cell's expected text.
    const Plain zambia = plainFigures(t.dir.entries(), u"Number IN (?1, 'NEW-1')"_s, {first});
    QCOMPARE(t.cell(u"Zambia"_s, statistics::StatisticsModel::PurchaseColumn),
             statistics::figureText(zambia.purchase, true));
    check("after an add");
    // Deleted: the group it leaves, and a group with no entry left goes.
    t.w.mainRecordSet().findFirst(u"Number = \"NEW-1\""_s);
    QVERIFY(!t.w.mainRecordSet().noMatch());
    // The delete asks to be confirmed; the queued Ok answers that, and one message must have been
    // shown.
    ui::MessageRecorder::queue(ui::Answer::Ok);
    QVERIFY(t.trigger("mnudel"));
    QCOMPARE(testsupport::messages().size(), 1);
    check("after a delete");
    t.w.mainRecordSet().findFirst(u"Number = \""_s + first + u"\""_s);
    QCOMPARE(t.text("Number"), first);
    // After NEW-1 went, the first entry is the group's only one, so moving it to Ålesund leaves no
    // row for it.
    t.w.setFieldText(u"Country"_s, u"Ålesund"_s);
    QVERIFY(t.trigger("mnunext"));
    QCOMPARE(t.rowOf(u"zambia"_s), -1);
    check("after the last entry of a group moved away");
    t.s->close();
}

void TestStatistics::followsWritesOfOtherPrograms()
{
    Stats t;
    QVERIFY(t.openStats());
    QCOMPARE(t.rowOf(u"Xanadu"_s), -1);
    // Another connection, as an import from CSV makes: no record set tells of it.
    testsupport::query(t.dir.entries(), u"UPDATE ferlo SET Country = 'Xanadu' WHERE Number = 'C-0007'"_s);
    // Moving on in the main window is enough for the window to show the other connection's change.
    QVERIFY(t.trigger("mnunext"));
    QCOMPARE(t.cell(u"Xanadu"_s, statistics::StatisticsModel::EntriesColumn), u"1"_s);
    t.s->close();
}

void TestStatistics::openWindowsFollowEveryWrite_data()
{
    QTest::addColumn<QString>("write");
    for (const char* w :
         {"restore from recently deleted", "restore chosen entries from a backup", "CSV import", "another program"})
        QTest::newRow(w) << QString::fromLatin1(w);
}

// Writes that change many entries at once, made while the browser and the
// statistics window are open: both then show what the file holds. Writes of
// ours reach them at once; another program's when the window is next
// looked at.
void TestStatistics::openWindowsFollowEveryWrite()
{
    QFETCH(QString, write);
    Stats t;
    QVERIFY(t.open());
    // Fetched anew at each use from the main record set, so every write goes through the main
    // window's own connection.
    const auto main = [&t] { return t.w.mainRecordSet().database(); };
    // Made before the windows open: a backup, and two entries deleted.
    const QString backup =
        store::backUpCollection(t.dir.path(), t.dir.file(u"Backups"_s), QDateTime::currentDateTime().addDays(-1));
    QList<qint64> ids;
    // The two smallest IDs, which the backup holds.
    for (const QVariant& v : testsupport::queryColumn(t.dir.entries(), u"SELECT ID FROM ferlo ORDER BY ID LIMIT 2"_s))
        ids << v.toLongLong();
    QCOMPARE(ids.size(), 2);
    // Both entries go to the recently deleted list in one transaction.
    store::inTransaction(*main(), [&] {
        for (qint64 id : ids)
            store::keepDeleted(*main(), id, QDateTime::currentDateTimeUtc());
    });
    // The record set is refreshed so it no longer shows the two entries before the windows open.
    t.w.mainRecordSet().refresh();
    QVERIFY(t.trigger("mnustatistics"));
    t.s = t.w.findChild<statistics::StatisticsWindow*>(u"Statistics"_s);
    QVERIFY(t.s);
    QVERIFY(t.trigger("mnubrowse"));
    browser::BrowserWindow* b = t.w.browserWindow();
    QVERIFY(b);
    // The browser opens showing every entry, the count each write must then change.
    const int before = t.file(u"SELECT count(*) FROM ferlo"_s).toInt();
    QCOMPARE(b->model().rowCount(), before);

    if (write == u"restore from recently deleted") {
        // Every entry in the recently deleted list, so both come back.
        QList<qint64> keys;
        for (const store::DeletedEntry& e : store::deletedEntries(*main()))
            keys << e.key;
        store::restoreDeleted(*main(), keys);
    } else if (write == u"restore chosen entries from a backup") {
        // One entry the file lacks, one it has (replaced).
        store::restoreChosenEntries(*main(), t.dir.path(), backup,
                                    {ids[0], t.file(u"SELECT max(ID) FROM ferlo"_s).toLongLong()},
                                    QDateTime::currentDateTime());
    } else if (write == u"CSV import") {
        // Three rows are imported, the third with an empty purchase, and added must report all
        // three.
        const QString csv = t.dir.file(u"more.csv"_s);
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Number,Country,Purchase\nI-1,Xanadu,12.50\nI-2,Zembla,3\nI-3,Xanadu,\n");
        f.close();
        QCOMPARE(transfer::csv::importFile(t.dir.entries(), csv).added, 3);
    } else {
        // Written to the file directly, as another program would, with nothing told to the open
        // windows.
        t.file(u"INSERT INTO ferlo (Number, Country, Purchase) VALUES ('O-1', 'Xanadu', 7)"_s);
        t.file(u"UPDATE ferlo SET Country = 'Zembla' WHERE ID = (SELECT min(ID) FROM ferlo)"_s);
        // Looked at again.
        for (QWidget* window : {static_cast<QWidget*>(b), static_cast<QWidget*>(t.s)}) {
            // Each window gets the activation event it receives when the user turns to it again.
            QEvent activate(QEvent::WindowActivate);
            QApplication::sendEvent(window, &activate);
        }
    }
    // Each write changes the number of entries, so the counts below tell whether the windows
    // followed.
    QVERIFY(t.file(u"SELECT count(*) FROM ferlo"_s).toInt() != before);
    QCOMPARE(b->model().rowCount(), t.file(u"SELECT count(*) FROM ferlo"_s).toInt());
    QCOMPARE(t.browserNumbers(), t.numbersWhere(u"1"_s));
    // Scanned in whatever grouping the window uses, so the comparison does not depend on the
    // default.
    const auto fresh = freshTally(t.dir.entries(), t.s->tally().grouping());
    QCOMPARE(talliesDiffer(t.s->tally(), *fresh), QString());
    QCOMPARE(t.s->totalsLine()->text(), statistics::totalsText(*fresh));
    b->close();
    t.s->close();
}

void TestStatistics::doubleClickBrowsesTheGroup()
{
    Stats t;
    insertRows(t.dir.entries(), awkwardRows());
    QVERIFY(t.openStats());
    // The browser opens limited to the group's entries, by every spelling of its name.
    t.doubleClick(u"Österreich"_s);
    browser::BrowserWindow* b = t.w.browserWindow();
    QVERIFY(b && b->isVisible());
    // S-1 to S-4 and C-0011, found by their three spellings.
    const QStringList austria = t.numbersWhere(u"Country IN ('Österreich', 'osterreich', 'ÖSTERREICH')"_s);
    QCOMPARE(austria.size(), 5);
    QCOMPARE(t.browserNumbers(), austria);
    auto* condition = b->findChild<QLabel*>(u"BrowserCondition"_s);
    QVERIFY(condition && condition->isVisible());
    QCOMPARE(condition->text(), u"Only the entries of Country: Österreich"_s);
    QVERIFY2(b->countLine()->text().startsWith(u"5 of 5 entries"_s), qPrintable(b->countLine()->text()));
    // The browser's words narrow the group further.
    b->filterBox()->setText(u"silver"_s);
    b->applyFilter();
    QCOMPARE(t.browserNumbers(), t.numbersWhere(u"Number IN ('S-1', 'S-2', 'S-3', 'C-0011')"_s));
    b->filterBox()->clear();
    b->applyFilter();
    // The entries without a country, however they lack it.
    t.doubleClick(u"(none)"_s);
    QCOMPARE(t.browserNumbers(), t.numbersWhere(u"Country IS NULL OR Country = ''"_s));
    // A year: the entries of that year's dates.
    t.s->setGrouping(Grouping::Year);
    // S-1 and S-2 are dated 1925, besides any sample entry of that year.
    t.doubleClick(u"1925"_s);
    QCOMPARE(t.browserNumbers(), t.numbersWhere(u"Date_ LIKE '1925,%'"_s));
    QCOMPARE(condition->text(), u"Only the entries of Year: 1925"_s);
    // And every entry again.
    QTest::mouseClick(b->findChild<QToolButton*>(u"BrowserShowAll"_s), Qt::LeftButton);
    QCOMPARE(b->model().rowCount(), t.file(u"SELECT count(*) FROM ferlo"_s).toInt());
    QVERIFY(!condition->isVisible());
    b->close();
    t.s->close();
}

void TestStatistics::chartFollowsTheChoices()
{
    Stats t;
    {
        // Twenty-four alloys, one entry each, priced 1 to 24.
        QList<Row> rows;
        for (int n = 1; n <= 24; ++n)
            rows.push_back({"M", u"Here"_s, u"Alloy %1"_s.arg(n), kNull, kNull, n * 1.0, kNull});
        insertRows(t.dir.entries(), rows);
    }
    QVERIFY(t.openStats());
    t.s->setGrouping(Grouping::Metal);
    QChart* chart = t.s->chartView()->chart();
    // The window starts with horizontal bars counting entries.
    auto* bars = qobject_cast<QHorizontalBarSeries*>(chart->series().value(0));
    QVERIFY(bars);
    QCOMPARE(chart->title(), u"Entries by Metal"_s);
    const auto metals = freshTally(t.dir.entries(), Grouping::Metal);
    const int groups = int(std::count_if(metals->groups().begin(), metals->groups().end(),
                                         [](const auto& g) { return g.figures.entries > 0; }));
    // The sample's metals join the alloys, so there are more groups than 21 and Others must be
    // drawn.
    QVERIFY(groups > 21);
    QCOMPARE(bars->barSets().size(), 1);
    QCOMPARE(bars->barSets().front()->count(), 21); // the largest 20 and the others
    qreal drawn = 0;
    for (int i = 0; i < bars->barSets().front()->count(); ++i)
        drawn += bars->barSets().front()->at(i);
    QCOMPARE(qint64(drawn), metals->totals().entries); // nothing left out, nothing twice
    // The measure: the chart, the share and its heading follow it.
    t.s->setMeasure(Measure::Purchase);
    chart = t.s->chartView()->chart();
    QCOMPARE(chart->title(), u"Purchase Value by Metal"_s);
    QCOMPARE(t.table()->headerData(statistics::StatisticsModel::ShareColumn, Qt::Horizontal).toString(),
             u"Share of Purchase Value"_s);
    // A pie of the same groups.
    t.s->setChartKind(statistics::ChartKind::Pie);
    // The pie holds no more parts than the bars: the largest 20 and the others.
    auto* pie = qobject_cast<QPieSeries*>(t.s->chartView()->chart()->series().value(0));
    QVERIFY(pie);
    QVERIFY(pie->count() <= 21);
    // Over the decades, in the order of time.
    t.s->setMeasure(Measure::Entries);
    // By decade the line has one point per decade with entries, the group without a date left out,
    // and its x values rise strictly.
    t.s->setChartKind(statistics::ChartKind::ByDecade);
    auto* line = qobject_cast<QLineSeries*>(t.s->chartView()->chart()->series().value(0));
    QVERIFY(line);
    const auto decades = freshTally(t.dir.entries(), Grouping::Decade);
    QCOMPARE(line->count(), int(std::count_if(decades->groups().begin(), decades->groups().end(), [](const auto& g) {
                 return g.figures.entries > 0 && !g.key.isEmpty();
             })));
    for (int i = 1; i < line->count(); ++i)
        QVERIFY(line->at(i - 1).x() < line->at(i).x());
    t.s->close();
}

void TestStatistics::savesChartExportsTableAndPrints()
{
    Stats t;
    insertRows(t.dir.entries(), awkwardRows());
    QVERIFY(t.openStats());
    QTemporaryDir out;
    // The chart as a picture and as a drawing.
    const QString png = out.filePath(u"chart.png"_s);
    // The queued name answers the save dialog; take shows the dialog was asked exactly once.
    ui::FileDialogRecorder::queue(png);
    QTest::mouseClick(t.s->findChild<QPushButton*>(u"StatsSaveChart"_s), Qt::LeftButton);
    QCOMPARE(ui::FileDialogRecorder::take().size(), 1);
    const QImage picture(png);
    QVERIFY(!picture.isNull());
    // The picture has the size of the chart view as it is shown.
    QCOMPARE(picture.size(), t.s->chartView()->grab().size());
    const QString svg = out.filePath(u"chart.svg"_s);
    // Saved by name without a dialog; the .svg name gives a drawing.
    QVERIFY(t.s->saveChartTo(svg));
    QFile drawing(svg);
    QVERIFY(drawing.open(QIODevice::ReadOnly));
    const QByteArray svgText = drawing.readAll();
    QVERIFY(svgText.contains("<svg"));
    // The title shows the window opened by country, counting entries, since init cleared every
    // remembered choice.
    QVERIFY(svgText.contains("Entries by Country"));

    // The table in the order shown, the whole collection last.
    t.s->table()->sortByColumn(statistics::StatisticsModel::PurchaseColumn, Qt::DescendingOrder);
    const QString csv = out.filePath(u"table.csv"_s);
    ui::FileDialogRecorder::queue(csv);
    QTest::mouseClick(t.s->findChild<QPushButton*>(u"StatsExport"_s), Qt::LeftButton);
    QCOMPARE(ui::FileDialogRecorder::take().size(), 1);
    const QList<QStringList> records = readCsv(csv);
    // The headings, one line per shown row and the whole collection: rowCount + 2.
    QCOMPARE(records.size(), t.table()->rowCount() + 2);
    QCOMPARE(records.front(), t.s->model().headings());
    // The lines follow the order shown, here purchase descending.
    for (int r = 0; r < t.table()->rowCount(); ++r)
        QCOMPARE(records[r + 1].front(), t.table()->index(r, 0).data().toString());
    const Plain all = plainFigures(t.dir.entries(), u"1"_s, {});
    QCOMPARE(records.back().value(0), u"Whole collection"_s);
    QCOMPARE(records.back().value(1), QString::number(all.entries));
    // Coins are too large because of S-8.
    QCOMPARE(records.back().value(2), u"too large"_s);
    // Money in the file is written by decimalText from the plain hundredths, not as the table
    // shows it.
    QCOMPARE(records.back().value(3), statistics::decimalText(*all.purchase));
    // The row in the current sort, plus one for the headings.
    const QStringList austria = records[t.rowOf(u"Österreich"_s) + 1];
    QCOMPARE(austria.value(3),
             statistics::decimalText(
                 *plainFigures(t.dir.entries(), u"Number IN ('S-1','S-2','S-3','S-4','C-0011')"_s, {}).purchase));

    // The table and the chart on one page of a PDF.
    const QString pdf = out.filePath(u"page.pdf"_s);
    {
        // In its own block, so the printer is gone before the file is opened and read.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QVERIFY(t.s->printTo(printer));
    }
    QFile page(pdf);
    QVERIFY(page.open(QIODevice::ReadOnly));
    QVERIFY(page.read(5) == "%PDF-");
    // pdftotext is used only when installed; otherwise only the file's first bytes are checked.
    if (!QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty()) {
        QProcess text;
        text.start(u"pdftotext"_s, {pdf, u"-"_s});
        QVERIFY(text.waitForFinished(-1));
        const QString words = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(words.contains(u"Whole collection"_s), qPrintable(words));
        QVERIFY(words.contains(u"Österreich"_s));
        QVERIFY(words.contains(u"Entries by Country"_s));                              // the chart's title
        // pdftotext ends each page with a form feed, so one page means none, or one only as the
        // last character.
        QVERIFY(!words.contains(u"\f"_s) || words.indexOf(u'\f') == words.size() - 1); // one page
    }
    // The Print button asks the print dialog, which prints to a file when
    // there is no printer.
    bool toFile = false;
    const QString printed = out.filePath(u"printed.pdf"_s);
    // The handler runs on the print dialog that the Print button opens modally.
    testsupport::onModal<QPrintDialog>([&](QPrintDialog* d) {
        auto* name = d->findChild<QLineEdit*>(u"filename"_s);
        toFile = name && name->isEnabled();
        if (!toFile) {
            d->reject();
            return;
        }
        name->setText(printed);
        d->accept();
    });
    QTest::mouseClick(t.s->findChild<QPushButton*>(u"StatsPrint"_s), Qt::LeftButton);
    if (toFile)
        QVERIFY(QFileInfo(printed).size() > 0);
    t.s->close();
}

void TestStatistics::refusedFilesAreReported()
{
    Stats t;
    QVERIFY(t.openStats());
    QTemporaryDir out;
    // A folder that does not exist, so the chart cannot be written.
    const QString nowhere = out.filePath(u"no such folder/chart.png"_s);
    QVERIFY(!t.s->saveChartTo(nowhere));
    QVERIFY(!t.s->exportTableTo(out.path())); // a folder, not a file
    // Both failures are reported, each in its own message, in the order tried.
    const QList<ui::ShownMessage> shown = ui::MessageRecorder::take();
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown[0].text.startsWith(u"The chart could not be saved to"_s));
    QVERIFY(shown[1].text.startsWith(u"The table could not be written to"_s));
    QCOMPARE(shown[0].icon, ui::Icon::Stop);
    QVERIFY(!QFileInfo::exists(nowhere));
    t.s->close();
}

// Export Table and Save Chart never put their file in the place of the
// collection's files, a device or a pipe, nor in its photos or backups.
void TestStatistics::writesStayOutOfTheCollection()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    Stats t;
    QVERIFY(t.openStats());
    // The target is made inside the collection's folder; an empty path means it could not be made.
    const QString path = testsupport::makeWriteTarget(t.dir.path(), target);
    QVERIFY(!path.isEmpty());
    // The target's state and every file under the folder are taken now, so the test can show that
    // neither refused write changed anything.
    const QByteArray before = testsupport::writeTargetState(path);
    const QStringList files = testsupport::filesUnder(t.dir.path());
    QVERIFY(!t.s->exportTableTo(path));
    QVERIFY(!t.s->saveChartTo(path));
    const QList<ui::ShownMessage> shown = ui::MessageRecorder::take();
    QCOMPARE(shown.size(), 2);
    // Each message names the path in quotes and then the reason from the data row.
    const QString where = u" to \""_s + path + u"\": "_s + reason;
    QVERIFY2(shown[0].text.startsWith(u"The table could not be written"_s + where), qPrintable(shown[0].text));
    QVERIFY2(shown[1].text.startsWith(u"The chart could not be saved"_s + where), qPrintable(shown[1].text));
    QCOMPARE(testsupport::writeTargetState(path), before);
    QCOMPARE(testsupport::filesUnder(t.dir.path()), files);
    t.s->close();
}

void TestStatistics::anEmptyCollection()
{
    Stats t(AppDir::EmptyCollection);
    QVERIFY(t.openStats());
    QCOMPARE(t.table()->rowCount(), 0);
    // Zero entries and zero coins, then a line break before the rest of the line.
    QVERIFY(t.s->totalsLine()->text().startsWith(u"Whole collection: 0 entries, 0 coins\n"_s));
    // Each chart kind must still give a chart when there is nothing to draw.
    for (const auto& kind : statistics::kChartKinds) {
        t.s->setChartKind(kind.kind);
        QVERIFY(t.s->chartView()->chart());
    }
    QTemporaryDir out;
    // Exporting an empty table still succeeds.
    QVERIFY(t.s->exportTableTo(out.filePath(u"empty.csv"_s)));
    QCOMPARE(readCsv(out.filePath(u"empty.csv"_s)).size(), 2); // the headings and the whole collection
    t.s->close();
}

// QTEST_MAIN makes the application object the widgets need and runs every private slot.
QTEST_MAIN(TestStatistics)
#include "tst_statistics.moc"
