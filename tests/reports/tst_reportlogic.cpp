// The report logic that needs no window and no collection: the formula the
// print options build, the formula language, sort fields and templates.

#include "reports/formula.h"
#include "reports/printchoices.h"
#include "reports/reporterror.h"
#include "reports/reporttemplate.h"
#include "store/collectionfolder.h"

#include <QtTest>

using namespace reports;
using namespace Qt::StringLiterals;

class TestReportLogic : public QObject {
    Q_OBJECT
private slots:
    void buildsTheFormula_data();
    void buildsTheFormula();
    void namesTheTemplate();
    void formulaSelects_data();
    void formulaSelects();
    void formulaErrors_data();
    void formulaErrors();
    void builtFormulaSelectsWhatWasTyped_data();
    void builtFormulaSelectsWhatWasTyped();
    void sortFields_data();
    void sortFields();
    void readsATemplate();
    void templateErrors_data();
    void templateErrors();
    void formatsValues_data();
    void formatsValues();
};

// Each row gives the first entry, the joiner, the second entry and the exact formula that
// selectionFormula must return for them.
void TestReportLogic::buildsTheFormula_data()
{
    QTest::addColumn<QStringList>("first"); // field, operator, text
    QTest::addColumn<QString>("joiner");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<QString>("formula");
    // An entry whose text is empty; placed on both sides, it shows that empty text yields an empty
    // formula whatever the field and operator say.
    const QStringList none{QStringLiteral("Number"), QStringLiteral("Like"), QString()};
    QTest::newRow("both empty: every entry") << none << "and" << none << "";
    // "Like" becomes In, and "=" stays =. The typed text comes first and the field second as
    // {ferlo.Field}, and both sides are wrapped in lowercase(...), so the test ignores case.
    QTest::newRow("the worked example")
        << QStringList{u"Metal"_s, u"Like"_s, u"gold"_s} << "and" << QStringList{u"Date_"_s, u"="_s, u"1996,05,12"_s}
        << "lowercase('gold') In lowercase({ferlo.Metal}) and lowercase('1996,05,12') = lowercase({ferlo.Date_})";
    // The second entry has empty text, so it is dropped together with the joiner, and "or" never
    // reaches the result.
    QTest::newRow("first only: joiner and second play no part")
        << QStringList{u"Mint"_s, u"="_s, u"Royal Mint"_s} << "or" << QStringList{u"Edge"_s, u"="_s, u""_s}
        << "lowercase('Royal Mint') = lowercase({ferlo.Mint})";
    QTest::newRow("joined by or")
        << QStringList{u"Country"_s, u"Like"_s, u"ger"_s} << "or" << QStringList{u"Country"_s, u"Like"_s, u"aus"_s}
        << "lowercase('ger') In lowercase({ferlo.Country}) or lowercase('aus') In lowercase({ferlo.Country})";
    // Text is not trimmed: two spaces still form a test, while the second entry's truly empty text
    // is left out.
    QTest::newRow("blanks count as text and stay")
        << QStringList{u"Notes"_s, u"Like"_s, u"  "_s} << "and" << QStringList{u"Number"_s, u"Like"_s, u""_s}
        << "lowercase('  ') In lowercase({ferlo.Notes})";
    // A single quote inside the text is written twice, so O'Brien's becomes 'O''Brien''s' and the
    // literal does not end early.
    QTest::newRow("a quote is doubled") << QStringList{u"Topic"_s, u"Like"_s, u"O'Brien's"_s} << "and"
                                        << QStringList{u"Number"_s, u"Like"_s, u""_s}
                                        << "lowercase('O''Brien''s') In lowercase({ferlo.Topic})";
    // An asterisk and a question mark go through as plain characters; In already means "contains",
    // so no wildcard is needed.
    QTest::newRow("no wildcards added or kept special")
        << QStringList{u"Number"_s, u"Like"_s, u"C-*?"_s} << "and" << QStringList{u"Number"_s, u"Like"_s, u""_s}
        << "lowercase('C-*?') In lowercase({ferlo.Number})";
    // Text in the second entry alone still gives an empty formula, so the second entry only counts
    // when the first has text.
    QTest::newRow("second text without the first still makes no formula")
        << none << "and" << QStringList{u"Metal"_s, u"="_s, u"gold"_s} << "";
}

