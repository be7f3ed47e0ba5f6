// Converting Jet collection files: the reader, the values, the objects and
// the helper process, on files made by the test writer.

#include "jet/collectionfixture.h"
#include "jet/converter.h"
#include "jet/helperprotocol.h"
#include "jet/jetfile.h"
#include "jet/jetreader.h"
#include "jet/oleobject.h"
#include "store/database.h"
#include "store/fields.h"
#include "store/texts.h"
#include "support/testsupport.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstring>
#include <limits>
#include <sys/resource.h>

using fixture::Collection;
using jetwriter::Version;

// Registers jetwriter::Version with Qt's meta-type system, which QTest::addColumn<Version> and
// QFETCH(Version, …) need in order to carry it through a data table.
Q_DECLARE_METATYPE(jetwriter::Version)

namespace {

// Returns the path on success and an empty string when the file cannot be opened or fewer bytes
// than given were written, so callers can QVERIFY the result. An empty array writes zero bytes,
// which matches its size of zero and still yields the path; the "empty" row of recognisesJetFiles
// relies on this.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

// A file that cannot be opened reads as an empty array, so a comparison with the fixture bytes
// fails instead of throwing. The tests use this to show a source file is still byte for byte what
// was written.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One column of one converted row, as SQLite reports it, so a check can tell a text "5" from the
// integer 5.
struct Stored {
    QString type; // SQLite's typeof()
    QVariant value;
};

// The field name is put in double quotes and spliced into the statement together with the table
// and the condition. The key is bound as parameter 1, so the where text must refer to it as ?1.
// When nothing matches, the type reads "no row" and the value is null, and mismatch then reports
// that type as unexpected.
Stored storedValue(const QString& file, const QString& table, const QString& field, const QString& where,
                   const QVariant& key)
{
    auto db = store::Database::open(file);
    store::Statement st(db->handle(),
                        u"SELECT typeof(\"" + field + u"\"), \"" + field + u"\" FROM " + table + u" WHERE " + where);
    st.bind(1, key);
    if (!st.step())
        return {QStringLiteral("no row"), {}};
    return {st.column(0).toString(), st.column(1)};
}

// Compares one converted value with what the fixture expects; empty when equal.
QString mismatch(const fixture::Expected& want, const Stored& got)
{
    // An expected object is checked before any plain value. The column must be a blob that
    // store::decodeObject accepts. Then file name, media type, kind and bytes are compared in that
    // order, and only the first difference is reported.
    if (want.object) {
        if (got.type != u"blob")
            return QStringLiteral("an object was expected, found %1").arg(got.type);
        const auto decoded = store::decodeObject(got.value.toByteArray());
        if (!decoded.ok())
            return QStringLiteral("the object does not decode: %1").arg(decoded.error);
        const store::EntryObject& o = *decoded.value;
        if (o.fileName != want.object->fileName)
            return QStringLiteral("file name %1, expected %2").arg(o.fileName, want.object->fileName);
        if (o.mediaType != want.object->mediaType)
            return QStringLiteral("media type %1, expected %2").arg(o.mediaType, want.object->mediaType);
        // Kind and bytes share one message, so a non-embedded object with equal bytes is reported
        // with two equal sizes.
        if (o.kind != store::EntryObject::Kind::Embedded || o.data != want.object->data)
            return QStringLiteral("the object's %1 bytes differ from the %2 expected")
                .arg(o.data.size())
                .arg(want.object->data.size());
        return {};
    }
    // An invalid QVariant in the fixture stands for NULL, which SQLite's typeof reports as "null".
    const QVariant& v = want.value;
    if (!v.isValid())
        return got.type == u"null" ? QString()
                                   : QStringLiteral("NULL expected, found %1 %2").arg(got.type, got.value.toString());
    // Each fixture type demands both SQLite's storage class and the value. A number kept as text,
    // or a whole number kept as a real, therefore counts as a mismatch.
    switch (v.typeId()) {
    case QMetaType::QString:
        // Only the first 60 characters of each text go into the message, while the comparison uses
        // the whole text, so long memos do not swamp the report.
        if (got.type != u"text" || got.value.toString() != v.toString())
            return QStringLiteral("text \"%1\" expected, found %2 \"%3\"")
                .arg(v.toString().left(60), got.type, got.value.toString().left(60));
        return {};
    case QMetaType::LongLong:
        if (got.type != u"integer" || got.value.toLongLong() != v.toLongLong())
            return QStringLiteral("integer %1 expected, found %2 %3")
                .arg(v.toLongLong())
                .arg(got.type, got.value.toString());
        return {};
    case QMetaType::Double: {
        const double a = v.toDouble(), b = got.value.toDouble();
        // Reals are compared bit for bit, with no tolerance. 0.1 against 0.10000000000000001
        // passes, since both are the same double, but 0.0 against -0.0 fails, as does any value
        // one step away. The message prints 17 significant digits, which is enough to show such a
        // difference.
        if (got.type != u"real" || std::memcmp(&a, &b, sizeof a) != 0)
            return QStringLiteral("real %1 expected, found %2 %3").arg(a, 0, 'g', 17).arg(got.type).arg(b, 0, 'g', 17);
        return {};
    }
    case QMetaType::QByteArray:
        // A blob difference names only the type, since the bytes would not print usefully.
        if (got.type != u"blob" || got.value.toByteArray() != v.toByteArray())
            return QStringLiteral("blob expected, found %1").arg(got.type);
        return {};
    }
    // A fixture value of any other type, a bool for example, ends here and is reported as a
    // problem, so such an expectation is never taken as met.
    return QStringLiteral("unexpected fixture value");
}

// Construction writes both Jet files into the temporary directory and only chooses the SQLite
// paths; nothing is converted until convert() runs. This lets the helper tests convert the same
// files in a separate process instead. The directory and all four files go away with the object.
struct Converted {
    QTemporaryDir dir;
    Collection c;
    QString jetEntries, jetData, entries, data;
    jet::ConversionSummary entrySummary, dataSummary;
    explicit Converted(Version v) : c(fixture::collection(v))
    {
        jetEntries = writeFile(dir.filePath(QStringLiteral("Entries.MDB")), c.entriesFile);
        jetData = writeFile(dir.filePath(QStringLiteral("Data.mdb")), c.dataFile);
        entries = dir.filePath(QStringLiteral("Entries.sqlite"));
        data = dir.filePath(QStringLiteral("Data.sqlite"));
    }
    // Entries are converted before the data file. If the first call throws, the exception leaves
    // convert() at once, the second conversion never starts and both summaries keep their
    // defaults.
    void convert()
    {
        entrySummary = jet::convertJetFile(jet::CollectionFile::Entries, jetEntries, entries);
        dataSummary = jet::convertJetFile(jet::CollectionFile::Data, jetData, data);
    }
};

// The result of one helper run: code holds the exit code, or -2 for a run that could not be waited
// for.
struct HelperRun {
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = -1;
    QStringList lines;    // what it said, but for its progress
    QStringList progress; // "progress D T" lines
};

// Runs the helper; with a file limit, no file it writes may grow past that
// many bytes (its writes then fail as on a full disk).
HelperRun runHelper(const QString& what, const QString& source, const QString& target, qint64 fileLimit = -1)
{
    QProcess p;
    // The modifier runs in the child between fork and exec. Ignoring SIGXFSZ matters: by default a
    // write past RLIMIT_FSIZE kills the process with that signal, whereas with the signal ignored
    // the write fails with EFBIG, and the helper has to deal with it. Soft and hard limits are
    // both set, so the child cannot raise the soft one again. A limit of 0 lets no file receive a
    // single byte.
    if (fileLimit >= 0)
        p.setChildProcessModifier([fileLimit] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{rlim_t(fileLimit), rlim_t(fileLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    // The helper binary is expected next to the test executable. Its three arguments are the kind
    // of file, the Jet source and the SQLite target.
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/jetconvert"), {what, source, target});
    HelperRun r;
    // As long as it takes: a busy machine is slow, not wrong.
    if (!p.waitForFinished(-1)) {
        // waitForFinished returns false when the process did not start or could not be waited on.
        // -2 keeps that case apart from any exit code the checks compare.
        r.code = -2;
        return r;
    }
    // A crash gives CrashExit here, and the exit code then carries no meaning;
    // damagedFilesAreRefused takes this into account.
    r.status = p.exitStatus();
    r.code = p.exitCode();
    // Only standard output is read. It is split on newlines with empty lines dropped, and lines
    // starting "progress " are kept apart, so lines[0], lines[1] and so on index what the helper
    // reported with no progress lines in between.
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        (line.startsWith(QLatin1String("progress ")) ? r.progress : r.lines) << line;
    return r;
}

// Data function shared by the tests that run once for each Jet version; the row names appear in
// the test log.
void addVersions()
{
    QTest::addColumn<Version>("version");
    QTest::newRow("Jet 3") << Version::Jet3;
    QTest::newRow("Jet 4") << Version::Jet4;
}

} // namespace

// For each slot X with an X_data partner, the _data slot fills a table of rows and QtTest runs X
// once per row, reading the columns with QFETCH. Slots without a partner run once.
class TestJetConvert : public QObject {
    Q_OBJECT
private slots:
    void recognisesJetFiles_data();
    void recognisesJetFiles();
    void readsTheWriterFiles_data() { addVersions(); }
    void readsTheWriterFiles();
    void jet3RowsOfEveryLength();
    void movedRowIsReadOnce_data();
    void movedRowIsReadOnce();
    void convertsEveryEntryFieldByField_data() { addVersions(); }
    void convertsEveryEntryFieldByField();
    void convertsListValues_data() { addVersions(); }
    void convertsListValues();
    void notesWhatTheUserShouldKnow_data() { addVersions(); }
    void notesWhatTheUserShouldKnow();
    void currencyBecomesTheNearestReal_data();
    void currencyBecomesTheNearestReal();
    void objectsBecomeFiles_data();
    void objectsBecomeFiles();
    void jet4TextForms_data();
    void jet4TextForms();
    void helperConvertsAndSaysWhatItDid();
    void damagedFilesAreRefused_data();
    void damagedFilesAreRefused();
    void fileWithoutTheTableIsRefused();
    void fieldOfAnotherKindIsRefused();
    void entriesWithoutAnIdGetNewOnes();
    void otherKindsOfNumberAndFlag();
    void twoEntriesWithOneIdAreRefused();
    void newIdsContinueAfterTheJetAutonumber();
    void everyFillLevelGivesAWholeFileOrARefusal();
};

// The signature row shows that its 19 bytes alone are enough, with no page after them. The row cut
// inside the signature and the empty file are refused. So is a file with a different word in place
// of Jet.
void TestJetConvert::recognisesJetFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("isJet");
    const Collection c3 = fixture::collection(Version::Jet3);
    QTest::newRow("Jet 3") << c3.dataFile << true;
    QTest::newRow("Jet 4") << fixture::collection(Version::Jet4).dataFile << true;
    QTest::newRow("only the signature") << QByteArray("\0\1\0\0Standard Jet DB", 19) << true;
    QTest::newRow("a later format") << QByteArray("\0\1\0\0Standard ACE DB\0", 20) << false;
    QTest::newRow("SQLite") << QByteArray("SQLite format 3\0", 16) << false;
    QTest::newRow("cut short") << QByteArray("\0\1\0\0Standard Jet", 16) << false;
    QTest::newRow("empty") << QByteArray() << false;
}

// Besides the bytes of each row, every run also checks that a path that does not exist, and a
// directory, are not taken for Jet files.
void TestJetConvert::recognisesJetFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, isJet);
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath(QStringLiteral("x.mdb")), bytes);
    QVERIFY(!path.isEmpty());
    QCOMPARE(jet::isJetFile(path), isJet);
    QVERIFY(!jet::isJetFile(dir.filePath(QStringLiteral("missing.mdb"))));
    QVERIFY(!jet::isJetFile(dir.path()));
}

