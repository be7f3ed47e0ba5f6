#include "tools/collectiongen.h"

#include "store/database.h"
#include "store/schema.h"
#include "store/storeerror.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>

namespace collectiongen {

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QStringList fallback(const char* category)
{
    static const QHash<QString, QStringList> lists{
        {QStringLiteral("Country"),
         {QStringLiteral("Austria"), QStringLiteral("Österreich"), QStringLiteral("France"), QStringLiteral("Germany"),
          QStringLiteral("Japan"), QStringLiteral("Canada"), QStringLiteral("United Kingdom"),
          QStringLiteral("Switzerland")}},
        {QStringLiteral("Metal"),
         {QStringLiteral("Gold .917"), QStringLiteral("Silver .925"), QStringLiteral("Copper"),
          QStringLiteral("Bronze"), QStringLiteral("Nickel"), QStringLiteral("Cupronickel")}},
    };
    return lists.value(QString::fromLatin1(category), {QStringLiteral("Standard")});
}

// A tiny picture so that some entries carry an object, as real ones do.
QByteArray picture(QRandomGenerator& rng)
{
    QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
    png.append(QByteArray(int(rng.bounded(20000)), '\0')); // size varies like photographs do
    return png;
}

} // namespace

bool generate(const QString& path, qint64 n, quint32 seed, const QString& pickListSource, QString* error)
{
    try {
        QHash<QString, QStringList> values;
        if (!pickListSource.isEmpty()) {
            const store::TsvTable t = store::readTsv(pickListSource);
            for (const QStringList& row : t.rows)
                values[row.value(0)] << row.value(1);
        }
        const auto pick = [&](QRandomGenerator& rng, const char* category) {
            const QStringList& l = values.contains(QString::fromLatin1(category))
                                       ? values[QString::fromLatin1(category)]
                                       : fallback(category);
            return l.at(int(rng.bounded(qsizetype(l.size()))));
        };
        QFile::remove(path);
        auto db = store::Database::create(path);
        store::createEntriesSchema(*db);
        db->exec(QStringLiteral("PRAGMA synchronous=OFF"));
        QRandomGenerator rng(seed);
        const QStringList words{QStringLiteral("struck"),   QStringLiteral("a"),       QStringLiteral("fine"),
                                QStringLiteral("portrait"), QStringLiteral("with"),    QStringLiteral("wreath"),
                                QStringLiteral("rim"),      QStringLiteral("nick"),    QStringLiteral("lustre"),
                                QStringLiteral("toned"),    QStringLiteral("reverse"), QStringLiteral("die")};
        const auto sentence = [&](int maxWords) {
            QStringList s;
            const int k = int(rng.bounded(maxWords + 1));
            for (int i = 0; i < k; ++i)
                s << words.at(int(rng.bounded(qsizetype(words.size()))));
            return s.join(u' ').left(240);
        };
        store::inTransaction(*db, [&] {
            store::Statement st(
                db->handle(),
                QStringLiteral(
                    "INSERT INTO ferlo (Number, Copy, Topic, Obverse_Design, Obverse_Legend, Reverse_Design, "
                    "Edge, Country, Denomination, Metal, Shape, Condition, Mint, Mintage, Diameter, Weight, "
                    "Date, Date_, Quantity, Varieties, Notes, Purchase, Present_day, ferlo, OLE_Picture) "
                    "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21,?22,"
                    "?23,?24,?25)"));
            for (qint64 i = 0; i < n; ++i) {
                const int year = 1800 + int(rng.bounded(225));
                const int month = 1 + int(rng.bounded(12));
                const int day = 1 + int(rng.bounded(28));
                const QString dd = QString::number(day).rightJustified(2, u'0');
                st.reset();
                st.bind(1, QStringLiteral("N%1").arg(rng.bounded(10000000), 7, 10, QChar(u'0')));
                st.bind(2, rng.bounded(4) == 0 ? QStringLiteral("Yes") : QStringLiteral("No"));
                st.bind(3, QString(pick(rng, "Country") + u' ' + pick(rng, "Denomination")));
                st.bind(4, pick(rng, "Obverse Design"));
                st.bind(5, pick(rng, "Obverse Legend"));
                st.bind(6, pick(rng, "Reverse Design"));
                st.bind(7, pick(rng, "Edge"));
                st.bind(8, pick(rng, "Country"));
                st.bind(9, pick(rng, "Denomination"));
                st.bind(10, pick(rng, "Metal"));
                st.bind(11, pick(rng, "Shape"));
                st.bind(12, pick(rng, "Condition"));
                st.bind(13, pick(rng, "Mint"));
                st.bind(14, pick(rng, "Mintage"));
                st.bind(15, QString::number(15 + rng.bounded(30000) / 1000.0, 'f', 2));
                st.bind(16, QString::number(1 + rng.bounded(40000) / 1000.0, 'f', 2));
                st.bind(17, QString(dd + u',' + QLatin1String(kMonths[month - 1]) + u',' + QString::number(year)));
                st.bind(18, QString(QString::number(year) + u',' + QString::number(month).rightJustified(2, u'0') +
                                    u',' + dd));
                st.bind(19, qlonglong(1 + rng.bounded(5)));
                st.bind(20, sentence(12));
                st.bind(21, sentence(40));
                st.bind(22, rng.bounded(100000) / 100.0);
                st.bind(23, rng.bounded(200000) / 100.0);
                st.bind(24, QStringLiteral("Ferlo"));
                st.bind(25, rng.bounded(20) == 0 ? QVariant(picture(rng)) : QVariant());
                st.exec();
            }
        });
        return true;
    } catch (const store::StoreError& e) {
        if (error)
            *error = e.message();
        return false;
    }
}

bool generatePickLists(const QString& path, int count, QString* error)
{
    try {
        QFile::remove(path);
        auto db = store::Database::create(path);
        store::createDataSchema(*db);
        store::inTransaction(*db, [&] {
            store::Statement st(db->handle(),
                                QStringLiteral("INSERT INTO data_tbl (Data, List_Update) VALUES (?1, ?2)"));
            for (int i = 0; i < count; ++i) {
                st.reset();
                st.bind(1, QStringLiteral("Alloy %1").arg(count - i, 4, 10, QChar(u'0')));
                st.bind(2, QStringLiteral("Metal"));
                st.exec();
            }
            for (int i = 0; i < 5000; ++i) {
                st.reset();
                st.bind(1, QStringLiteral("Value %1").arg(i));
                st.bind(2, QStringLiteral("Country"));
                st.exec();
            }
        });
        return true;
    } catch (const store::StoreError& e) {
        if (error)
            *error = e.message();
        return false;
    }
}

} // namespace collectiongen
