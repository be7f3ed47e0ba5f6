// The report engine over a real collection: its settings, what it selects
// and sorts, the PDF of each shipped template, its failures and its progress.

#include "reports/engine.h"
#include "reports/layout.h"
#include "reports/painter.h"
#include "reports/reportdocument.h"
#include "reports/reporterror.h"
#include "reports/reportfixture.h"
#include "store/fields.h"
#include "store/objectformat.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QtTest>
#include <limits>

using namespace reports;
using namespace Qt::StringLiterals;
using testsupport::AppDir;

namespace {

// The twelve entry numbers of the sample collection, in ascending order. Tests compare selections
// against this list, and check each number as present in or absent from a PDF.
const QStringList kAllNumbers{u"C-0001"_s, u"C-0002"_s, u"C-0003"_s, u"C-0004"_s, u"C-0005"_s, u"C-0006"_s,
                              u"C-0007"_s, u"C-0008"_s, u"C-0009"_s, u"C-0010"_s, u"C-0011"_s, u"C-0012"_s};

// Reads the Number value of each row in the order the document holds them, so one comparison
// checks both which entries were selected and how they were sorted.
QStringList numbers(const ReportDocument& doc)
{
    QStringList out;
    for (const auto& row : doc.rows)
        out << doc.value(row, QStringLiteral("Number"));
    return out;
}

// Encodes a solid-filled w by h image as PNG in memory. At 300 by 200, the test can check that a
// wide picture is laid out wider than tall.
QByteArray pngBytes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkYellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Writes one value into one field of one entry straight in the collection's database, before any
// report reads it. The field name goes into the statement text in double quotes, while the value
// and the entry number are bound as ?1 and ?2. Each call opens its own connection. The sort test
// passes a null QVariant to leave a field empty.
void setField(const AppDir& dir, const QString& number, const char* field, const QVariant& value)
{
    auto db = store::Database::open(dir.entries());
    store::Statement st(db->handle(),
                        QStringLiteral("UPDATE ferlo SET \"%1\" = ?1 WHERE Number = ?2").arg(QLatin1String(field)));
    st.bind(1, value);
    st.bind(2, number);
    st.exec();
}

} // namespace

// Each test builds its own Collection, so no test sees entries or files another one changed.
class TestReportEngine : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::begin(); }
    // The output hook is global, and several tests set it to lambdas that capture their locals by
    // reference. Clearing it after each test keeps a later engine from calling into a finished
    // test's variables.
    void cleanup()
    {
        engineHooks() = {};
        CHECK_CLEAN();
    }

    void settingsAreKeptAndReported();
    void startProducesThroughTheOutput();
    void selectsAndSorts_data();
    void selectsAndSorts();
    void sortIgnoresCaseEmptyFirst();
    void templateFilterJoinsTheSelection();
    void standardReportsAsPdf_data();
    void standardReportsAsPdf();
    void failuresSayWhy_data();
    void failuresSayWhy();
    void templateOutsideTheProgramFolderIsRefused();
    void missingCollectionIsNamed();
    void fullDetailsShowImagePictures();
    void longReportHasManyPagesAndProgress();
    void totalsSayWhenTheyCannotAdd_data();
    void totalsSayWhenTheyCannotAdd();
    void stoppedPdfLeavesNoFile();
    void unwritablePdfSaysWhy();
    void widestValuesPrintWhole_data();
    void widestValuesPrintWhole();
    void figuresAndTextsBreakAsTheyShould();
    void whatDoesNotFitIsReported();

private:
    // A fresh program folder of the given contents, with the shipped report templates copied in.
    // The tests point the engine at templates inside it.
    struct Collection {
        AppDir dir;
        Collection(AppDir::Contents c = AppDir::Sample) : dir(c) { reportfixture::copyTemplates(dir); }
        QString file(const char* name) const { return dir.file(QLatin1String(name)); }
    };
};

// Every setter is reported through settingChanged as "Name=value", in the order of the calls, and
// each value reads back unchanged.
void TestReportEngine::settingsAreKeptAndReported()
{
    ReportEngine e;
    QStringList seen;
    e.settingChanged = [&](const QString& name, const QVariant& v) { seen << name + u'=' + v.toString(); };
    e.setReportFileName(QStringLiteral("/a/Co_Gene.rpt"));
    e.setReportTitle(QStringLiteral("T"));
    e.setSelectionFormula(QStringLiteral("'a' In 'b'"));
    e.setSortFields(0, QStringLiteral("+{ferlo.Number}"));
    e.setDestination(1);
    e.setStart(0); // anything but 1 produces nothing
    QCOMPARE(seen,
             (QStringList{u"ReportFileName=/a/Co_Gene.rpt"_s, u"ReportTitle=T"_s, u"SelectionFormula='a' In 'b'"_s,
                          u"SortFields(0)=+{ferlo.Number}"_s, u"Destination=1"_s, u"Start=0"_s}));
    QCOMPARE(e.reportFileName(), QStringLiteral("/a/Co_Gene.rpt"));
    QCOMPARE(e.reportTitle(), QStringLiteral("T"));
    QCOMPARE(e.selectionFormula(), QStringLiteral("'a' In 'b'"));
    QCOMPARE(e.sortFields(0), QStringLiteral("+{ferlo.Number}"));
    // A sort slot that was never set reads as an empty string.
    QCOMPARE(e.sortFields(1), QString());
    QCOMPARE(e.destination(), 1);
    // A negative sort slot is refused with a ReportError rather than ignored.
    QVERIFY_THROWS_EXCEPTION(ReportError, e.setSortFields(-1, QString()));
}

