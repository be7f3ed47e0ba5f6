#pragma once
// The browser's filter: the words the user typed, each of which must be found
// in one of the fields shown, case and accents ignored. The text is only ever
// compared with field values; it never becomes part of a query.

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

namespace browser {

// A text without its accents and case ("Österreich" -> "osterreich"), as
// UTF-8. Plain ASCII takes a quick path.
std::string foldText(std::string_view utf8);
std::string foldText(const QString& text);

class TextFilter {
public:
    TextFilter() = default;
    explicit TextFilter(const QString& text);

    bool isEmpty() const { return m_words.empty(); }
    const std::vector<std::string>& words() const { return m_words; }

    // Walks the fields of one row: call begin(), then take(field) for each
    // shown field until it returns true (every word found) or the fields
    // end; matched() tells the verdict.
    void begin() const
    {
        m_found.assign(m_words.size(), false);
        m_left = m_words.size();
    }
    bool take(std::string_view utf8) const;
    bool matched() const { return m_left == 0; }

    // True when every row this filter lets through is let through by
    // `wider` as well: each of wider's words lies inside one of ours.
    bool narrows(const TextFilter& wider) const;

private:
    std::vector<std::string> m_words; // folded, longest first
    mutable std::vector<bool> m_found;
    mutable size_t m_left = 0;
    mutable std::string m_buffer;
};

} // namespace browser
