// Speed of the record-set engine against plain SQLite on the same file, at
// 10,000, 100,000 and 1,000,000 entries, and of the report engine writing a
// PDF of 10,000 entries (or of the whole collection when it is smaller).
//   bench_store [--sizes=10000,100000,1000000] [google benchmark flags]
// Collections are generated once into the folder named by TOLVANE_BENCH_DIR
// (default: bench-data beside the program) and reused.

#include "browser/browsermodel.h"
#include "browser/columns.h"
#include "mainset.h"
#include "reports/engine.h"
#include "reports/painter.h"
#include "reports/reportdocument.h"
#include "statistics/tally.h"
#include "store/collectionfolder.h"
#include "store/database.h"
#include "store/fields.h"
#include "store/findindex.h"
#include "store/orderindex.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "store/texts.h"
#include "tools/collectiongen.h"
#include "transfer/csvio.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <sqlite3.h>

namespace {

QString dataDir()
{
    const QString d = qEnvironmentVariableIsSet("TOLVANE_BENCH_DIR")
                          ? qEnvironmentVariable("TOLVANE_BENCH_DIR")
                          : QCoreApplication::applicationDirPath() + QStringLiteral("/bench-data");
    QDir().mkpath(d);
    return d;
}

qint64 entriesIn(const QString& file);

// The collection of n entries, generated when it is missing. The benchmarks
// that add entries take them away again; a file left larger or smaller (a run
// stopped halfway) is found on its first use and made again, so that every
// figure is of the size it names.
QString collection(qint64 n)
{
    const QString path = dataDir() + QStringLiteral("/Entries-%1.MDB").arg(n);
    static std::set<qint64> checked;
    if (checked.insert(n).second && QFile::exists(path)) {
        if (entriesIn(path) != n) {
            std::fprintf(stderr, "the collection of %lld entries holds %lld: made again\n", n, entriesIn(path));
            for (const char* companion : {"", "-wal", "-shm"})
                QFile::remove(path + QLatin1String(companion));
        } else {
            // Measured as it was made: without a find index (a find of an
            // earlier version may have begun one).
            auto db = store::Database::open(path);
            if (store::findindex::state(*db, QStringLiteral("ferlo")) != store::findindex::State::Missing)
                store::findindex::remove(*db);
            // Nor with the order indexes an earlier version made.
            const QVariantList names = [&] {
                QVariantList out;
                store::Statement st(db->handle(),
                                    QStringLiteral("SELECT name FROM sqlite_master WHERE type = "
                                                   "'index' AND name LIKE 'tolvane\\_order\\_%' ESCAPE '\\'"));
                while (st.step())
                    out << st.column(0);
                return out;
            }();
            for (const QVariant& name : names)
                db->exec(u"DROP INDEX " + store::quotedName(name.toString()));
        }
    }
    if (!QFile::exists(path)) {
        std::fprintf(stderr, "generating %lld entries...\n", n);
        QString error;
        const QString lists = QStringLiteral(TOLVANE_SOURCE_DIR "/data/picklists.tsv");
        if (!collectiongen::generate(path + u".tmp", n, 7, lists, &error) || !QFile::rename(path + u".tmp", path))
            qFatal("%s", qPrintable(error));
    }
    return path;
}

// A fresh copy of the collection of n entries beside path, to be made into
// the file at path; its name.
QString copyToMake(qint64 n, const QString& path)
{
    const QString tmp = path + u".tmp";
    for (const char* companion : {"", "-wal", "-shm"})
        QFile::remove(tmp + QLatin1String(companion));
    if (!store::Database::settle(collection(n)) || !QFile::copy(collection(n), tmp))
        qFatal("the collection of %lld entries could not be copied", n);
    return tmp;
}

// A copy of the collection of n entries with its find index, made once: the
// file the program keeps after its first find. The other benchmarks use the
// file without it, so that both are measured in one run.
QString indexedCollection(qint64 n)
{
    const QString path = dataDir() + QStringLiteral("/Entries-%1-indexed.MDB").arg(n);
    if (!QFile::exists(path)) {
        const QString tmp = copyToMake(n, path);
        std::fprintf(stderr, "indexing %lld entries...\n", n);
        QElapsedTimer t;
        t.start();
        {
            auto db = store::Database::open(tmp);
            if (!store::findindex::build(*db, QStringLiteral("ferlo")))
                qFatal("the find index was not built");
        }
        std::fprintf(stderr, "indexed in %.1f s; the file grew from %lld to %lld bytes\n", t.elapsed() / 1000.0,
                     QFileInfo(collection(n)).size(), (store::Database::settle(tmp), QFileInfo(tmp).size()));
        if (!QFile::rename(tmp, path))
            qFatal("the indexed collection could not be kept");
    }
    return path;
}

// A copy of the collection of n entries with the order indexes of Number
// and Country: the file the program keeps once it has been opened and
// reordered by Country.
QString orderedCollection(qint64 n)
{
    const QString path = dataDir() + QStringLiteral("/Entries-%1-ordered.MDB").arg(n);
    if (!QFile::exists(path)) {
        const QString tmp = copyToMake(n, path);
        qint64 size = QFileInfo(tmp).size();
        for (const char* field : {"Number", "Country"}) {
            QElapsedTimer t;
            t.start();
            {
                auto db = store::Database::open(tmp);
                if (!store::orderindex::build(*db, QStringLiteral("ferlo"), QString::fromLatin1(field)))
                    qFatal("the order index was not made");
            }
            store::Database::settle(tmp);
            const qint64 grown = QFileInfo(tmp).size();
            std::fprintf(stderr, "the order index of %s made in %.1f s; the file grew by %lld bytes\n", field,
                         t.elapsed() / 1000.0, grown - size);
            size = grown;
        }
        if (!QFile::rename(tmp, path))
            qFatal("the ordered collection could not be kept");
    }
    return path;
}

QString pickLists()
{
    const QString path = dataDir() + QStringLiteral("/Data-600.mdb");
    if (!QFile::exists(path)) {
        QString error;
        if (!collectiongen::generatePickLists(path, 600, &error))
            qFatal("%s", qPrintable(error));
    }
    return path;
}

using bench::MainSet;

// Plain SQLite: the query, stepped to the end, and the first row read.
void plainQuery(const QString& file, const char* sql, const char* param = nullptr)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (param)
        sqlite3_bind_text(st, 1, param, -1, SQLITE_STATIC);
    qint64 first = -1;
    while (sqlite3_step(st) == SQLITE_ROW)
        if (first < 0)
            first = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_stmt* row = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM ferlo WHERE rowid = ?1", -1, &row, nullptr);
    sqlite3_bind_int64(row, 1, first);
    sqlite3_step(row);
    for (int i = 0; i < sqlite3_column_count(row); ++i)
        benchmark::DoNotOptimize(sqlite3_column_text(row, i));
    sqlite3_finalize(row);
    sqlite3_close(db);
}