void TestReportLogic::buildsTheFormula()
{
    QFETCH(QStringList, first);
    QFETCH(QString, joiner);
    QFETCH(QStringList, second);
    QFETCH(QString, formula);
    // The three strings of each list are passed as the field, operator and text of one entry, and
    // the result must match the expected formula character for character.
    QCOMPARE(selectionFormula({first[0], first[1], first[2]}, joiner, {second[0], second[1], second[2]}), formula);
}

void TestReportLogic::namesTheTemplate()
{
    // A collection folder that is also the shared one: the names stay there.
    store::setAppDir(QStringLiteral("/opt/coins"));
    // With the collection folder and the shared folder the same, each standard report title maps
    // to its short Co_ file in that folder. A name that already ends in .rpt is kept as the file
    // name.
    store::setSharedDir(QStringLiteral("/opt/coins"));
    QCOMPARE(reportFileFor(QStringLiteral("Coin Tolvane Value Listing")), QStringLiteral("/opt/coins/Co_Value.rpt"));
    QCOMPARE(reportFileFor(QStringLiteral("Coin Tolvane Properties Listing")),
             QStringLiteral("/opt/coins/Co_Prop.rpt"));
    QCOMPARE(reportFileFor(QStringLiteral("Coin Tolvane Design Listing")), QStringLiteral("/opt/coins/Co_Desg.rpt"));
    QCOMPARE(reportFileFor(QStringLiteral("Coin Tolvane Full Details Report")),
             QStringLiteral("/opt/coins/Co_Full.rpt"));
    QCOMPARE(reportFileFor(QStringLiteral("Coin Tolvane On Loan Listing")), QStringLiteral("/opt/coins/Co_Loan.rpt"));
    QCOMPARE(reportFileFor(QStringLiteral("Coin Tolvane General Listing")), QStringLiteral("/opt/coins/Co_Gene.rpt"));
    QCOMPARE(reportFileFor(QStringLiteral("UserGold.rpt")), QStringLiteral("/opt/coins/UserGold.rpt"));
    // Titles are matched with case: the same title in lower case is not recognised and is used as
    // a file name as it stands.
    QCOMPARE(reportFileFor(QStringLiteral("coin tolvane general listing")),
             QStringLiteral("/opt/coins/coin tolvane general listing"));
    // A standard template the collection folder has no copy of comes from
    // the shared folder; the user's own stays in the collection's.
    QTemporaryDir shared;
    // Opening the file for writing creates it empty; the temporary QFile closes it at the end of
    // the statement, which leaves a standard template present only in the new shared folder.
    QFile(shared.filePath(QStringLiteral("Co_Value.rpt"))).open(QIODevice::WriteOnly);
    store::setSharedDir(shared.path());
    QCOMPARE(reportFileFor(QStringLiteral("Coin Tolvane Value Listing")),
             shared.filePath(QStringLiteral("Co_Value.rpt")));
    // Even with a different shared folder set, a user template is still looked for in the
    // collection folder.
    QCOMPARE(reportFileFor(QStringLiteral("UserGold.rpt")), QStringLiteral("/opt/coins/UserGold.rpt"));
    // Both folders are cleared so the paths set here do not stay for the slots that follow.
    store::setAppDir(QString());
    store::setSharedDir(QString());
    // An ascending sort entry is the field wrapped as {ferlo.Field} with a leading +.
    QCOMPARE(sortFieldEntry(QStringLiteral("Date_")), QStringLiteral("+{ferlo.Date_}"));
    // Only the exact word "Screen" gives destination 0; anything else, including "screen" in lower
    // case, gives 1.
    QCOMPARE(destinationFor(QStringLiteral("Screen")), 0);
    QCOMPARE(destinationFor(QStringLiteral("Printer")), 1);
    QCOMPARE(destinationFor(QStringLiteral("screen")), 1);
    QCOMPARE(operatorWord(QStringLiteral("Like")), QStringLiteral("In"));
    QCOMPARE(operatorWord(QStringLiteral("=")), QStringLiteral("="));
}