void TestReportEngine::startProducesThroughTheOutput()
{
    Collection c;
    int destination = -1;
    QString title;
    qsizetype rows = -1;
    // The hook receives the prepared document and the destination code. Recording them shows that
    // setStart(1) hands over a report with the title set here and all twelve entries.
    engineHooks().output = [&](ReportDocument& doc, qint32 d) {
        destination = d;
        title = doc.title;
        rows = doc.rows.size();
    };
    ReportEngine e;
    e.setReportFileName(c.file("Co_Gene.rpt"));
    e.setReportTitle(QStringLiteral("Coin Tolvane General Listing"));
    e.setDestination(1);
    e.setStart(1);
    QCOMPARE(destination, 1);
    QCOMPARE(title, QStringLiteral("Coin Tolvane General Listing"));
    QCOMPARE(rows, 12);

    // With no title set the template's own stands.
    e.setReportTitle(QString());
    // prepare() builds the document without handing it to any output, so the template's own title
    // can be read once the engine's title is cleared.
    QCOMPARE(e.prepare().title, QStringLiteral("Coin Tolvane General Listing"));
    ReportEngine noOutput;
    // With the engine's own output emptied, starting has nowhere to send the report and must fail
    // with a ReportError rather than do nothing.
    noOutput.output = {};
    noOutput.setReportFileName(c.file("Co_Gene.rpt"));
    QVERIFY_THROWS_EXCEPTION(ReportError, noOutput.setStart(1));
}

// Each row pairs a selection formula and one sort field with the exact list of numbers expected.
// An empty formula selects every entry, and an empty sort keeps the order the collection stores
// them in.
void TestReportEngine::selectsAndSorts_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("all, by number") << ""
                                    << "+{ferlo.Number}" << kAllNumbers;
    QTest::newRow("all, no sort: as stored")
        << ""
        << "" << QStringList{u"C-0007"_s, u"C-0003"_s, u"C-0011"_s, u"C-0001"_s, u"C-0010"_s, u"C-0005"_s,
                             u"C-0012"_s, u"C-0002"_s, u"C-0008"_s, u"C-0004"_s, u"C-0009"_s, u"C-0006"_s};
    // "19" is also the day of 2010,07,19: Like means "contains".
    QTest::newRow("silver with 19 in the date, by date")
        << "lowercase('silver') In lowercase({ferlo.Metal}) and lowercase('19') In lowercase({ferlo.Date_})"
        << "+{ferlo.Date_}"
        << QStringList{u"C-0004"_s, u"C-0010"_s, u"C-0003"_s, u"C-0005"_s, u"C-0001"_s, u"C-0002"_s, u"C-0012"_s};
    // A leading "-" reverses the order, so C-0008 comes before C-0007.
    QTest::newRow("gold descending") << "lowercase('GOLD') In lowercase({ferlo.Metal})"
                                     << "-{ferlo.Number}" << QStringList{u"C-0008"_s, u"C-0007"_s};
    // "=" compares the whole lowered value, and no entry's date equals this text, so nothing is
    // selected.
    QTest::newRow("one day") << "lowercase('1996,05,12') = lowercase({ferlo.Date_})"
                             << "+{ferlo.Number}" << QStringList{};
    // A Metal value such as "Gold .9167" is not equal to "gold", so the two equality tests
    // together pick only the entry whose metal is exactly "bimetallic", whatever its case.
    QTest::newRow("= needs the whole value")
        << "lowercase('gold') = lowercase({ferlo.Metal}) or lowercase('bimetallic') = lowercase({ferlo.Metal})"
        << "+{ferlo.Number}" << QStringList{u"C-0006"_s};
    // lowercase must fold letters beyond ASCII, as Ö to ö, for this upper-case text to match a
    // stored "Österreich".
    QTest::newRow("beyond ASCII, case ignored") << "lowercase('ÖSTERREICH') In lowercase({ferlo.Country})"
                                                << "+{ferlo.Number}" << QStringList{u"C-0011"_s};
    // Inside a quoted text, two quotes stand for one, so this looks for "Monarch's". A lone quote
    // ends the text, as the rejected formula in failuresSayWhy_data shows.
    QTest::newRow("a quote in the text finds the quote")
        << "lowercase('Monarch''s') In lowercase({ferlo.Obverse_Design})"
        << "+{ferlo.Number}" << QStringList{u"C-0007"_s, u"C-0008"_s};
    // The Present_day sort is expected to order by numeric value rather than by text, putting
    // C-0010 before C-0003.
    QTest::newRow("numbers sort as numbers") << "lowercase('silver .9') In lowercase({ferlo.Metal})"
                                             << "+{ferlo.Present_day}" << QStringList{u"C-0010"_s, u"C-0003"_s};
}

// The formula and sort go through the same setters any caller uses, and prepare() applies them, so
// this test needs no output hook.
void TestReportEngine::selectsAndSorts()
{
    QFETCH(QString, formula);
    QFETCH(QString, sort);
    QFETCH(QStringList, expected);
    Collection c;
    ReportEngine e;
    e.setReportFileName(c.file("Co_Gene.rpt"));
    e.setSelectionFormula(formula);
    e.setSortFields(0, sort);
    QCOMPARE(numbers(e.prepare()), expected);
}

void TestReportEngine::sortIgnoresCaseEmptyFirst()
{
    Collection c;
    // Four entries get Mint values in mixed case and one has it emptied, before the engine reads
    // the collection.
    setField(c.dir, QStringLiteral("C-0001"), "Mint", QStringLiteral("zeta"));
    setField(c.dir, QStringLiteral("C-0002"), "Mint", QStringLiteral("Alpha"));
    setField(c.dir, QStringLiteral("C-0003"), "Mint", QVariant());
    setField(c.dir, QStringLiteral("C-0004"), "Mint", QStringLiteral("beta"));
    ReportEngine e;
    e.setReportFileName(c.file("Co_Gene.rpt"));
    // The first clause keeps C-0001 to C-0009, since C-0010 to C-0012 contain "C-001" instead. The
    // rest drop every number holding a digit from 5 to 9. That leaves C-0001 to C-0004, the four
    // entries changed above.
    e.setSelectionFormula(QStringLiteral("'C-000' In {ferlo.Number} and not '5' In {ferlo.Number} and not '6' In "
                                         "{ferlo.Number} and not '7' In {ferlo.Number} and not '8' In {ferlo.Number} "
                                         "and not '9' In {ferlo.Number}"));
    e.setSortFields(0, QStringLiteral("+{ferlo.Mint}"));
    // The empty Mint of C-0003 sorts before any text, and Alpha, beta and zeta follow
    // alphabetically whatever their case.
    QCOMPARE(numbers(e.prepare()), (QStringList{u"C-0003"_s, u"C-0002"_s, u"C-0004"_s, u"C-0001"_s}));
}