// To the first entry shown: the whole order, when it comes after, is not
// waited for, and closing is not timed.
void openFirst(benchmark::State& s, const QString& f)
{
    for (auto _ : s) {
        auto m = std::make_unique<MainSet>(f, QStringLiteral("Number"), false);
        benchmark::DoNotOptimize(m->rs.currentKey());
        s.PauseTiming();
        m.reset();
        s.ResumeTiming();
    }
}
void Open_engine(benchmark::State& s) { openFirst(s, collection(s.range(0))); }

void Open_sqlite(benchmark::State& s)
{
    const QString f = collection(s.range(0));
    for (auto _ : s)
        plainQuery(f, "SELECT rowid FROM ferlo ORDER BY Number COLLATE NOCASE");
}

// To the first entry by Country, or (whole) to the whole order.
void reorder(benchmark::State& s, const QString& f, bool whole)
{
    MainSet m(f);
    for (auto _ : s) {
        m.rs.moveFirst();
        m.rs.setRecordSource(QStringLiteral("select * from ferlo order by Country"));
        m.rs.refresh();
        m.rs.moveFirst();
        if (whole)
            m.rs.waitForWholeOrder();
    }
}
void Reorder_engine(benchmark::State& s) { reorder(s, collection(s.range(0)), false); }

// The whole order after opening: the first entry shown, then the order's
// thread done and taken up.
void openWhole(benchmark::State& s, const QString& f)
{
    for (auto _ : s) {
        MainSet m(f);
        benchmark::DoNotOptimize(m.rs.recordCount());
    }
}
void OpenWhole_engine(benchmark::State& s) { openWhole(s, collection(s.range(0))); }

// Opening as it was before the first entries showed early: the whole order
// sorted before the first entry.
void OpenAtOnce_engine(benchmark::State& s)
{
    store::RecordSet::earlyOrder().on = false;
    openWhole(s, collection(s.range(0)));
    store::RecordSet::earlyOrder().on = true;
}

// Plain SQLite's first rows of the order: a scan keeping the first 256.
void OpenFirst_sqlite(benchmark::State& s)
{
    const QString f = collection(s.range(0));
    for (auto _ : s)
        plainQuery(f, "SELECT rowid FROM ferlo ORDER BY Number COLLATE NOCASE, rowid LIMIT 256");
}

void ReorderWhole_engine(benchmark::State& s) { reorder(s, collection(s.range(0)), true); }

void Reorder_sqlite(benchmark::State& s)
{
    const QString f = collection(s.range(0));
    for (auto _ : s)
        plainQuery(f, "SELECT rowid FROM ferlo ORDER BY Country COLLATE NOCASE");
}

