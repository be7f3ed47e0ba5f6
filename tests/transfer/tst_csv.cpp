// CSV in and out: the round trip, the checks of every row, refusals that
// write nothing, the command line without a display and its lock, and the
// menu commands. Rows are named as a spreadsheet numbers them: the header is
// row 1.

#include "store/backup.h"
#include "store/database.h"
#include "store/schema.h"
#include "support/mainwindowtest.h"
#include "support/testsupport.h"
#include "support/writetargets.h"
#include "transfer/csvio.h"

#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QtTest>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using testsupport::AppDir;
using testsupport::MainWindowTest;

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
    // A value that begins with a byte-order mark is the user's too.
    add({u"\uFEFFBOM"_s, u"No"_s, u"\uFEFF"_s, u"\uFEFFnote"_s, QVariant(), QVariant(), 1, QVariant(), QVariant(),
         QVariant(), QVariant(), QVariant()});
}

QString tolvane() { return QCoreApplication::applicationDirPath() + u"/tolvane"_s; }

// How the command line is run: its standard input, and the most memory it
// may take for its data (0: no limit).
struct Run {
    QByteArray input;
    qint64 dataLimit = 0;
    QString program; // another program that starts tolvane (a shell)
};

int runTolvane(const QStringList& args, QString* out = nullptr, const Run& run = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.remove(u"QT_QPA_PLATFORM"_s);
    p.setProcessEnvironment(env);
#if !defined(__SANITIZE_ADDRESS__) // its shadow memory counts as data
    if (run.dataLimit > 0)
        p.setChildProcessModifier([limit = rlim_t(run.dataLimit)] {
            const rlimit l{limit, limit};
            ::setrlimit(RLIMIT_DATA, &l);
        });
#endif
    p.start(run.program.isEmpty() ? tolvane() : run.program, args);
    p.write(run.input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Stored values of one field, in ID order.
QStringList column(const AppDir& dir, const QString& field)
{
    QStringList out;
    for (const QVariant& v :
         testsupport::queryColumn(dir.entries(), u"select \""_s + field + u"\" from ferlo order by ID"_s))
        out << v.toString();
    return out;
}

const QByteArray kHeader = "Number,Copy,Date,Date_,Quantity,Purchase,Notes,Country\r\n";

// Whether a user without rights of their own can reach a file: every folder
// on its way open to others.
bool othersReach(const QString& path)
{
    for (QDir d = QFileInfo(path).absoluteDir();; d.cdUp()) {
        if (!QFileInfo(d.absolutePath()).permission(QFileDevice::ExeOther))
            return false;
        if (d.isRoot())
            return true;
    }
}

// The command line as runTolvane runs it, by an unprivileged user when the
// test runs as root, for whom a read-only file is read-only indeed.
int runTolvaneAsAnother(const QStringList& args, QString* out)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.remove(u"QT_QPA_PLATFORM"_s);
    p.setProcessEnvironment(env);
    if (::geteuid() == 0)
        p.setChildProcessModifier([] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(126);
        });
    p.start(tolvane(), args);
    if (!p.waitForFinished(-1))
        return -2;
    *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Every name in a folder, with a digest of the bytes of the plain files
// among them (a pipe there is never read).
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> out;
    for (const QFileInfo& f :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        out.insert(f.fileName(), f.isSymLink() ? "link to " + f.symLinkTarget().toUtf8()
                                 : f.isFile()
                                     ? QCryptographicHash::hash(readAll(f.filePath()), QCryptographicHash::Sha1).toHex()
                                     : QByteArray("not a plain file"));
    return out;
}

// The kind of thing at path, links not followed.
mode_t kindOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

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
        QTest::newRow("Copy neither") << QByteArray("N1,Maybe,,,,,,") << u"row 2, Copy: \"Maybe\" is neither"_s;
        QTest::newRow("too long") << QByteArray("N123456789X,,,,,,,")
                                  << u"row 2, Number: 11 characters, where the field takes 10"_s;
        QTest::newRow("quantity a fraction")
            << QByteArray("N1,,,,2.5,,,") << u"row 2, Quantity: \"2.5\" is not a whole number"_s;
        QTest::newRow("quantity past the range") << QByteArray("N1,,,,99999999999,,,") << u"not a whole number"_s;
        QTest::newRow("purchase not a number")
            << QByteArray("N1,,,,,ten,,") << u"row 2, Purchase: \"ten\" is not a number"_s;
        QTest::newRow("ragged") << QByteArray("N1,,,") << u"row 2: it has 4 cells where the header has 8"_s;
        QTest::newRow("a date text alone") << QByteArray("N1,,someday,,,,,") << QString();
        QTest::newRow("two dates") << QByteArray("N1,,\"05,Mar,1997\",\"1997,03,06\",,,,") << u"are two dates"_s;
        QTest::newRow("10 MB note") << QByteArray("N1,,,,,,") + QByteArray(10 << 20, 'x') + QByteArray(",")
                                    << u"row 2, Notes: 10485760 characters, where the field takes 240"_s;
        // Money: exact in hundredths, and a million entries still add up
        // exactly in 64 bits.
        QTest::newRow("money NaN") << QByteArray("N1,,,,,NaN,,") << u"row 2, Purchase: \"NaN\" is not a number"_s;
        QTest::newRow("money inf") << QByteArray("N1,,,,,inf,,") << u"row 2, Purchase: \"inf\" is outside"_s;
        QTest::newRow("money -inf") << QByteArray("N1,,,,,-inf,,") << u"row 2, Purchase: \"-inf\" is outside"_s;
        QTest::newRow("money 1e300") << QByteArray("N1,,,,,1e300,,") << u"row 2, Purchase: \"1e300\" is outside"_s;
        QTest::newRow("money whose totals overflow")
            << QByteArray("N1,,,,,5e16,,") << u"row 2, Purchase: \"5e16\" is outside"_s;
        QTest::newRow("money a cent past the largest")
            << QByteArray("N1,,,,,10000000000.00,,") << u"\"10000000000.00\" is outside"_s;
        QTest::newRow("money the largest") << QByteArray("N1,,,,,9999999999.99,,") << QString();
        QTest::newRow("money the smallest") << QByteArray("N1,,,,,-9999999999.99,,") << QString();
        // Characters as the user counts them.
        QTest::newRow("ten emoji") << QByteArray("😀😀😀😀😀😀😀😀😀😀,,,,,,,") << QString();
        QTest::newRow("eleven emoji") << QByteArray("😀😀😀😀😀😀😀😀😀😀😀,,,,,,,")
                                      << u"row 2, Number: 11 characters, where the field takes 10"_s;
        QTest::newRow("ten flags") << QByteArray("🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵🇯🇵,,,,,,,") << QString();
        QTest::newRow("ten accents as combining marks")
            << QByteArray("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301,,,,,,,") << QString();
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
        QVERIFY(transfer::csv::describe(o).contains(u"row 2, On_Loan_Date: \"someday\" is not a date"_s));
        QCOMPARE(testsupport::query(dir.entries(), u"select On_Loan_Date_ from ferlo"_s), QVariant(u"2001,01,07"_s));
    }

    // Rows are named by the number a spreadsheet shows beside them: the
    // header is row 1, a cell over several lines stays one row, a blank line
    // is a row of its own.
    void rowNumbers_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("named");
        QTest::newRow("the first data row") << QByteArray("Number,Copy\nA,Maybe\n") << u"row 2, Copy"_s;
        QTest::newRow("after a cell of three lines")
            << QByteArray("Number,Notes,Copy\nA,\"one\ntwo\r\nthree\",No\nB,,Maybe\n") << u"row 3, Copy"_s;
        QTest::newRow("CR LF line ends") << QByteArray("Number,Copy\r\nA,No\r\nB,Maybe\r\n") << u"row 3, Copy"_s;
        QTest::newRow("after a blank line") << QByteArray("Number,Copy\r\n\r\nA,Maybe\r\n") << u"row 3, Copy"_s;
        QTest::newRow("too few cells") << QByteArray("Number,Copy\nA,No\nB\n") << u"row 3: it has 1 cells"_s;
        QTest::newRow("not UTF-8") << QByteArray("Number,Copy\nA,No\n\xD6,No\n") << u"(row 3, Number)"_s;
        QTest::newRow("a quote inside a bare value")
            << QByteArray("Number,Copy\n\"A\r\n\",No\nB\"x,No\n") << u"row 3 is not CSV"_s;
        QTest::newRow("a quoted value that does not end")
            << QByteArray("Number,Copy\nA,No\n\nB,\"open\nC,No\n") << u"row 4 is not CSV"_s;
    }
    void rowNumbers()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, named);
        AppDir dir(AppDir::EmptyCollection);
        const QString csv = dir.file(u"in.csv"_s);
        write(csv, bytes);
        const auto o = transfer::csv::importFile(dir.entries(), csv);
        const QString report = transfer::csv::describe(o);
        QVERIFY2(report.contains(named), qPrintable(report));
        if (o.refusal.isEmpty())
            QVERIFY2(report.contains(u"as a spreadsheet numbers them"_s), qPrintable(report));
    }

    // What a cell holds is stored as it is: a byte-order mark is the file's
    // marker only at the very start of the file, anywhere else it is data.
    // Texts are compared as their stored bytes.
    void cellsStoredAsWritten_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariantList>("stored");
        const QByteArray bom = "\xEF\xBB\xBF";
        const auto marked = [&bom](const char* text) { return QVariant(QByteArray(bom + text)); };
        QTest::newRow("the file's marker")
            << QByteArray(bom + "Number,Notes\r\nA,x\r\n") << u"Number"_s << QVariantList{QByteArray("A")};
        QTest::newRow("a mark opening a later row") << QByteArray(bom + "Number,Notes\r\nA,x\r\n" + bom + "B,y\r\n")
                                                    << u"Number"_s << QVariantList{QByteArray("A"), marked("B")};
        QTest::newRow("a mark opening the first data row")
            << QByteArray("Number,Notes\r\n" + bom + "A,x\r\n") << u"Number"_s << QVariantList{marked("A")};
        QTest::newRow("a mark opening a quoted cell")
            << QByteArray("Number,Notes\r\n\"" + bom + "A\",x\r\n") << u"Number"_s << QVariantList{marked("A")};
        QTest::newRow("a mark opening a later cell")
            << QByteArray("Number,Notes\r\nA," + bom + "x\r\n") << u"Notes"_s << QVariantList{marked("x")};
        QTest::newRow("a cell of a mark alone")
            << QByteArray("Number,Notes\r\nA," + bom + "\r\n") << u"Notes"_s << QVariantList{marked("")};
        QTest::newRow("a marker written twice, before the header")
            << QByteArray(bom + bom + "Number\r\nA\r\n") << u"Number"_s << QVariantList{QByteArray("A")};
        QTest::newRow("the largest amount")
            << QByteArray("Number,Purchase\r\nA,9999999999.99\r\n") << u"Purchase"_s << QVariantList{9999999999.99};
        QTest::newRow("ten emoji") << QByteArray("Number\r\n😀😀😀😀😀😀😀😀😀😀\r\n") << u"Number"_s
                                   << QVariantList{QByteArray("😀😀😀😀😀😀😀😀😀😀")};
    }
    void cellsStoredAsWritten()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, field);
        QFETCH(QVariantList, stored);
        AppDir dir(AppDir::EmptyCollection);
        const QString csv = dir.file(u"in.csv"_s);
        write(csv, bytes);
        const auto o = transfer::csv::importFile(dir.entries(), csv);
        QVERIFY2(o.added == stored.size(), qPrintable(transfer::csv::describe(o)));
        QCOMPARE(testsupport::queryColumn(dir.entries(), u"select case typeof(\"%1\") when 'text' then cast(\"%1\" as "
                                                         u"blob) else \"%1\" end from ferlo order by ID"_s.arg(field)),
                 stored);
    }

    // A new ID stays within what an import takes, so that the collection
    // exported after it imports again: past the largest, a free one below.
    void newIdsStayInRange()
    {
        AppDir dir(AppDir::EmptyCollection);
        const QString csv = dir.file(u"in.csv"_s);
        write(csv, "ID,Number\n2147483647,A\n,B\n5,C\n5,D\n,E\n");
        const auto o = transfer::csv::importFile(dir.entries(), csv);
        QVERIFY2(o.added == 5 && o.newIds == 1, qPrintable(transfer::csv::describe(o)));
        QCOMPARE(testsupport::queryColumn(dir.entries(), u"select ID from ferlo order by Number"_s),
                 (QVariantList{2147483647, 1, 5, 2, 3}));
        const QString out = dir.file(u"out.csv"_s);
        transfer::csv::exportFile(dir.entries(), out);
        AppDir again(AppDir::EmptyCollection);
        const auto back = transfer::csv::importFile(again.entries(), out);
        QVERIFY2(back.added == 5 && back.rejectedRows == 0, qPrintable(transfer::csv::describe(back)));
        QCOMPARE(dump(again.entries()), dump(dir.entries()));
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

    // The question before the commit says what will be added and what cannot
    // be; the report after it says what was. Neither speaks of the other time.
    void reportTenses_data()
    {
        QTest::addColumn<bool>("before");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("otherTime");
        QTest::newRow("asked before adding")
            << true
            << QStringList{u"2 of 3 rows are ready to be added to the collection. Nothing has been added yet."_s,
                           u"Columns that name no field will be left out: Colour."_s,
                           u"1 row will get a new ID, since the one in the file is taken."_s,
                           u"1 cells begin like a spreadsheet formula (=, +, -, @); they will be taken as plain text."_s,
                           u"1 row cannot be added (rows as a spreadsheet numbers them, the first line being row 1):"_s,
                           u"row 4, ID: \"x\" is not a whole number above 0"_s}
            << u"\\b(was|were|got)\\b"_s;
        QTest::newRow("told after adding")
            << false
            << QStringList{u"2 of 3 rows were added to the collection."_s,
                           u"Columns that name no field were left out: Colour."_s,
                           u"1 row got a new ID, since the one in the file was taken."_s,
                           u"1 cells begin like a spreadsheet formula (=, +, -, @); they were taken as plain text."_s,
                           u"1 row was not added (rows as a spreadsheet numbers them, the first line being row 1):"_s,
                           u"row 4, ID: \"x\" is not a whole number above 0"_s}
            << u"\\b(will|ready|yet|cannot)\\b"_s;
    }
    void reportTenses()
    {
        QFETCH(bool, before);
        QFETCH(QStringList, lines);
        QFETCH(QString, otherTime);
        AppDir dir;
        const QString csv = dir.file(u"in.csv"_s);
        write(csv, "Number,ID,Colour,Notes\nA,1,red,=SUM(1)\nB,,blue,plain\nC,x,green,\n");
        QString asked;
        const auto o = transfer::csv::importFile(dir.entries(), csv, {}, [&asked](const transfer::csv::Outcome& o) {
            asked = transfer::csv::describe(o, 50, transfer::csv::When::Before);
            return true;
        });
        QCOMPARE(o.added, 2);
        const QString report = before ? asked : transfer::csv::describe(o);
        QCOMPARE(report.split(u'\n'), lines);
        QVERIFY2(!report.contains(QRegularExpression(otherTime)), qPrintable(report));
    }

    // An export never takes the place of the collection, another database or
    // anything that is not a plain file; an older export is replaced.
    void exportRefusesWhatItMustNotReplace_data()
    {
        QTest::addColumn<QString>("target"); // set up by the test, in the collection's folder
        QTest::addColumn<QString>("reason"); // empty: written
        const QString own = u"it is the collection's own file "_s;
        QTest::newRow("Entries.MDB") << u"Entries.MDB"_s << own + u"Entries.MDB"_s;
        QTest::newRow("Data.mdb") << u"Data.mdb"_s << own + u"Data.mdb"_s;
        QTest::newRow("a symbolic link to Entries.MDB") << u"symlink"_s << own + u"Entries.MDB"_s;
        QTest::newRow("a hard link to Data.mdb") << u"hardlink"_s << own + u"Data.mdb"_s;
        QTest::newRow("Entries.MDB through a linked folder") << u"linked/Entries.MDB"_s << own + u"Entries.MDB"_s;
        QTest::newRow("the log of Entries.MDB, not there") << u"Entries.MDB-wal"_s << own + u"Entries.MDB-wal"_s;
        QTest::newRow("another SQLite database") << u"other.db"_s << u"it is an SQLite database"_s;
        QTest::newRow("a pipe") << u"fifo"_s << u"it is a pipe (FIFO), not a plain file"_s;
        QTest::newRow("a device") << u"device"_s << u"it is a device, not a plain file"_s;
        QTest::newRow("a socket") << u"socket"_s << u"it is a socket, not a plain file"_s;
        QTest::newRow("a folder") << u"folder"_s << u"it is a folder"_s;
        QTest::newRow("a photo in Photos") << u"Photos/1-obverse.jpg"_s << u"it is in the collection's Photos folder"_s;
        QTest::newRow("a file in Backups") << u"Backups/notes.txt"_s << u"it is in the collection's Backups folder"_s;
        QTest::newRow("an older export") << u"old.csv"_s << QString();
    }
    void exportRefusesWhatItMustNotReplace()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        AppDir dir;
        const qint64 rows = count(dir);
        const QString path = dir.file(target);
        const QByteArray name = QFile::encodeName(path);
        int socket = -1;
        const auto closeSocket = qScopeGuard([&] {
            if (socket >= 0)
                ::close(socket);
        });
        if (target == u"symlink")
            QVERIFY(QFile::link(dir.entries(), path));
        else if (target == u"hardlink")
            QCOMPARE(::link(QFile::encodeName(dir.data()).constData(), name.constData()), 0);
        else if (target.startsWith(u"linked/"))
            QVERIFY(QFile::link(dir.path(), dir.file(u"linked"_s)));
        else if (target == u"other.db")
            store::Database::create(path)->exec(u"create table pictures (name text)"_s);
        else if (target == u"fifo")
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        else if (target == u"device" && ::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            QSKIP("making a device node takes root");
        else if (target == u"socket") {
            socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            QVERIFY(size_t(name.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            QCOMPARE(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        } else if (target == u"folder")
            QVERIFY(QDir().mkdir(path));
        else if (target.startsWith(u"Photos/") || target.startsWith(u"Backups/"))
            QCOMPARE(testsupport::makeWriteTarget(dir.path(), target), path);
        else if (target == u"old.csv")
            write(path, "an older export\r\n");
        const mode_t kind = kindOf(path);
        const auto before = snapshot(dir.path());

        QString out;
        const int status = runTolvane({u"--export-csv"_s, path, dir.path()}, &out);
        if (reason.isEmpty()) {
            QCOMPARE(status, 0);
            QVERIFY2(out.contains(u"%1 entries written"_s.arg(rows)), qPrintable(out));
            QVERIFY(readAll(path).startsWith("Number,Copy,ID,"));
            QCOMPARE(snapshot(dir.path()).size(), before.size());
        } else {
            QCOMPARE(status, 1);
            QVERIFY2(out.contains(u"\"%1\" cannot be written: "_s.arg(path) + reason), qPrintable(out));
            QVERIFY2(!out.contains(u"written to"_s), qPrintable(out));
            QCOMPARE(kindOf(path), kind);
            QCOMPARE(snapshot(dir.path()), before);
            QCOMPARE(count(dir), rows);
        }
    }

    // Reading the collection to export it changes nothing: neither the bytes
    // of its files nor the files in its folder, also for a backup copy (which
    // keeps a rollback journal) and for files that cannot be written.
    void exportChangesNothing_data()
    {
        QTest::addColumn<bool>("backup");
        QTest::addColumn<bool>("readOnly"); // files and folder
        QTest::newRow("the collection") << false << false;
        QTest::newRow("the collection, read-only") << false << true;
        QTest::newRow("a backup copy") << true << false;
        QTest::newRow("a backup copy, read-only") << true << true;
    }
    void exportChangesNothing()
    {
        QFETCH(bool, backup);
        QFETCH(bool, readOnly);
        if (readOnly && ::geteuid() == 0 &&
            !(othersReach(tolvane()) && QFileInfo(tolvane()).permission(QFileDevice::ExeOther) &&
              othersReach(QDir::tempPath() + u"/x"_s)))
            QSKIP("another user cannot reach the program where it was built, or the temporary folder");
        AppDir dir;
        const qint64 rows = count(dir);
        const QString folder =
            backup ? store::backUpCollection(dir.path(), dir.file(u"Backups"_s), QDateTime::currentDateTime())
                   : dir.path();
        QTemporaryDir out;
        // Another user may write the export, and reach the collection.
        QVERIFY(QFile::setPermissions(out.path(), QFileDevice::Permissions(0x7777)));
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7755)));
        const auto writable = qScopeGuard([&] {
            for (const QString& f : QDir(folder).entryList(QDir::Files))
                QFile::setPermissions(folder + u'/' + f, QFileDevice::Permissions(0x6644));
            QFile::setPermissions(folder, QFileDevice::Permissions(0x7755));
        });
        if (readOnly) {
            for (const QString& f : QDir(folder).entryList(QDir::Files))
                QVERIFY(QFile::setPermissions(folder + u'/' + f, QFileDevice::Permissions(0x4444)));
            QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x5555)));
        }
        const auto before = snapshot(folder);
        QString said;
        const QString csv = out.filePath(u"out.csv"_s);
        const QStringList args{u"--export-csv"_s, csv, folder};
        QCOMPARE(readOnly ? runTolvaneAsAnother(args, &said) : runTolvane(args, &said), 0);
        QVERIFY2(said.contains(u"%1 entries written"_s.arg(rows)), qPrintable(said));
        QCOMPARE(snapshot(folder), before);
    }

    // A value that begins with a byte order mark is written with it; the
    // file itself begins with its header.
    void exportKeepsAStoredByteOrderMark()
    {
        AppDir dir(AppDir::EmptyCollection);
        const QString bom = QString(QChar(0xFEFF));
        testsupport::query(dir.entries(), u"insert into ferlo (Number, Topic, Notes) values (?, ?, ?)"_s,
                           {QString(bom + u"N1"_s), QString(bom + bom + u"two marks"_s), bom});
        testsupport::query(dir.entries(), u"insert into ferlo (Number, Topic) values ('N2', cast(? as blob))"_s,
                           {QString(bom + u"a blob"_s)});
        const QString csv = dir.file(u"out.csv"_s);
        QCOMPARE(transfer::csv::exportFile(dir.entries(), csv), 2);
        const QByteArray bytes = readAll(csv);
        QVERIFY(bytes.startsWith("Number,Copy,ID,Topic,"));
        const QByteArray mark = "\xEF\xBB\xBF";
        QVERIFY2(bytes.contains(QByteArray("\r\n" + mark + "N1,")), bytes.constData());
        QVERIFY2(bytes.contains(QByteArray("," + mark + mark + "two marks,")), bytes.constData());
        QVERIFY2(bytes.contains(QByteArray("," + mark + ",")), bytes.constData());
        QVERIFY2(bytes.contains(QByteArray("," + mark + "a blob,")), bytes.constData());
    }

    // The menu command refuses the open collection's own file, and leaves
    // the collection working.
    void windowExportRefusesTheCollection()
    {
        MainWindowTest t;
        QVERIFY(t.open());
        const qint64 rows = count(t.dir);
        ui::FileDialogRecorder::queue(t.dir.entries());
        QVERIFY(t.trigger("mnuexportcsv"));
        QCOMPARE(ui::FileDialogRecorder::take().size(), 1);
        const QStringList shown = testsupport::messages();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].contains(u"The entries could not be exported: \"%1\" cannot be written: it is the "
                                   "collection's own file Entries.MDB"_s.arg(t.dir.entries())),
                 qPrintable(shown[0]));
        QVERIFY(readAll(t.dir.entries()).startsWith("SQLite format 3"));
        QCOMPARE(count(t.dir), rows);
        t.w.close();
    }

    // The file dialog of the menu command (Qt's own) asks before a file that
    // is there is replaced: No keeps it, Yes replaces it.
    void windowExportAsksBeforeReplacing()
    {
        MainWindowTest t;
        QVERIFY(t.open());
        const QString csv = t.dir.file(u"older.csv"_s);
        write(csv, "an older export\r\n");
        ui::FileDialogRecorder::stop(); // the real dialog
        for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
            QString asked;
            testsupport::onModal<QFileDialog>([&](QFileDialog* d) {
                d->selectFile(csv);
                testsupport::onModal<QMessageBox>([&](QMessageBox* box) {
                    asked = box->text();
                    box->button(answer)->click();
                });
                static_cast<QDialog*>(d)->accept(); // as the Save button does
                if (d->isVisible())
                    d->reject();
            });
            QVERIFY(t.trigger("mnuexportcsv"));
            QVERIFY2(asked.contains(u"older.csv already exists"_s), qPrintable(asked));
            if (answer == QMessageBox::No) {
                QCOMPARE(readAll(csv), QByteArray("an older export\r\n"));
                QCOMPARE(testsupport::messages(), QStringList());
            } else {
                QVERIFY(readAll(csv).startsWith("Number,"));
                QCOMPARE(testsupport::messages().size(), 1);
            }
        }
        t.w.close();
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

    // What is not a file on a disk is read into memory once, up to a limit.
    void devicesReadIntoMemory()
    {
        const transfer::csv::Source zeros(u"/dev/zero"_s, qint64(1) << 20);
        QVERIFY2(zeros.refusal().contains(u"holds more than 1 MB"_s), qPrintable(zeros.refusal()));
        const transfer::csv::Source nothing(u"/dev/null"_s);
        QVERIFY2(nothing.refusal().isEmpty(), qPrintable(nothing.refusal()));
        const QString empty = transfer::csv::readPlan(nothing).refusal;
        QVERIFY2(empty.contains(u"it is empty"_s), qPrintable(empty));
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
        QVERIFY2(out.contains(u"row 3, Quantity"_s), qPrintable(out));
        QCOMPARE(runTolvane({u"--import-csv"_s, to.file(u"none.csv"_s), to.path()}, &out), 1);
        QCOMPARE(runTolvane({u"--export-csv"_s}, &out), 2);
    }

    // What the command line says and its exit status, for each way of
    // writing it: the usage is the --help text, byte for byte, wherever it
    // is said. "%usage" stands for it.
    void commandLineTexts_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString usage = u"%usage"_s;
        const QString version = u"tolvane 1.0\n"_s;
        QTest::newRow("--help") << QStringList{u"--help"_s} << 0 << usage << QString();
        QTest::newRow("-h after a folder") << QStringList{u"nowhere"_s, u"-h"_s} << 0 << usage << QString();
        QTest::newRow("--help beside --browse") << QStringList{u"--browse"_s, u"--help"_s} << 0 << usage << QString();
        QTest::newRow("--version") << QStringList{u"--version"_s} << 0 << version << QString();
        QTest::newRow("-v") << QStringList{u"-v"_s} << 0 << version << QString();
        QTest::newRow("the first of help and version")
            << QStringList{u"--version"_s, u"--help"_s} << 0 << version << QString();
        QTest::newRow("help before an unknown option")
            << QStringList{u"--frobnicate"_s, u"-h"_s} << 0 << usage << QString();
        for (const QString& command : {u"--export-csv"_s, u"--import-csv"_s, u"--import"_s, u"--export-package"_s})
            QTest::newRow(qPrintable(command + u" without its file"_s))
                << QStringList{command} << 2 << QString() << usage;
        QTest::newRow("a command with two folders")
            << QStringList{u"--import-csv"_s, u"a.csv"_s, u"b"_s, u"c"_s} << 2 << QString() << usage;
        QTest::newRow("a command's folder missing")
            << QStringList{u"--export-csv"_s, u"a.csv"_s, u"/nonexistent/tolvane"_s} << 1 << QString()
            << u"tolvane: the folder \"/nonexistent/tolvane\" does not exist.\n"_s;
        const QString notUnderstood = u"tolvane: %1 is not understood\n\n"_s + usage;
        QTest::newRow("unknown option") << QStringList{u"--frobnicate"_s} << 2 << QString()
                                        << notUnderstood.arg(u"--frobnicate"_s);
        QTest::newRow("unknown short option")
            << QStringList{u"--browse"_s, u"-x"_s} << 2 << QString() << notUnderstood.arg(u"-x"_s);
        QTest::newRow("two folders") << QStringList{u"/nonexistent/a"_s, u"/nonexistent/b"_s} << 2 << QString()
                                     << notUnderstood.arg(u"/nonexistent/b"_s);
        QTest::newRow("--browse twice") << QStringList{u"--browse"_s, u"--browse"_s} << 2 << QString()
                                        << notUnderstood.arg(u"--browse"_s);
    }
    void commandLineTexts()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir runtime; // Qt's own warning when there is none would be said too
        QVERIFY(runtime.isValid());
        const auto run = [&runtime](const QStringList& args, QByteArray* out, QByteArray* err) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s); // the window's line is read once Qt is up
            env.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
            p.setProcessEnvironment(env);
            p.start(tolvane(), args);
            p.closeWriteChannel();
            p.waitForFinished(-1);
            *out = p.readAllStandardOutput();
            *err = p.readAllStandardError();
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };
        QByteArray usage, none;
        QCOMPARE(run({u"--help"_s}, &usage, &none), 0);
        QVERIFY(usage.startsWith("Usage: tolvane [--browse] [FOLDER]\n       tolvane --export-csv FILE [FOLDER]\n"));
        QVERIFY(usage.endsWith("first start makes. Backups are kept in its Backups folder.\n"));
        QByteArray said, saidErr;
        QCOMPARE(run(args, &said, &saidErr), status);
        QCOMPARE(said, out.toUtf8().replace("%usage", usage));
        QCOMPARE(saidErr, err.toUtf8().replace("%usage", usage));
    }

    // The command line reads its file once, whatever it is: every row of a
    // pipe, a FIFO or a process substitution is stored, and the count said
    // is the count stored.
    void sourceReadOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a file") << u"file"_s;
        QTest::newRow("standard input from a pipe") << u"stdin"_s;
        QTest::newRow("a FIFO") << u"fifo"_s;
        QTest::newRow("a process substitution") << u"substitution"_s;
    }
    void sourceReadOnce()
    {
        QFETCH(QString, how);
        AppDir dir(AppDir::EmptyCollection);
        const QString csv = dir.file(u"in.csv"_s);
        QByteArray bytes = "Number,Notes\r\n";
        QStringList numbers;
        for (int i = 0; i < 5000; ++i) { // more than one read of the file
            numbers << u"N"_s + QString::number(i);
            bytes += "N" + QByteArray::number(i) + ",\"row\r\n" + QByteArray::number(i) + "\"\r\n";
        }
        write(csv, bytes);
        QString out;
        int status = -1;
        if (how == u"file") {
            status = runTolvane({u"--import-csv"_s, csv, dir.path()}, &out);
        } else if (how == u"stdin") {
            Run piped;
            piped.input = bytes;
            status = runTolvane({u"--import-csv"_s, u"/dev/stdin"_s, dir.path()}, &out, piped);
        } else if (how == u"substitution") {
            const QString bash = QStandardPaths::findExecutable(u"bash"_s);
            QVERIFY(!bash.isEmpty());
            Run shell;
            shell.program = bash;
            status = runTolvane(
                {u"-c"_s, u"exec \"$0\" --import-csv <(cat \"$1\") \"$2\""_s, tolvane(), csv, dir.path()}, &out, shell);
        } else {
            const QString fifo = dir.file(u"fifo"_s);
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
            QProcess writer;
            writer.start(u"sh"_s, {u"-c"_s, u"cat \"$1\" > \"$2\""_s, u"sh"_s, csv, fifo});
            status = runTolvane({u"--import-csv"_s, fifo, dir.path()}, &out);
            if (!writer.waitForFinished(status == -2 ? 0 : 60000))
                writer.kill();
            writer.waitForFinished();
        }
        QVERIFY2(status == 0, qPrintable(QString::number(status) + u' ' + out));
        QVERIFY2(out.contains(u"5000 of 5000 rows were added"_s), qPrintable(out));
        QCOMPARE(column(dir, u"Number"_s), numbers);
        QCOMPARE(count(dir), 5000);
    }

    // A row, or a header, of 40 MB of commas: the row is named and put
    // aside, the header refused, in little memory (the import is run with
    // its data held to 512 MB).
    void wideRows_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("report");
        const QByteArray commas(40 << 20, ',');
        QTest::newRow("a row of commas") << QByteArray("Number,Notes\nA,x\nB" + commas + "\nC,y\n") << 3
                                         << u"row 3: it has 41943041 cells where the header has 2"_s;
        QTest::newRow("a header of commas")
            << QByteArray("Number" + commas + "\nA\n") << 1 << u"its first line has 41943041 columns"_s;
    }
    void wideRows()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(QString, report);
        AppDir dir(AppDir::EmptyCollection);
        const QString csv = dir.file(u"wide.csv"_s);
        write(csv, bytes);
        QString out;
        Run held;
        held.dataLimit = qint64(512) << 20;
        QCOMPARE(runTolvane({u"--import-csv"_s, csv, dir.path()}, &out, held), status);
        QVERIFY2(out.contains(report), qPrintable(out));
        QCOMPARE(column(dir, u"Number"_s), status == 3 ? (QStringList{u"A"_s, u"C"_s}) : QStringList());
    }

    // The menu commands: export, then import with its preview and question.
    void menuCommands()
    {
        MainWindowTest t;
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
        const QString ready = u"%1 of %1 rows are ready to be added to the collection. Nothing has been added yet."_s;
        QVERIFY2(shown[0].contains(u'|' + ready.arg(rows) + u'\n') && shown[0].contains(u"will get a new ID"_s) &&
                     shown[0].endsWith(u"\n\nAdd the %1 accepted rows?|question|OK+Cancel"_s.arg(rows)),
                 qPrintable(shown[0]));
        QCOMPARE(shown[1], testsupport::info(u"%1 rows were added to the collection."_s.arg(rows)));
        QCOMPARE(count(t.dir), 2 * rows);
        t.w.close();
    }

    // The window names rows as the report does: its preview labels the rows
    // by their spreadsheet numbers, and the question lists a refused amount.
    void windowNamesRows()
    {
        MainWindowTest t;
        QVERIFY(t.open());
        const QString csv = t.dir.file(u"rows.csv"_s);
        write(csv, "Number,Purchase\r\nA,1\r\nB,NaN\r\n");
        const qint64 rows = count(t.dir);
        ui::FileDialogRecorder::queue(csv);
        QStringList labels;
        testsupport::onModalWidget([](QWidget* w) { return w->objectName() == u"csvimport"_s; },
                                   [&labels](QWidget* w) {
                                       auto* table = w->findChild<QTableWidget*>(u"csvpreview"_s);
                                       for (int r = 1; table && r < table->rowCount(); ++r)
                                           labels << table->verticalHeaderItem(r)->text();
                                       w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                                   });
        ui::MessageRecorder::queue(ui::Answer::Ok);
        QVERIFY(t.trigger("mnuimportcsv"));
        ui::FileDialogRecorder::take();
        QCOMPARE(labels, (QStringList{u"row 2"_s, u"row 3"_s}));
        const QStringList shown = testsupport::messages();
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[0].contains(u"1 of 2 rows is ready to be added to the collection."_s) &&
                     shown[0].contains(u"1 row cannot be added"_s) &&
                     shown[0].contains(u"row 3, Purchase: \"NaN\" is not a number"_s) &&
                     shown[0].endsWith(u"\n\nAdd the accepted row?|question|OK+Cancel"_s),
                 qPrintable(shown[0]));
        QCOMPARE(shown[1], testsupport::info(u"1 row was added to the collection."_s));
        QCOMPARE(count(t.dir), rows + 1);
        t.w.close();
    }
};

QTEST_MAIN(TestCsv)
#include "tst_csv.moc"
