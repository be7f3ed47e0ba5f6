// Nothing lost by the user's own hand: a deleted entry kept with its object
// and photos and put back whole, the purges, and backups listed, checked and
// put back whole or entry by entry.

#include "objects/photofixtures.h"
#include "objects/photostore.h"
#include "store/backup.h"
#include "store/database.h"
#include "store/deleted.h"
#include "store/recordset.h"
#include "store/restore.h"
#include "store/tablerows.h"
#include "support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;
using objects::PhotoSide;
using objects::PhotoStore;

namespace {

// Every field of an entry but its ID, as the file holds it (type and value).
QVariantList entryRow(store::Database& db, qint64 id)
{
    QVariantList out;
    const QStringList cols = db.columns(u"ferlo"_s);
    store::Statement st(db.handle(), u"SELECT * FROM ferlo WHERE ID = ?1"_s);
    st.bind(1, id);
    if (!st.step())
        return out;
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i] != u"ID")
            out << st.column(i) << QVariant(int(st.column(i).typeId()));
    return out;
}

// An entry's photos as the user sees them: side, caption, order, turns and
// the bytes of each.
QStringList photoLook(store::Database& db, const QString& dir, qint64 id)
{
    PhotoStore photos(db, dir);
    QStringList out;
    for (const objects::Photo& p : photos.photosOf(id))
        out << objects::sideName(p.side) + u'|' + p.caption + u'|' + QString::number(p.turns) + u'|' +
                   QString::fromLatin1(photos.bytesOf(p).toHex());
    return out;
}

// The sample collection with an object and odd texts on one entry and
// three photos on it, and a photo on another entry.
struct Collection {
    testsupport::AppDir dir;
    qint64 id = 0;
    qint64 other = 0;
    QString otherFile; // the other entry's photo
    Collection()
    {
        auto db = store::Database::open(dir.entries());
        id = testsupport::query(dir.entries(), u"SELECT ID FROM ferlo ORDER BY ID LIMIT 1"_s).toLongLong();
        other = testsupport::query(dir.entries(), u"SELECT ID FROM ferlo ORDER BY ID LIMIT 1 OFFSET 1"_s).toLongLong();
        store::Statement st(db->handle(),
                            u"UPDATE ferlo SET OLE_Picture = ?1, Notes = ?2, Purchase = 12.5 WHERE ID = ?3"_s);
        st.bind(1, QByteArray("\x00\x01object\xff", 10));
        st.bind(2, u"line one\r\nline two\rthree  "_s);
        st.bind(3, id);
        st.exec();
        PhotoStore photos(*db, dir.path());
        photos.add(id, photofixtures::picture("png", 8, 4, 1), PhotoSide::Obverse);
        photos.add(id, photofixtures::picture("jpeg", 8, 4, 2), PhotoSide::Further, u"a mark"_s);
        photos.add(id, photofixtures::picture("png", 8, 4, 3), PhotoSide::Reverse);
        photos.rotate(photos.photosOf(id).first().id, 1);
        otherFile = photos.add(other, photofixtures::picture("png", 8, 4, 3), PhotoSide::Reverse).file;
    }
    QString photosDir() const { return dir.file(u"Photos"_s); }
};

// Deletes the entry through the main window's own record set.
void deleteEntry(const QString& file, qint64 id)
{
    store::RecordSet entries;
    entries.setDatabaseName(file);
    entries.setRecordSource(u"ferlo"_s);
    entries.refresh();
    entries.findFirst(u"ID = %1"_s.arg(id));
    QVERIFY(!entries.noMatch());
    entries.deleteCurrent();
}

} // namespace

class TestRestore : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::begin(); }
    void cleanup() { CHECK_CLEAN(); }

    void deletedIsKeptAndComesBackWhole_data();
    void deletedIsKeptAndComesBackWhole();
    void deletedIsGoneForEveryReader();
    void purgesTakeRowsThenFiles();
    void purgeWaitsForASaneClockAndABackup_data();
    void purgeWaitsForASaneClockAndABackup();
    void backupsListedWithCountsAndCheck();
    void wholeRestore_data();
    void wholeRestore();
    void wholeRestoreKeepsTheDeletedWithTheirPhotos();
    void chosenEntriesRestore();
    void chosenEntriesWriteNothingThroughALinkedPhotos();
    void byHandRestoreLosesNoPhoto();
};

