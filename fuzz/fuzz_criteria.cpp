// Criteria texts from anywhere must parse or be refused with a message, and
// the quick evaluation over raw values must agree with the full one, and so
// must a find in a file, where SQLite runs the comparisons.

#include "store/criteria.h"
#include "store/database.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "store/storeerror.h"

#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>

namespace {

// Rows of the file: Metal, Date_, ID, Number.
const QVariantList kFileRows[] = {
    {QStringLiteral("Gold .917"), QStringLiteral("1996,05,12"), QVariant(qlonglong(17)), QStringLiteral("17")},
    {QStringLiteral("ÖSTERREICH \u212A"), QVariant(), QVariant(qlonglong(3)), QVariant()},
    {QVariant(), QStringLiteral(""), QVariant(qlonglong(2)), QStringLiteral("a[b]*?#")},
    {QStringLiteral("e\u0301 x"), QStringLiteral("2001"), QVariant(qlonglong(40)), QStringLiteral("-1.5e3")},
};

// Builds the file on the first call and returns the same record set on every later call, so each
// input's find runs over the same four rows of kFileRows.
store::RecordSet& fileSet()
{
    // Declared before rs, so it is destroyed after it and the file is still there while the record
    // set is torn down.
    static QTemporaryDir dir;
    static std::unique_ptr<store::RecordSet> rs = [] {
        const QString path = dir.filePath(QStringLiteral("Entries.MDB"));
        {
            auto db = store::Database::create(path);
            store::createEntriesSchema(*db);
            store::Statement st(db->handle(),
                                QStringLiteral("INSERT INTO ferlo (Metal, Date_, ID, Number) VALUES (?1, ?2, ?3, ?4)"));
            for (const QVariantList& row : kFileRows) {
                // Resetting lets one prepared insert take each row in turn.
                st.reset();
                for (int i = 0; i < 4; ++i)
                    st.bind(i + 1, row.at(i));
                st.exec();
            }
        }
        auto set = std::make_unique<store::RecordSet>();
        set->setDatabaseName(path);
        set->setRecordSource(QStringLiteral("select * from ferlo order by Number"));
        set->refresh();
        return set;
    }();
    return *rs;
}

void checkFind(const QString& text, const store::Criteria& c, const QStringList& columns)
{
    // Holds the IDs of the rows the full evaluation selects; row.at(2) is ID, so a match on the
    // first row adds 17.
    std::set<qlonglong> expected;
    for (const QVariantList& row : kFileRows) {
        QVariantList values;
        // Values go in the order of c.fields(), each looked up by its column name among Metal,
        // Date_, ID, Number.
        for (const QString& f : c.fields())
            values << row.at(columns.indexOf(f));
        if (c.matches(values))
            expected.insert(row.at(2).toLongLong());
    }
    store::RecordSet& rs = fileSet();
    std::set<qlonglong> found;
    rs.findFirst(text);
    // A find that stops meets at most four rows, so ten steps is more than enough; the guard ends
    // the loop if the find never reports no match.
    for (int guard = 0; !rs.noMatch() && guard < 10; ++guard) {
        found.insert(rs.field(QStringLiteral("ID")).toLongLong());
        rs.findNext(text);
    }
    // Comparing sets ignores the order in which the find visits rows and any row it meets twice.
    if (found != expected) {
        std::fprintf(stderr, "a find in the file and the full evaluation disagree on: %s\n", qPrintable(text));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QStringList columns{QStringLiteral("Metal"), QStringLiteral("Date_"), QStringLiteral("ID"),
                                     QStringLiteral("Number")};
    // Any bytes are accepted; invalid UTF-8 is decoded with replacement characters, so parse
    // always gets a string.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const store::Criteria c = store::Criteria::parse(text, columns);
        // Unlike the file's rows, these include a negative ID, a real ID and an empty Number, so
        // the quick path sees Integer, Real and Text values of other kinds.
        static const QVariantList rows[] = {
            {QStringLiteral("Gold .917"), QStringLiteral("1996,05,12"), QVariant(qlonglong(17)), QStringLiteral("17")},
            {QStringLiteral("ÖSTERREICH \u212A"), QVariant(), QVariant(qlonglong(-3)), QString()},
            {QVariant(), QStringLiteral(""), QVariant(2.5), QStringLiteral("a[b]*?#")},
        };
        for (const QVariantList& row : rows) {
            QVariantList values;
            std::vector<QByteArray> texts;
            std::vector<store::Criteria::Raw> raw;
            // Reserving one slot per field keeps the vector from reallocating, so each r.text
            // still points into a buffer that texts holds when matchesRaw reads it.
            texts.reserve(size_t(c.fields().size()));
            for (const QString& f : c.fields()) {
                const QVariant v = row.at(columns.indexOf(f));
                values << v;
                store::Criteria::Raw r;
                // A null value leaves r as constructed.
                if (v.isNull()) {
                } else if (v.typeId() == QMetaType::LongLong) {
                    r.type = store::Criteria::Raw::Integer;
                    r.integer = v.toLongLong();
                } else if (v.typeId() == QMetaType::Double) {
                    r.type = store::Criteria::Raw::Real;
                    r.real = v.toDouble();
                } else {
                    texts.push_back(v.toString().toUtf8());
                    r.type = store::Criteria::Raw::Text;
                    r.text = texts.back().constData();
                    r.size = int(texts.back().size());
                }
                raw.push_back(r);
            }
            // raw has one entry per field, in the same c.fields() order as values.
            if (c.matches(values) != c.matchesRaw(raw.data())) {
                std::fprintf(stderr, "quick and full evaluation disagree on: %s\n", qPrintable(text));
                std::abort();
            }
        }
        checkFind(text, c, columns);
    } catch (const store::StoreError& e) {
        // A refusal passes only if it has a message; an empty one aborts just as a disagreement
        // does.
        if (e.message().isEmpty())
            std::abort();
    }
    return 0;
}