// The same on the file with its order indexes, against plain SQLite's sort
// of the file as made (the _sqlite twins are Open_sqlite and Reorder_sqlite,
// named again so that the table gives the ratio).
void OpenOrdered_engine(benchmark::State& s) { openFirst(s, orderedCollection(s.range(0))); }
void OpenWholeOrdered_engine(benchmark::State& s) { openWhole(s, orderedCollection(s.range(0))); }
void OpenWholeOrdered_sqlite(benchmark::State& s) { Open_sqlite(s); }
void ReorderOrdered_engine(benchmark::State& s) { reorder(s, orderedCollection(s.range(0)), false); }
void ReorderWholeOrdered_engine(benchmark::State& s) { reorder(s, orderedCollection(s.range(0)), true); }
void ReorderWholeOrdered_sqlite(benchmark::State& s) { Reorder_sqlite(s); }
// Plain SQLite reading the order index itself.
void OrderIndexRead_sqlite(benchmark::State& s)
{
    const QString f = orderedCollection(s.range(0));
    for (auto _ : s)
        plainQuery(f, "SELECT rowid FROM ferlo ORDER BY Number COLLATE NOCASE");
}

void MoveNext_engine(benchmark::State& s)
{
    MainSet m(collection(s.range(0)));
    for (auto _ : s) {
        m.rs.moveNext();
        if (m.rs.eof())
            m.rs.moveFirst();
    }
}

void Goto_engine(benchmark::State& s)
{
    MainSet m(collection(s.range(0)));
    qint64 id = 1;
    for (auto _ : s) {
        m.rs.findFirst(QStringLiteral("ID = ") + QString::number(id));
        id = (id * 7919) % s.range(0) + 1;
    }
}

// The Number of the entry in the middle of the key range.
QString rareNumber(qint64 n)
{
    static std::map<qint64, QString> numbers;
    if (!numbers.count(n)) {
        auto db = store::Database::open(collection(n));
        store::Statement st(db->handle(), QStringLiteral("SELECT Number FROM ferlo WHERE rowid = ?1"));
        st.bind(1, n / 2);
        numbers[n] = st.step() ? st.column(0).toString() : QString();
    }
    return numbers[n];
}

void FindLate_engine(benchmark::State& s)
{
    MainSet m(collection(s.range(0)));
    for (auto _ : s) {
        // The cache of a previous find must not help: a save comes between.
        m.save();
        m.rs.findFirst(QStringLiteral("Metal Like '*Nickel*' and Notes Like '*lustre lustre*'"));
    }
}

void FindLate_sqlite(benchmark::State& s)
{
    const QString f = collection(s.range(0));
    for (auto _ : s)
        plainQuery(f, "SELECT rowid FROM ferlo WHERE Metal LIKE '%Nickel%' AND Notes LIKE '%lustre lustre%' "
                      "ORDER BY Number COLLATE NOCASE LIMIT 1");
}

void FindMiss_engine(benchmark::State& s)
{
    MainSet m(collection(s.range(0)));
    for (auto _ : s) {
        m.save();
        m.rs.findFirst(QStringLiteral("Metal Like '*unobtainium*'"));
    }
}

void FindMiss_sqlite(benchmark::State& s)
{
    const QString f = collection(s.range(0));
    for (auto _ : s)
        plainQuery(f,
                   "SELECT rowid FROM ferlo WHERE Metal LIKE '%unobtainium%' ORDER BY Number COLLATE NOCASE LIMIT 1");
}

// The same finds on the file with its find index: the first answer of a
// find whose words the index narrows, of one it cannot narrow (a late hit in
// the file that comes early in the entry order), and of one for a word no
// entry holds; and a save, which the index's triggers note.
void findFirstIndexed(benchmark::State& s, const QString& criteria)
{
    MainSet m(indexedCollection(s.range(0)));
    for (auto _ : s) {
        m.save();
        m.rs.findFirst(criteria);
        if (m.rs.noMatch() != criteria.contains(u"unobtainium"))
            s.SkipWithError("the find did not answer as it should");
    }
}

void FindLateIndexed_engine(benchmark::State& s)
{
    findFirstIndexed(s, QStringLiteral("Metal Like '*Nickel*' and Notes Like '*lustre lustre*'"));
}
void FindMissIndexed_engine(benchmark::State& s) { findFirstIndexed(s, QStringLiteral("Metal Like '*unobtainium*'")); }

// A word of a single entry: its Number, in the middle of the key range.
void FindRareIndexed_engine(benchmark::State& s)
{
    findFirstIndexed(s, QStringLiteral("Number Like '*%1*'").arg(rareNumber(s.range(0))));
}
void FindRare_engine(benchmark::State& s)
{
    MainSet m(collection(s.range(0)));
    const QString criteria = QStringLiteral("Number Like '*%1*'").arg(rareNumber(s.range(0)));
    for (auto _ : s) {
        m.save();
        m.rs.findFirst(criteria);
    }
}
void FindRare_sqlite(benchmark::State& s)
{
    const QString f = collection(s.range(0));
    const QByteArray like = "%" + rareNumber(s.range(0)).toUtf8() + "%";
    for (auto _ : s)
        plainQuery(f, "SELECT rowid FROM ferlo WHERE Number LIKE ?1 ORDER BY Number COLLATE NOCASE LIMIT 1",
                   like.constData());
}