void TestReportEngine::templateFilterJoinsTheSelection()
{
    Collection c;
    ReportEngine e;
    e.setReportFileName(c.file("Co_Loan.rpt"));
    e.setSortFields(0, QStringLiteral("+{ferlo.Number}"));
    // Co_Loan.rpt carries its own filter, which alone gives three entries. A selection formula
    // narrows those further rather than replacing the filter: one entry for Canada, none for
    // Japan.
    QCOMPARE(numbers(e.prepare()), (QStringList{u"C-0008"_s, u"C-0009"_s, u"C-0012"_s}));
    e.setSelectionFormula(QStringLiteral("lowercase('canada') In lowercase({ferlo.Country})"));
    QCOMPARE(numbers(e.prepare()), QStringList{u"C-0008"_s});
    e.setSelectionFormula(QStringLiteral("lowercase('japan') In lowercase({ferlo.Country})"));
    QCOMPARE(numbers(e.prepare()), QStringList{});
}

void TestReportEngine::standardReportsAsPdf_data()
{
    // Each row names a template, the numbers it must show (every other number must be absent) and
    // further headings, figures and counts its text must contain.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("present"); // numbers in the report
    QTest::addColumn<QStringList>("texts");   // more texts it shows
    QTest::newRow("value") << "Co_Value.rpt" << kAllNumbers
                           << QStringList{u"Purchase"_s, u"Present Day"_s, u"Total"_s,     u"652.80"_s,
                                          u"3,449.50"_s, u"2,450.00"_s,    u"12 entries"_s};
    QTest::newRow("properties") << "Co_Prop.rpt" << kAllNumbers
                                << QStringList{u"Diameter"_s, u"Thickness"_s, u"Weight"_s,
                                               u"22.05"_s,    u"Reeded"_s,    u"Royal Mint"_s};
    QTest::newRow("design") << "Co_Desg.rpt" << kAllNumbers
                            << QStringList{u"Obverse Design"_s, u"Reverse Legend"_s, u"Reverse Designer"_s,
                                           u"12 entries"_s};
    QTest::newRow("full details") << "Co_Full.rpt" << kAllNumbers
                                  << QStringList{
                                         u"Obverse Designer"_s,      u"On Loan To"_s,  u"Varieties"_s, u"Entry ID"_s,
                                         u"Bank of Canada Museum"_s, u"12,Apr,2019"_s, u"2,450.00"_s};
    QTest::newRow("on loan") << "Co_Loan.rpt" << QStringList{u"C-0008"_s, u"C-0009"_s, u"C-0012"_s}
                             << QStringList{
                                    u"On Loan To"_s,  u"Since"_s,    u"KHM Münzkabinett"_s, u"Bank of Canada Museum"_s,
                                    u"03,Oct,2021"_s, u"2,521.00"_s, u"3 entries"_s};
    QTest::newRow("general") << "Co_Gene.rpt" << kAllNumbers
                             << QStringList{u"Topic"_s, u"Country"_s, u"Österreich"_s, u"Gold .9167"_s,
                                            u"12 entries"_s};
    QTest::newRow("user example") << "UserExample.rpt" << QStringList{u"C-0007"_s, u"C-0008"_s}
                                  << QStringList{u"Weight (g)"_s, u"7.98"_s, u"3,060.00"_s, u"2 entries"_s};
}

void TestReportEngine::standardReportsAsPdf()
{
    QFETCH(QString, file);
    QFETCH(QStringList, present);
    QFETCH(QStringList, texts);
    // pdftotext turns the PDF into text for the checks. Without it the test is skipped rather than
    // failed.
    if (!reportfixture::havePdfToText())
        QSKIP("pdftotext (poppler-utils) is not installed");
    Collection c;
    const QString pdf = c.dir.file(QStringLiteral("out.pdf"));
    // The hook renders the document to a file in the collection's folder. A QVERIFY inside the
    // lambda only leaves the lambda, but its failure is still recorded against this test.
    engineHooks().output = [&](ReportDocument& doc, qint32) { QVERIFY(renderToPdf(doc, pdf)); };
    ReportEngine e;
    // A fixed print date makes the "Printed 5 March 2024" line predictable.
    e.printedOn = QDate(2024, 3, 5);
    e.setReportFileName(c.dir.file(file));
    e.setReportTitle(QStringLiteral("The Title Given"));
    e.setSortFields(0, QStringLiteral("+{ferlo.Number}"));
    e.setStart(1);
    const QString text = reportfixture::pdfText(pdf);
    QVERIFY2(text.contains(QLatin1String("The Title Given")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("Printed 5 March 2024")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("Page 1 of")), qPrintable(text));
    // For every number of the collection, appearing in the text must match being in the expected
    // list, so a template's filter is checked both ways.
    for (const QString& n : kAllNumbers)
        QVERIFY2(text.contains(n) == present.contains(n), qPrintable(n + u'\n' + text));
    // In the order asked for.
    qsizetype last = -1;
    // Each expected number must first appear after the previous one. That holds only if the rows
    // print in ascending number order, as the sort asks.
    for (const QString& n : present) {
        const qsizetype at = text.indexOf(n);
        QVERIFY2(at > last, qPrintable(n));
        last = at;
    }
    for (const QString& t : texts)
        QVERIFY2(text.contains(t), qPrintable(t + u'\n' + text));
}

void TestReportEngine::failuresSayWhy_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content"); // written to file when not empty
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("message");
    // Each row describes one way to fail. The message is a piece the ReportError text must
    // contain, so the wording around it may vary. The content "dir" is a marker that creates a
    // folder of that name instead of a file.
    QTest::newRow("no template chosen") << "" << QByteArray() << ""
                                        << ""
                                        << "No report template was chosen.";
    QTest::newRow("missing template") << "UserGone.rpt" << QByteArray() << ""
                                      << ""
                                      << "The report template \"UserGone.rpt\" was not found in the folder";
    QTest::newRow("malformed template") << "UserBad.rpt" << QByteArray("title: x\ncolumn: Colour\n") << ""
                                        << ""
                                        << "UserBad.rpt, line 2: \"Colour\" is not a field of the collection.";
    // The quote inside 'o'brien' ends the text early, leaving the rest of the formula unreadable.
    QTest::newRow("formula rejected") << "Co_Gene.rpt" << QByteArray() << "lowercase('o'brien') In {ferlo.Topic}"
                                      << ""
                                      << "The selection formula cannot be read";
    QTest::newRow("sort rejected") << "Co_Gene.rpt" << QByteArray() << ""
                                   << "+{ferlo.Colour}"
                                   << "names no field of the collection";
    QTest::newRow("a folder, not a file") << "UserDir.rpt" << QByteArray("dir") << ""
                                          << ""
                                          << "The report template";
}

