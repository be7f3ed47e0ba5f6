// Adds, turns and removes photos, and deletes entries with their photos,
// for ever, reporting each change on standard output once it is committed:
// "begin <op> <id> <value>" before and "done <op> <id> <value>" after. The
// photo crash test kills it at random moments.
//   photochild FILE SEED
// With "batch" after the seed it adds, for ever, an entry whose Number is
// "batch K" and its K photos in one transaction (a PhotoBatch), and says
// "done batch <entry> <K>" once each is committed.
//   photochild FILE SEED batch
// Like the program, it clears the photo files no row lists when it starts.

#include "objects/photofixtures.h"
#include "objects/photostore.h"
#include "store/database.h"
#include "store/recordset.h"
#include "store/storeerror.h"
#include "support/killedchild.h"

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <cstdio>

namespace {

void say(const char* what, const char* op, qint64 id, const QByteArray& value)
{
    std::printf("%s %s %lld %s\n", what, op, static_cast<long long>(id), value.constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 3 && !(argc == 4 && QByteArray(argv[3]) == "batch"))
        return 2;
    QRandomGenerator rng(quint32(QByteArray(argv[2]).toUInt()));
    store::RecordSet rs;
    testsupport::TextBinding number;
    rs.setDatabaseName(QString::fromLocal8Bit(argv[1]));
    rs.setRecordSource(QStringLiteral("ferlo"));
    rs.bind(QStringLiteral("Number"), &number);
    try {
        rs.refresh();
        objects::PhotoStore photos(rs.database());
        photos.clearUnreferenced();
        if (argc == 4) {
            store::Database& db = *rs.database();
            for (;;) {
                const int k = 1 + int(rng.bounded(5));
                say("begin", "batch", 0, QByteArray::number(k));
                qint64 entry = 0;
                store::inTransaction(db, [&] {
                    store::Statement ins(db.handle(), QStringLiteral("INSERT INTO ferlo (Number) VALUES (?1)"));
                    ins.bind(1, QStringLiteral("batch %1").arg(k));
                    ins.exec();
                    store::Statement id(db.handle(), QStringLiteral("SELECT last_insert_rowid()"));
                    id.step();
                    entry = id.columnInt64(0);
                    objects::PhotoBatch batch(photos);
                    for (int i = 0; i < k; ++i)
                        batch.add(entry,
                                  photofixtures::picture(rng.bounded(2) ? "jpeg" : "png", 24, 16, rng.generate()),
                                  objects::PhotoSide(rng.bounded(4)));
                    batch.place();
                });
                say("done", "batch", entry, QByteArray::number(k));
            }
        }
        const auto someEntry = [&] {
            rs.moveFirst();
            const int steps = int(rng.bounded(rs.recordCount()));
            for (int s = 0; s < steps; ++s)
                rs.moveNext();
            return rs.currentKey().value_or(-1);
        };
        const auto somePhoto = [&]() -> std::optional<objects::Photo> {
            const QList<objects::Photo> all = photos.photosOf(someEntry());
            if (all.isEmpty())
                return std::nullopt;
            return all[int(rng.bounded(int(all.size())))];
        };
        for (;;) {
            const int op = rs.recordCount() < 4 ? 0 : int(rng.bounded(10));
            if (op == 0) {
                say("begin", "entry", 0, "-");
                rs.addNew();
                number.text = QString::number(rng.generate());
                rs.moveLast();
                say("done", "entry", rs.currentKey().value_or(-1), "-");
            } else if (op <= 5) {
                const qint64 entry = someEntry();
                const QByteArray bytes =
                    photofixtures::picture(rng.bounded(2) ? "jpeg" : "png", 24, 16, rng.generate());
                const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
                const auto side = objects::PhotoSide(rng.bounded(4));
                say("begin", "add", entry, hash);
                const objects::Photo p = photos.add(entry, bytes, side);
                say("done", "add", p.id, hash);
            } else if (op <= 7) {
                if (const auto p = somePhoto()) {
                    const int turns = 1 + int(rng.bounded(3));
                    say("begin", "rotate", p->id, QByteArray::number((p->turns + turns) % 4));
                    photos.rotate(p->id, turns);
                    say("done", "rotate", p->id, QByteArray::number((p->turns + turns) % 4));
                }
            } else if (op == 8) {
                if (const auto p = somePhoto()) {
                    say("begin", "remove", p->id, "-");
                    photos.remove(p->id);
                    say("done", "remove", p->id, "-");
                }
            } else {
                const qint64 entry = someEntry();
                say("begin", "delete", entry, "-");
                rs.deleteCurrent();
                say("done", "delete", entry, "-");
            }
        }
    } catch (const store::UserError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}