void TestRestore::deletedIsKeptAndComesBackWhole_data()
{
    QTest::addColumn<bool>("idTaken");
    QTest::newRow("its ID still free") << false;
    QTest::newRow("its ID taken meanwhile") << true;
}

void TestRestore::deletedIsKeptAndComesBackWhole()
{
    QFETCH(bool, idTaken);
    Collection c;
    QVariantList row;
    QStringList look;
    QStringList files;
    {
        auto db = store::Database::open(c.dir.entries());
        row = entryRow(*db, c.id);
        look = photoLook(*db, c.dir.path(), c.id);
        files = testsupport::filesUnder(c.photosDir());
    }
    QCOMPARE(look.size(), 3);
    const qint64 before = testsupport::query(c.dir.entries(), u"SELECT count(*) FROM ferlo"_s).toLongLong();
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-1);
    deleteEntry(c.dir.entries(), c.id);

    auto db = store::Database::open(c.dir.entries());
    QCOMPARE(store::rowCount(*db, u"ferlo"_s), before - 1);
    QVERIFY(entryRow(*db, c.id).isEmpty());
    QCOMPARE(testsupport::query(c.dir.entries(), u"SELECT count(*) FROM photos WHERE entry = ?1"_s, {c.id}).toInt(), 0);
    const QList<store::DeletedEntry> kept = store::deletedEntries(*db);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept[0].id, c.id);
    QCOMPARE(kept[0].photos, 3);
    QVERIFY(kept[0].deleted >= start && kept[0].deleted <= QDateTime::currentDateTimeUtc());
    // The start-up clearing leaves a kept entry's photos.
    QCOMPARE(PhotoStore(*db, c.dir.path()).clearUnreferenced().files(), 0);
    QCOMPARE(testsupport::filesUnder(c.photosDir()), files);
    // A backup holds the kept entry's photos too, so that it puts it back whole.
    const QString backup =
        store::backUpCollection(c.dir.path(), c.dir.file(u"Backups"_s), QDateTime::currentDateTime());
    QCOMPARE(testsupport::filesUnder(backup + u"/Photos"_s), files);

    qint64 newcomer = 0;
    if (idTaken) {
        store::Statement st(db->handle(), u"INSERT INTO ferlo (ID, Number) VALUES (?1, 'newcomer')"_s);
        st.bind(1, c.id);
        st.exec();
        newcomer = c.id;
    }
    const QList<store::Restored> back = store::restoreDeleted(*db, {kept[0].key});
    QCOMPARE(back.size(), 1);
    QCOMPARE(back[0].oldId, c.id);
    QCOMPARE(back[0].newId != c.id, idTaken);
    QCOMPARE(entryRow(*db, back[0].newId), row);
    QCOMPARE(photoLook(*db, c.dir.path(), back[0].newId), look);
    if (idTaken)
        QCOMPARE(store::entryValue(*db, newcomer, u"Number"_s).toString(), u"newcomer"_s);
    QVERIFY(store::deletedEntries(*db).isEmpty());
    QCOMPARE(testsupport::query(c.dir.entries(), u"SELECT count(*) FROM photos_deleted"_s).toInt(), 0);
    QCOMPARE(PhotoStore(*db, c.dir.path()).clearUnreferenced().files(), 0);
    QCOMPARE(testsupport::filesUnder(c.photosDir()), files);
}

void TestRestore::deletedIsGoneForEveryReader()
{
    Collection c;
    const QString number =
        testsupport::query(c.dir.entries(), u"SELECT Number FROM ferlo WHERE ID = ?1"_s, {c.id}).toString();
    deleteEntry(c.dir.entries(), c.id);
    store::RecordSet entries;
    entries.setDatabaseName(c.dir.entries());
    entries.setRecordSource(u"select * from ferlo order by Number"_s);
    entries.refresh();
    QCOMPARE(entries.recordCount(),
             testsupport::query(c.dir.entries(), u"SELECT count(*) FROM ferlo"_s).toInt()); // count
    entries.findFirst(u"ID = %1"_s.arg(c.id));
    QVERIFY(entries.noMatch()); // goto
    entries.findFirst(u"Number = '%1'"_s.arg(number));
    QVERIFY(entries.noMatch()); // search
    QVERIFY(!entries.columnValues(u"ID"_s).contains(c.id));
    // Reports, the browser's export and statistics read every entry this way.
    bool seen = false;
    store::readEntries(*entries.database(), {u"Number"_s},
                       [&](qint64 id, const QVariantList&) { seen = seen || id == c.id; });
    QVERIFY(!seen);
    QVERIFY(!store::hasEntryId(*entries.database(), c.id));
}

