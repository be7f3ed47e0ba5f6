// Start-up with a collection in the Jet format beside the program: the
// question, the conversion in the helper, the kept Jet files, the report.

#include "jet/collectionfixture.h"
#include "jet/jetfile.h"
#include "jet/jetimport.h"
#include "mainwindow/mainwindow.h"
#include "store/database.h"
#include "store/schema.h"
#include "support/mainwindowtest.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>
#include <cerrno>
#include <csignal>

using jetwriter::Version;
using mainwindow::MainWindow;
using testsupport::AppDir;

namespace {

// Each recorded message is compared as one string, "title|text|icon|buttons", so this title forms
// the first field of every expected message below.
const QString kTitle = QStringLiteral("Tolvane Information Manager");

// Returns an empty array when the file can't be opened, so a missing file reads the same as an
// empty one; tests that must tell them apart also check QFileInfo::exists.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opens and every byte is written; Truncate keeps a shorter write from
// leaving the tail of earlier content.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The folder's files and their bytes, to show that nothing changed.
QMap<QString, QByteArray> folder(const QString& path)
{
    QMap<QString, QByteArray> out;
    // QDir::Files lists plain files only, so subfolders are not compared; QMap keeps names sorted,
    // so two snapshots compare as wholes with ==.
    const QStringList names = QDir(path).entryList(QDir::Files);
    for (const QString& n : names)
        out.insert(n, readFile(QDir(path).filePath(n)));
    return out;
}

// Builds the expected start-up question: found lists the Jet files found, kept names what they
// will be kept as, and two picks the plural wording. With two false the text reads "The Jet file
// is kept unchanged, as …".
QString question(const QString& found, const QString& kept, bool two)
{
    return kTitle + u'|' +
           QStringLiteral("Coin Tolvane found a collection kept in the Jet database format:\n\n%1\n"
                          "It will be converted into the program's own format. The Jet %2 kept unchanged, as %3.\n\n"
                          "Choose OK to convert now, or Cancel to end the program without changing anything.")
               .arg(found, two ? QStringLiteral("files are") : QStringLiteral("file is"), kept) +
           QStringLiteral("|information|OK+Cancel");
}

// Expected lines when both files are Jet, the entries as Jet 4 and the pick lists as Jet 3, as the
// first test writes them.
const QString kBothFound =
    QStringLiteral("    \"Entries.MDB\": the entries (Jet 4)\n    \"Data.mdb\": the pick lists (Jet 3)\n");
const QString kBothKept = QStringLiteral("\"Entries.jet.MDB\" and \"Data.jet.mdb\"");

} // namespace

class TestJetStartup : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Clearing the converter program before and after each test puts the default helper back,
        // so a fake helper set by one test does not reach the next.
        testsupport::begin();
        jet::setConverterProgram(QString());
    }
    void cleanup()
    {
        jet::setConverterProgram(QString());
        CHECK_CLEAN();
    }

    void convertsAfterAskingAndKeepsTheJetFiles();
    void cancelEndsAndChangesNothing();
    void onlyTheJetFileIsConverted();
    void damagedFileIsReportedAndNothingChanges();
    void helperThatDiesChangesNothing();
    void missingHelperIsReportedAndNothingChanges();
    void keptNamesNeverOverwrite();
    void cancelWhileConvertingChangesNothing();
    void helperThatClaimsSuccessWithABadFileChangesNothing_data();
    void helperThatClaimsSuccessWithABadFileChangesNothing();

private:
    using Window = testsupport::MainWindowTest;
};

