#include "store/orderindex.h"

#include "store/database.h"
#include "store/findindex.h"
#include "store/storeerror.h"

#include <QByteArray>
#include <QHash>
#include <algorithm>
#include <cstring>
#include <deque>
#include <sqlite3.h>
#include <string>
#include <unordered_map>
#include <utility>

namespace store::orderindex {

namespace {

// Beyond this many texts with letters beyond ASCII (16 bytes each while the
// index is read), or this many different ones, sorting the table costs no
// more than reading the index and sorting those.
constexpr size_t kMostOtherTexts = 262144;
constexpr size_t kMostOtherValues = 65536;

std::atomic<void (*)()> g_buildHook{nullptr};

// A text NOCASE orders as we do: bytes 1 to 127 only (NOCASE stops comparing
// at a zero byte; we do not).
bool plainText(const unsigned char* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] == 0 || p[i] >= 0x80)
            return false;
    return true;
}

unsigned char lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// NOCASE's comparison of two plain texts.
int compareNoCase(const unsigned char* a, int na, const unsigned char* b, int nb)
{
    const int n = std::min(na, nb);
    for (int i = 0; i < n; ++i) {
        const unsigned char x = lower(a[i]), y = lower(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

// A text with other letters, kept once however many rows hold it.
struct OtherText {
    QByteArray value;
    QString folded; // its letters as the order compares them first
};

int compareOtherToPlain(const OtherText& o, const unsigned char* p, int n)
{
    const qsizetype m = std::min<qsizetype>(o.folded.size(), n);
    for (qsizetype i = 0; i < m; ++i) {
        const char16_t u = o.folded[i].unicode();
        const char16_t c = lower(p[i]);
        if (u != c)
            return u < c ? -1 : 1;
    }
    if (o.folded.size() != n)
        return o.folded.size() < n ? -1 : 1;
    return Database::collateUtf8(o.value.constData(), int(o.value.size()), reinterpret_cast<const char*>(p), n);
}

// Plain texts the same but for case, as the index gives them (in key order);
// handed on in ours: by their exact letters, then by key.
class Run {
public:
    bool empty() const { return m_rows.empty(); }
    const std::string& first() const { return m_variants.front(); }
    void add(qint64 key, const unsigned char* p, int n)
    {
        // Mostly the same letters as the row before; a few ways of writing
        // them are looked through, many are looked up.
        const std::string_view v(reinterpret_cast<const char*>(p), size_t(n));
        quint32 at = m_rows.empty() ? 0 : m_rows.back().variant;
        if (m_variants.empty() || m_variants[at] != v) {
            if (m_variants.size() < 8) {
                at = 0;
                while (at < m_variants.size() && m_variants[at] != v)
                    ++at;
            } else {
                if (m_lookup.empty())
                    for (quint32 i = 0; i < m_variants.size(); ++i)
                        m_lookup.emplace(m_variants[i], i);
                const auto it = m_lookup.find(v);
                at = it == m_lookup.end() ? quint32(m_variants.size()) : it->second;
            }
            if (at == m_variants.size()) {
                m_variants.emplace_back(v);
                if (!m_lookup.empty())
                    m_lookup.emplace(m_variants.back(), at);
            }
        }
        m_rows.push_back({key, at});
    }
    // Calls f(key, text) for each row in ours, then empties the run.
    template <class F> void flush(F&& f)
    {
        if (m_variants.size() > 1)
            std::stable_sort(m_rows.begin(), m_rows.end(), [this](const Row& a, const Row& b) {
                return m_variants[a.variant] < m_variants[b.variant];
            });
        for (const Row& r : m_rows)
            f(r.key, m_variants[r.variant]);
        m_rows.clear();
        m_variants.clear();
        m_lookup.clear();
    }

private:
    struct Row {
        qint64 key;
        quint32 variant;
    };
    std::deque<std::string> m_variants;                     // stay where they are as more come
    std::unordered_map<std::string_view, quint32> m_lookup; // once there are many
    std::vector<Row> m_rows;
};

// The index read in its order, from its start or (from) from the first text
// at or after ?1.
QString readSql(const QString& table, const QString& field, bool from = false)
{
    const QString f = quotedName(field);
    return u"SELECT rowid, " + f + u" FROM " + quotedName(table) + u" INDEXED BY " +
           quotedName(indexName(table, field)) + (from ? u" WHERE " + f + u" >= ?1 COLLATE NOCASE" : QString()) +
           u" ORDER BY " + f + u" COLLATE NOCASE, rowid";
}

// One reading of the index from end to end. Rows that are not plain texts
// (empty fields and numbers come before every text, pictures after) and runs
// of plain texts go to plain(key, text or null, whether past the texts) in
// ours; texts with other letters to other(key, text). False when the index is
// out of order.
template <class Plain, class Other> bool readIndex(sqlite3* db, const QString& sql, Plain&& plain, Other&& other)
{
    Statement st(db, sql);
    sqlite3_stmt* s = st.handle();
    Run run;
    const auto flush = [&] { run.flush([&](qint64 key, const std::string& t) { plain(key, &t, false); }); };
    while (st.step()) {
        const qint64 key = sqlite3_column_int64(s, 0);
        if (const int type = sqlite3_column_type(s, 1); type != SQLITE_TEXT) {
            flush();
            plain(key, nullptr, type == SQLITE_BLOB);
            continue;
        }
        const auto* p = sqlite3_column_text(s, 1);
        const int n = sqlite3_column_bytes(s, 1);
        if (!plainText(p, n)) {
            if (!other(key, p, n))
                return false;
            continue;
        }
        if (!run.empty()) {
            const std::string& f = run.first();
            const int c = compareNoCase(reinterpret_cast<const unsigned char*>(f.data()), int(f.size()), p, n);
            if (c > 0)
                return false;
            if (c < 0)
                flush();
        }
        run.add(key, p, n);
    }
    flush();
    return true;
}

} // namespace

QString indexName(const QString& table, const QString& field) { return u"tolvane_order_" + table + u'_' + field; }

bool exists(sqlite3* db, const QString& table, const QString& field)
{
    const QString name = indexName(table, field);
    {
        Statement st(db, QStringLiteral("SELECT 1 FROM pragma_index_list(?1) WHERE name = ?2 AND partial = 0"));
        st.bind(1, table);
        st.bind(2, name);
        if (!st.step())
            return false;
    }
    // One column, the field, in NOCASE, ascending.
    Statement st(db, QStringLiteral("SELECT seqno, name, coll, desc FROM pragma_index_xinfo(?1) WHERE key = 1"));
    st.bind(1, name);
    if (!st.step())
        return false;
    const bool right = st.columnInt64(0) == 0 && st.column(1).toString() == field &&
                       st.column(2).toString().compare(u"NOCASE", Qt::CaseInsensitive) == 0 && st.columnInt64(3) == 0;
    return right && !st.step();
}

std::optional<std::vector<qint64>> wholeOrder(sqlite3* db, const QString& table, const QString& field)
{
    // Both readings see one state of the file.
    const ReadTogether together(db);
    if (!exists(db, table, field))
        return std::nullopt;
    const QString sql = readSql(table, field);
    std::vector<qint64> keys;
    // The rows of texts with other letters, each by its text's number; a
    // collection holds few such texts (countries, metals) in many rows.
    struct Other {
        qint64 key;
        quint32 text;
    };
    std::vector<Other> others;
    std::vector<OtherText> texts;
    QHash<QByteArray, quint32> numbers;
    const bool inOrder = readIndex(
        db, sql, [&](qint64 key, const std::string*, bool) { keys.push_back(key); },
        [&](qint64 key, const unsigned char* p, int n) {
            QByteArray value(reinterpret_cast<const char*>(p), n);
            auto it = numbers.find(value);
            if (it == numbers.end()) {
                if (texts.size() >= kMostOtherValues)
                    return false;
                it = numbers.insert(value, quint32(texts.size()));
                texts.push_back({std::move(value), {}});
            }
            others.push_back({key, *it});
            return others.size() <= kMostOtherTexts;
        });
    if (!inOrder)
        return std::nullopt;
    if (!others.empty()) {
        // The other texts in ours, then their rows merged into the rest on a
        // second reading of the index.
        numbers.clear();
        for (OtherText& t : texts)
            t.folded = foldedText(QString::fromUtf8(t.value));
        const auto compare = [&texts](quint32 a, quint32 b) {
            const OtherText &x = texts[a], &y = texts[b];
            if (const int c = x.folded.compare(y.folded))
                return c;
            return Database::collateUtf8(x.value.constData(), int(x.value.size()), y.value.constData(),
                                         int(y.value.size()));
        };
        std::vector<quint32> byOrder(texts.size());
        for (quint32 i = 0; i < byOrder.size(); ++i)
            byOrder[i] = i;
        std::sort(byOrder.begin(), byOrder.end(), [&](quint32 a, quint32 b) { return compare(a, b) < 0; });
        // Texts that tie (bytes that are no UTF-8 read alike) share a rank,
        // and their rows go by key.
        std::vector<quint32> rank(texts.size());
        for (size_t i = 0; i < byOrder.size(); ++i)
            rank[byOrder[i]] = i > 0 && compare(byOrder[i - 1], byOrder[i]) == 0 ? rank[byOrder[i - 1]] : quint32(i);
        std::sort(others.begin(), others.end(), [&rank](const Other& a, const Other& b) {
            return rank[a.text] != rank[b.text] ? rank[a.text] < rank[b.text] : a.key < b.key;
        });
        const size_t rows = keys.size() + others.size();
        keys = {};
        keys.reserve(rows);
        size_t next = 0;
        const auto mergeBefore = [&](const unsigned char* p, int n, qint64 key) {
            while (next < others.size()) {
                const int c = compareOtherToPlain(texts[others[next].text], p, n);
                if (c > 0 || (c == 0 && others[next].key > key))
                    break;
                keys.push_back(others[next++].key);
            }
        };
        const bool again = readIndex(
            db, sql,
            [&](qint64 key, const std::string* text, bool afterTexts) {
                if (text)
                    mergeBefore(reinterpret_cast<const unsigned char*>(text->data()), int(text->size()), key);
                else if (afterTexts)
                    while (next < others.size())
                        keys.push_back(others[next++].key);
                keys.push_back(key);
            },
            [](qint64, const unsigned char*, int) { return true; });
        if (!again)
            return std::nullopt;
        while (next < others.size())
            keys.push_back(others[next++].key);
    }
    if (keys.capacity() - keys.size() > keys.size() / 16)
        keys.shrink_to_fit();
    return keys;
}

std::optional<std::vector<qint64>> firstRows(sqlite3* db, const QString& table, const QString& field, int rows)
{
    // Beyond this many texts to sort, the scan of the table is as quick.
    constexpr size_t kMostTexts = 131072;
    if (rows <= 0)
        return std::nullopt;
    const ReadTogether together(db);
    if (!exists(db, table, field))
        return std::nullopt;
    struct Text {
        qint64 key;
        QByteArray value;
    };
    std::vector<qint64> before, after; // empty fields and numbers; pictures
    std::vector<Text> texts;
    const auto keep = [&texts](qint64 key, const unsigned char* p, int n) {
        texts.push_back({key, QByteArray(reinterpret_cast<const char*>(p), n)});
        return texts.size() <= kMostTexts;
    };
    // The index in its order up to the rows-th row that is not a text with
    // other letters, and the plain texts the same as that one but for case.
    // Every row beyond them sorts after them in ours, but for texts with
    // other letters that begin as that row does (see below).
    std::optional<QByteArray> last;
    {
        Statement st(db, readSql(table, field));
        sqlite3_stmt* s = st.handle();
        int counted = 0;
        QByteArray plainBefore; // the last plain text, to find the index out of order
        while (st.step()) {
            const qint64 key = sqlite3_column_int64(s, 0);
            const int type = sqlite3_column_type(s, 1);
            if (last) {
                const auto* p = sqlite3_column_text(s, 1);
                const int n = sqlite3_column_bytes(s, 1);
                if (type != SQLITE_TEXT || !plainText(p, n) ||
                    compareNoCase(reinterpret_cast<const unsigned char*>(last->constData()), int(last->size()), p, n) !=
                        0)
                    break;
                if (!keep(key, p, n))
                    return std::nullopt;
                continue;
            }
            if (type == SQLITE_TEXT) {
                const auto* p = sqlite3_column_text(s, 1);
                const int n = sqlite3_column_bytes(s, 1);
                if (!keep(key, p, n))
                    return std::nullopt;
                if (plainText(p, n)) {
                    if (compareNoCase(reinterpret_cast<const unsigned char*>(plainBefore.constData()),
                                      int(plainBefore.size()), p, n) > 0)
                        return std::nullopt;
                    plainBefore = texts.back().value;
                    if (++counted == rows)
                        last = plainBefore;
                }
                continue;
            }
            (type == SQLITE_BLOB ? after : before).push_back(key);
            if (++counted == rows)
                break; // all empty fields and numbers, or past every text
        }
    }
    if (last) {
        // A text whose letters up to its first one beyond ASCII (or a zero)
        // are a beginning q of that row's sorts after q in ours, and may sort
        // before the row itself; in the index it stands among the texts that
        // go on from q with a byte from 0x80: read those, for each q.
        for (qsizetype m = 0; m <= last->size(); ++m) {
            // Only the lower end is bound: an upper one could read as a
            // number in a column of numbers, and a number sorts before every
            // text. The reading stops where the texts no longer begin with q.
            const QByteArray from = last->left(m) + char(0x80);
            Statement st(db, readSql(table, field, true));
            sqlite3_stmt* s = st.handle();
            sqlite3_bind_text(s, 1, from.constData(), int(from.size()), SQLITE_TRANSIENT);
            const auto* q = reinterpret_cast<const unsigned char*>(last->constData());
            while (st.step()) {
                if (sqlite3_column_type(s, 1) != SQLITE_TEXT)
                    break; // the pictures, after every text
                const auto* p = sqlite3_column_text(s, 1);
                const int n = sqlite3_column_bytes(s, 1);
                if (n < m || compareNoCase(p, int(m), q, int(m)) != 0)
                    break;
                if (!keep(sqlite3_column_int64(s, 0), p, n))
                    return std::nullopt;
            }
        }
    }
    std::sort(texts.begin(), texts.end(), [](const Text& a, const Text& b) {
        if (const int c = Database::collateUtf8(a.value.constData(), int(a.value.size()), b.value.constData(),
                                                int(b.value.size())))
            return c < 0;
        return a.key < b.key;
    });
    std::vector<qint64> keys = std::move(before);
    for (const Text& t : texts)
        keys.push_back(t.key);
    keys.insert(keys.end(), after.begin(), after.end());
    if (keys.size() > size_t(rows))
        keys.resize(size_t(rows));
    return keys;
}

bool build(Database& db, const QString& table, const QString& field, const std::atomic<bool>* stop)
{
    if (exists(db.handle(), table, field))
        return true;
    // Ends the making when asked to, or when a connection of this program
    // waits for the file (a save): the index can be made another time.
    struct Watch {
        const std::atomic<bool>* stop;
        unsigned waits;
        void (*hook)();
        bool ended() const { return (stop && stop->load()) || busyWaitSteps() != waits; }
    } watch{stop, busyWaitSteps(), g_buildHook.load()};
    struct Watching {
        sqlite3* db;
        ~Watching() { sqlite3_progress_handler(db, 0, nullptr, nullptr); }
    } watching{db.handle()};
    sqlite3_progress_handler(
        db.handle(), 1000,
        [](void* w) {
            auto* watch = static_cast<Watch*>(w);
            if (watch->hook)
                std::exchange(watch->hook, nullptr)();
            return watch->ended() ? 1 : 0;
        },
        &watch);
    try {
        inTransaction(db, [&] {
            watch.waits = busyWaitSteps(); // the file is ours now: from here on
            if (exists(db.handle(), table, field))
                return;
            const bool findReady = findindex::state(db, table) == findindex::State::Ready;
            db.exec(u"CREATE INDEX " + quotedName(indexName(table, field)) + u" ON " + quotedName(table) + u" (" +
                    quotedName(field) + u" COLLATE NOCASE)");
            if (findReady)
                findindex::keepThroughNewIndex(db);
        });
    } catch (const StoreError&) {
        if (watch.ended())
            return false;
        throw;
    }
    return true;
}

void setBuildHook(void (*hook)()) { g_buildHook = hook; }

} // namespace store::orderindex