void FindNext_engine(benchmark::State& s)
{
    MainSet m(collection(s.range(0)));
    const QString crit = QStringLiteral("Metal Like '*Gold*'");
    m.rs.findFirst(crit);
    for (auto _ : s) {
        m.rs.findNext(crit);
        if (m.rs.noMatch())
            m.rs.findFirst(crit);
    }
}

// Takes away the entries a benchmark added (keys above the largest there
// was before it), so that the collection keeps the size it is named by.
class KeepSize {
public:
    explicit KeepSize(const QString& file) : m_file(file)
    {
        auto db = store::Database::open(m_file);
        store::Statement st(db->handle(), QStringLiteral("SELECT max(rowid) FROM ferlo"));
        m_top = st.step() ? st.columnInt64(0) : 0;
    }
    ~KeepSize()
    {
        auto db = store::Database::open(m_file);
        store::Statement st(db->handle(), QStringLiteral("DELETE FROM ferlo WHERE rowid > ?1"));
        st.bind(1, m_top);
        st.exec();
    }

private:
    QString m_file;
    qint64 m_top = 0;
};

void addSave(benchmark::State& s, const QString& file)
{
    KeepSize keep(file);
    MainSet m(file);
    for (auto _ : s) {
        m.rs.moveLast();
        m.rs.addNew();
        m.boxes[0]->text = QStringLiteral("NEW");
        m.rs.moveLast();
    }
}
void AddSave_engine(benchmark::State& s) { addSave(s, collection(s.range(0))); }
void AddSaveOrdered_engine(benchmark::State& s) { addSave(s, orderedCollection(s.range(0))); }

// Changes the box of one field (the fourth, or Number: an ordered one) and
// saves.
void editSave(benchmark::State& s, const QString& file, bool ordered)
{
    MainSet m(file);
    size_t box = 3;
    if (ordered) {
        box = 0;
        for (const store::FieldDef& f : store::kEntryFields) {
            if (store::latin1(f.name) == u"Number")
                break;
            if (f.type != store::FieldType::Object)
                ++box;
        }
    }
    const QString was = m.boxes[box]->text;
    int i = 0;
    for (auto _ : s) {
        m.boxes[box]->text = QStringLiteral("Edited %1").arg(++i);
        m.rs.commitBoundFields();
    }
    m.boxes[box]->text = was; // the collection stays as generated
    m.rs.commitBoundFields();
}
void EditSave_engine(benchmark::State& s) { editSave(s, collection(s.range(0)), false); }
void EditSaveIndexed_engine(benchmark::State& s) { editSave(s, indexedCollection(s.range(0)), false); }
void EditSaveOrdered_engine(benchmark::State& s) { editSave(s, orderedCollection(s.range(0)), true); }

// Plain SQLite saving with the same promise as ours: the write-ahead log,
// synced to the disk at every commit. Most of a save's wall time is that sync.
struct DurableConnection {
    sqlite3* db = nullptr;
    explicit DurableConnection(const QString& file)
    {
        sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    }
    ~DurableConnection() { sqlite3_close(db); }
    // False, with the benchmark marked failed, when the statement did not
    // change exactly one row.
    bool run(benchmark::State& s, const char* sql, const QByteArray& text = {})
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        if (!text.isNull())
            sqlite3_bind_text(st, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE || sqlite3_changes(db) != 1) {
            s.SkipWithError(sqlite3_errmsg(db));
            return false;
        }
        return true;
    }
};

void AddSave_sqlite(benchmark::State& s)
{
    const QString file = collection(s.range(0));
    KeepSize keep(file);
    DurableConnection c(file);
    for (auto _ : s)
        if (!c.run(s, "INSERT INTO ferlo (Number, ferlo) VALUES ('NEW', 'Ferlo')"))
            break;
}

void EditSave_sqlite(benchmark::State& s)
{
    DurableConnection c(collection(s.range(0)));
    int i = 0;
    for (auto _ : s)
        if (!c.run(s, "UPDATE ferlo SET Obverse_Design = ?1 WHERE rowid = (SELECT min(rowid) FROM ferlo)",
                   QStringLiteral("Edited %1").arg(++i).toUtf8()))
            break;
}

void Delete_engine(benchmark::State& s)
{
    MainSet m(collection(s.range(0)));
    for (auto _ : s) {
        s.PauseTiming();
        m.rs.moveLast();
        m.rs.addNew();
        m.boxes[0]->text = QStringLiteral("DEL");
        m.rs.moveLast();
        s.ResumeTiming();
        m.rs.deleteCurrent();
        m.rs.moveFirst();
    }
}

void Count_engine(benchmark::State& s)
{
    MainSet m(collection(s.range(0)));
    for (auto _ : s) {
        m.rs.moveLast();
        benchmark::DoNotOptimize(m.rs.recordCount());
        m.rs.moveFirst();
    }
}

void Count_sqlite(benchmark::State& s)
{
    const QString f = collection(s.range(0));
    for (auto _ : s)
        plainQuery(f, "SELECT count(*) FROM ferlo");
}

