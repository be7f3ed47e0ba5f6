#pragma once
// The texts of the program's compile-time tables (field names, captions,
// control names, pick-list categories) are plain Latin-1 std::string_views;
// this is the one place that makes them QStrings.

#include <QString>
#include <string_view>

namespace store {

inline QString latin1(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// Whether a text is one or more of the digits 0 to 9 and nothing else.
inline bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace store