// Fields of the test entry: Metal, Date_, Topic, Purchase.
void TestReportLogic::formulaSelects_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<bool>("selected");
    // The lambda turns UTF-8 literals into QString, so rows with letters such as Ö keep them.
    const auto row = [](const char* name, const char* f, bool s) { QTest::newRow(name) << QString::fromUtf8(f) << s; };
    // A formula that is empty or only blanks selects every entry.
    row("empty selects all", "", true);
    row("blank selects all", "   ", true);
    row("In is contains", "lowercase('gold') In lowercase({ferlo.Metal})", true);
    row("In with whole value", "lowercase('gold .9167') In lowercase({ferlo.Metal})", true);
    row("In missing", "lowercase('silver') In lowercase({ferlo.Metal})", false);
    row("case ignored both ways", "lowercase('GOLD') In lowercase({ferlo.Metal})", true);
    // lowercase also folds letters outside ASCII: ÖSTERREICH and the stored Österreich compare
    // equal.
    row("case ignored beyond ASCII", "lowercase('ÖSTERREICH') = lowercase({ferlo.Topic})", true);
    // Without lowercase the comparison keeps case, so 'GOLD' is not found in "Gold .9167".
    row("without lowercase case counts", "'GOLD' In {ferlo.Metal}", false);
    row("uppercase", "uppercase('gold') In uppercase({ferlo.Metal})", true);
    // = compares the whole value, so "gold" alone differs from "gold .9167".
    row("= needs the whole value", "lowercase('gold') = lowercase({ferlo.Metal})", false);
    row("= whole value", "lowercase('Gold .9167') = lowercase({ferlo.Metal})", true);
    row("date year", "lowercase('1998') In lowercase({ferlo.Date_})", true);
    row("date day", "lowercase('1998,06,14') = lowercase({ferlo.Date_})", true);
    row("and both", "lowercase('gold') In lowercase({ferlo.Metal}) and lowercase('1998') In lowercase({ferlo.Date_})",
        true);
    row("and one fails",
        "lowercase('gold') In lowercase({ferlo.Metal}) and lowercase('1999') In lowercase({ferlo.Date_})", false);
    row("or one holds", "lowercase('x') In lowercase({ferlo.Metal}) or lowercase('1998') In lowercase({ferlo.Date_})",
        true);
    // and binds tighter than or: (x and y) or Gold is true. With brackets, x and (y or Gold) is
    // false because 'x' is not in the value.
    row("and before or", "'x' In {ferlo.Metal} and 'y' In {ferlo.Metal} or 'Gold' In {ferlo.Metal}", true);
    row("brackets", "'x' In {ferlo.Metal} and ('y' In {ferlo.Metal} or 'Gold' In {ferlo.Metal})", false);
    row("not", "not 'x' In {ferlo.Metal}", true);
    row("differs", "{ferlo.Metal} <> ''", true);
    // The doubled quote reads as one quote, so the text is o'brien, which the Topic value does not
    // contain.
    row("doubled quote is a quote", "lowercase('o''brien') In lowercase({ferlo.Topic})", false);
    // Text inside double quotes may hold a single quote without doubling it.
    row("quote in double quotes", "\"'s\" In {ferlo.Topic}", false);
    // Keywords, function names and {FERLO.metal} are matched without case. fields() must still
    // report the field as Metal, or formulaSelects fails on the unknown name.
    row("keywords ignore case", "LOWERCASE('gold') in LOWERCASE({FERLO.metal}) AND 'x' IN 'xyz'", true);
    // The empty text is contained in any value, so this test holds.
    row("empty text occurs in anything", "'' In {ferlo.Metal}", true);
    // A number field is compared as the text it shows, here 62.50 with both decimals.
    row("number field as shown", "'62.50' = {ferlo.Purchase}", true);
    // Chains as long as these once nested one level per test and ran out of
    // stack when read, evaluated or freed.
    const QString holds = u"'Gold' In {ferlo.Metal}"_s, fails = u"'x' In {ferlo.Metal}"_s;
    // Each chain repeats one test 300000 times and ends with the one term that settles the result,
    // so the whole chain has to be read and evaluated.
    QTest::newRow("a long chain of and") << QStringList(300000, holds).join(u" and "_s) + u" and "_s + fails << false;
    QTest::newRow("a long chain of or") << QStringList(300000, fails).join(u" or "_s) + u" or "_s + holds << true;
}

void TestReportLogic::formulaSelects()
{
    QFETCH(QString, formula);
    QFETCH(bool, selected);
    // matches() takes one value per entry of fields(), in that order, so the loop below builds the
    // values by walking fields().
    const Formula f = Formula::parse(formula);
    QStringList values;
    for (const QString& field : f.fields()) {
        if (field == u"Metal")
            values << QStringLiteral("Gold .9167");
        else if (field == u"Date_")
            values << QStringLiteral("1998,06,14");
        else if (field == u"Topic")
            values << QStringLiteral("Österreich");
        else if (field == u"Purchase")
            values << QStringLiteral("62.50");
        else
            QFAIL(qPrintable(field));
    }
    QCOMPARE(f.matches(values), selected);
}