// version() returns the plain number 3 or 4. The catalog gives the name in lower case, but
// columns() is asked for "DATA_TBL", so the column lookup must match names regardless of case.
void TestJetConvert::readsTheWriterFiles()
{
    // The library reads what the writer wrote: table, columns, live rows.
    QFETCH(Version, version);
    Converted t(version);
    jet::JetDatabase db(t.jetData);
    QCOMPARE(db.version(), version == Version::Jet3 ? 3 : 4);
    QCOMPARE(db.tableNames(), QStringList{QStringLiteral("data_tbl")});
    const QList<jet::JetColumn> cols = db.columns(QStringLiteral("DATA_TBL"));
    QCOMPARE(cols.size(), 2);
    QCOMPARE(cols[0].name, QStringLiteral("Data"));
    QCOMPARE(cols[0].type, int(jet::JetType::Text));
    QStringList seen;
    // readRows calls the function once per live row, in file order. A null value and an empty text
    // are told apart in seen as "<null>" and an empty string.
    db.readRows(QStringLiteral("data_tbl"), [&](const QList<jet::JetValue>& row) {
        seen << (row[0].isNull() ? QStringLiteral("<null>") : row[0].text);
    });
    // The deleted row is left out; the moved row is read once, in its old
    // place, from where it now lies.
    QStringList want{QStringLiteral("Österreich"), QStringLiteral("€ 5"),  QString(),
                     QStringLiteral("<null>"),     QStringLiteral("Gold"), QStringLiteral("Bronze")};
    if (version == Version::Jet4)
        want << QStringLiteral("Ελλάδα");
    QCOMPARE(seen, want);
}

