#pragma once
// The texts of the program's compile-time tables (field names, captions,
// control names, pick-list categories) are plain Latin-1 std::string_views;
// this is the one place that makes them QStrings.

#include <QString>
#include <string_view>

namespace store {

inline QString latin1(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

} // namespace store
