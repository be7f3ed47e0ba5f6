#pragma once
// The rows of a long table kept a page at a time: a row's whole page is read
// when it is first asked for, and only the pages used last are kept.

#include <QVariantList>
#include <functional>
#include <list>
#include <unordered_map>
#include <vector>

namespace browser {

class PageCache {
public:
    using Rows = std::vector<QVariantList>;
    // Reads count rows from first; fewer where the table ends.
    using Reader = std::function<Rows(int first, int count)>;

    PageCache(int pageRows, int keptPages);

    // The values of a row, reading its page with read when it is not kept
    // (and dropping the page used longest ago when too many are); null past
    // the rows read. A read that throws keeps nothing and lets the exception
    // through.
    const QVariantList* row(int row, const Reader& read);
    void clear();
    int keptPages() const { return int(m_pages.size()); }

private:
    struct Page {
        Rows rows;
        std::list<int>::iterator age;
    };
    int m_pageRows;
    int m_keptPages;
    std::unordered_map<int, Page> m_pages;
    std::list<int> m_ages; // most recently used first
};

} // namespace browser
