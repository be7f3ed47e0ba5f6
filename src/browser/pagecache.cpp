/*
 * Keeps whole pages of rows in a least-recently-used cache; each page stores its own place in
 * m_ages, so a hit moves it to the front and eviction drops the back.
 */
#include "browser/pagecache.h"

namespace browser {

PageCache::PageCache(int pageRows, int keptPages) : m_pageRows(pageRows), m_keptPages(keptPages) {}

const QVariantList* PageCache::row(int row, const Reader& read)
{
    if (row < 0)
        return nullptr;
    const int page = row / m_pageRows;
    auto it = m_pages.find(page);
    if (it == m_pages.end()) {
        Page p;
        p.rows = read(page * m_pageRows, m_pageRows);
        // The page is read before anything is dropped, so a reader that throws evicts nothing.
        while (int(m_pages.size()) >= m_keptPages) {
            m_pages.erase(m_ages.back());
            m_ages.pop_back();
        }
        m_ages.push_front(page);
        p.age = m_ages.begin();
        it = m_pages.emplace(page, std::move(p)).first;
    } else {
        m_ages.splice(m_ages.begin(), m_ages, it->second.age);
    }
    const Rows& rows = it->second.rows;
    // With 50 rows a page, row 123 lies in page 2 at place 23.
    const size_t at = size_t(row - page * m_pageRows);
    return at < rows.size() ? &rows[at] : nullptr;
}

void PageCache::clear()
{
    m_pages.clear();
    m_ages.clear();
}

} // namespace browser