void TestReportEngine::failuresSayWhy()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, formula);
    QFETCH(QString, sort);
    QFETCH(QString, message);
    Collection c;
    if (content == "dir")
        QDir(c.dir.path()).mkdir(file);
    else if (!content.isEmpty())
        reportfixture::writeFile(c.dir.file(file), content);
    // Catches a report that reached the output despite an error.
    bool produced = false;
    engineHooks().output = [&](ReportDocument&, qint32) { produced = true; };
    ReportEngine e;
    // An empty file name is passed as a null QString, for the "no template chosen" case.
    e.setReportFileName(file.isEmpty() ? QString() : c.dir.file(file));
    e.setSelectionFormula(formula);
    e.setSortFields(0, sort);
    // setStart(1) must throw; reaching QFAIL means a report was made.
    try {
        e.setStart(1);
        QFAIL("the report was produced");
    } catch (const ReportError& err) {
        QVERIFY2(err.message().contains(message), qPrintable(err.message()));
    }
    QVERIFY(!produced);
}

void TestReportEngine::templateOutsideTheProgramFolderIsRefused()
{
    Collection c;
    // A temporary folder outside the program folder. A valid template copied there must still be
    // refused.
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("UserOutside.rpt"));
    QVERIFY(QFile::copy(c.file("Co_Gene.rpt"), outside));
    ReportEngine e;
    e.setReportFileName(outside);
    QVERIFY_THROWS_EXCEPTION(ReportError, e.prepare());
    // Nor by a way round through the folder, or a link that points out of it.
    e.setReportFileName(c.dir.path() + QStringLiteral("/../") + QFileInfo(elsewhere.path()).fileName() +
                        QStringLiteral("/UserOutside.rpt"));
    QVERIFY_THROWS_EXCEPTION(ReportError, e.prepare());
    // A symbolic link inside the folder that points to the outside copy. The error must cite the
    // folder rule even though the link's own path lies inside.
    QVERIFY(QFile::link(outside, c.file("UserLink.rpt")));
    e.setReportFileName(c.file("UserLink.rpt"));
    try {
        e.prepare();
        QFAIL("a link out of the folder was followed");
    } catch (const ReportError& err) {
        QVERIFY2(err.message().contains(QLatin1String("is not in the program's folder")), qPrintable(err.message()));
    }
}

void TestReportEngine::missingCollectionIsNamed()
{
    // NoFiles leaves the folder without a collection, so preparing must fail with an error that
    // names Entries.MDB.
    Collection c(AppDir::NoFiles);
    ReportEngine e;
    e.setReportFileName(c.file("Co_Gene.rpt"));
    try {
        e.prepare();
        QFAIL("a report came without a collection");
    } catch (const ReportError& err) {
        QVERIFY2(err.message().contains(QLatin1String("Entries.MDB")), qPrintable(err.message()));
    }
}

void TestReportEngine::fullDetailsShowImagePictures()
{
    Collection c;
    // Builds the stored form of an object: an embedded one carries the data, a linked one only a
    // path. If encoding yields no value, an empty byte array is stored instead.
    const auto stored = [](const char* type, const QByteArray& data, store::EntryObject::Kind kind) {
        store::EntryObject o;
        o.kind = kind;
        o.fileName = u"object"_s;
        o.mediaType = QString::fromLatin1(type);
        o.data = kind == store::EntryObject::Kind::Embedded ? data : QByteArray();
        o.linkPath = kind == store::EntryObject::Kind::Linked ? u"/tmp/picture.png"_s : QString();
        return store::encodeObject(o).value.value_or(QByteArray());
    };
    // Six entries get different objects: an embedded PNG, a PNG file's raw bytes, text that is no
    // picture, an embedded sound, a linked PNG, and an embedded PNG whose stored form is damaged.
    // Only the first two are expected to be pictured.
    setField(c.dir, u"C-0007"_s, "OLE_Picture",
             stored("image/png", pngBytes(300, 200), store::EntryObject::Kind::Embedded));
    setField(c.dir, u"C-0001"_s, "OLE_Picture", pngBytes(100, 100)); // a picture file's own bytes
    setField(c.dir, u"C-0003"_s, "OLE_Picture", QByteArray("not a picture at all"));
    setField(c.dir, u"C-0004"_s, "OLE_Picture",
             stored("audio/x-wav", "RIFF....WAVE", store::EntryObject::Kind::Embedded));
    setField(c.dir, u"C-0005"_s, "OLE_Picture", stored("image/png", {}, store::EntryObject::Kind::Linked));
    QByteArray damaged = stored("image/png", pngBytes(300, 200), store::EntryObject::Kind::Embedded);
    // XOR with 0x55 always changes the byte, since 0x55 is not zero.
    damaged[damaged.size() - 1] = char(damaged.back() ^ 0x55); // its checksum no longer holds
    setField(c.dir, u"C-0006"_s, "OLE_Picture", damaged);
    ReportEngine e;
    e.setReportFileName(c.file("Co_Full.rpt"));
    e.setSortFields(0, QStringLiteral("+{ferlo.Number}"));
    const ReportDocument doc = e.prepare();
    const QString pdf = c.dir.file(QStringLiteral("full.pdf"));
    // The PDF writer serves as the paint device for layOut, so pictures are found without
    // rendering the file.
    QPdfWriter writer(pdf);
    QStringList pictured;
    // Picture items are taken in layout order, which with the sort by number gives C-0001 before
    // C-0007.
    for (const LaidOutPage& page : layOut(doc, writer))
        for (const LaidOutItem& item : page)
            if (item.kind == LaidOutItem::Kind::Picture) {
                const QString number = doc.value(doc.rows[item.row], QStringLiteral("Number"));
                pictured << number;
                if (number == u"C-0007")
                    QVERIFY(item.rect.width() > item.rect.height()); // kept its shape
            }
    QCOMPARE(pictured, (QStringList{u"C-0001"_s, u"C-0007"_s}));
    // Rendering the same document checks that a PDF is still written with those unusable objects
    // in it.
    QVERIFY(renderToPdf(doc, pdf));
    QVERIFY(QFileInfo(pdf).size() > 0);
}

