// Reading the rows shown, a page of keys at a time, and an entry's object.
#include "browser/listing.h"

#include "browser/listingparts.h"

#include "browser/textfilter.h"
#include "store/database.h"
#include "store/storeerror.h"
#include "store/valuetext.h"

#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <sqlite3.h>
#include <thread>

namespace browser {

using namespace parts;

std::vector<QVariantList> Listing::readRows(int first, int count, const QStringList& fields) const
{
    std::vector<QVariantList> out;
    // Clamped to what the list holds: with 100 rows, first 90 and count 50 read 10 rows; a start
    // past the end reads none.
    first = std::max(first, 0);
    count = std::min(count, size() - first);
    if (count <= 0)
        return out;
    // The page statement is built once and kept until other fields are asked for; each pass binds
    // up to kPageKeys keys to it.
    if (!m_page || m_pageFields != fields) {
        QStringList cols;
        for (const QString& f : fields) {
            if (!m_columns.contains(f))
                cols << QStringLiteral("NULL");
            else if (typeOf(f) == store::FieldType::Object)
                cols << u"length(" + quotedName(f) + u')'; // the picture itself is read only for its thumbnail
            else
                cols << quotedName(f);
        }
        QStringList marks;
        for (int i = 1; i <= kPageKeys; ++i)
            marks << u'?' + QString::number(i);
        m_page = std::make_unique<store::Statement>(m_db->handle(), u"SELECT rowid, " + cols.join(u',') + u" FROM " +
                                                                        quotedName(kTable) + u" WHERE rowid IN (" +
                                                                        marks.join(u',') + u')');
        m_pageFields = fields;
    }
    out.resize(size_t(count));
    // Rows whose keys are not known yet (the list is still being built)
    // come back empty like rows gone from the file.
    const int known = std::clamp(int(m_keys.size()) - first, 0, count);
    for (int done = 0; done < known; done += kPageKeys) {
        const int n = std::min(kPageKeys, known - done);
        // Maps each key to its place in `out`, since the IN query returns rows in no promised
        // order.
        std::unordered_map<qint64, int> at;
        m_page->reset();
        for (int i = 0; i < n; ++i) {
            const qint64 k = m_keys[size_t(first + done + i)];
            at.emplace(k, done + i);
            sqlite3_bind_int64(m_page->handle(), i + 1, k);
        }
        while (m_page->step()) {
            const auto it = at.find(m_page->columnInt64(0));
            // A key not mapped for this page is skipped, so only this page's rows are placed.
            if (it == at.end())
                continue;
            QVariantList row;
            row.reserve(fields.size());
            for (int c = 0; c < int(fields.size()); ++c)
                row << m_page->column(c + 1);
            out[size_t(it->second)] = std::move(row);
        }
        m_page->reset();
    }
    // Rows that were not found are filled with nulls, so every row has exactly fields.size()
    // values.
    for (QVariantList& r : out)
        if (r.isEmpty())
            for (int c = 0; c < int(fields.size()); ++c)
                r << QVariant();
    return out;
}

QByteArray Listing::readObject(qint64 key) const
{
    // A file without a picture column has no objects to read.
    if (!m_columns.contains(QStringLiteral("OLE_Picture")))
        return {};
    store::Statement st(m_db->handle(), u"SELECT \"OLE_Picture\" FROM " + quotedName(kTable) + u" WHERE rowid = ?1");
    st.bind(1, key);
    // A key with no row gives an empty array, the same as an entry without an object.
    return st.step() ? st.column(0).toByteArray() : QByteArray();
}

} // namespace browser
