// The order of a text column, sorted in memory by the collation's own
// comparison.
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

void Listing::sortByText(std::vector<qint64>& keys, std::vector<TextRef>&& refs, const std::string& arena) const
{
    // Empty fields (NULL) first, as SQLite puts them; then the texts in the
    // collation's order; equal texts by key, as "ORDER BY f, rowid" does.
    //
    // Each text carries its first eight bytes, lower-cased, when they are
    // plain ASCII: there the collation compares lower-cased bytes one by one,
    // so two such beginnings that differ decide the order without reading
    // the texts, which lie scattered in memory. Texts of eight bytes or
    // fewer carry their exact bytes too, which decide between texts equal
    // but for case, as the collation's last step does.
    struct Item {
        quint64 folded = 0;
        quint64 exact = 0;
        qint64 key = 0;
        quint32 offset = 0;  // in the arena, which holds kMaxSortBytes at most
        qint32 size = -1;    // -1: no value
        bool ascii8 = false; // folded holds the whole beginning
    };
    const char* base = arena.data();
    std::vector<Item> items(keys.size());
    for (size_t i = 0; i < items.size(); ++i) {
        Item& it = items[i];
        it.key = keys[i];
        it.offset = quint32(refs[i].offset);
        it.size = refs[i].size;
        if (it.size < 0)
            continue;
        const char* p = base + refs[i].offset;
        const int n = std::min(it.size, 8);
        bool ascii = true;
        for (int k = 0; k < 8; ++k) {
            const unsigned char c = k < n ? static_cast<unsigned char>(p[k]) : 0;
            ascii = ascii && c < 0x80;
            it.folded = (it.folded << 8) | (c >= 'A' && c <= 'Z' ? c + 32 : c);
            it.exact = (it.exact << 8) | c;
        }
        it.ascii8 = ascii;
    }
    std::vector<TextRef>().swap(refs); // the items hold all that is needed now
    const std::atomic<bool>* cancel = m_cancel;
    unsigned calls = 0;
    const auto less = [&](const Item& a, const Item& b) {
        if (cancel && (++calls & 0xffff) == 0 && cancel->load())
            throw Cancelled{};
        if ((a.size < 0) != (b.size < 0))
            return a.size < 0;
        if (a.size >= 0) {
            if (a.ascii8 && b.ascii8) {
                if (a.folded != b.folded)
                    return a.folded < b.folded;
                if (a.size <= 8 && a.size == b.size) {
                    if (a.exact != b.exact)
                        return a.exact < b.exact;
                    return a.key < b.key;
                }
            }
            const int c = store::Database::collateUtf8(base + a.offset, a.size, base + b.offset, b.size);
            if (c != 0)
                return c < 0;
        }
        return a.key < b.key;
    };
    std::sort(items.begin(), items.end(), less);
    if (m_descending)
        for (size_t i = 0; i < items.size(); ++i)
            keys[items.size() - 1 - i] = items[i].key;
    else
        for (size_t i = 0; i < items.size(); ++i)
            keys[i] = items[i].key;
}

} // namespace browser
