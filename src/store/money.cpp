#include "store/money.h"

#include <cmath>
#include <sqlite3.h>
#include <string_view>

namespace store {

MoneySum MoneySum::ofHundredths(qint64 hundredths)
{
    MoneySum m;
    m.m_hundredths = hundredths;
    return m;
}

MoneySum MoneySum::ofWhole(qint64 whole)
{
    qint64 hundredths = 0;
    if (__builtin_mul_overflow(whole, qint64(100), &hundredths))
        return tooLarge();
    return ofHundredths(hundredths);
}

MoneySum MoneySum::ofNumber(double value)
{
    if (std::isnan(value))
        return notANumber();
    const double scaled = value * 100.0;
    // 2^63: every double below it in size rounds to a 64-bit integer.
    if (!(std::fabs(scaled) < 9223372036854775808.0))
        return tooLarge();
    return ofHundredths(qint64(std::llround(scaled)));
}

MoneySum MoneySum::notANumber()
{
    MoneySum m;
    m.m_notNumbers = 1;
    return m;
}

MoneySum MoneySum::tooLarge()
{
    MoneySum m;
    m.m_tooLarge = 1;
    return m;
}

MoneySum& MoneySum::operator+=(const MoneySum& other)
{
    if (__builtin_add_overflow(m_hundredths, other.m_hundredths, &m_hundredths))
        m_wraps += other.m_hundredths > 0 ? 1 : -1;
    m_wraps += other.m_wraps;
    m_tooLarge += other.m_tooLarge;
    m_notNumbers += other.m_notNumbers;
    return *this;
}

MoneySum& MoneySum::operator-=(const MoneySum& other)
{
    if (__builtin_sub_overflow(m_hundredths, other.m_hundredths, &m_hundredths))
        m_wraps += other.m_hundredths < 0 ? 1 : -1;
    m_wraps -= other.m_wraps;
    m_tooLarge -= other.m_tooLarge;
    m_notNumbers -= other.m_notNumbers;
    return *this;
}

QString MoneySum::notAdded() const
{
    if (m_notNumbers != 0)
        return QStringLiteral("not all numbers");
    if (m_tooLarge != 0 || m_wraps != 0)
        return QStringLiteral("too large to add");
    return {};
}

std::optional<MoneySum> moneyInColumn(sqlite3_stmt* st, int col)
{
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        return MoneySum::ofWhole(sqlite3_column_int64(st, col));
    case SQLITE_FLOAT:
        return MoneySum::ofNumber(sqlite3_column_double(st, col));
    case SQLITE_TEXT: {
        // Another program's text: a blank one is no value, any other is no
        // number.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        const std::string_view text(p ? p : "", size_t(sqlite3_column_bytes(st, col)));
        if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
            return std::nullopt;
        return MoneySum::notANumber();
    }
    default:
        return MoneySum::notANumber();
    }
}

} // namespace store