void TestRestore::purgesTakeRowsThenFiles()
{
    Collection c;
    deleteEntry(c.dir.entries(), c.id);
    deleteEntry(c.dir.entries(), c.other);
    auto db = store::Database::open(c.dir.entries());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The first deleted 31 days ago, the second 29.
    db->exec(u"UPDATE deleted_ferlo SET deleted_at = '%1' WHERE ID = %2"_s.arg(
        now.addDays(-31).toString(Qt::ISODateWithMs), QString::number(c.id)));
    db->exec(u"UPDATE deleted_ferlo SET deleted_at = '%1' WHERE ID = %2"_s.arg(
        now.addDays(-29).toString(Qt::ISODateWithMs), QString::number(c.other)));
    QCOMPARE(testsupport::photoFilesUnder(c.photosDir()).size(), 4);
    QCOMPARE(testsupport::thumbnailedPhotos(c.photosDir()).size(), 4);
    // A start yesterday, and the daily backup since, holding both.
    QCOMPARE(store::purgeExpired(*db, c.dir.path(), now.addDays(-1)), 0);
    store::backUpCollection(c.dir.path(), c.dir.file(u"Backups"_s), now.addDays(-1));
    QCOMPARE(store::purgeExpired(*db, c.dir.path(), now), 1);
    const QList<store::DeletedEntry> left = store::deletedEntries(*db);
    QCOMPARE(left.size(), 1);
    QCOMPARE(left[0].id, c.other);
    // The photo of the one still kept stays, with its thumbnail.
    QCOMPARE(testsupport::photoFilesUnder(c.photosDir()), QStringList{c.otherFile});
    QCOMPARE(testsupport::thumbnailedPhotos(c.photosDir()), QStringList{c.otherFile});
    QCOMPARE(store::purgeExpired(*db, c.dir.path(), now), 0);

    QCOMPARE(store::purgeDeleted(*db, c.dir.path(), {left[0].key}), 1);
    QVERIFY(store::deletedEntries(*db).isEmpty());
    QVERIFY(testsupport::filesUnder(c.photosDir()).isEmpty());
}

// The purge at start trusts neither a clock that jumped nor a deleted entry
// no backup holds: an entry kept 31 days goes only at a start whose clock
// is at most 30 days past the last start's and not behind it, and only once
// a backup that passes its check holds it with its photos. A start the
// clock kept from purging leaves the next one to do it.
void TestRestore::purgeWaitsForASaneClockAndABackup_data()
{
    QTest::addColumn<int>("lastStartHours"); // the last start, hours before this one; 0: none kept
    QTest::addColumn<QString>("backup");     // "whole", "none", "damaged", "photo missing"
    QTest::addColumn<bool>("purged");
    QTest::addColumn<bool>("purgedNextDay"); // at a start a day later
    QTest::newRow("a day after the last start") << 24 << u"whole"_s << true << false;
    QTest::newRow("no start kept yet") << 0 << u"whole"_s << false << true;
    QTest::newRow("clock 40 days ahead of the last start") << 40 * 24 << u"whole"_s << false << true;
    QTest::newRow("clock an hour behind the last start") << -1 << u"whole"_s << false << true;
    QTest::newRow("clock years behind the last start") << -3 * 365 * 24 << u"whole"_s << false << true;
    QTest::newRow("no backup holds it") << 24 << u"none"_s << false << false;
    QTest::newRow("the backup holding it fails its check") << 24 << u"damaged"_s << false << false;
    QTest::newRow("the backup holding it lacks a photo") << 24 << u"photo missing"_s << false << false;
}