void TestReportLogic::formulaErrors_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("message");
    // Each expected message only has to occur inside the error text. Character positions count
    // from 1: in the next row the quote after "lowercase(" is character 11.
    const auto row = [](const char* name, const char* f, const char* m) {
        QTest::newRow(name) << QString::fromUtf8(f) << QString::fromUtf8(m);
    };
    // What a single quote did before it was doubled: the text ends early.
    row("unescaped quote", "lowercase('o'brien') In lowercase({ferlo.Topic})",
        "\")\" is missing before \"brien\" at character 14");
    row("no closing quote", "lowercase('gold) In lowercase({ferlo.Metal})",
        "the text that starts at character 11 has no closing quote");
    // Only fields of table ferlo are accepted; another table gets the same "not a field" message.
    row("unknown field", "'x' In {ferlo.Colour}", "{ferlo.Colour} at character 8 is not a field of the collection");
    row("other table", "'x' In {data_tbl.Data}", "{data_tbl.Data} at character 8 is not a field of the collection");
    // A bare field name without ferlo. is refused, and the message shows the form required.
    row("field without table", "'x' In {Metal}", "must be written as {ferlo.Metal}");
    row("object field", "'x' In {ferlo.OLE_Picture}", "holds an object, not a text");
    row("no closing brace", "'x' In {ferlo.Metal", "has no closing }");
    // Like belongs to the print window only; the formula itself knows In, = and <>.
    row("Like is not a word of it", "{ferlo.Metal} Like 'g*'", "In, = or <> was expected where \"Like\" stands");
    row("missing operand", "'x' In",
        "a text, a field or lowercase(...) was expected where the end of the formula stands");
    row("dangling and", "'x' In {ferlo.Metal} and", "was expected where the end of the formula stands");
    // Two complete tests need and or or between them.
    row("two tests unjoined", "'x' In {ferlo.Metal} 'y' In {ferlo.Metal}", "follows a complete test");
    row("unbalanced bracket", "('x' In {ferlo.Metal}", "\")\" is missing");
    row("lowercase without bracket", "lowercase 'x' In {ferlo.Metal}", "\"(\" must follow lowercase");
    // The semicolon stands right after the 20 characters of the test, so it is reported as
    // character 21.
    row("strange sign", "'x' In {ferlo.Metal}; drop table ferlo", "the sign \";\" at character 21");
    // A text on its own is not a test, so an operator is expected after it.
    row("a text alone", "'gold'", "In, = or <> was expected");
    // The formula opens brackets past the 100-level limit and is refused with the depth message.
    row("too deep",
        "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
        "'x' In 'x'",
        "nests deeper than 100 levels");
}

void TestReportLogic::formulaErrors()
{
    QFETCH(QString, formula);
    QFETCH(QString, message);
    // Every row must throw a ReportError; if parsing succeeds, the row fails. The message must
    // begin with the common prefix and contain the expected part.
    try {
        Formula::parse(formula);
        QFAIL("the formula was taken");
    } catch (const ReportError& e) {
        QVERIFY2(e.message().startsWith(QLatin1String("The selection formula cannot be read: ")),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

// Whatever is typed in the print window selects the entries whose field
// holds it, quotes and brackets included.
void TestReportLogic::builtFormulaSelectsWhatWasTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("selected");
    // The typed text goes through selectionFormula into the Notes field with Like, so the row
    // holds if the value contains the text, ignoring case.
    QTest::newRow("quote found") << "O'Brien"
                                 << "Dr. O'Brien's coins" << true;
    QTest::newRow("quote not found") << "O'Brien"
                                     << "OBrien" << false;
    QTest::newRow("two quotes") << "''"
                                << "a''b" << true;
    // Text that looks like formula syntax stays one literal; "anything" does not contain it, so a
    // quote here cannot close the literal and add a test.
    QTest::newRow("formula words") << "') or ('x' In 'x"
                                   << "anything" << false;
    // Braces in typed text are not a field reference; they are matched as text, ignoring case.
    QTest::newRow("braces") << "{ferlo.Metal}"
                            << "{ferlo.metal} as text" << true;
    // Capitals with accents match their lower-case form in the value.
    QTest::newRow("capitals") << "SIOBHÁN"
                              << "Dr. Siobhán Ó Briain" << true;
}

void TestReportLogic::builtFormulaSelectsWhatWasTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, value);
    QFETCH(bool, selected);
    // The second entry is empty, so the formula holds only the Notes test.
    const QString text =
        selectionFormula({QStringLiteral("Notes"), QStringLiteral("Like"), typed}, QStringLiteral("and"),
                         {QStringLiteral("Number"), QStringLiteral("Like"), QString()});
    const Formula f = Formula::parse(text);
    // Only Notes may be named, which shows the typed text added no field of its own.
    QCOMPARE(f.fields(), QStringList{QStringLiteral("Notes")});
    QCOMPARE(f.matches({value}), selected);
}