// Writes Jet 4 entries and Jet 3 pick lists beside the program, answers OK, and expects exactly
// two messages: the question, then the report of what was converted.
void TestJetStartup::convertsAfterAskingAndKeepsTheJetFiles()
{
    Window t;
    const fixture::Collection entries = fixture::collection(Version::Jet4);
    const fixture::Collection lists = fixture::collection(Version::Jet3);
    QVERIFY(writeFile(t.dir.entries(), entries.entriesFile));
    QVERIFY(writeFile(t.dir.data(), lists.dataFile));
    // The answer is queued before opening, so the recorder hands it back when the question is
    // asked instead of waiting for a user.
    ui::MessageRecorder::queue(ui::Answer::Ok);
    QVERIFY(t.open());

    const QStringList shown = testsupport::messages();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0], question(kBothFound, kBothKept, true));
    // startsWith, because the report goes on after the kept names; the rest is only required to
    // mention "Insured" somewhere and to end with the OK button.
    QVERIFY2(shown[1].startsWith(
                 kTitle + QStringLiteral("|The collection was converted.\n\nEntries: %1, %2 of them with an object.\n"
                                         "Pick-list values: %3.\n\nThe Jet files were kept beside the new ones, as %4.")
                              .arg(entries.liveEntries)
                              .arg(entries.objects)
                              .arg(lists.liveListValues)
                              .arg(kBothKept)),
             qPrintable(shown[1]));
    QVERIFY2(shown[1].contains(QStringLiteral("\"Insured\"")), qPrintable(shown[1]));
    QVERIFY(shown[1].endsWith(QStringLiteral("|information|OK")));

    // The Jet files are kept byte for byte; the new files took their names.
    QCOMPARE(readFile(t.dir.file(QStringLiteral("Entries.jet.MDB"))), entries.entriesFile);
    QCOMPARE(readFile(t.dir.file(QStringLiteral("Data.jet.mdb"))), lists.dataFile);
    // After conversion the original names hold files that are no longer Jet, and no ".converting"
    // file is left behind.
    QVERIFY(!jet::isJetFile(t.dir.entries()));
    QVERIFY(!jet::isJetFile(t.dir.data()));
    QVERIFY(!QFileInfo::exists(t.dir.entries() + QStringLiteral(".converting")));
    // Row counts in the new files must equal the fixture's live counts for entries and pick-list
    // values.
    QCOMPARE(testsupport::query(t.dir.entries(), QStringLiteral("SELECT count(*) FROM ferlo")).toLongLong(),
             entries.liveEntries);
    QCOMPARE(testsupport::query(t.dir.data(), QStringLiteral("SELECT count(*) FROM data_tbl")).toLongLong(),
             lists.liveListValues);

    // The window opened on the converted collection.
    QCOMPARE(t.w.fieldText(QStringLiteral("Number")),
             testsupport::query(t.dir.entries(),
                                QStringLiteral("SELECT Number FROM ferlo ORDER BY Number COLLATE TOLVANE LIMIT 1"))
                 .toString());
    QCOMPARE(t.w.mainRecordSet().recordCount(), int(entries.liveEntries));

    // Next time there is nothing to ask.
    QVERIFY(jet::convertIfNeeded(nullptr));
    QVERIFY(testsupport::messages().isEmpty());
}

void TestJetStartup::cancelEndsAndChangesNothing()
{
    Window t;
    QVERIFY(writeFile(t.dir.entries(), fixture::collection(Version::Jet4).entriesFile));
    QVERIFY(writeFile(t.dir.data(), fixture::collection(Version::Jet3).dataFile));
    // The snapshot is taken before the answer is queued, so any file the program writes, renames
    // or removes shows up in the comparison.
    const auto before = folder(t.dir.path());
    ui::MessageRecorder::queue(ui::Answer::Cancel);
    // load returns false when the user cancels; only the question was shown, with no report after
    // it.
    QVERIFY(!t.w.load(false));
    QCOMPARE(testsupport::messages(), QStringList{question(kBothFound, kBothKept, true)});
    auto after = folder(t.dir.path());
    // The lock file is taken out of the comparison because opening the folder may leave it; every
    // other file must match byte for byte.
    after.remove(QStringLiteral("Tolvane.lock"));
    QCOMPARE(after, before);
}