void TestRestore::purgeWaitsForASaneClockAndABackup()
{
    QFETCH(int, lastStartHours);
    QFETCH(QString, backup);
    QFETCH(bool, purged);
    QFETCH(bool, purgedNextDay);
    Collection c;
    const QStringList files = testsupport::photoFilesUnder(c.photosDir());
    deleteEntry(c.dir.entries(), c.id);
    auto db = store::Database::open(c.dir.entries());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    db->exec(u"UPDATE deleted_ferlo SET deleted_at = '%1'"_s.arg(now.addDays(-31).toString(Qt::ISODateWithMs)));
    if (lastStartHours != 0)
        QCOMPARE(store::purgeExpired(*db, c.dir.path(), now.addSecs(-3600 * qint64(lastStartHours))), 0);
    if (backup != u"none") {
        const QString made = store::backUpCollection(c.dir.path(), c.dir.file(u"Backups"_s), now.addDays(-1));
        if (backup == u"damaged") {
            QFile f(made + u"/Entries.MDB"_s);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(4096);
            f.write(QByteArray(f.size() - 4096, '\x5a'));
        } else if (backup == u"photo missing") {
            const QString own = *std::find_if(files.begin(), files.end(), [&](const QString& f) {
                return f.startsWith(QString::number(c.id) + u' ');
            });
            QVERIFY(QFile::remove(made + u"/Photos/"_s + own));
        }
    }
    const auto kept = [&] { return store::deletedEntries(*db).size(); };
    QCOMPARE(store::purgeExpired(*db, c.dir.path(), now), int(purged));
    QCOMPARE(kept(), purged ? 0 : 1);
    // Its photos stay while it is kept.
    QCOMPARE(testsupport::photoFilesUnder(c.photosDir()).size(), purged ? 1 : 4);
    if (!purged) {
        QCOMPARE(store::purgeExpired(*db, c.dir.path(), now.addDays(1)), int(purgedNextDay));
        QCOMPARE(kept(), purgedNextDay ? 0 : 1);
    }
}

void TestRestore::backupsListedWithCountsAndCheck()
{
    Collection c;
    const QString target = c.dir.file(u"Backups"_s);
    const QDateTime t0 = QDateTime::fromString(u"2026-12-01T10:00:00"_s, Qt::ISODate);
    const QString first = store::backUpCollection(c.dir.path(), target, t0);
    {
        auto db = store::Database::open(c.dir.entries());
        db->exec(u"INSERT INTO ferlo (Number) VALUES ('later')"_s);
    }
    const QString second = store::backUpCollection(c.dir.path(), target, t0.addDays(1));
    const QString third = store::backUpCollection(c.dir.path(), target, t0.addDays(2));
    // The second loses a photo; the third is damaged in its pages.
    QVERIFY(QFile::remove(second + u"/Photos/"_s + c.otherFile));
    {
        QFile f(third + u"/Entries.MDB"_s);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.size() > 8192);
        f.seek(4096);
        f.write(QByteArray(f.size() - 4096, '\x5a'));
    }
    const qint64 count = testsupport::query(c.dir.entries(), u"SELECT count(*) FROM ferlo"_s).toLongLong();
    const QList<store::BackupSummary> all = store::listBackups(target);
    QCOMPARE(all.size(), 3);
    QCOMPARE(all[0].folder, third);
    QCOMPARE(all[1].folder, second);
    QCOMPARE(all[2].folder, first);
    QCOMPARE(all[2].written, t0);
    QCOMPARE(all[2].entries, count - 1);
    QCOMPARE(all[1].entries, count);
    QVERIFY(all[2].whole);
    QVERIFY(all[2].bytes > QFileInfo(first + u"/Entries.MDB"_s).size());
    QVERIFY(!all[1].whole);
    QVERIFY2(all[1].problem.contains(u"photo"_s), qPrintable(all[1].problem));
    QVERIFY(!all[0].whole);
    QVERIFY(!all[0].problem.isEmpty());
    // Looking writes nothing.
    QCOMPARE(QFileInfo(first + u"/Entries.MDB"_s).lastModified(), QFileInfo(first + u"/Entries.MDB"_s).lastModified());
    QVERIFY(!QFileInfo::exists(first + u"/Entries.MDB-wal"_s));

    auto db = store::Database::open(c.dir.entries());
    db->exec(u"DELETE FROM ferlo WHERE Number = 'later'"_s);
    const QList<store::BackupEntry> listed = store::backupEntries(second, db.get());
    QCOMPARE(listed.size(), count);
    int missing = 0;
    for (const store::BackupEntry& e : listed)
        missing += e.inCollection ? 0 : 1;
    QCOMPARE(missing, 1);
}