void TestReportEngine::totalsSayWhenTheyCannotAdd_data()
{
    QTest::addColumn<QVariantList>("purchases"); // as stored, one entry each
    QTest::addColumn<QString>("total");
    const double inf = std::numeric_limits<double>::infinity();
    const QString tooLarge = u"too large to add"_s;
    // Each row lists Purchase values, one new entry per value, and the text the Purchase total
    // must show.
    QTest::newRow("infinity") << QVariantList{1.5, inf} << tooLarge;
    QTest::newRow("minus infinity") << QVariantList{1.5, -inf} << tooLarge;
    // 1e300 is finite, yet far beyond what the total can show, so it is refused as well.
    QTest::newRow("1e300") << QVariantList{1e300} << tooLarge;
    // In hundredths, as hundredths() below counts them, 5e16 twice is 1e19. That is above qint64's
    // maximum of about 9.22e18.
    QTest::newRow("5e16 twice") << QVariantList{5e16, 5e16} << tooLarge;
    // The third value brings the sum back to 5e16, or 5e18 hundredths, which fits. The exact
    // expected text shows that passing the limit on the way does not lose the result.
    QTest::newRow("5e16 twice less 5e16: past 64 bits and back")
        << QVariantList{5e16, 5e16, -5e16} << u"50000000000000000.00"_s;
    // The row name calls 9999999.99 the most the box takes; twice that is 19999999.98.
    QTest::newRow("the most the box takes, twice") << QVariantList{9999999.99, 9999999.99} << u"19999999.98"_s;
    // A text that is not a number turns the total into a message. An empty text counts as no
    // value, so 1.5 alone gives 1.50.
    QTest::newRow("a text") << QVariantList{1.5, u"twelve"_s} << u"not all numbers"_s;
    QTest::newRow("an empty text is no value") << QVariantList{1.5, u""_s} << u"1.50"_s;
}

void TestReportEngine::totalsSayWhenTheyCannotAdd()
{
    QFETCH(QVariantList, purchases);
    QFETCH(QString, total);
    // EmptyCollection starts with no entries, so the rows inserted here are the only ones.
    Collection c(AppDir::EmptyCollection);
    for (int i = 0; i < purchases.size(); ++i)
        testsupport::query(c.dir.entries(),
                           u"INSERT INTO ferlo (Number, Purchase, Present_day, Copy, ferlo) "
                           u"VALUES (?1, ?2, 1, 'No', 'Ferlo')"_s,
                           {u"T-%1"_s.arg(i), purchases[i]});
    ReportEngine e;
    e.setReportFileName(c.file("Co_Value.rpt"));
    const ReportDocument doc = e.prepare();
    QCOMPARE(doc.rows.size(), purchases.size());
    // Co_Value.rpt totals Purchase and then Present_day, and totalTexts holds one text for each,
    // in the same order.
    QCOMPARE(doc.tmpl.totals, (QStringList{u"Purchase"_s, u"Present_day"_s}));
    QCOMPARE(doc.totalTexts, (QStringList{total, u"%1.00"_s.arg(purchases.size())}));
    // And so it prints, in the Purchase column.
    const QString pdf = c.dir.file(QStringLiteral("totals.pdf"));
    QVERIFY(renderToPdf(doc, pdf));
    // The printed text is searched only when the expected total is a message without a decimal
    // point, and only where pdftotext is installed.
    if (reportfixture::havePdfToText() && !total.contains(u'.'))
        QVERIFY2(reportfixture::pdfText(pdf).contains(total), qPrintable(reportfixture::pdfText(pdf)));
}

void TestReportEngine::longReportHasManyPagesAndProgress()
{
    Collection c(AppDir::EmptyCollection);
    // 1200 entries make a report of many pages; sorting by "-" puts the highest number, N-01200,
    // first.
    reportfixture::addEntries(c.dir, 1200);
    ReportEngine e;
    e.setReportFileName(c.file("Co_Value.rpt"));
    e.setSortFields(0, QStringLiteral("-{ferlo.Number}"));
    const ReportDocument doc = e.prepare();
    QCOMPARE(doc.rows.size(), 1200);
    QCOMPARE(doc.value(doc.rows.first(), QStringLiteral("Number")), QStringLiteral("N-01200"));
    // totals holds the sums as numbers, one per total field of the template.
    QCOMPARE(doc.totals, (QList<double>{1200.0, 2400.0}));
    QList<int> told;
    const QString pdf = c.dir.file(QStringLiteral("long.pdf"));
    // The callback gets progress in thousandths and returns true to go on. Every value it gets is
    // recorded.
    QVERIFY(renderToPdf(doc, pdf, [&](int permille) {
        told << permille;
        return true;
    }));
    // More than ten reports, never going back and ending at 1000, show that progress is given
    // along the way and finishes at the end.
    QVERIFY(told.size() > 10);
    QVERIFY(std::is_sorted(told.begin(), told.end()));
    QCOMPARE(told.last(), 1000);
    if (reportfixture::havePdfToText()) {
        const QString text = reportfixture::pdfText(pdf);
        // pdftotext ends each page with a form feed, so counting form feeds counts pages.
        const int pages = int(text.count(u'\f'));
        QVERIFY2(pages > 10, qPrintable(QString::number(pages)));
        // The last page must read "Page n of n", with n the page count.
        QVERIFY(text.contains(QStringLiteral("Page %1 of %1").arg(pages)));
        // The count is accepted with or without a thousands separator.
        QVERIFY(text.contains(QLatin1String("1,200 entries")) || text.contains(QLatin1String("1200 entries")));
        QVERIFY(text.contains(QLatin1String("2,400.00")));
    }
}