void TestJetStartup::onlyTheJetFileIsConverted()
{
    Window t;
    // The window's folder already holds an entries file that is not Jet; only the pick lists are
    // replaced by a Jet 4 file, so the question lists one file and uses singular wording.
    const QByteArray sampleEntries = readFile(t.dir.entries());
    const fixture::Collection lists = fixture::collection(Version::Jet4);
    QVERIFY(writeFile(t.dir.data(), lists.dataFile));
    ui::MessageRecorder::queue(ui::Answer::Ok);
    QVERIFY(t.open());
    const QStringList shown = testsupport::messages();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0], question(QStringLiteral("    \"Data.mdb\": the pick lists (Jet 4)\n"),
                                QStringLiteral("\"Data.jet.mdb\""), false));
    QCOMPARE(shown[1],
             kTitle + QStringLiteral("|The collection was converted.\n\nPick-list values: %1.\n\n"
                                     "The Jet file was kept beside the new one, as \"Data.jet.mdb\".|information|OK")
                          .arg(lists.liveListValues));
    // The entries file is untouched and gets no kept copy; only Data.mdb is renamed aside.
    QCOMPARE(readFile(t.dir.entries()), sampleEntries);
    QVERIFY(!QFileInfo::exists(t.dir.file(QStringLiteral("Entries.jet.MDB"))));
    QCOMPARE(readFile(t.dir.file(QStringLiteral("Data.jet.mdb"))), lists.dataFile);
}

void TestJetStartup::damagedFileIsReportedAndNothingChanges()
{
    // The entries would convert; the pick lists are cut short. Neither changes.
    Window t;
    QVERIFY(writeFile(t.dir.entries(), fixture::collection(Version::Jet4).entriesFile));
    // left(2048 * 3) keeps only the first 6144 bytes of the pick lists. Although the entries file
    // alone would convert, neither file may change.
    QVERIFY(writeFile(t.dir.data(), fixture::collection(Version::Jet3).dataFile.left(2048 * 3)));
    const auto before = folder(t.dir.path());
    ui::MessageRecorder::queue(ui::Answer::Ok);
    QVERIFY(!t.w.load(false));
    const QStringList shown = testsupport::messages();
    QCOMPARE(shown.size(), 2);
    // A failure report names the file, gives the reason after the colon, and ends with the stop
    // icon and a single OK.
    QVERIFY2(shown[1].startsWith(kTitle + QStringLiteral("|\"Data.mdb\" could not be converted: ")),
             qPrintable(shown[1]));
    QVERIFY2(shown[1].endsWith(QStringLiteral("\n\nNothing was changed. Coin Tolvane will end.|stop|OK")),
             qPrintable(shown[1]));
    auto after = folder(t.dir.path());
    after.remove(QStringLiteral("Tolvane.lock"));
    QCOMPARE(after, before);
}

void TestJetStartup::helperThatDiesChangesNothing()
{
    Window t;
    QVERIFY(writeFile(t.dir.entries(), fixture::collection(Version::Jet3).entriesFile));
    // The helper is replaced by the jetcrash program from the test binary's folder; the expected
    // reason is the one given when the helper ends abnormally.
    jet::setConverterProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/jetcrash"));
    const auto before = folder(t.dir.path());
    ui::MessageRecorder::queue(ui::Answer::Ok);
    QVERIFY(!t.w.load(false));
    const QStringList shown = testsupport::messages();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1], kTitle + QStringLiteral(
                                    "|\"Entries.MDB\" could not be converted: the conversion ended unexpectedly; "
                                    "the file may be damaged.\n\nNothing was changed. Coin Tolvane will end.|stop|OK"));
    auto after = folder(t.dir.path());
    after.remove(QStringLiteral("Tolvane.lock"));
    QCOMPARE(after, before);
}

void TestJetStartup::missingHelperIsReportedAndNothingChanges()
{
    Window t;
    QVERIFY(writeFile(t.dir.data(), fixture::collection(Version::Jet4).dataFile));
    const auto before = folder(t.dir.path());
    // No file is ever written at this path, so starting the helper fails; the report must quote
    // the path it tried.
    const QString helper = t.dir.file(QStringLiteral("no-such-helper"));
    jet::setConverterProgram(helper);
    ui::MessageRecorder::queue(ui::Answer::Ok);
    QVERIFY(!t.w.load(false));
    const QStringList shown = testsupport::messages();
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[1].startsWith(kTitle +
                                 QStringLiteral("|\"Data.mdb\" could not be converted: the conversion helper \"%1\" "
                                                "could not be started")
                                     .arg(helper)),
             qPrintable(shown[1]));
    auto after = folder(t.dir.path());
    after.remove(QStringLiteral("Tolvane.lock"));
    QCOMPARE(after, before);
}