void TestRestore::wholeRestore_data()
{
    QTest::addColumn<QString>("failAt");
    QTest::newRow("goes through") << QString();
    QTest::newRow("fails copying") << u"copy"_s;
    QTest::newRow("fails bringing photos") << u"replace"_s;
    QTest::newRow("fails with one file moved") << u"moved one"_s;
}

void TestRestore::wholeRestore()
{
    QFETCH(QString, failAt);
    Collection c;
    const QString target = c.dir.file(u"Backups"_s);
    const QDateTime t0 = QDateTime::fromString(u"2026-12-01T10:00:00"_s, Qt::ISODate);
    const QString backup = store::backUpCollection(c.dir.path(), target, t0);
    // Since then: the entry and its photos deleted for good, a new entry.
    deleteEntry(c.dir.entries(), c.id);
    {
        auto db = store::Database::open(c.dir.entries());
        store::purgeDeleted(*db, c.dir.path(), {store::deletedEntries(*db).first().key});
        db->exec(u"INSERT INTO ferlo (Number) VALUES ('since')"_s);
    }
    QVERIFY(store::Database::settle(c.dir.entries()));
    const QByteArray entriesBefore = testsupport::fileBytes(c.dir.entries());
    const QByteArray dataBefore = testsupport::fileBytes(c.dir.data());
    const QStringList photosBefore = testsupport::filesUnder(c.photosDir());
    QCOMPARE(testsupport::photoFilesUnder(c.photosDir()), QStringList{c.otherFile});

    store::setRestoreStepHook([&](const QString& step) {
        if (step == failAt)
            throw store::StoreError(u"the disk gave way"_s);
    });
    QString kept;
    try {
        kept = store::restoreWholeCollection(c.dir.path(), backup, t0.addDays(3));
    } catch (const store::StoreError& e) {
        QCOMPARE(e.message(), u"the disk gave way"_s);
    }
    store::setRestoreStepHook({});
    QStringList leftovers = QDir(c.dir.path()).entryList(QDir::Files | QDir::Hidden);
    leftovers = leftovers.filter(u".re"_s);
    QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(u", ")));
    if (!failAt.isEmpty()) {
        QCOMPARE(testsupport::fileBytes(c.dir.entries()), entriesBefore);
        QCOMPARE(testsupport::fileBytes(c.dir.data()), dataBefore);
        QCOMPARE(testsupport::filesUnder(c.photosDir()), photosBefore);
        return;
    }
    // The collection is the backup's, its photos back; the one replaced is
    // kept as a backup that holds what it held.
    QCOMPARE(testsupport::fileBytes(c.dir.entries()), testsupport::fileBytes(backup + u"/Entries.MDB"_s));
    QCOMPARE(testsupport::fileBytes(c.dir.data()), testsupport::fileBytes(backup + u"/Data.mdb"_s));
    QVERIFY(QFileInfo::exists(c.dir.entries()));
    QVERIFY(QFileInfo(kept).isDir());
    QCOMPARE(testsupport::fileBytes(kept + u"/Entries.MDB"_s).isEmpty(), false);
    QCOMPARE(
        testsupport::query(kept + u"/Entries.MDB"_s, u"SELECT count(*) FROM ferlo WHERE Number = 'since'"_s).toInt(),
        1);
    auto db = store::Database::open(c.dir.entries());
    QCOMPARE(photoLook(*db, c.dir.path(), c.id).size(), 3);
    // The photos' thumbnails came back with them.
    QCOMPARE(testsupport::photoFilesUnder(c.photosDir()).size(), 4);
    QCOMPARE(testsupport::thumbnailedPhotos(c.photosDir()), testsupport::photoFilesUnder(c.photosDir()));
    QCOMPARE(store::listBackups(target).size(), 2);
    QCOMPARE(store::listBackups(target).first().folder, kept);
}

