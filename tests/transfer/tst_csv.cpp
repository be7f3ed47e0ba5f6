// CSV in and out: the round trip, the checks of every row, refusals that
// write nothing, the command line without a display and its lock, and the
// menu commands.

#include "store/database.h"
#include "store/schema.h"
#include "support/collectwindow.h"
#include "support/testsupport.h"
#include "transfer/csvio.h"

#include <QDialogButtonBox>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
using testsupport::AppDir;
using testsupport::CollectWindow;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

qint64 count(const AppDir& dir)
{
    return testsupport::query(dir.entries(), u"select count(*) from ferlo"_s).toLongLong();
}

// Every stored value of every entry, typed, in ID order.
QList<QVariantList> dump(const QString& entries)
{
    auto db = store::Database::open(entries);
    store::Statement st(db->handle(), u"select * from ferlo order by ID"_s);
    QList<QVariantList> out;
    while (st.step()) {
        QVariantList row;
        for (int i = 0; i < store::ferloColumns().size(); ++i)
            row << st.column(i);
        out << row;
    }
    return out;
}

// Entries with awkward values, written straight into the file.
void addAwkward(const QString& entries)
{
    auto db = store::Database::open(entries);
    const auto add = [&](const QVariantList& v) {
        store::Statement st(db->handle(),
                            u"insert into ferlo (Number, Copy, Topic, Notes, Remarks, Country, Quantity, Purchase, "
                            "Present_day, Date, Date_, Mintage) values (?,?,?,?,?,?,?,?,?,?,?,?)"_s);
        for (int i = 0; i < v.size(); ++i)
            st.bind(i + 1, v[i]);
        st.exec();
    };
    add({u"Q\"1\""_s, u"Yes"_s, u"Say \"hi\", then, go"_s, u"line one\r\nline two\nthree\r"_s, u""_s, u"Österreich"_s,
         7, 0.1, 1234567.89, u"05,Mar,1997"_s, u"1997,03,05"_s, u"  spaced  "_s});
    add({u"EMPTY"_s, QVariant(), u""_s, QVariant(), u""_s, QVariant(), QVariant(), QVariant(), 0.0, QVariant(),
         QVariant(), u""_s});
    add({u"=1+1"_s, u"No"_s, u"=cmd|' /C calc'!A0"_s, u"-x +y"_s, u"日本 ñ ç €"_s, u"Ελλάδα"_s, -3, 1e-7, -2.5,
         u"c. 1850"_s, QVariant(), u"1,000,000"_s});
}

QString tolvane() { return QCoreApplication::applicationDirPath() + u"/tolvane"_s; }

int runTolvane(const QStringList& args, QString* out = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.remove(u"QT_QPA_PLATFORM"_s);
    p.setProcessEnvironment(env);
    p.start(tolvane(), args);
    p.waitForFinished(-1);
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

const QByteArray kHeader = "Number,Copy,Date,Date_,Quantity,Purchase,Notes,Country\r\n";

} // namespace