void TestJetStartup::keptNamesNeverOverwrite()
{
    // An earlier conversion's Jet file keeps its name; the new one gets the next.
    Window t;
    const QByteArray earlier("an earlier Jet file");
    QVERIFY(writeFile(t.dir.file(QStringLiteral("Entries.jet.MDB")), earlier));
    const fixture::Collection entries = fixture::collection(Version::Jet3);
    QVERIFY(writeFile(t.dir.entries(), entries.entriesFile));
    // When "Entries.jet.MDB" is taken, keptName numbers the tag before the extension, giving
    // "Entries.jet2.MDB", so an earlier kept file is never replaced.
    QCOMPARE(jet::keptName(t.dir.path(), QStringLiteral("Entries.MDB")), QStringLiteral("Entries.jet2.MDB"));
    ui::MessageRecorder::queue(ui::Answer::Ok);
    QVERIFY(t.open());
    QCOMPARE(testsupport::messages().size(), 2);
    QCOMPARE(readFile(t.dir.file(QStringLiteral("Entries.jet.MDB"))), earlier);
    QCOMPARE(readFile(t.dir.file(QStringLiteral("Entries.jet2.MDB"))), entries.entriesFile);
    // A name without an extension gets ".jet" appended: "Data" becomes "Data.jet".
    QCOMPARE(jet::keptName(t.dir.path(), QStringLiteral("Data")), QStringLiteral("Data.jet"));
}

// QTEST_MAIN only adds main(); the member definitions that follow still belong to TestJetStartup.
QTEST_MAIN(TestJetStartup)
namespace {

// A stand-in for the helper: a shell script of the test's own.
QString fakeHelper(const QTemporaryDir& dir, const QByteArray& script)
{
    // Every call writes to the same "fakehelper" name in dir, so one helper per temporary folder.
    const QString path = dir.filePath(QStringLiteral("fakehelper"));
    writeFile(path, "#!/bin/sh\n" + script);
    // Owner read, write and execute are all it needs to be run as a program.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

void TestJetStartup::cancelWhileConvertingChangesNothing()
{
    Window t;
    QVERIFY(writeFile(t.dir.entries(), fixture::collection(Version::Jet4).entriesFile));
    QTemporaryDir helpers;
    // It starts the new file, says how far it got, tells its process number,
    // then never ends by itself: if the program waited for it, the test would
    // not end either.
    const QString pidFile = helpers.filePath(QStringLiteral("pid"));
    // The script writes "half" to its third argument, records its own process number, reports
    // progress 5 of 10, then execs sleep. Exec replaces the shell, so the recorded number stays
    // that of the sleeping process.
    jet::setConverterProgram(fakeHelper(helpers, "printf 'half' > \"$3\"\necho $$ > '" + QFile::encodeName(pidFile) +
                                                     "'\necho 'progress 5 10'\nexec sleep 1000000\n"));
    const auto before = folder(t.dir.path());
    ui::MessageRecorder::queue(ui::Answer::Ok);
    // shownAt -1 and half 0 stand for "dialog never seen"; the checks after load fail if the
    // callback never ran.
    int shownAt = -1;
    int half = 0;
    // Runs once the progress dialog is modal. half is the middle of its range: for 0 to 10 it is
    // 5, matching the helper's "progress 5 10". Waiting for that value proves the dialog updated
    // while the helper was still running, before Cancel is clicked.
    testsupport::onModal<QProgressDialog>([&shownAt, &half](QProgressDialog* p) {
        // The window answers while the helper works (it said 5 of 10); Cancel stops it.
        half = (p->minimum() + p->maximum()) / 2;
        testsupport::waitUntil([p, half] { return p->value() == half; });
        shownAt = p->value();
        if (auto* cancel = p->findChild<QPushButton*>())
            cancel->click();
    });
    QVERIFY(!t.w.load(false));
    // The helper was stopped, not waited for: it is gone.
    QFile pid(pidFile);
    QVERIFY(pid.open(QIODevice::ReadOnly));
    const pid_t helper = pid_t(pid.readAll().trimmed().toInt());
    QVERIFY(helper > 0);
    // kill with signal 0 sends nothing and fails with ESRCH only when no such process exists, so
    // the helper must have been stopped, not left running.
    QVERIFY(::kill(helper, 0) != 0 && errno == ESRCH);
    QVERIFY(half > 0);
    QCOMPARE(shownAt, half);
    const QStringList shown = testsupport::messages();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1],
             kTitle + QStringLiteral("|\"Entries.MDB\" could not be converted: the conversion was cancelled.\n\n"
                                     "Nothing was changed. Coin Tolvane will end.|stop|OK"));
    auto after = folder(t.dir.path());
    after.remove(QStringLiteral("Tolvane.lock"));
    QCOMPARE(after, before);
}