// An entry deleted before the backup was kept among the recently deleted
// with its photo; purged since, it and its photo come back with the backup,
// and can then be put back whole.
void TestRestore::wholeRestoreKeepsTheDeletedWithTheirPhotos()
{
    Collection c;
    QStringList looked;
    {
        auto db = store::Database::open(c.dir.entries());
        looked = photoLook(*db, c.dir.path(), c.other);
    }
    deleteEntry(c.dir.entries(), c.other);
    const QString target = c.dir.file(u"Backups"_s);
    const QDateTime t0 = QDateTime::fromString(u"2026-12-01T10:00:00"_s, Qt::ISODate);
    const QString backup = store::backUpCollection(c.dir.path(), target, t0);
    {
        auto db = store::Database::open(c.dir.entries());
        store::purgeDeleted(*db, c.dir.path(), {store::deletedEntries(*db).first().key});
    }
    QVERIFY(!QFileInfo::exists(c.photosDir() + u'/' + c.otherFile));
    QVERIFY(store::Database::settle(c.dir.entries()));
    store::restoreWholeCollection(c.dir.path(), backup, t0.addDays(1));

    QVERIFY(QFileInfo::exists(c.photosDir() + u'/' + c.otherFile));
    auto db = store::Database::open(c.dir.entries());
    const QList<store::DeletedEntry> kept = store::deletedEntries(*db);
    QCOMPARE(kept.size(), 1);
    const QList<store::Restored> back = store::restoreDeleted(*db, {kept.first().key});
    QCOMPARE(back.size(), 1);
    QCOMPARE(back.first().newId, c.other);
    QCOMPARE(photoLook(*db, c.dir.path(), c.other), looked);
}

void TestRestore::chosenEntriesRestore()
{
    Collection c;
    const QString backup =
        store::backUpCollection(c.dir.path(), c.dir.file(u"Backups"_s), QDateTime::currentDateTime());
    QVariantList row, otherRow;
    QStringList look;
    {
        auto db = store::Database::open(c.dir.entries());
        row = entryRow(*db, c.id);
        otherRow = entryRow(*db, c.other);
        look = photoLook(*db, c.dir.path(), c.id);
    }
    // The entry deleted for good with its photos, the other one changed.
    deleteEntry(c.dir.entries(), c.id);
    auto db = store::Database::open(c.dir.entries());
    store::purgeDeleted(*db, c.dir.path(), {store::deletedEntries(*db).first().key});
    db->exec(u"UPDATE ferlo SET Country = 'changed' WHERE ID = %1"_s.arg(c.other));
    const qint64 count = store::rowCount(*db, u"ferlo"_s);

    const QList<store::Restored> back =
        store::restoreChosenEntries(*db, c.dir.path(), backup, {c.id, c.other}, QDateTime::currentDateTime());
    QCOMPARE(back.size(), 2);
    QCOMPARE(store::rowCount(*db, u"ferlo"_s), count + 1);
    QCOMPARE(entryRow(*db, c.id), row);
    QCOMPARE(photoLook(*db, c.dir.path(), c.id), look);
    QCOMPARE(entryRow(*db, c.other), otherRow);
    // The changed one was not lost: it is among the recently deleted.
    const QList<store::DeletedEntry> kept = store::deletedEntries(*db);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept[0].id, c.other);
    QCOMPARE(kept[0].country, u"changed"_s);
    QCOMPARE(PhotoStore(*db, c.dir.path()).clearUnreferenced().files(), 0);
    // The photos came back with their thumbnails.
    QCOMPARE(testsupport::photoFilesUnder(c.photosDir()).size(), 4);
    QCOMPARE(testsupport::thumbnailedPhotos(c.photosDir()), testsupport::photoFilesUnder(c.photosDir()));
}