void TestReportEngine::stoppedPdfLeavesNoFile()
{
    Collection c(AppDir::EmptyCollection);
    // A long report, so that progress can pass 300 and then 700 before the end.
    reportfixture::addEntries(c.dir, 1000);
    ReportEngine e;
    e.setReportFileName(c.file("Co_Gene.rpt"));
    const ReportDocument doc = e.prepare();
    const QString pdf = c.dir.file(QStringLiteral("stopped.pdf"));
    // The callback returns false at the first progress of 300 or more, which stops the render.
    // renderToPdf then reports failure and leaves no file.
    QVERIFY(!renderToPdf(doc, pdf, [](int permille) { return permille < 300; }));
    QVERIFY(!QFileInfo::exists(pdf));
    QVERIFY(!renderToPdf(doc, pdf, [](int permille) { return permille < 700; })); // stopped while drawing
    QVERIFY(!QFileInfo::exists(pdf));
}

void TestReportEngine::unwritablePdfSaysWhy()
{
    Collection c;
    ReportEngine e;
    e.setReportFileName(c.file("Co_Gene.rpt"));
    const ReportDocument doc = e.prepare();
    // The folders in this path do not exist, so the file cannot be created.
    const QString pdf = c.dir.file(QStringLiteral("no/such/folder/out.pdf"));
    try {
        renderToPdf(doc, pdf);
        QFAIL("the file was written");
    } catch (const ReportError& err) {
        // The message must begin with the full path in quotes, so the user can see which file
        // failed.
        QVERIFY2(err.message().startsWith(u"The file \"" + pdf + u"\" cannot be written"), qPrintable(err.message()));
    }
}

namespace {

// The device renderToPdf draws on, for laying a report out without writing it.
void setUpPdf(QPdfWriter& pdf, const ReportDocument& doc)
{
    // 600 dots per inch on A4 with 15 mm margins; the page turns landscape when the template asks
    // for it.
    pdf.setResolution(600);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageOrientation(doc.tmpl.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
}

QString withoutSpaces(QString s)
{
    // A value broken over several lines has its pieces joined with no spaces. Removing all
    // whitespace lets it still equal the whole value: "short words" and "only here" give
    // "shortwordsonlyhere", as does the value itself.
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// The exact sum of a column of figures with at most two decimals, in hundredths.
qint64 hundredths(const QString& value)
{
    // Trace for "-12.5": it splits to "-12" and "5", and the fraction pads to "50". The sign is
    // applied to the fraction separately, because for "-0.50" the whole part reads as 0. Result:
    // -1200 - 50 = -1250.
    const QStringList parts = value.split(u'.');
    const bool negative = value.startsWith(u'-');
    qint64 whole = parts[0].toLongLong();
    // Digits past the second decimal are cut off, not rounded.
    qint64 frac = parts.size() > 1 ? parts[1].leftJustified(2, u'0').left(2).toLongLong() : 0;
    return whole * 100 + (negative ? -frac : frac);
}

QString grouped(qint64 cents, bool decimals)
{
    // The absolute value is split into whole units and hundredths. Commas go in every three
    // digits, counting from the right. For 1123456788 hundredths, "11234567" gets commas at 5 and
    // then 2, giving "11,234,567", followed by ".88".
    const qint64 a = cents < 0 ? -cents : cents;
    QString whole = QString::number(a / 100);
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, u',');
    return (cents < 0 ? u"-"_s : QString()) + whole +
           (decimals ? QStringLiteral(".%1").arg(a % 100, 2, 10, QLatin1Char('0')) : QString());
}

// Checks a laid-out report: no problem reported, every text inside its box
// and the page, no two texts over each other, every value of every entry
// whole (its lines together are the value), and returns the texts of the
// totals by field.
QHash<QString, QString> checkLaidOut(const ReportDocument& doc, const QList<LaidOutPage>& pages,
                                     const QList<LayoutProblem>& problems, QPagedPaintDevice& device)
{
    QHash<QString, QString> totals;
    // QVERIFY and QCOMPARE return from the function they sit in, which must return void. The
    // checks therefore run in an immediately called lambda: a failure leaves the lambda, and this
    // function still returns the totals gathered. Callers test QTest::currentTestFailed()
    // afterwards.
    [&] {
        QStringList told;
        for (const LayoutProblem& p : problems)
            told << QStringLiteral("%1 %2 %3: %4").arg(p.templateFile, p.field).arg(p.entry).arg(p.what);
        QVERIFY2(problems.isEmpty(), qPrintable(told.join(u'\n')));
        QVERIFY(!pages.isEmpty());
        const QRectF page(0, 0, device.width(), device.height());
        // Keyed by row index and field index; holds the text of every line drawn for that value,
        // joined in layout order.
        QHash<std::pair<int, int>, QString> shown; // (row, field): the lines
        for (int p = 0; p < pages.size(); ++p) {
            QList<QRectF> texts;
            for (const LaidOutItem& item : pages[p]) {
                // Rule items carry no text to check.
                if (item.kind == LaidOutItem::Kind::Rule)
                    continue;
                const QString where = QStringLiteral("page %1: \"%2\"").arg(p + 1).arg(item.text);
                QVERIFY2(page.contains(item.rect), qPrintable(where));
                // Pictures must lie on the page, but have no text width or overlap to check.
                if (item.kind == LaidOutItem::Kind::Picture)
                    continue;
                // The text is measured in the item's own font and scale on this device; one unit
                // of slack allows for rounding.
                const double width =
                    QFontMetricsF(reportFont(item.kind, item.scale), &device).horizontalAdvance(item.text);
                QVERIFY2(width <= item.rect.width() + 1,
                         qPrintable(where + QStringLiteral(" is %1 wide in %2").arg(width).arg(item.rect.width())));
                // A text may be drawn smaller to fit, but never below 0.6 of its size.
                QVERIFY2(item.scale >= 0.6, qPrintable(where));
                // Each box is shrunk by half a unit on every side, so boxes may touch but not
                // overlap.
                for (const QRectF& r : texts)
                    QVERIFY2(!r.adjusted(0.5, 0.5, -0.5, -0.5).intersects(item.rect),
                             qPrintable(where + u" overlaps"_s));
                texts << item.rect;
                // Items with both a row and a field belong to one entry's value. Total items
                // collect their text under the field's name.
                if (item.row >= 0 && item.field >= 0)
                    shown[{item.row, item.field}] += item.text;
                if (item.kind == LaidOutItem::Kind::Total && item.field >= 0)
                    totals[doc.fields[item.field]] += item.text;
            }
            // Each page must carry "Page p of n", with n the number of laid-out pages.
            const QString number = QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages.size());
            QVERIFY2(
                std::any_of(pages[p].cbegin(), pages[p].cend(), [&](const LaidOutItem& i) { return i.text == number; }),
                qPrintable(number));
        }
        // What each field shows: the column's format, money grouped in a block.
        QList<std::pair<QString, Format>> shownFields;
        for (const TemplateColumn& c : doc.tmpl.columns)
            shownFields << std::pair{c.field, c.format};
        for (const auto& line : doc.tmpl.block)
            for (const TemplateBlockPair& pair : line) {
                const store::FieldDef* def = store::entryField(pair.field.toStdString());
                // For a block pair, the field's stored type decides: Decimal fields show two
                // grouped decimals, others plain text. A field not known to the store counts as
                // text.
                shownFields << std::pair{pair.field, def && def->type == store::FieldType::Decimal
                                                         ? Format::TwoDecimalsGrouped
                                                         : Format::Text};
            }
        // Every value of every row in a shown field must print whole. Formatted as the template
        // asks, it must equal its printed lines joined, spaces aside. Messages show the first 80
        // characters of each.
        for (int r = 0; r < doc.rows.size(); ++r)
            for (const auto& [f, format] : shownFields) {
                const int field = int(doc.fields.indexOf(f));
                const QString value = formatValue(doc.rows[r].values[field], format);
                const QString printed = shown.value({r, field});
                QVERIFY2(withoutSpaces(printed) == withoutSpaces(value),
                         qPrintable(QStringLiteral("entry %1, %2: \"%3\" printed as \"%4\"")
                                        .arg(r)
                                        .arg(f, value.left(80), printed.left(80))));
            }
    }();
    return totals;
}

} // namespace