void TestReportLogic::sortFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field"); // empty: an error is expected when error is set
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("error");
    // + sorts ascending and - descending; the field comes back in the collection's own spelling,
    // so mint is read as Mint.
    QTest::newRow("ascending") << "+{ferlo.Number}"
                               << "Number" << false << "";
    QTest::newRow("descending") << "-{ferlo.Date_}"
                                << "Date_" << true << "";
    QTest::newRow("case of the name ignored") << "+{FERLO.mint}"
                                              << "Mint" << false << "";
    // An empty text means no sort: an empty field and no error.
    QTest::newRow("empty: no sort") << ""
                                    << "" << false << "";
    QTest::newRow("no sign") << "{ferlo.Number}"
                             << "" << false << "cannot be read";
    QTest::newRow("no table") << "+{Number}"
                              << "" << false << "cannot be read";
    QTest::newRow("unknown field") << "+{ferlo.Colour}"
                                   << "" << false << "names no field";
    QTest::newRow("object") << "+{ferlo.OLE_Picture}"
                            << "" << false << "holds an object";
}

void TestReportLogic::sortFields()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QFETCH(bool, descending);
    QFETCH(QString, error);
    // When parsing succeeds, the row must expect no error; when it throws, the row must expect an
    // error and the message must contain that part.
    try {
        const SortField s = parseSortField(text);
        QVERIFY2(error.isEmpty(), "no error came");
        QCOMPARE(s.field, field);
        QCOMPARE(s.descending, descending);
    } catch (const ReportError& e) {
        QVERIFY2(!error.isEmpty() && e.message().contains(error), qPrintable(e.message()));
    }
}

void TestReportLogic::readsATemplate()
{
    // Keys ignore case (Orientation), a CRLF line end is accepted, and comment and blank lines are
    // skipped.
    const QByteArray text = "# a comment\n"
                            "\n"
                            "title: Gold\r\n"
                            "Orientation: Landscape\n"
                            "filter: lowercase('gold') In lowercase({ferlo.Metal})\n"
                            "column: Number\n"
                            "column: present_day | Value | 25.5 | centre | #,##0.00\n"
                            "column: Obverse_Legend | | | right\n"
                            "total: Present_day\n"
                            "total: Quantity\n";
    // The file name is passed so that error messages can name the file.
    const ReportTemplate t = parseTemplate(text, QStringLiteral("UserGold.rpt"));
    QCOMPARE(t.title, QStringLiteral("Gold"));
    QVERIFY(t.landscape);
    QVERIFY(t.isListing());
    QCOMPARE(t.columns.size(), 3);
    // A column given only a field takes the field name as heading, a width of 25 mm and left
    // alignment.
    QCOMPARE(t.columns[0].heading, QStringLiteral("Number"));
    QCOMPARE(t.columns[0].widthMm, 25.0);
    QCOMPARE(t.columns[0].align, Align::Left);
    // The field named present_day is stored in its proper spelling Present_day, and the column's
    // own heading and width are used.
    QCOMPARE(t.columns[1].field, QStringLiteral("Present_day"));
    QCOMPARE(t.columns[1].heading, QStringLiteral("Value"));
    QCOMPARE(t.columns[1].widthMm, 25.5);
    QCOMPARE(t.columns[1].align, Align::Centre);
    // The format #,##0.00 selects two decimals with grouping.
    QCOMPARE(t.columns[1].format, Format::TwoDecimalsGrouped);
    // With no heading given, the field name is used with its underscores turned into spaces; the
    // empty width and empty format are accepted.
    QCOMPARE(t.columns[2].heading, QStringLiteral("Obverse Legend"));
    QCOMPARE(t.columns[2].align, Align::Right);
    QCOMPARE(t.totals, (QStringList{QStringLiteral("Present_day"), QStringLiteral("Quantity")}));
    // fields() lists the column fields in order, then totals not already listed (Quantity), then
    // the fields the filter names (Metal). Present_day appears only once.
    QCOMPARE(t.fields(),
             (QStringList{QStringLiteral("Number"), QStringLiteral("Present_day"), QStringLiteral("Obverse_Legend"),
                          QStringLiteral("Quantity"), QStringLiteral("Metal")}));
    // The filter names only Metal, so it takes a single value.
    QVERIFY(t.filter.matches({QStringLiteral("Gold")}));

    // Block lines hold Label | Field pairs, and a template made of them is not a listing. Without
    // an orientation line, landscape stays false.
    const ReportTemplate d = parseTemplate(
        "block: Number | Number | Metal | Metal\nblock: Notes | Notes\npicture: yes\n", QStringLiteral("UserCard.rpt"));
    QVERIFY(!d.isListing());
    QCOMPARE(d.block.size(), 2);
    QCOMPARE(d.block[0].size(), 2);
    QCOMPARE(d.block[0][1].label, QStringLiteral("Metal"));
    QVERIFY(d.picture);
    QVERIFY(!d.landscape);
}