void PickList600_engine(benchmark::State& s)
{
    const QString f = pickLists();
    for (auto _ : s) {
        store::RecordSet rs;
        rs.setDatabaseName(f);
        rs.setRecordSource(QStringLiteral("select * from data_tbl WHERE list_update = 'Metal' order by data"));
        rs.refresh();
        benchmark::DoNotOptimize(rs.columnValues(QStringLiteral("Data")));
    }
}

void PickList600_sqlite(benchmark::State& s)
{
    const QString f = pickLists();
    for (auto _ : s)
        plainQuery(f, "SELECT Data FROM data_tbl WHERE List_Update = 'Metal' ORDER BY Data COLLATE NOCASE");
}

void Memory_engine(benchmark::State& s)
{
    for (auto _ : s) {
        MainSet m(collection(s.range(0)));
        s.counters["bytes_per_entry"] = double(m.rs.keyBytes()) / double(m.rs.recordCount());
    }
}

qint64 entriesIn(const QString& file)
{
    if (!QFile::exists(file))
        return -1;
    auto db = store::Database::open(file);
    store::Statement st(db->handle(), QStringLiteral("SELECT count(*) FROM ferlo"));
    return st.step() ? st.columnInt64(0) : -1;
}

// A program folder holding a collection of n entries and the shipped report
// templates: the engine reads both from there, as it does in the program.
// The collection is a fresh one of its own, since the other benchmarks add
// entries to theirs.
QString reportFolder(qint64 n)
{
    const QString folder = dataDir() + QStringLiteral("/reports-%1").arg(n);
    QDir().mkpath(folder);
    const QString entries = folder + QStringLiteral("/Entries.MDB");
    if (entriesIn(entries) != n) {
        QString error;
        const QString lists = QStringLiteral(TOLVANE_SOURCE_DIR "/data/picklists.tsv");
        if (!collectiongen::generate(entries, n, 7, lists, &error))
            qFatal("%s", qPrintable(error));
    }
    const QDir templates(QStringLiteral(TOLVANE_SOURCE_DIR "/reports"));
    for (const QString& name : templates.entryList({QStringLiteral("*.rpt")}, QDir::Files)) {
        QFile::remove(folder + u'/' + name);
        QFile::copy(templates.filePath(name), folder + u'/' + name);
    }
    return folder;
}

// What "Save as PDF" does: the engine prepares the report from the template
// and the collection, and the report is laid out and drawn into a PDF file.
void renderReport(benchmark::State& s, const char* templateFile)
{
    const QString folder = reportFolder(s.range(0));
    store::setAppDir(folder);
    const QString pdf = folder + QStringLiteral("/report.pdf");
    qint64 entries = 0;
    for (auto _ : s) {
        reports::ReportEngine engine;
        engine.setReportFileName(store::appFile(QLatin1String(templateFile)));
        engine.setSortFields(0, QStringLiteral("+{ferlo.Number}"));
        const reports::ReportDocument doc = engine.prepare();
        if (!reports::renderToPdf(doc, pdf))
            s.SkipWithError("the PDF was not written");
        entries = doc.rows.size();
    }
    s.counters["entries"] = double(entries);
    s.counters["entries_per_s"] = benchmark::Counter(double(entries), benchmark::Counter::kIsIterationInvariantRate);
    store::setAppDir(QString());
}

// CSV out of a collection of the given size, and the same file into an empty
// collection (every row checked, one transaction).
// The entries in the CSV file of each size, as its export counted them.
std::map<qint64, qint64> g_exported;

void CsvExport_engine(benchmark::State& s)
{
    const QString file = collection(s.range(0));
    const qint64 entries = entriesIn(file);
    const QString csv = dataDir() + QStringLiteral("/export-%1.csv").arg(s.range(0));
    for (auto _ : s)
        if (transfer::csv::exportFile(file, csv) != entries)
            s.SkipWithError("not every entry was written");
    g_exported[s.range(0)] = entries;
    s.counters["entries_per_s"] = benchmark::Counter(double(entries), benchmark::Counter::kIsIterationInvariantRate);
}

void CsvImport_engine(benchmark::State& s)
{
    const QString csv = dataDir() + QStringLiteral("/export-%1.csv").arg(s.range(0));
    if (!g_exported.count(s.range(0)))
        g_exported[s.range(0)] = transfer::csv::exportFile(collection(s.range(0)), csv);
    const qint64 entries = g_exported[s.range(0)];
    const QString target = dataDir() + QStringLiteral("/import.MDB");
    for (auto _ : s) {
        s.PauseTiming();
        for (const char* companion : {"", "-wal", "-shm"})
            QFile::remove(target + QLatin1String(companion));
        store::makeEntriesFile(target, store::TsvTable{store::ferloColumns(), {}});
        s.ResumeTiming();
        const transfer::csv::Outcome o = transfer::csv::importFile(target, csv);
        if (o.added != entries)
            s.SkipWithError(qPrintable(transfer::csv::describe(o, 3)));
    }
    s.counters["entries_per_s"] = benchmark::Counter(double(entries), benchmark::Counter::kIsIterationInvariantRate);
}