// Lengths run 0, 3, …, 759, which gives 254 rows. Each row spreads its length over a (up to 255
// characters), b (up to the next 255) and the Memo kept in the row (the rest, up to 249). Length
// 600, for instance, gives 255 a, 255 b and 90 c. Both 255 and 510 are multiples of 3, so the
// steps land exactly on each split.
void TestJetConvert::jet3RowsOfEveryLength()
{
    // Jet 3 offsets are one byte: rows past 256 and 512 bytes need jump
    // entries, some of them the placeholder the row's length asks for.
    jetwriter::Table t{QStringLiteral("data_tbl"),
                       {{QStringLiteral("Data"), jetwriter::Type::Text, 255},
                        {QStringLiteral("List_Update"), jetwriter::Type::Text, 255},
                        {QStringLiteral("Note"), jetwriter::Type::Memo}},
                       {}};
    QStringList want;
    for (int length = 0; length < 760; length += 3) {
        const QString a = QString(qMin(length, 255), u'a');
        const QString b = QString(qMin(qMax(length - 255, 0), 255), u'b');
        const QString c = QString(qMax(length - 510, 0), u'c');
        t.rows << jetwriter::Row{{jetwriter::Value(QVariant(a)), jetwriter::Value(QVariant(b)),
                                  jetwriter::Value(QVariant(c), jetwriter::Storage::InRow)}};
        want << a + u'|' + b + u'|' + c;
    }
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath(QStringLiteral("Data.mdb")), jetwriter::write(Version::Jet3, {t}));
    jet::JetDatabase db(path);
    QStringList seen;
    db.readRows(QStringLiteral("data_tbl"), [&](const QList<jet::JetValue>& row) {
        seen << row[0].text + u'|' + row[1].text + u'|' + row[2].text;
    });
    QCOMPARE(seen.size(), want.size());
    // The check stops at the first row that differs. It names that row and its character count,
    // which is the expected size minus the two '|' separators.
    for (qsizetype i = 0; i < want.size(); ++i)
        QVERIFY2(seen[i] == want[i],
                 qPrintable(QStringLiteral("row %1 of %2 characters").arg(i).arg(want[i].size() - 2)));
}

// Each version runs once with the moved row's new place marked deleted and once without, so the
// reader cannot rely on the mark to skip it.
void TestJetConvert::movedRowIsReadOnce_data()
{
    QTest::addColumn<Version>("version");
    QTest::addColumn<bool>("marked");
    QTest::newRow("Jet 3, new place marked deleted") << Version::Jet3 << true;
    QTest::newRow("Jet 3, new place not marked") << Version::Jet3 << false;
    QTest::newRow("Jet 4, new place marked deleted") << Version::Jet4 << true;
    QTest::newRow("Jet 4, new place not marked") << Version::Jet4 << false;
}

void TestJetConvert::movedRowIsReadOnce()
{
    QFETCH(Version, version);
    QFETCH(bool, marked);
    jetwriter::Table t{QStringLiteral("data_tbl"),
                       {{QStringLiteral("Data"), jetwriter::Type::Text, 40},
                        {QStringLiteral("List_Update"), jetwriter::Type::Text, 40}},
                       {}};
    // Three rows with the middle one moved. Whichever way its new place is marked, it must be read
    // exactly once and in its old position, between "first" and "last".
    for (const char* d : {"first", "moved", "last"}) {
        jetwriter::Row r{
            {jetwriter::Value(QVariant(QLatin1String(d))), jetwriter::Value(QVariant(QStringLiteral("Metal")))}};
        r.moved = QLatin1String(d) == QLatin1String("moved");
        r.movedMarked = marked;
        t.rows << r;
    }
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath(QStringLiteral("Data.mdb")), jetwriter::write(version, {t}));
    jet::JetDatabase db(path);
    QStringList seen;
    db.readRows(QStringLiteral("data_tbl"), [&](const QList<jet::JetValue>& row) { seen << row[0].text; });
    QCOMPARE(seen, (QStringList{QStringLiteral("first"), QStringLiteral("moved"), QStringLiteral("last")}));
}