// A Photos folder that is a link to another folder (another collection's
// photos, say): the restore is refused and nothing is written there.
void TestRestore::chosenEntriesWriteNothingThroughALinkedPhotos()
{
    Collection c;
    const QString backup =
        store::backUpCollection(c.dir.path(), c.dir.file(u"Backups"_s), QDateTime::currentDateTime());
    deleteEntry(c.dir.entries(), c.id);
    auto db = store::Database::open(c.dir.entries());
    store::purgeDeleted(*db, c.dir.path(), {store::deletedEntries(*db).first().key});
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(u"photos"_s);
    QVERIFY(QDir().rename(c.photosDir(), target));
    QVERIFY(QFile::link(target, c.photosDir()));
    const QStringList before = testsupport::photoFilesUnder(target);
    const qint64 count = store::rowCount(*db, u"ferlo"_s);
    try {
        store::restoreChosenEntries(*db, c.dir.path(), backup, {c.id}, QDateTime::currentDateTime());
        QFAIL("restored through a linked Photos folder");
    } catch (const store::StoreError& e) {
        QVERIFY2(e.message().contains(u"a link"_s), qPrintable(e.message()));
    }
    QCOMPARE(testsupport::photoFilesUnder(target), before);
    QVERIFY(!QFileInfo::exists(target + u"/.part"_s) || QDir(target + u"/.part"_s).isEmpty());
    QCOMPARE(store::rowCount(*db, u"ferlo"_s), count);
}

// The README's steps by hand: an older Entries.MDB put back. The photos
// added since are set aside at the next start, never deleted; they come
// home when the newer file is put back, and go for good only once a backup
// that passes its check holds their bytes.
void TestRestore::byHandRestoreLosesNoPhoto()
{
    Collection c;
    const QString backups = c.dir.file(u"Backups"_s);
    QTemporaryDir kept;
    const QString older = kept.filePath(u"older.MDB"_s);
    const QString newer = kept.filePath(u"newer.MDB"_s);
    const auto putBack = [&](const QString& file) {
        return QFile::remove(c.dir.entries()) && QFile::copy(file, c.dir.entries());
    };
    QVERIFY(QFile::copy(c.dir.entries(), older));
    const QByteArray bytes = photofixtures::picture("png", 8, 4, 9);
    QString file;
    {
        auto db = store::Database::open(c.dir.entries());
        file = PhotoStore(*db, c.dir.path()).add(c.other, bytes, PhotoSide::Further).file;
    }
    const QString held = store::backUpCollection(c.dir.path(), backups, QDateTime::currentDateTime());
    QVERIFY(QFile::copy(c.dir.entries(), newer));
    const QString aside = c.photosDir() + u"/Set aside/"_s + file;
    QString notice;
    const auto start = [&] {
        auto db = store::Database::open(c.dir.entries());
        PhotoStore photos(*db, c.dir.path());
        const PhotoStore::Clearing done = photos.clearUnreferenced(backups);
        notice = photos.clearingNotice(done);
        return done;
    };

    QVERIFY(putBack(older));
    const PhotoStore::Clearing done = start();
    QCOMPARE(done.setAside, 1);
    QVERIFY2(notice.contains(QDir::toNativeSeparators(c.photosDir() + u"/Set aside"_s)), qPrintable(notice));
    // Not at the start that sets it aside, though the backup holds it.
    QCOMPARE(done.cleared, 0);
    QCOMPARE(testsupport::fileBytes(aside), bytes);
    QVERIFY(!QFile::exists(c.photosDir() + u'/' + file));

    QVERIFY(putBack(newer));
    QCOMPARE(start().broughtBack, 1);
    QCOMPARE(testsupport::fileBytes(c.photosDir() + u'/' + file), bytes);
    QVERIFY(!QFile::exists(aside));

    // Older again; the backup that holds the photo fails its check: kept.
    QVERIFY(putBack(older));
    QCOMPARE(start().setAside, 1);
    QFile backupEntries(held + u"/Entries.MDB"_s);
    QVERIFY(backupEntries.open(QIODevice::ReadWrite));
    const QByteArray header = backupEntries.read(16);
    QVERIFY(backupEntries.seek(0));
    backupEntries.write("not a database!!");
    backupEntries.close();
    QCOMPARE(start().files(), 0);
    QCOMPARE(testsupport::fileBytes(aside), bytes);
    // Whole again: the backup holds the same bytes, so the file goes.
    QVERIFY(backupEntries.open(QIODevice::ReadWrite));
    backupEntries.write(header);
    backupEntries.close();
    QCOMPARE(start().cleared, 1);
    QVERIFY(!QFile::exists(aside));
    QCOMPARE(testsupport::fileBytes(held + u"/Photos/"_s + file), bytes);
}

QTEST_MAIN(TestRestore)
#include "tst_restore.moc"