// Every shipped template plus the user templates, one row per file name.
void TestReportEngine::widestValuesPrintWhole_data()
{
    QTest::addColumn<QString>("file");
    for (const char* f : {"Co_Value.rpt", "Co_Prop.rpt", "Co_Desg.rpt", "Co_Full.rpt", "Co_Loan.rpt", "Co_Gene.rpt",
                          "UserExample.rpt", "UserPhotoCatalogue.rpt"})
        QTest::newRow(f) << QString::fromLatin1(f);
}

// Every standard template over entries of the widest values: every figure and
// every text prints whole, nothing runs over anything, the totals are the sums
// of their columns, and the pages are numbered as many as there are.
void TestReportEngine::widestValuesPrintWhole()
{
    QFETCH(QString, file);
    Collection c(AppDir::EmptyCollection);
    reportfixture::addWidestEntries(c.dir, 30);
    ReportEngine e;
    // A fixed print date keeps the footer the same on every run.
    e.printedOn = QDate(2024, 9, 30);
    e.setReportFileName(c.dir.file(file));
    ReportDocument doc = e.prepare();
    QVERIFY(!doc.rows.isEmpty());

    const QString pdfPath = c.dir.file(QStringLiteral("widest.pdf"));
    QPdfWriter device(pdfPath);
    setUpPdf(device, doc);
    QList<LayoutProblem> problems;
    // Laid out with no progress callback and a list to collect problems, on a device set up as
    // renderToPdf sets up its own.
    const QList<LaidOutPage> pages = layOut(doc, device, {}, &problems);
    const QHash<QString, QString> totals = checkLaidOut(doc, pages, problems, device);
    // A failed layout check makes the later comparisons meaningless, so the test stops there.
    if (QTest::currentTestFailed())
        return;
    // Each total must be the exact sum of its column, worked in hundredths from the stored values
    // and grouped like the printed figure.
    for (const QString& t : doc.tmpl.totals) {
        const int at = int(doc.fields.indexOf(t));
        qint64 sum = 0;
        for (const auto& row : doc.rows)
            sum += hundredths(row.values[at]);
        QCOMPARE(totals.value(t), grouped(sum, true));
    }

    // The largest totals there can be: a million entries at the most a value takes.
    for (QString& t : doc.totalTexts)
        t = QStringLiteral("9999999990000.00");
    problems.clear();
    checkLaidOut(doc, layOut(doc, device, {}, &problems), problems, device);
    if (QTest::currentTestFailed())
        return;

    // The PDF has as many pages as the layout, and says so on each.
    if (!reportfixture::havePdfToText())
        return;
    const QString pdf = c.dir.file(QStringLiteral("widest-out.pdf"));
    // The total texts were overwritten above, so the document is prepared again before the PDF is
    // written.
    doc = e.prepare();
    QVERIFY(renderToPdf(doc, pdf));
    // To look at them: TOLVANE_REPORT_PDFS=folder keeps a copy of each.
    if (const QString keep = qEnvironmentVariable("TOLVANE_REPORT_PDFS"); !keep.isEmpty()) {
        QDir().mkpath(keep);
        // QFile::copy does not overwrite an existing file, so a copy from an earlier run is
        // removed first.
        QFile::remove(keep + u'/' + QFileInfo(file).baseName() + u".pdf"_s);
        QFile::copy(pdf, keep + u'/' + QFileInfo(file).baseName() + u".pdf"_s);
    }
    const QString text = reportfixture::pdfText(pdf);
    const int count = int(text.count(u'\f'));
    // The PDF's page count must match the layout's. Each page is numbered against that count, and
    // no page may claim a number past it.
    QCOMPARE(count, pages.size());
    for (int p = 1; p <= count; ++p)
        QVERIFY2(text.contains(QStringLiteral("Page %1 of %2").arg(p).arg(count)), qPrintable(QString::number(p)));
    QVERIFY(!text.contains(QStringLiteral("Page %1 of").arg(count + 1)));
}