// The fixture's ID picks each converted row: a deleted entry must leave none, a live one exactly
// one. Every field of store::kEntryFields is then compared through storedValue and mismatch.
// Problems are gathered rather than failing at the first, so one run lists every difference, one
// per line. The entry count is checked both in the summary and with a count(*) on ferlo.
void TestJetConvert::convertsEveryEntryFieldByField()
{
    QFETCH(Version, version);
    Converted t(version);
    t.convert();
    QCOMPARE(t.entrySummary.rows, t.c.liveEntries);
    QCOMPARE(t.entrySummary.objects, t.c.objects);
    QCOMPARE(testsupport::query(t.entries, QStringLiteral("SELECT count(*) FROM ferlo")).toLongLong(), t.c.liveEntries);

    QStringList problems;
    for (const fixture::Entry& e : t.c.entries) {
        const qint64 id = e.expected.value(QStringLiteral("ID")).value.toLongLong();
        const int rows =
            testsupport::query(t.entries, QStringLiteral("SELECT count(*) FROM ferlo WHERE ID = ?1"), {id}).toInt();
        if (e.deleted) {
            if (rows != 0)
                problems << QStringLiteral("deleted entry %1 was converted").arg(id);
            continue;
        }
        if (rows != 1) {
            problems << QStringLiteral("entry %1 is there %2 times").arg(id).arg(rows);
            continue;
        }
        for (const store::FieldDef& f : store::kEntryFields) {
            const QString field = store::latin1(f.name);
            const Stored got = storedValue(t.entries, QStringLiteral("ferlo"), field, QStringLiteral("ID = ?1"), id);
            const QString why = mismatch(e.expected.value(field), got);
            if (!why.isEmpty())
                problems << QStringLiteral("entry %1, %2: %3").arg(id).arg(field, why);
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    // The Jet file was only read.
    QCOMPARE(readFile(t.jetEntries), t.c.entriesFile);
}

// All three columns are read in rowid order and zipped into "type:Data/List_Update". The
// expectation walks the fixture's live list values in their order, so the conversion must keep
// both the values and their order. A NULL Data gives typeof "null" and an empty string, which
// matches the "null:" built from an invalid fixture value.
void TestJetConvert::convertsListValues()
{
    QFETCH(Version, version);
    Converted t(version);
    t.convert();
    QCOMPARE(t.dataSummary.rows, t.c.liveListValues);
    const QVariantList data =
        testsupport::queryColumn(t.data, QStringLiteral("SELECT Data FROM data_tbl ORDER BY rowid"));
    const QVariantList kinds =
        testsupport::queryColumn(t.data, QStringLiteral("SELECT typeof(Data) FROM data_tbl ORDER BY rowid"));
    const QVariantList lists =
        testsupport::queryColumn(t.data, QStringLiteral("SELECT List_Update FROM data_tbl ORDER BY rowid"));
    QStringList got, want;
    for (qsizetype i = 0; i < data.size(); ++i)
        got << kinds[i].toString() + u':' + data[i].toString() + u'/' + lists[i].toString();
    QList<const fixture::Entry*> live;
    for (const fixture::Entry& e : t.c.listValues)
        if (!e.deleted)
            live << &e;
    for (const fixture::Entry* e : live) {
        const QVariant d = e->expected.value(QStringLiteral("Data")).value;
        want << (d.isValid() ? QStringLiteral("text:") + d.toString() : QStringLiteral("null:")) + u'/' +
                    e->expected.value(QStringLiteral("List_Update")).value.toString();
    }
    QCOMPARE(got, want);
    QCOMPARE(readFile(t.jetData), t.c.dataFile);
}

// The Entries summary must name the field "Insured" in quotes and the entry with ID 5. The Data
// file must produce no notes at all.
void TestJetConvert::notesWhatTheUserShouldKnow()
{
    QFETCH(Version, version);
    Converted t(version);
    t.convert();
    const QString notes = t.entrySummary.notes.join(u'\n');
    QVERIFY2(notes.contains(QStringLiteral("\"Insured\"")), qPrintable(notes));
    // Only the largest amounts cannot be held exactly as a REAL.
    QVERIFY2(notes.contains(QStringLiteral("(ID 5)")), qPrintable(notes));
    QVERIFY(t.dataSummary.notes.isEmpty());
}

// Each row gives an amount in ten-thousandths, its exact decimal text and the expected exactness
// flag. 1125899906842623 is 2^50 − 1. The two extremes of qlonglong are expected not to be exact.
void TestJetConvert::currencyBecomesTheNearestReal_data()
{
    QTest::addColumn<qlonglong>("tenThousandths");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<bool>("exact");
    QTest::newRow("zero") << 0LL << QStringLiteral("0") << true;
    QTest::newRow("smallest") << 1LL << QStringLiteral("0.0001") << true;
    QTest::newRow("smallest below zero") << -1LL << QStringLiteral("-0.0001") << true;
    QTest::newRow("a price") << 123456789LL << QStringLiteral("12345.6789") << true;
    // This row expects exact although no double equals 0.1, so the flag cannot mean that the real
    // equals the decimal itself.
    QTest::newRow("a tenth, which no REAL is") << 1000LL << QStringLiteral("0.1") << true;
    QTest::newRow("largest held exactly") << 1125899906842623LL << QStringLiteral("112589990684.2623") << true;
    QTest::newRow("largest") << std::numeric_limits<qlonglong>::max() << QStringLiteral("922337203685477.5807")
                             << false;
    QTest::newRow("smallest of all") << std::numeric_limits<qlonglong>::min() << QStringLiteral("-922337203685477.5808")
                                     << false;
    // A double division would round 2^53 + 1 to 2^53 first, then divide.
    QTest::newRow("past 2^53") << 9007199254740993LL << QStringLiteral("900719925474.0993") << false;
}

void TestJetConvert::currencyBecomesTheNearestReal()
{
    QFETCH(qlonglong, tenThousandths);
    QFETCH(QString, decimal);
    QFETCH(bool, exact);
    QCOMPARE(jet::currencyText(tenThousandths), decimal);
    const double d = jet::currencyToReal(tenThousandths);
    const double nearest = decimal.toDouble();
    QVERIFY2(std::memcmp(&d, &nearest, sizeof d) == 0, qPrintable(QString::number(d, 'g', 17)));
    QCOMPARE(jet::currencyKeptExactly(tenThousandths, d), exact);
}

// Each row gives an OLE value, then the file name, media type and bytes the object must have. A
// recognised class yields only its native data, trimmed to the bitmap itself when bytes follow it.
// Bare PNG and GIF data is recognised with no OLE wrapping. A package takes its label as the file
// name. Anything not understood is kept whole, under a name ending in .ole and as
// application/octet-stream: an unknown class, a text that merely starts with BM, a value cut
// short, or a package that does not parse.
void TestJetConvert::objectsBecomeFiles_data()
{
    QTest::addColumn<QByteArray>("ole");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("mediaType");
    QTest::addColumn<QByteArray>("data");
    const QByteArray bmp = fixture::bitmap(3, 2);
    const QByteArray wav = fixture::wave(10);
    const QByteArray png = fixture::png(100);
    QTest::newRow("bitmap in a Paint object") << jetwriter::oleObject("Paint.Picture", bmp)
                                              << QStringLiteral("Picture.bmp") << QStringLiteral("image/bmp") << bmp;
    QTest::newRow("bitmap with bytes after it") << jetwriter::oleObject("PBrush", bmp + QByteArray(7, 'x'))
                                                << QStringLiteral("Picture.bmp") << QStringLiteral("image/bmp") << bmp;
    QTest::newRow("sound recording") << jetwriter::oleObject("SoundRec", wav) << QStringLiteral("Sound.wav")
                                     << QStringLiteral("audio/x-wav") << wav;
    QTest::newRow("packaged file") << jetwriter::oleObject(
                                          "Package", jetwriter::package(QStringLiteral("Münze.png"),
                                                                        QStringLiteral("D:\\Bilder\\Münze.png"), png))
                                   << QStringLiteral("Münze.png") << QStringLiteral("image/png") << png;
    QTest::newRow("bare PNG") << png << QStringLiteral("Picture.png") << QStringLiteral("image/png") << png;
    QTest::newRow("bare GIF") << QByteArray("GIF87a......") << QStringLiteral("Picture.gif")
                              << QStringLiteral("image/gif") << QByteArray("GIF87a......");
    // The unknown class keeps its own name, with .ole added, as the file name.
    const QByteArray unknown = jetwriter::oleObject("Excel.Sheet.8", QByteArray("\xD0\xCF\x11\xE0", 4) + "sheet");
    QTest::newRow("unknown kind") << unknown << QStringLiteral("Excel.Sheet.8.ole")
                                  << QStringLiteral("application/octet-stream") << unknown;
    const QByteArray text("BM but only a text that starts like a bitmap, nothing more");
    QTest::newRow("text that starts with BM")
        << text << QStringLiteral("Object.ole") << QStringLiteral("application/octet-stream") << text;
    // chop removes as many bytes from the end as the bitmap holds, so the header still announces
    // native data that is no longer there.
    QByteArray cut = jetwriter::oleObject("PBrush", bmp);
    cut.chop(bmp.size()); // the native data runs past the end
    QTest::newRow("cut short") << cut << QStringLiteral("Object.ole") << QStringLiteral("application/octet-stream")
                               << cut;
    QByteArray badPackage = jetwriter::oleObject("Package", QByteArray("\x02\0no end", 9));
    QTest::newRow("damaged package") << badPackage << QStringLiteral("Package.ole")
                                     << QStringLiteral("application/octet-stream") << badPackage;
}

// Whatever the input, the result must be an embedded object that store::encodeObject accepts, so
// even a fallback can be stored.
void TestJetConvert::objectsBecomeFiles()
{
    QFETCH(QByteArray, ole);
    QFETCH(QString, fileName);
    QFETCH(QString, mediaType);
    QFETCH(QByteArray, data);
    const store::EntryObject o = jet::objectFromOle(ole);
    QCOMPARE(o.kind, store::EntryObject::Kind::Embedded);
    QCOMPARE(o.fileName, fileName);
    QCOMPARE(o.mediaType, mediaType);
    QCOMPARE(o.data, data);
    QVERIFY(store::encodeObject(o).ok());
}

// Each row pairs stored Jet 4 bytes with the text they must decode to. Plain text is two bytes per
// character, low byte first. A value starting with FF FE is compressed: characters are one byte
// each until a zero byte switches to two-byte units, and the next zero switches back. In the
// "switching" row that reads 'a', then € as one two-byte unit, then 'b'. The marker alone decodes
// to an empty text, and an odd byte left at the end of plain text is dropped.
void TestJetConvert::jet4TextForms_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("text");
    QTest::newRow("UCS-2") << QByteArray("A\0\xAC\x20", 4) << QStringLiteral("A€");
    QTest::newRow("compressed") << QByteArray("\xFF\xFE"
                                              "abc",
                                              5)
                                << QStringLiteral("abc");
    QTest::newRow("compressed, switching") << QByteArray("\xFF\xFE"
                                                         "a\0\xAC\x20\0b",
                                                         8)
                                           << QStringLiteral("a€b");
    QTest::newRow("compressed, ending wide") << QByteArray("\xFF\xFE\0\xAC\x20", 5) << QStringLiteral("€");
    QTest::newRow("compressed, empty") << QByteArray("\xFF\xFE", 2) << QString();
    QTest::newRow("a stray last byte") << QByteArray("A\0B", 3) << QStringLiteral("A");
}

void TestJetConvert::jet4TextForms()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, text);
    QCOMPARE(jet::decodeJet4Text(stored), text);
}

