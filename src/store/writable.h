#pragma once
// Whether the program may write a file of the collection: the one rule for
// opening it to write and for offering a change in a window.

#include <QString>

namespace store {

// Whether path may be written: the system lets this user write it, and it is
// not marked read-only (no write bit at all), which counts even for a user
// whom the system would let write anyway.
bool mayWrite(const QString& path);

} // namespace store