void ReportListingPdf_engine(benchmark::State& s) { renderReport(s, "Co_Gene.rpt"); }
void ReportFullPdf_engine(benchmark::State& s) { renderReport(s, "Co_Full.rpt"); }

// The collection browser: the listing over the file, and the first screen
// of rows (40) read as the table asks for them.
constexpr int kScreenRows = 40;

std::unique_ptr<browser::Listing> browserListing(const QString& file)
{
    auto l = std::make_unique<browser::Listing>(store::Database::open(file));
    l->setSearchedFields(browser::searchedFields());
    return l;
}

// Plain SQLite twin of a browser query: stepped to the end, the first
// screen's rows read by key.
void plainScreen(const QString& file, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    std::vector<qint64> keys;
    while (sqlite3_step(st) == SQLITE_ROW)
        keys.push_back(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    sqlite3_stmt* row = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM ferlo WHERE rowid = ?1", -1, &row, nullptr);
    for (size_t i = 0; i < keys.size() && i < size_t(kScreenRows); ++i) {
        sqlite3_reset(row);
        sqlite3_bind_int64(row, 1, keys[i]);
        if (sqlite3_step(row) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(row); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(row, c));
    }
    sqlite3_finalize(row);
    sqlite3_close(db);
}

// The list by Number and its first screen of rows, from a new listing:
// only the first rows (firstOnly) or the whole list.
void listByNumber(benchmark::State& s, bool firstOnly)
{
    const QString f = collection(s.range(0));
    for (auto _ : s) {
        auto l = browserListing(f);
        l->setSort(QStringLiteral("Number"), false);
        if (firstOnly)
            l->refreshFirst(256);
        else
            l->refresh();
        benchmark::DoNotOptimize(l->readRows(0, kScreenRows, browser::defaultColumns()));
    }
}

void plainScreens(benchmark::State& s, const char* sql)
{
    const QString f = collection(s.range(0));
    for (auto _ : s)
        plainScreen(f, sql);
}

// The window's first screen, as the window makes it on a large collection:
// a scan that keeps the first rows and counts, in two halves of the file at
// once on two connections. Its plain twin is one such scan.
void BrowseOpen_engine(benchmark::State& s) { listByNumber(s, true); }
void BrowseOpen_sqlite(benchmark::State& s)
{
    plainScreens(s, "SELECT rowid FROM ferlo ORDER BY Number COLLATE NOCASE LIMIT 256");
}

// The whole list in order, which the window builds on a worker thread
// after the first screen.
void BrowseWhole_engine(benchmark::State& s) { listByNumber(s, false); }
void BrowseWhole_sqlite(benchmark::State& s)
{
    plainScreens(s, "SELECT rowid FROM ferlo ORDER BY Number COLLATE NOCASE");
}

// A jump to any row (a drag of the scroll bar): the screen of rows there.
void BrowseScroll_engine(benchmark::State& s)
{
    auto l = browserListing(collection(s.range(0)));
    l->refresh();
    QRandomGenerator rng(11);
    for (auto _ : s) {
        const int at = int(rng.bounded(std::max(l->size() - kScreenRows, 1)));
        benchmark::DoNotOptimize(l->readRows(at, kScreenRows, browser::defaultColumns()));
    }
}

void BrowseResort_engine(benchmark::State& s)
{
    auto l = browserListing(collection(s.range(0)));
    l->refresh();
    for (auto _ : s) {
        l->setSort(QStringLiteral("Country"), false);
        l->refresh();
        benchmark::DoNotOptimize(l->readRows(0, kScreenRows, browser::defaultColumns()));
    }
}

void BrowseResort_sqlite(benchmark::State& s)
{
    plainScreens(s, "SELECT rowid FROM ferlo ORDER BY Country COLLATE NOCASE");
}

// "silver 1921" typed after `before` (not timed), and the first screen.
void filterAfter(benchmark::State& s, const QString& before)
{
    auto l = browserListing(collection(s.range(0)));
    l->refresh();
    for (auto _ : s) {
        s.PauseTiming();
        l->setFilter(before);
        l->refresh();
        s.ResumeTiming();
        l->setFilter(QStringLiteral("silver 1921"));
        l->refresh();
        benchmark::DoNotOptimize(l->readRows(0, kScreenRows, browser::defaultColumns()));
    }
}

// The filter's first answer: two words, each looked for in every field of
// the entry but the picture, after a filter they do not narrow.
void BrowseFilter_engine(benchmark::State& s) { filterAfter(s, QStringLiteral("gold")); }

void BrowseFilter_sqlite(benchmark::State& s)
{
    const auto any = [](const char* w) {
        std::string out = "(";
        const QStringList fields = browser::searchedFields();
        for (qsizetype i = 0; i < fields.size(); ++i)
            out += std::string(i ? " OR " : "") + '"' + fields[i].toStdString() + "\" LIKE '%" + w + "%'";
        return out + ")";
    };
    const std::string sql =
        "SELECT rowid FROM ferlo WHERE " + any("silver") + " AND " + any("1921") + " ORDER BY Number COLLATE NOCASE";
    plainScreens(s, sql.c_str());
}

// One more letter typed: only the entries still shown are tested again.
void BrowseFilterNarrow_engine(benchmark::State& s) { filterAfter(s, QStringLiteral("silver 192")); }

void BrowseMemory_engine(benchmark::State& s)
{
    auto l = browserListing(collection(s.range(0)));
    for (auto _ : s)
        l->refresh();
    s.counters["bytes_per_entry"] = double(l->keyBytes()) / double(std::max(l->size(), 1));
}

// The statistics window's figures by Country: one scan, the groups folded as
// the entry order folds texts, money added in exact hundredths. Its plain
// twin groups by SQLite's own folding (lower(), ASCII only) and adds the
// same columns.
void Statistics_engine(benchmark::State& s)
{
    const auto db = store::Database::open(collection(s.range(0)));
    size_t groups = 0;
    for (auto _ : s) {
        statistics::Tally t(statistics::Grouping::Country);
        t.scan(*db);
        benchmark::DoNotOptimize(statistics::largestGroups(t, statistics::Measure::Present, 20));
        groups = t.groups().size();
    }
    s.counters["groups"] = double(groups);
}

void Statistics_sqlite(benchmark::State& s)
{
    const auto db = store::Database::open(collection(s.range(0)));
    for (auto _ : s) {
        store::Statement st(db->handle(), QStringLiteral("SELECT lower(Country), count(*), sum(coalesce(Quantity, 1)), "
                                                         "sum(CAST(round(Purchase * 100) AS INTEGER)), "
                                                         "sum(CAST(round(Present_day * 100) AS INTEGER)) "
                                                         "FROM ferlo GROUP BY lower(Country)"));
        while (st.step())
            benchmark::DoNotOptimize(st.columnInt64(1));
    }
}

// A save followed by the window: the entry's figures read before and after
// the write, the groups they belong to changed. The save itself is not timed.
void StatisticsSave_engine(benchmark::State& s)
{
    const QString f = collection(s.range(0));
    const auto db = store::Database::open(f);
    statistics::Tally t(statistics::Grouping::Country);
    t.scan(*db);
    QRandomGenerator rng(5);
    store::Statement read(db->handle(), QStringLiteral("SELECT Country FROM ferlo WHERE rowid = ?1"));
    store::Statement update(db->handle(), QStringLiteral("UPDATE ferlo SET Country = ?1 WHERE rowid = ?2"));
    const auto write = [&](qint64 key, const QVariant& country) {
        update.reset();
        update.bind(1, country);
        update.bind(2, key);
        update.exec();
    };
    const qint64 rows = s.range(0);
    for (auto _ : s) {
        const qint64 key = 1 + qint64(rng.bounded(quint64(rows)));
        t.beforeWrite(*db, key);
        s.PauseTiming();
        read.reset();
        read.bind(1, key);
        const QVariant was = read.step() ? read.column(0) : QVariant();
        read.reset();
        write(key, QStringLiteral("Österreich"));
        s.ResumeTiming();
        benchmark::DoNotOptimize(t.afterWrite(*db, key, store::WriteNotifier::Write::Changed));
        s.PauseTiming();
        write(key, was); // the collection stays as generated for the other measures
        s.ResumeTiming();
    }
}

} // namespace

