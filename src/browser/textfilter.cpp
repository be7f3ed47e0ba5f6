/*
 * Folds text for case-blind search and tests a row against a set of folded words. A filter splits
 * its text into distinct words, longest first. A row's fields are fed to take one by one. The
 * found flags and the count of words left carry over between calls, so each word may be found in a
 * different field.
 */
#include "browser/textfilter.h"

#include "store/database.h"

#include <QRegularExpression>
#include <algorithm>

namespace browser {

namespace {

bool isAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) & 0x80)
            return false;
    return true;
}

void foldAsciiInto(std::string_view s, std::string& out)
{
    out.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
        out[i] = c;
    }
}

inline char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

// Whether an ASCII text holds a folded word, case ignored. A word with
// letters beyond ASCII is never inside an ASCII text.
bool containsFolded(std::string_view text, const std::string& word)
{
    const size_t m = word.size();
    if (m > text.size())
        return false;
    const char first = word[0];
    const size_t last = text.size() - m;
    // Each place where the first byte matches is checked byte by byte: for the word "ab" in "xAB",
    // place 0 fails and place 1 matches.
    for (size_t i = 0; i <= last; ++i) {
        if (lowerAscii(text[i]) != first)
            continue;
        size_t j = 1;
        while (j < m && lowerAscii(text[i + j]) == word[j])
            ++j;
        if (j == m)
            return true;
    }
    return false;
}

std::string foldWide(const QString& text) { return store::foldedText(text).toStdString(); }

} // namespace

std::string foldText(std::string_view utf8)
{
    // Plain ASCII is lowered byte by byte without building a QString; any other text goes through
    // the store's folding.
    if (isAscii(utf8)) {
        std::string out;
        foldAsciiInto(utf8, out);
        return out;
    }
    return foldWide(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

std::string foldText(const QString& text) { return foldText(std::string_view(text.toStdString())); }

TextFilter::TextFilter(const QString& text)
{
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& p : parts) {
        std::string w = foldText(p);
        // Empty folds and repeated words are dropped, so "Ab ab" gives one word.
        if (!w.empty() && std::find(m_words.begin(), m_words.end(), w) == m_words.end())
            m_words.push_back(std::move(w));
    }
    // The longest word is the rarest: tried first, it rejects most rows soonest.
    std::stable_sort(m_words.begin(), m_words.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
}

bool TextFilter::take(std::string_view utf8) const
{
    // Once every word is found, further fields change nothing.
    if (m_left == 0)
        return true;
    if (utf8.empty())
        return false;
    if (isAscii(utf8)) {
        // Searched in place, case folded as it goes: most fields are plain
        // ASCII, and copying each one would cost more than the search.
        for (size_t i = 0; i < m_words.size(); ++i) {
            if (m_found[i] || !containsFolded(utf8, m_words[i]))
                continue;
            m_found[i] = true;
            --m_left;
        }
        return m_left == 0;
    }
    // Non-ASCII text is folded whole into the reused buffer, and each word not yet found is sought
    // in it.
    m_buffer = foldWide(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    for (size_t i = 0; i < m_words.size(); ++i) {
        if (m_found[i])
            continue;
        if (m_buffer.find(m_words[i]) != std::string::npos) {
            m_found[i] = true;
            --m_left;
        }
    }
    return m_left == 0;
}

bool TextFilter::narrows(const TextFilter& wider) const
{
    // Each wider word must lie inside one of ours, as "car" lies in "cart", so every row matching
    // this filter also matches the wider one.
    for (const std::string& w : wider.m_words) {
        const bool inside = std::any_of(m_words.begin(), m_words.end(),
                                        [&w](const std::string& mine) { return mine.find(w) != std::string::npos; });
        if (!inside)
            return false;
    }
    return true;
}

} // namespace browser