void TestReportLogic::templateErrors_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    // The text is taken as a QByteArray so that rows can hold NUL bytes and bytes that are not
    // UTF-8.
    const auto row = [](const char* name, const QByteArray& t, const char* m) {
        QTest::newRow(name) << t << QString::fromUtf8(m);
    };
    // Messages begin with the file name, followed by the line number counted from 1 when a single
    // line is at fault.
    row("empty file", "", "UserX.rpt: the template has neither column: nor block: lines");
    row("only comments", "# nothing\n", "UserX.rpt: the template has neither column: nor block: lines");
    row("no colon", "column: Number\nNumber Topic\n", "UserX.rpt, line 2: a line must read key: value");
    row("unknown key", "column: Number\nfont: Arial\n", "UserX.rpt, line 2: \"font\" is not a key of a template");
    row("unknown field", "\ncolumn: Colour\n", "UserX.rpt, line 2: \"Colour\" is not a field of the collection.");
    row("no field", "column: | Heading\n", "UserX.rpt, line 1: a field name is missing.");
    row("object column", "column: OLE_Picture\n", "UserX.rpt, line 1: \"OLE_Picture\" holds the entry's object");
    // The width must be a number within range: a word, 100000 and 0 are all refused with the same
    // message.
    row("width not a number", "column: Number | N | wide\n", "line 1: the width is a number of millimetres");
    row("width too large", "column: Number | N | 100000\n", "line 1: the width is a number of millimetres");
    row("width zero", "column: Number | N | 0\n", "line 1: the width is a number of millimetres");
    row("bad alignment", "column: Number | N | 20 | middle\n", "line 1: the alignment is left, right or centre");
    row("bad format", "column: Number | N | 20 | left | $0\n", "line 1: the format is text, 0, 0.00");
    row("too many parts", "column: Number | N | 20 | left | text | more\n", "line 1: a column reads");
    row("text total", "column: Number\ntotal: Topic\n", "line 2: \"Topic\" holds text");
    // Total names are compared without case, so purchase repeats Purchase.
    row("total twice", "column: Number\ntotal: Purchase\ntotal: purchase\n", "line 3: Purchase is totalled twice");
    // Column and block lines cannot be mixed in one template.
    row("both kinds", "column: Number\nblock: Topic | Topic\n", "line 2: a template has column: lines");
    row("block odd parts", "block: Topic | Topic | Metal\n", "line 1: a block line reads Label | Field");
    row("block too wide", "block: a|Number|b|Number|c|Number|d|Number|e|Number\n", "line 1: a block line reads");
    row("picture without block", "column: Number\npicture: yes\n", "UserX.rpt: picture: yes needs block: lines");
    row("picture maybe", "block: N | Number\npicture: maybe\n", "line 2: picture is yes or no");
    row("orientation", "orientation: sideways\ncolumn: Number\n", "line 1: the orientation is portrait or landscape");
    row("title twice", "title: a\ntitle: b\ncolumn: Number\n", "line 2: title: is given twice.");
    row("bad filter", "column: Number\nfilter: {ferlo.Metal} Like 'x'\n",
        "UserX.rpt, line 2: The selection formula cannot be read: In, = or <> was expected");
    // The explicit length of 18 keeps the three bytes after "column: Number\n"; a plain literal
    // would stop at the NUL.
    row("binary", QByteArray("column: Number\n\x00\x01\x02", 18), "UserX.rpt: the file is not a text file");
    row("not UTF-8", "column: Number\ntitle: \xff\xfe\n", "UserX.rpt: the file is not a text file");
    // Lines are limited to 2000 characters and headings to 200; these rows go past each limit by a
    // wide margin.
    row("long line", "column: Number | " + QByteArray(3000, 'x') + "\n", "line 1: the line is longer than 2000");
    row("long heading", "column: Number | " + QByteArray(300, 'x') + "\n", "line 1: the heading is longer than 200");
    // 20000 copies of a 15-byte line make 300000 bytes, enough to pass the file-size limit.
    row("too large", QByteArray("column: Number\n").repeated(20000), "UserX.rpt: the file is larger than");
    // Thirty columns are accepted, so the error falls on the 31st line.
    row("too many columns", QByteArray("column: Number\n").repeated(31), "line 31: a template has at most 30 columns");
    // A path is only an unknown field name to the template reader.
    row("a path is no field", "column: ../../etc/passwd\n", "\"../../etc/passwd\" is not a field of the collection");
}