static std::vector<int64_t> g_sizes{10000, 100000, 1000000};

#define SIZES(b)                                                                                                       \
    BENCHMARK(b)->Unit(benchmark::kMillisecond)->Apply([](benchmark::internal::Benchmark* x) {                         \
        for (auto n : g_sizes)                                                                                         \
            x->Arg(n);                                                                                                 \
    })

// Reports each operation and, where plain SQLite does the same work, the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            m_times[r.benchmark_name()] = r.GetAdjustedCPUTime();
            m_wall[r.benchmark_name()] = r.GetAdjustedRealTime();
            if (const auto it = r.counters.find("entries_per_s"); it != r.counters.end())
                m_rates[r.benchmark_name()] = it->second.value;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // Saves wait for the disk: their wall times say more than their CPU times.
        std::printf("\n%-28s %12s %12s %8s %14s %14s\n", "operation", "engine cpu ms", "sqlite cpu ms", "ratio",
                    "engine wall ms", "sqlite wall ms");
        for (const auto& [name, t] : m_times) {
            const auto pos = name.find("_engine");
            if (pos == std::string::npos)
                continue;
            std::string plain = name;
            plain.replace(pos, 7, "_sqlite");
            const std::string label = name.substr(0, pos) + name.substr(pos + 7);
            auto it = m_times.find(plain);
            if (it != m_times.end())
                std::printf("%-28s %12.3f %12.3f %8.2f %14.3f %14.3f\n", label.c_str(), t, it->second, t / it->second,
                            m_wall[name], m_wall[plain]);
            else
                std::printf("%-28s %12.3f %12s %8s %14.3f %14s\n", label.c_str(), t, "-", "-", m_wall[name], "-");
        }
        // Reports against what they wrote before they were made faster, on the
        // same machine at 10,000 entries: the listing 6,300 entries a second,
        // the full details 820.
        std::printf("\n%-28s %14s %14s %8s\n", "report to PDF", "entries/s", "before", "ratio");
        for (const auto& [name, rate] : m_rates) {
            const double before = name.rfind("ReportFull", 0) == 0      ? 820
                                  : name.rfind("ReportListing", 0) == 0 ? 6300
                                                                        : 0;
            if (before > 0)
                std::printf("%-28s %14.0f %14.0f %8.2f\n", name.c_str(), rate, before, rate / before);
        }
    }