// Runs the real helper process on a Jet 4 Entries file. It must exit normally with 0, report rows
// and objects on its first two lines and a note on the third, leave a converted Country that can
// be read back, and leave the source unchanged.
void TestJetConvert::helperConvertsAndSaysWhatItDid()
{
    Converted t(Version::Jet4);
    const HelperRun r = runHelper(QStringLiteral("entries"), t.jetEntries, t.entries);
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.lines.value(0), QStringLiteral("rows %1").arg(t.c.liveEntries));
    QCOMPARE(r.lines.value(1), QStringLiteral("objects %1").arg(t.c.objects));
    QVERIFY(r.lines.value(2).startsWith(QStringLiteral("note ")));
    QCOMPARE(testsupport::query(t.entries, QStringLiteral("SELECT Country FROM ferlo WHERE ID = 2")).toString(),
             QStringLiteral("Österreich"));
    QCOMPARE(readFile(t.jetEntries), t.c.entriesFile);
    // It said how far it was, ending at every row.
    QVERIFY(!r.progress.isEmpty());
    // %1 used twice puts the live entry count in both places, so the last report must give the
    // same number for both.
    QCOMPARE(r.progress.last(), QStringLiteral("progress %1 %1").arg(t.c.liveEntries));
}

// The first check makes sure the fixture leaves a gap between the highest kept ID and the
// autonumber, so the second check can tell the two rules apart. With an autonumber of 40 and a
// highest kept ID of 30, the new row must get 40 or more, not 31.
void TestJetConvert::newIdsContinueAfterTheJetAutonumber()
{
    Converted t(Version::Jet3);
    t.convert();
    QVERIFY(testsupport::query(t.entries, QStringLiteral("SELECT max(ID) FROM ferlo")).toLongLong() < t.c.autoNumber);
    // Only Number is given, so the ID comes from the converted table itself.
    testsupport::query(t.entries, QStringLiteral("INSERT INTO ferlo (Number) VALUES ('Added later')"));
    // The IDs the old program gave to entries it deleted since are not given
    // again.
    QVERIFY(testsupport::query(t.entries, QStringLiteral("SELECT ID FROM ferlo WHERE Number = 'Added later'"))
                .toLongLong() > t.c.autoNumber - 1);
}