void TestReportLogic::templateErrors()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    try {
        parseTemplate(text, QStringLiteral("UserX.rpt"));
        QFAIL("the template was taken");
    } catch (const ReportError& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

void TestReportLogic::formatsValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("shown");
    QTest::newRow("text as is") << "62.5" << int(Format::Text) << "62.5";
    QTest::newRow("two decimals") << "62.5" << int(Format::TwoDecimals) << "62.50";
    // Whole rounds 2.6 to 3.
    QTest::newRow("whole") << "2.6" << int(Format::Whole) << "3";
    QTest::newRow("grouped") << "2450" << int(Format::TwoDecimalsGrouped) << "2,450.00";
    QTest::newRow("grouped whole") << "1234567" << int(Format::WholeGrouped) << "1,234,567";
    // Grouping commas appear only in the Grouped formats.
    QTest::newRow("no grouping without commas") << "2450" << int(Format::TwoDecimals) << "2450.00";
    QTest::newRow("empty stays empty") << "" << int(Format::TwoDecimals) << "";
    // Empty values and values that are not numbers are shown unchanged.
    QTest::newRow("not a number stays") << "about 5" << int(Format::TwoDecimals) << "about 5";
    // Worked on the digits: exact at any length, rounded half away from zero.
    QTest::newRow("smallest quantity") << "-2147483648" << int(Format::WholeGrouped) << "-2,147,483,648";
    QTest::newRow("a million at the most")
        << "9999999990000.00" << int(Format::TwoDecimalsGrouped) << "9,999,999,990,000.00";
    // Eighteen integer digits are more than a double holds exactly, yet the digits come through
    // unchanged.
    QTest::newRow("past double precision")
        << "123456789012345678.91" << int(Format::TwoDecimalsGrouped) << "123,456,789,012,345,678.91";
    // 999.995 rounded to two decimals carries through every nine to 1000.00, and grouping then
    // adds the comma.
    QTest::newRow("rounds up through nines") << "999.995" << int(Format::TwoDecimalsGrouped) << "1,000.00";
    QTest::newRow("negative rounds away") << "-0.5" << int(Format::Whole) << "-1";
    // -0.001 rounds to zero, which is shown without a minus sign.
    QTest::newRow("no minus zero") << "-0.001" << int(Format::TwoDecimals) << "0.00";
    // 1e3 is written out as 1000 before grouping.
    QTest::newRow("exponent through the number") << "1e3" << int(Format::WholeGrouped) << "1,000";
}

void TestReportLogic::formatsValues()
{
    QFETCH(QString, value);
    QFETCH(int, format);
    QFETCH(QString, shown);
    // The format is kept as an int in the data table and cast back to Format here.
    QCOMPARE(formatValue(value, Format(format)), shown);
}

// QTEST_GUILESS_MAIN gives a core application with no widgets, which these tests do not need.
QTEST_GUILESS_MAIN(TestReportLogic)
#include "tst_reportlogic.moc"
