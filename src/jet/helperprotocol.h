#pragma once
// What passes between the program and its conversion helper.
//
//   jetconvert entries|data JETFILE NEWFILE
//
// The helper reads JETFILE, writes NEWFILE (made afresh, self-contained,
// checked, synced to the disk) and prints one item a line in UTF-8 on
// standard output:
//   "progress D T"  D rows read of about T, now and then while it works
//   "rows N"     rows converted
//   "objects N"  entries that carry an object
//   "note TEXT"  something the user should know
// and ends with status 0. When it refuses the file it prints "error TEXT"
// and ends with status 1, leaving no NEWFILE. Anything else (a crash, another
// status) means the file could not be converted.

namespace jet::protocol {

inline constexpr char kEntries[] = "entries";
inline constexpr char kData[] = "data";
inline constexpr char kProgress[] = "progress ";
inline constexpr char kRows[] = "rows ";
inline constexpr char kObjects[] = "objects ";
inline constexpr char kNote[] = "note ";
inline constexpr char kError[] = "error ";
inline constexpr int kRefused = 1;

} // namespace jet::protocol