// A first run without a limit gives the size of a whole result and the Notes of the entry with the
// highest ID; both serve as the reference for every later run. clear() removes the database with
// its -wal, -shm and -journal companions.
void TestJetConvert::everyFillLevelGivesAWholeFileOrARefusal()
{
    Converted t(Version::Jet4);
    const HelperRun full = runHelper(QStringLiteral("entries"), t.jetEntries, t.entries);
    QCOMPARE(full.code, 0);
    const qint64 size = QFileInfo(t.entries).size();
    const QVariant lastNotes =
        testsupport::query(t.entries, QStringLiteral("SELECT Notes FROM ferlo ORDER BY ID DESC LIMIT 1"));
    const auto clear = [&] {
        for (const char* companion : {"", "-wal", "-shm", "-journal"})
            QFile::remove(t.entries + QLatin1String(companion));
    };
    // The unlimited run's files are removed too, so the first limited run starts with no target at
    // all.
    clear();
    // A disk that fills at every point of the conversion: success is said
    // only of a file that stands alone, is sound and holds every entry; any
    // other end is a refusal that leaves no file.
    int whole = 0, refused = 0;
    // Limits step by 1024 bytes from 0 up to 8192 past the full size. For a result of 51 200 bytes
    // that is 0, 1024, …, 59 392, which is 59 runs. whole > 0 and refused > 0 after the loop check
    // that both kinds of ending occurred.
    for (qint64 limit = 0; limit <= size + 8192; limit += 1024) {
        const HelperRun r = runHelper(QStringLiteral("entries"), t.jetEntries, t.entries, limit);
        QCOMPARE(r.status, QProcess::NormalExit);
        if (r.code == 0) {
            ++whole;
            // A success must pass checkWhole with the live entry count and must end with the same
            // last Notes as the unlimited run, so a file that is cut short but still readable does
            // not count as whole.
            const QString problem = store::Database::checkWhole(t.entries, QStringLiteral("ferlo"), t.c.liveEntries);
            QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("limit %1: %2").arg(limit).arg(problem)));
            QCOMPARE(testsupport::query(t.entries, QStringLiteral("SELECT Notes FROM ferlo ORDER BY ID DESC LIMIT 1")),
                     lastNotes);
        } else {
            ++refused;
            // A refusal must use the protocol's refusal code, say "error " first, and leave
            // neither the database nor its -wal or -journal file behind. The -shm file is not
            // checked here, only removed by clear().
            QCOMPARE(r.code, jet::protocol::kRefused);
            QVERIFY2(r.lines.value(0).startsWith(QStringLiteral("error ")), qPrintable(r.lines.join(u'|')));
            for (const char* companion : {"", "-wal", "-journal"})
                QVERIFY2(!QFileInfo::exists(t.entries + QLatin1String(companion)),
                         qPrintable(QStringLiteral("limit %1 left %2").arg(limit).arg(QLatin1String(companion))));
        }
        clear();
    }
    QVERIFY(whole > 0);
    QVERIFY(refused > 0);
    // After all the interrupted runs, the source must still be byte for byte what the fixture
    // wrote.
    QCOMPARE(readFile(t.jetEntries), t.c.entriesFile);
}