class TestCsv : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::begin(); }
    void cleanup() { CHECK_CLEAN(); }

    // Export, import into an empty collection, export again: the same file,
    // and the same stored values, over the sample and awkward values.
    void roundTrip_data()
    {
        QTest::addColumn<bool>("awkward");
        QTest::newRow("the sample collection") << false;
        QTest::newRow("quotes, commas, line ends, accents, empty and missing") << true;
    }
    void roundTrip()
    {
        QFETCH(bool, awkward);
        AppDir from(awkward ? AppDir::EmptyCollection : AppDir::Sample);
        if (awkward)
            addAwkward(from.entries());
        const QString first = from.file(u"first.csv"_s);
        const qint64 n = transfer::csv::exportFile(from.entries(), first);
        QCOMPARE(n, count(from));

        AppDir to(AppDir::EmptyCollection);
        const auto outcome = transfer::csv::importFile(to.entries(), first);
        QVERIFY2(outcome.rejectedRows == 0 && outcome.refusal.isEmpty(), qPrintable(transfer::csv::describe(outcome)));
        QCOMPARE(outcome.added, n);
        const QString second = to.file(u"second.csv"_s);
        transfer::csv::exportFile(to.entries(), second);
        QCOMPARE(readAll(second), readAll(first));
        QCOMPARE(dump(to.entries()), dump(from.entries()));
        if (awkward) {
            // An empty text is quoted, a missing value is not there at all.
            QVERIFY(readAll(first).contains("\r\nEMPTY,,"));
            QVERIFY(readAll(first).contains(",\"\","));
            QVERIFY(readAll(first).startsWith("Number,Copy,ID,Topic,"));
            QVERIFY(!readAll(first).contains("OLE_Picture"));
        }
    }

    // Every row is checked; the accepted ones are added, the others reported
    // by row, field and reason.
    void rowChecks_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("rejected"); // "" when the row is added
        QTest::newRow("plain") << QByteArray("N1,Yes,,,3,2.5,note,Peru") << QString();
        QTest::newRow("Copy in any case") << QByteArray("N1,yes,,,,,,") << QString();
        QTest::newRow("Copy neither") << QByteArray("N1,Maybe,,,,,,") << u"row 1, Copy: \"Maybe\" is neither"_s;
        QTest::newRow("too long") << QByteArray("N123456789X,,,,,,,")
                                  << u"row 1, Number: 11 characters, where the field takes 10"_s;
        QTest::newRow("quantity a fraction")
            << QByteArray("N1,,,,2.5,,,") << u"row 1, Quantity: \"2.5\" is not a whole number"_s;
        QTest::newRow("quantity past the range") << QByteArray("N1,,,,99999999999,,,") << u"not a whole number"_s;
        QTest::newRow("purchase not a number")
            << QByteArray("N1,,,,,ten,,") << u"row 1, Purchase: \"ten\" is not a number"_s;
        QTest::newRow("ragged") << QByteArray("N1,,,") << u"row 1: it has 4 cells where the header has 8"_s;
        QTest::newRow("a date text alone") << QByteArray("N1,,someday,,,,,") << QString();
        QTest::newRow("two dates") << QByteArray("N1,,\"05,Mar,1997\",\"1997,03,06\",,,,") << u"are two dates"_s;
        QTest::newRow("10 MB note") << QByteArray("N1,,,,,,") + QByteArray(10 << 20, 'x') + QByteArray(",")
                                    << u"row 1, Notes: 10485760 characters, where the field takes 240"_s;
    }
    void rowChecks()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, rejected);
        AppDir dir(AppDir::EmptyCollection);
        const QString csv = dir.file(u"in.csv"_s);
        write(csv, kHeader + row + "\r\nGOOD,No,,,,,,\r\n");
        const auto o = transfer::csv::importFile(dir.entries(), csv);
        QVERIFY(o.refusal.isEmpty());
        QCOMPARE(o.rows, 2);
        QCOMPARE(o.added, rejected.isEmpty() ? 2 : 1);
        QCOMPARE(count(dir), o.added);
        const QString report = transfer::csv::describe(o);
        if (!rejected.isEmpty())
            QVERIFY2(report.contains(rejected), qPrintable(report));
    }

    // A date as display text, as sortable text or as the locale writes it
    // gets both texts of its pair.
    void datePairs_data()
    {
        QTest::addColumn<QByteArray>("cells");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("sortable");
        QTest::newRow("display text") << QByteArray("\"5,Mar,1997\",") << u"05,Mar,1997"_s << u"1997,03,05"_s;
        QTest::newRow("sortable text") << QByteArray(",\"1997,03,05\"") << u"05,Mar,1997"_s << u"1997,03,05"_s;
        QTest::newRow("ISO") << QByteArray("1997-03-05,") << u"05,Mar,1997"_s << u"1997,03,05"_s;
        const QString local = QLocale().toString(QDate(1997, 3, 5), QLocale::ShortFormat);
        QTest::newRow("the locale's short form")
            << ("\"" + local.toUtf8() + "\",") << u"05,Mar,1997"_s << u"1997,03,05"_s;
        QTest::newRow("no date, the other text missing") << QByteArray("c. 1850,") << u"c. 1850"_s << QString();
        QTest::newRow("both given stand") << QByteArray("c. 1850,\"1850,01,01\"") << u"c. 1850"_s << u"1850,01,01"_s;
    }
    void datePairs()
    {
        QFETCH(QByteArray, cells);
        QFETCH(QString, display);
        QFETCH(QString, sortable);
        AppDir dir(AppDir::EmptyCollection);
        const QString csv = dir.file(u"in.csv"_s);
        write(csv, "Number,Date,Date_\nD1," + cells + "\n");
        const auto o = transfer::csv::importFile(dir.entries(), csv);
        QVERIFY2(o.added == 1, qPrintable(transfer::csv::describe(o)));
        QCOMPARE(testsupport::query(dir.entries(), u"select Date from ferlo"_s).toString(), display);
        QCOMPARE(testsupport::query(dir.entries(), u"select Date_ from ferlo"_s).toString(), sortable);
    }

    // One text of a pair alone must be a date: the other is made from it.
    void dateAloneMustBeADate()
    {
        AppDir dir(AppDir::EmptyCollection);
        const QString csv = dir.file(u"in.csv"_s);
        write(csv, "Number,On_Loan_Date\nL1,someday\nL2,\"7,Jan,2001\"\n");
        const auto o = transfer::csv::importFile(dir.entries(), csv);
        QCOMPARE(o.added, 1);
        QVERIFY(transfer::csv::describe(o).contains(u"row 1, On_Loan_Date: \"someday\" is not a date"_s));
        QCOMPARE(testsupport::query(dir.entries(), u"select On_Loan_Date_ from ferlo"_s), QVariant(u"2001,01,07"_s));
    }

    // Headers by field name or caption, case ignored; an ID that is taken
    // gives the row a new one; formula-looking cells stay plain text.
    void headersIdsAndFormulas()
    {
        AppDir dir;
        const qint64 before = count(dir);
        const QString csv = dir.file(u"in.csv"_s);
        write(csv, "entry id number,OBVERSE DESIGN,current value,on_loan_to,Legend,number\n"
                   "1,Lion,12.5,Ann,x,\"=A(\"\"x\"\")\"\n"
                   "5000,Eagle,,,,N2\n");
        const transfer::csv::Plan plan = transfer::csv::readPlan(csv);
        QStringList to;
        for (const auto& c : plan.columns)
            to << c.field;
        QCOMPARE(
            to, (QStringList{u"ID"_s, u"Obverse_Design"_s, u"Present_day"_s, u"On_Loan_to"_s, QString(), u"Number"_s}));
        QCOMPARE(plan.preview.size(), 2);
        const auto o = transfer::csv::importFile(dir.entries(), csv);
        QCOMPARE(o.added, 2);
        QCOMPARE(o.newIds, 1);
        QCOMPARE(o.formulas, 1);
        QCOMPARE(count(dir), before + 2);
        QCOMPARE(testsupport::query(dir.entries(), u"select Number from ferlo where Obverse_Design = 'Lion'"_s),
                 QVariant(u"=A(\"x\")"_s));
        QCOMPARE(testsupport::query(dir.entries(), u"select Obverse_Design from ferlo where ID = 5000"_s),
                 QVariant(u"Eagle"_s));
        QVERIFY(transfer::csv::describe(o).contains(u"Legend"_s));
    }

    // Files that cannot be imported at all: nothing is written.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("Latin-1 bytes") << QByteArray("Number,Country\nN1,\xD6sterreich\n") << u"not UTF-8"_s;
        QTest::newRow("a quote that does not end") << QByteArray("Number,Notes\nN1,\"open\nN2,x\n") << u"RFC 4180"_s;
        QTest::newRow("a quote inside a bare value") << QByteArray("Number,Notes\nN1,a\"b\n") << u"RFC 4180"_s;
        QTest::newRow("two columns, one field")
            << QByteArray("Number,number\nN1,N2\n") << u"both name the field Number"_s;
        QTest::newRow("no field named") << QByteArray("a,b\n1,2\n") << u"names no field"_s;
        QTest::newRow("empty") << QByteArray() << u"it is empty"_s;
    }
    void refusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        AppDir dir;
        const QByteArray before = readAll(dir.entries());
        const qint64 rows = count(dir);
        const QString csv = dir.file(u"in.csv"_s);
        write(csv, bytes);
        const auto o = transfer::csv::importFile(dir.entries(), csv);
        QVERIFY2(o.refusal.contains(reason), qPrintable(o.refusal));
        QCOMPARE(o.added, 0);
        QCOMPARE(count(dir), rows);
        QCOMPARE(readAll(csv), bytes);
        Q_UNUSED(before);
    }

    // Told to stop, or told No at the end: nothing is written.
    void cancelWritesNothing()
    {
        AppDir dir;
        const qint64 rows = count(dir);
        const QString csv = dir.file(u"in.csv"_s);
        QByteArray bytes = "Number\n";
        for (int i = 0; i < 200000; ++i)
            bytes += "N" + QByteArray::number(i) + "\n";
        write(csv, bytes);
        auto o = transfer::csv::importFile(dir.entries(), csv, [](qint64 done, qint64) { return done < 100000; });
        QVERIFY(o.cancelled);
        QCOMPARE(count(dir), rows);
        o = transfer::csv::importFile(dir.entries(), csv, {}, [](const transfer::csv::Outcome&) { return false; });
        QVERIFY(o.cancelled);
        QCOMPARE(count(dir), rows);
        QCOMPARE(transfer::csv::exportFile(dir.entries(), dir.file(u"out.csv"_s), [](qint64, qint64) { return false; }),
                 -1);
    }

    // Without a display: export, import, and the lock of a running copy.
    void commandLine()
    {
        AppDir from;
        AppDir to(AppDir::EmptyCollection);
        const QString csv = from.file(u"out.csv"_s);
        QString out;
        QCOMPARE(runTolvane({u"--export-csv"_s, csv, from.path()}, &out), 0);
        QVERIFY2(out.contains(u"entries written"_s), qPrintable(out));
        {
            QLockFile held(to.file(u"Tolvane.lock"_s));
            QVERIFY(held.tryLock(0));
            QCOMPARE(runTolvane({u"--import-csv"_s, csv, to.path()}, &out), 1);
            QVERIFY2(out.contains(u"open in another copy"_s), qPrintable(out));
            QCOMPARE(count(to), 0);
        }
        QCOMPARE(runTolvane({u"--import-csv"_s, csv, to.path()}, &out), 0);
        QCOMPARE(count(to), count(from));
        write(to.file(u"bad.csv"_s), "Number,Quantity\nA,1\nB,x\n");
        QCOMPARE(runTolvane({u"--import-csv"_s, to.file(u"bad.csv"_s), to.path()}, &out), 3);
        QVERIFY2(out.contains(u"row 2, Quantity"_s), qPrintable(out));
        QCOMPARE(runTolvane({u"--import-csv"_s, to.file(u"none.csv"_s), to.path()}, &out), 1);
        QCOMPARE(runTolvane({u"--export-csv"_s}, &out), 2);
    }

    // The menu commands: export, then import with its preview and question.
    void menuCommands()
    {
        CollectWindow t;
        QVERIFY(t.open());
        const QString csv = t.dir.file(u"menu.csv"_s);
        ui::FileDialogRecorder::queue(csv);
        QVERIFY(t.trigger("mnuexportcsv"));
        QList<ui::FileRequest> asked = ui::FileDialogRecorder::take();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].objectName, u"csvexportfile"_s);
        QCOMPARE(asked[0].kind, ui::FileRequest::Kind::Save);
        QCOMPARE(asked[0].defaultSuffix, u"csv"_s);
        QStringList shown = testsupport::messages();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].contains(u"entries were written"_s), qPrintable(shown[0]));
        const qint64 rows = count(t.dir);

        ui::FileDialogRecorder::queue(csv);
        testsupport::onModalWidget([](QWidget* w) { return w->objectName() == u"csvimport"_s; },
                                   [](QWidget* w) {
                                       auto* table = w->findChild<QTableWidget*>(u"csvpreview"_s);
                                       QVERIFY(table && table->item(0, 0)->text() == u"to Number"_s);
                                       w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                                   });
        ui::MessageRecorder::queue(ui::Answer::Ok);
        QVERIFY(t.trigger("mnuimportcsv"));
        asked = ui::FileDialogRecorder::take();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].objectName, u"csvimportfile"_s);
        QCOMPARE(asked[0].kind, ui::FileRequest::Kind::Open);
        shown = testsupport::messages();
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[0].contains(u"Add the accepted rows?"_s) && shown[0].contains(u"got a new ID"_s),
                 qPrintable(shown[0]));
        QVERIFY2(shown[1].contains(u"rows were added"_s), qPrintable(shown[1]));
        QCOMPARE(count(t.dir), 2 * rows);
        t.w.close();
    }
};

QTEST_MAIN(TestCsv)
#include "tst_csv.moc"