void TestJetStartup::helperThatClaimsSuccessWithABadFileChangesNothing_data()
{
    // Each row is a script for a helper that ends with status 0, plus a phrase the reason must
    // contain.
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("why");
    // "not a database" writes plain text, "log left beside" copies a sound file but adds a "-wal"
    // file next to it, and "rows missing" copies the 12-row file while claiming 1000 rows.
    QTest::newRow("not a database") << QByteArray("printf 'noise' > \"$3\"\necho 'rows 1'\n")
                                    << QStringLiteral("is not a database");
    QTest::newRow("log left beside") << QByteArray(
                                            "cp \"$SOURCE_DB\" \"$3\"\nprintf 'log' > \"$3-wal\"\necho 'rows 12'\n")
                                     << QStringLiteral("lies beside it");
    QTest::newRow("rows missing") << QByteArray("cp \"$SOURCE_DB\" \"$3\"\necho 'rows 1000'\n")
                                  << QStringLiteral("rows of the 1000 that were read");
}

// Status 0 alone is not taken for a complete file: the program checks the
// new file before it takes the collection's place.
void TestJetStartup::helperThatClaimsSuccessWithABadFileChangesNothing()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, why);
    Window t;
    QVERIFY(writeFile(t.dir.entries(), fixture::collection(Version::Jet4).entriesFile));
    QTemporaryDir helpers;
    // A sound collection file of ours, made the usual way, for the helper to copy.
    const QString sound = helpers.filePath(QStringLiteral("sound.sqlite"));
    {
        // Twelve rows are inserted, matching the "rows 12" the second row reports, so in that case
        // only the "-wal" file should make the check fail. The block ends db's lifetime before the
        // helper copies the file.
        auto db = store::Database::create(sound, store::Database::Journal::Rollback);
        store::createEntriesSchema(*db);
        for (int i = 0; i < 12; ++i)
            db->exec(QStringLiteral("INSERT INTO ferlo (Number) VALUES ('N-%1')").arg(i));
    }
    // The script finds the sound file through SOURCE_DB; it is unset right after load so it does
    // not reach later tests.
    qputenv("SOURCE_DB", QFile::encodeName(sound));
    jet::setConverterProgram(fakeHelper(helpers, script));
    const auto before = folder(t.dir.path());
    ui::MessageRecorder::queue(ui::Answer::Ok);
    QVERIFY(!t.w.load(false));
    qunsetenv("SOURCE_DB");
    const QStringList shown = testsupport::messages();
    QCOMPARE(shown.size(), 2);
    // The reason must say the new file is not complete and include the row's own phrase, and the
    // report must still say nothing was changed.
    QVERIFY2(shown[1].contains(QStringLiteral("could not be converted: the new file is not complete: ")) &&
                 shown[1].contains(why) && shown[1].contains(QStringLiteral("Nothing was changed")),
             qPrintable(shown[1]));
    auto after = folder(t.dir.path());
    after.remove(QStringLiteral("Tolvane.lock"));
    QCOMPARE(after, before);
}

#include "tst_jetstartup.moc"