// For each version, the good Entries file is damaged in five ways. Pages are 2048 bytes for Jet 3
// and 4096 for Jet 4. Only the noise row may crash the helper; every other row must end in a clean
// refusal.
void TestJetConvert::damagedFilesAreRefused_data()
{
    QTest::addColumn<Version>("version");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("mayCrash"); // damage the library itself may not survive
    for (const Version v : {Version::Jet3, Version::Jet4}) {
        const QByteArray good = fixture::collection(v).entriesFile;
        const int page = v == Version::Jet3 ? 2048 : 4096;
        const char* name = v == Version::Jet3 ? "Jet 3" : "Jet 4";
        // mayCrash defaults to false, so only a row that passes true may end with a crash.
        const auto row = [&](const char* what, const QByteArray& bytes, bool mayCrash = false) {
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name), QLatin1String(what))))
                << v << bytes << mayCrash;
        };
        row("only the header page", good.left(page));
        row("cut inside the data", good.left(good.size() / 2));
        // Reads the four bytes at at as an unsigned 32-bit number, low byte first.
        const auto le32 = [](const QByteArray& b, int at) {
            return quint32(uchar(b[at])) | (quint32(uchar(b[at + 1])) << 8) | (quint32(uchar(b[at + 2])) << 16) |
                   (quint32(uchar(b[at + 3])) << 24);
        };
        // rco is 8 for Jet 3 and 12 for Jet 4. The two bytes at rco + 2 and rco + 3 are read below
        // as the start of the first row, low byte first.
        const int rco = v == Version::Jet3 ? 8 : 12;
        const int pages = int(good.size() / page);
        // ferlo's definition is page 3; its first data page gets a row table
        // that points past the page.
        QByteArray wild = good;
        // A data page is taken as one whose first byte is 0x01 and whose four bytes at 4 hold 3,
        // the page of ferlo's definition. Its first row start becomes 0x1FF0, which is 8176 and
        // past the end of a page of either size. Only the first such page is changed.
        for (int p = 4; p < pages; ++p)
            if (good[p * page] == 0x01 && le32(good, p * page + 4) == 3) {
                wild[p * page + rco + 2] = char(0xF0);
                wild[p * page + rco + 3] = char(0x1F);
                break;
            }
        row("row table past its page", wild);
        // A long value whose chain of pieces runs in a circle.
        QByteArray circle = good;
        // Pages whose bytes 4 to 7 read "LVAL" are searched. On each, the first row's start is
        // read with the top three bits masked off, giving at most 8191. That row's first four
        // bytes are taken as the pointer to the next piece: the page in the upper 24 bits, the row
        // in the low 8.
        for (int p = 4; p < pages; ++p) {
            const int at = p * page;
            if (good.mid(at + 4, 4) != "LVAL")
                continue;
            const int rowStart = (uchar(good[at + rco + 2]) | (uchar(good[at + rco + 3]) << 8)) & 0x1FFF;
            const quint32 next = le32(good, at + rowStart);
            // Only a pointer to another existing LVAL page is changed, so the damage forms a loop
            // rather than a pointer to nowhere.
            if (next == 0 || int(next >> 8) >= pages || good.mid(int(next >> 8) * page + 4, 4) != "LVAL")
                continue;
            // The pointer is replaced, low byte first, by one to row 0 of this same page, so the
            // chain returns to its start after one piece.
            const quint32 self = quint32(p) << 8;
            for (int i = 0; i < 4; ++i)
                circle[at + rowStart + i] = char((self >> (8 * i)) & 0xFF);
            break;
        }
        // Fails if no long value with a second piece was found, so the circle row cannot quietly
        // test an undamaged file.
        QVERIFY(circle != good);
        row("long value in a circle", circle);
        QByteArray noise = good;
        // Every byte from page 3 on becomes (i × 7919) >> 3, cut to a byte. This fixed pattern
        // keeps pages 0 to 2, the header, usage maps and catalog, while every later page is
        // nonsense.
        for (int i = 3 * page; i < noise.size(); ++i)
            noise[i] = char((i * 7919) >> 3);
        row("pages of noise", noise, true);
    }
}

// A damaged file must never convert: a normal end with code 0 fails. Unless the row allows a crash
// and one happened, the run must end normally with kRefused and an "error " line. In every case no
// target may be left and the source must be unchanged. The version only names the row.
void TestJetConvert::damagedFilesAreRefused()
{
    QFETCH(Version, version);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, mayCrash);
    Q_UNUSED(version);
    QTemporaryDir dir;
    const QString source = writeFile(dir.filePath(QStringLiteral("Entries.MDB")), bytes);
    const QString target = dir.filePath(QStringLiteral("Entries.MDB.converting"));
    const HelperRun r = runHelper(QStringLiteral("entries"), source, target);
    QVERIFY2(r.code != 0 || r.status != QProcess::NormalExit, "a damaged file was converted");
    if (!mayCrash || r.status == QProcess::NormalExit) {
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.code, jet::protocol::kRefused);
        QVERIFY2(r.lines.value(0).startsWith(QStringLiteral("error ")), qPrintable(r.lines.join(u'\n')));
    }
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(readFile(source), bytes);
}

// The Data file's bytes are written under the Entries name. convertJetFile must throw JetError
// with exactly this message and create no target; reaching QFAIL means it returned instead.
void TestJetConvert::fileWithoutTheTableIsRefused()
{
    QTemporaryDir dir;
    const QString source =
        writeFile(dir.filePath(QStringLiteral("Entries.MDB")), fixture::collection(Version::Jet4).dataFile);
    const QString target = dir.filePath(QStringLiteral("new"));
    try {
        jet::convertJetFile(jet::CollectionFile::Entries, source, target);
        QFAIL("a file without ferlo was converted");
    } catch (const jet::JetError& e) {
        QCOMPARE(e.message(), QStringLiteral("The file holds no table \"ferlo\"; it is not a collection of entries."));
    }
    QVERIFY(!QFileInfo::exists(target));
}

// A Data column of Date/Time holding one value. The Data file's conversion must refuse this kind
// with this message rather than make text of it, and must leave no target.
void TestJetConvert::fieldOfAnotherKindIsRefused()
{
    jetwriter::Table t{
        QStringLiteral("data_tbl"),
        {{QStringLiteral("Data"), jetwriter::Type::DateTime}, {QStringLiteral("List_Update"), jetwriter::Type::Text}},
        {jetwriter::Row{{jetwriter::Value(QVariant(36526.0)), jetwriter::Value(QVariant(QStringLiteral("Date")))}}}};
    QTemporaryDir dir;
    const QString source = writeFile(dir.filePath(QStringLiteral("Data.mdb")), jetwriter::write(Version::Jet3, {t}));
    const QString target = dir.filePath(QStringLiteral("new"));
    try {
        jet::convertJetFile(jet::CollectionFile::Data, source, target);
        QFAIL("a Date/Time field was converted into a text");
    } catch (const jet::JetError& e) {
        QCOMPARE(e.message(),
                 QStringLiteral("The field \"Data\" holds Date/Time values, which the program cannot keep in it."));
    }
    QVERIFY(!QFileInfo::exists(target));
}

namespace {

// A small ferlo: ID and Number only.
QString smallEntries(const QDir& dir, const QList<std::pair<QVariant, QString>>& rows)
{
    // Writes a Jet 4 file whose ferlo has only ID, a Long Integer, and Number, a Text of 10
    // characters. Each pair becomes one row, in order, and an invalid QVariant writes a missing
    // ID. Returns the path, or an empty string if the write failed.
    jetwriter::Table t{
        QStringLiteral("ferlo"),
        {{QStringLiteral("ID"), jetwriter::Type::LongInteger}, {QStringLiteral("Number"), jetwriter::Type::Text, 10}},
        {}};
    for (const auto& [id, number] : rows)
        t.rows << jetwriter::Row{{jetwriter::Value(id), jetwriter::Value(QVariant(number))}};
    return writeFile(dir.filePath(QStringLiteral("Entries.MDB")), jetwriter::write(Version::Jet4, {t}));
}

} // namespace