// Figures stay on one line, smaller where the column is narrow; texts break
// at spaces, then after separators, then between letters; a stored value of
// any length prints whole.
void TestReportEngine::figuresAndTextsBreakAsTheyShould()
{
    Collection c(AppDir::EmptyCollection);
    // Each template line is one setting. A column gives field, heading and width in millimetres,
    // narrow here for long values, and the total line asks for a Purchase total.
    reportfixture::writeFile(c.file("UserNarrow.rpt"), "title: Narrow\n"
                                                       "column: Number | No | 14\n"
                                                       "column: Topic | Topic | 20\n"
                                                       "column: Purchase | Paid | 17\n"
                                                       "column: Notes | Notes | 30\n"
                                                       "total: Purchase\n");
    {
        auto db = store::Database::open(c.dir.entries());
        store::Statement st(
            db->handle(), QStringLiteral("INSERT INTO ferlo (Number, Topic, Purchase, Notes) VALUES (?1, ?2, ?3, ?4)"));
        // "word " a thousand times is 5000 characters, a value of any length that must still print
        // whole.
        const QString notes = QStringLiteral("word ").repeated(1000);
        // Three rows for three kinds of break: words at spaces, a legend broken after its
        // separators, and a run of W with nowhere to break.
        const QList<QVariantList> rows{
            {u"1234567890"_s, u"short words only here"_s, 9999999.99, notes},
            {u"C-1"_s, u"GEORGIVS·V·D·G·BRITT·OMN·REX·F·D·IND·IMP"_s, 617283.94, u"x"_s},
            {u"C-2"_s, u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"_s, 617283.95, u"y"_s},
        };
        for (const QVariantList& r : rows) {
            // The statement is reused, so it is reset before each row's values are bound.
            st.reset();
            for (int i = 0; i < r.size(); ++i)
                st.bind(i + 1, r[i]);
            st.exec();
        }
    }
    ReportEngine e;
    e.setReportFileName(c.file("UserNarrow.rpt"));
    e.setSortFields(0, QStringLiteral("+{ferlo.Number}"));
    const ReportDocument doc = e.prepare();
    QPdfWriter device(c.file("narrow.pdf"));
    setUpPdf(device, doc);
    QList<LayoutProblem> problems;
    const QList<LaidOutPage> pages = layOut(doc, device, {}, &problems);
    checkLaidOut(doc, pages, problems, device);
    QStringList topic, number;
    QString total;
    for (const LaidOutPage& page : pages)
        for (const LaidOutItem& item : page) {
            if (item.field == int(doc.fields.indexOf(u"Topic"_s)) && item.kind == LaidOutItem::Kind::Cell)
                topic << item.text;
            if (item.field == int(doc.fields.indexOf(u"Number"_s)) && item.kind == LaidOutItem::Kind::Cell)
                number << item.text;
            if (item.kind == LaidOutItem::Kind::Total && item.field >= 0)
                total += item.text;
        }
    // Each number is a single cell, so the ten-digit figure stayed on one line in a 14 mm column.
    QCOMPARE(number, (QStringList{u"1234567890"_s, u"C-1"_s, u"C-2"_s}));
    // 9999999.99 + 617283.94 + 617283.95 = 11234567.88, grouped as shown. This also checks that
    // the largest Purchase value fits.
    QCOMPARE(total, u"11,234,567.88"_s);
    // At spaces: whole words on each line.
    QVERIFY2(topic[0] == u"short words only"_s || topic[0] == u"short words"_s, qPrintable(topic.join(u'|')));
    // After a separator: each line but the last ends with one.
    qsizetype at = 0;
    // Finds the first line of the legend; the two lines from there must each end with the middle
    // dot they broke after.
    while (!topic[at].startsWith(u"GEORGIVS"_s))
        ++at;
    QVERIFY2(topic[at].endsWith(u'·') && topic[at + 1].endsWith(u'·'), qPrintable(topic.join(u'|')));
    // Between letters, when there is nothing else.
    QVERIFY2(topic.last().startsWith(u'W') && topic.size() > at + 4, qPrintable(topic.join(u'|')));
}

// A template the page cannot hold as it is written is drawn whole all the
// same, and the layout says what it changed: columns wider than the page, a
// column narrower than a letter, a figure too long to draw smaller.
void TestReportEngine::whatDoesNotFitIsReported()
{
    Collection c(AppDir::EmptyCollection);
    // The widths sum to 3 + 400 + 60 = 463 mm, wider than the page, as the first problem must
    // report. 3 mm is narrower than a letter.
    reportfixture::writeFile(c.file("UserWide.rpt"), "column: Number | Number | 3\n"
                                                     "column: Topic | Topic | 400\n"
                                                     "column: Notes | Notes | 60\n");
    {
        auto db = store::Database::open(c.dir.entries());
        // Only Number and Topic are filled; Notes stays empty.
        store::Statement st(db->handle(), QStringLiteral("INSERT INTO ferlo (Number, Topic) VALUES (?1, ?2)"));
        st.bind(1, u"1234567890"_s);
        st.bind(2, u"Crowns"_s);
        st.exec();
    }
    ReportEngine e;
    e.setReportFileName(c.file("UserWide.rpt"));
    const ReportDocument doc = e.prepare();
    QPdfWriter device(c.file("wide.pdf"));
    setUpPdf(device, doc);
    QList<LayoutProblem> problems;
    const QList<LaidOutPage> pages = layOut(doc, device, {}, &problems);
    QStringList told;
    // Every problem must name this template. Field, entry and text are joined with "|" so they can
    // be matched by prefix.
    for (const LayoutProblem& p : problems) {
        QCOMPARE(p.templateFile, u"UserWide.rpt"_s);
        told << p.field + u'|' + QString::number(p.entry) + u'|' + p.what;
    }
    QVERIFY2(told.size() >= 2, qPrintable(told.join(u'\n')));
    // The first problem concerns the whole template, so it has no field and entry 0.
    QVERIFY2(told[0].startsWith(u"|0|the columns are 463 mm wide together"_s), qPrintable(told.join(u'\n')));
    QVERIFY2(std::any_of(told.cbegin(), told.cend(),
                         [&](const QString& t) {
                             // The figure problem names the Number field and the entry by its
                             // stored id.
                             return t.startsWith(u"Number|%1|the figure \"1234567890\""_s.arg(doc.rows[0].id));
                         }),
             qPrintable(told.join(u'\n')));
    // Still printed whole, a letter or so on each line.
    QString number;
    // Joining the Number cells over all lines must rebuild the figure exactly.
    for (const LaidOutPage& page : pages)
        for (const LaidOutItem& item : page)
            if (item.kind == LaidOutItem::Kind::Cell && item.field == int(doc.fields.indexOf(u"Number"_s)))
                number += item.text;
    QCOMPARE(number, u"1234567890"_s);
}

QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
