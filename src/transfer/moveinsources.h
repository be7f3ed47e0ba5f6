#pragma once
// What the readers of other programs' collections share; not for their users.

#include "transfer/moveinsource.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace transfer::movein::detail {

inline constexpr char kSqliteHeader[] = "SQLite format 3";

// The first n bytes of the file at path; empty when it cannot be read.
QByteArray head(const QString& path, int n);

// A column of the file and its caption as the program's users know it.
struct ColumnCaption {
    const char* column;
    const char* caption;
};

std::unique_ptr<Source> openNumismatSource(const QString& path, const AskPassword& ask);
std::unique_ptr<Source> tellicoSource(const QString& path);

} // namespace transfer::movein::detail