void TestJetConvert::entriesWithoutAnIdGetNewOnes()
{
    // New IDs come after every kept one, so none is taken twice.
    QTemporaryDir dir;
    // "first" has no ID and comes first in the file, yet it gets 8, one past the highest kept ID
    // 7, rather than the free number 2. Ordered by ID it therefore comes last. The summary counts
    // all three rows and gives exactly one note.
    const QString source = smallEntries(QDir(dir.path()), {{QVariant(), QStringLiteral("first")},
                                                           {QVariant(qlonglong(1)), QStringLiteral("one")},
                                                           {QVariant(qlonglong(7)), QStringLiteral("seven")}});
    const QString target = dir.filePath(QStringLiteral("new"));
    const jet::ConversionSummary s = jet::convertJetFile(jet::CollectionFile::Entries, source, target);
    QCOMPARE(s.rows, 3);
    QCOMPARE(testsupport::queryColumn(target, QStringLiteral("SELECT ID || ' ' || Number FROM ferlo ORDER BY ID")),
             (QVariantList{QStringLiteral("1 one"), QStringLiteral("7 seven"), QStringLiteral("8 first")}));
    QCOMPARE(s.notes, QStringList{QStringLiteral("1 entry had no ID; the program gave it a new ID.")});
}

void TestJetConvert::otherKindsOfNumberAndFlag()
{
    // A file may keep a field as another kind than ours; what it means is kept.
    using jetwriter::Type;
    jetwriter::Table t{QStringLiteral("ferlo"),
                       {{QStringLiteral("ID"), Type::Integer},
                        {QStringLiteral("Copy"), Type::Boolean},
                        {QStringLiteral("Diameter"), Type::Single},
                        {QStringLiteral("Number"), Type::LongInteger},
                        {QStringLiteral("Topic"), Type::Currency},
                        {QStringLiteral("Quantity"), Type::Double},
                        {QStringLiteral("Purchase"), Type::Single},
                        {QStringLiteral("Present_day"), Type::Byte}},
                       {}};
    const auto row = [](qlonglong id, bool copy, double diameter, qlonglong number, qlonglong topic, double quantity,
                        double purchase, qlonglong present) {
        return jetwriter::Row{{jetwriter::Value(QVariant(id)), jetwriter::Value(QVariant(copy)),
                               jetwriter::Value(QVariant(diameter)), jetwriter::Value(QVariant(number)),
                               jetwriter::Value(QVariant(topic)), jetwriter::Value(QVariant(quantity)),
                               jetwriter::Value(QVariant(purchase)), jetwriter::Value(QVariant(present))}};
    };
    t.rows << row(1, true, 38.6, 42, 125000, 5.0, 12.3, 255) << row(2, false, 0.1, -7, -1, -3.0, 1e-3, 0);
    QTemporaryDir dir;
    const QString source = writeFile(dir.filePath(QStringLiteral("Entries.MDB")), jetwriter::write(Version::Jet3, {t}));
    const QString target = dir.filePath(QStringLiteral("new"));
    jet::convertJetFile(jet::CollectionFile::Entries, source, target);
    const QString sql = QStringLiteral(
        "SELECT Copy || '|' || Diameter || '|' || Number || '|' || Topic || '|' || typeof(Quantity) || Quantity || '|' "
        "|| typeof(Purchase) || '|' || typeof(Present_day) || Present_day FROM ferlo ORDER BY ID");
    // What the expected strings show: Yes/No becomes "Yes" or "No"; the Single 38.6 reads 38.6,
    // not its widened float value; Currency 125000 ten-thousandths becomes 12.5 and -1 becomes
    // -0.0001. A whole Double such as 5.0 is kept as integer 5. The Single Purchase is kept as a
    // real, and so is the Byte Present_day, with 255 showing as 255.0.
    QCOMPARE(testsupport::queryColumn(target, sql),
             (QVariantList{QStringLiteral("Yes|38.6|42|12.5|integer5|real|real255.0"),
                           QStringLiteral("No|0.1|-7|-0.0001|integer-3|real|real0.0")}));
    // QCOMPARE on doubles allows only a tiny relative difference, far smaller than the gap between
    // 12.3 and 12.3f widened to double, so this checks that the Single came out as 12.3 itself.
    QCOMPARE(testsupport::query(target, QStringLiteral("SELECT Purchase FROM ferlo WHERE ID = 1")).toDouble(), 12.3);
    QCOMPARE(testsupport::query(target, QStringLiteral("SELECT Purchase FROM ferlo WHERE ID = 2")).toDouble(), 1e-3);

    // A Double that is not whole has no place in a whole-number field.
    t.rows = {row(1, true, 1, 1, 1, 2.5, 1, 1)};
    const QString fractional =
        writeFile(dir.filePath(QStringLiteral("Fraction.MDB")), jetwriter::write(Version::Jet4, {t}));
    try {
        jet::convertJetFile(jet::CollectionFile::Entries, fractional, target);
        QFAIL("2.5 was converted into a whole number");
    } catch (const jet::JetError& e) {
        QCOMPARE(
            e.message(),
            QStringLiteral("The field \"Quantity\" of the entry with ID 1 holds a value that is not a whole number."));
    }
}

// Both rows carry ID 4. The conversion must throw with this message and leave no target file.
void TestJetConvert::twoEntriesWithOneIdAreRefused()
{
    QTemporaryDir dir;
    const QString source = smallEntries(QDir(dir.path()), {{QVariant(qlonglong(4)), QStringLiteral("a")},
                                                           {QVariant(qlonglong(4)), QStringLiteral("b")}});
    const QString target = dir.filePath(QStringLiteral("new"));
    try {
        jet::convertJetFile(jet::CollectionFile::Entries, source, target);
        QFAIL("two entries with one ID were converted");
    } catch (const jet::JetError& e) {
        QCOMPARE(e.message(),
                 QStringLiteral("Two entries have the ID 4; the program needs every entry's ID to be different."));
    }
    QVERIFY(!QFileInfo::exists(target));
}

QTEST_MAIN(TestJetConvert)
#include "tst_jetconvert.moc"