private:
    std::map<std::string, double> m_times;
    std::map<std::string, double> m_wall;
    std::map<std::string, double> m_rates;
};

int main(int argc, char** argv)
{
    // Reports need fonts, not a screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Files are measured as they are: no order index is made here (the
    // ordered collection has its own).
    store::RecordSet::earlyOrder().indexFrom = std::numeric_limits<qint64>::max();
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a.startsWith("--sizes=")) {
            g_sizes.clear();
            for (const QByteArray& n : a.mid(8).split(','))
                g_sizes.push_back(n.toLongLong());
        } else {
            args.push_back(argv[i]);
        }
    }
    SIZES(Open_engine);
    SIZES(Open_sqlite);
    SIZES(OpenWhole_engine);
    SIZES(OpenAtOnce_engine);
    SIZES(OpenFirst_sqlite);
    SIZES(Reorder_engine);
    SIZES(Reorder_sqlite);
    SIZES(ReorderWhole_engine);
    SIZES(OpenOrdered_engine);
    SIZES(OpenWholeOrdered_engine);
    SIZES(OpenWholeOrdered_sqlite);
    SIZES(ReorderOrdered_engine);
    SIZES(ReorderWholeOrdered_engine);
    SIZES(ReorderWholeOrdered_sqlite);
    SIZES(OrderIndexRead_sqlite);
    SIZES(MoveNext_engine);
    SIZES(Goto_engine);
    SIZES(FindLate_engine);
    SIZES(FindLate_sqlite);
    SIZES(FindMiss_engine);
    SIZES(FindMiss_sqlite);
    SIZES(FindNext_engine);
    SIZES(FindLateIndexed_engine);
    SIZES(FindMissIndexed_engine);
    SIZES(FindRare_engine);
    SIZES(FindRare_sqlite);
    SIZES(FindRareIndexed_engine);
    SIZES(AddSave_engine);
    SIZES(AddSave_sqlite);
    SIZES(EditSave_engine);
    SIZES(EditSave_sqlite);
    SIZES(EditSaveIndexed_engine);
    SIZES(AddSaveOrdered_engine);
    SIZES(EditSaveOrdered_engine);
    SIZES(Delete_engine);
    SIZES(Count_engine);
    SIZES(Count_sqlite);
    BENCHMARK(PickList600_engine)->Unit(benchmark::kMillisecond);
    BENCHMARK(PickList600_sqlite)->Unit(benchmark::kMillisecond);
    SIZES(Memory_engine)->Iterations(1);
    SIZES(BrowseOpen_engine);
    SIZES(BrowseOpen_sqlite);
    SIZES(BrowseWhole_engine);
    SIZES(BrowseWhole_sqlite);
    SIZES(BrowseScroll_engine);
    SIZES(BrowseResort_engine);
    SIZES(BrowseResort_sqlite);
    SIZES(BrowseFilter_engine);
    SIZES(BrowseFilter_sqlite);
    SIZES(BrowseFilterNarrow_engine);
    SIZES(BrowseMemory_engine)->Iterations(1);
    SIZES(Statistics_engine);
    SIZES(Statistics_sqlite);
    SIZES(StatisticsSave_engine);
    // Reports are measured on 10,000 entries whatever the sizes, so that the
    // figure compares; a smaller collection (the smoke test's) is taken whole.
    const int64_t reportEntries =
        std::min<int64_t>(10000, g_sizes.empty() ? 10000 : *std::min_element(g_sizes.begin(), g_sizes.end()));
    BENCHMARK(ReportListingPdf_engine)->Unit(benchmark::kMillisecond)->Arg(reportEntries);
    BENCHMARK(ReportFullPdf_engine)->Unit(benchmark::kMillisecond)->Arg(reportEntries);
    // CSV at 100,000 entries (or the largest size asked for, when smaller).
    const int64_t csvEntries =
        std::min<int64_t>(100000, g_sizes.empty() ? 100000 : *std::max_element(g_sizes.begin(), g_sizes.end()));
    BENCHMARK(CsvExport_engine)->Unit(benchmark::kMillisecond)->Arg(csvEntries)->Iterations(1);
    BENCHMARK(CsvImport_engine)->Unit(benchmark::kMillisecond)->Arg(csvEntries)->Iterations(1);
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
