#pragma once
// Sums of money in exact hundredths that say when they cannot be exact.
// A value that is not a number, or one too large for hundredths in 64 bits,
// is counted, never taken as something else; a sum that goes past 64 bits
// is counted too, so that taking its parts away again gives it back exactly
// (a window's total follows edits by adding and taking away).

#include <QString>
#include <QtGlobal>
#include <optional>

struct sqlite3_stmt;

namespace store {

class MoneySum {
public:
    MoneySum() = default;
    // One value.
    static MoneySum ofHundredths(qint64 hundredths);
    static MoneySum ofWhole(qint64 whole);  // a whole number of units
    static MoneySum ofNumber(double value); // rounded to the nearest hundredth
    static MoneySum notANumber();
    static MoneySum tooLarge();

    MoneySum& operator+=(const MoneySum& other);
    MoneySum& operator-=(const MoneySum& other);
    bool operator==(const MoneySum&) const = default;

    // True when the sum is a number of hundredths that 64 bits hold.
    bool exact() const { return m_wraps == 0 && m_tooLarge == 0 && m_notNumbers == 0; }
    // The sum; meaningful only when exact.
    qint64 hundredths() const { return m_hundredths; }
    // Why the sum is not shown as a figure; empty when it is exact.
    QString notAdded() const;
    // True when a value that is not a number went into the sum.
    bool holdsNotANumber() const { return m_notNumbers != 0; }

private:
    qint64 m_hundredths = 0;
    int m_wraps = 0; // times the sum went past the top of 64 bits, less those past the bottom
    int m_tooLarge = 0;
    int m_notNumbers = 0;
};

// A money value as a column of a row holds it: nothing when there is no
// value (NULL, or a text of spaces and line ends), else the value as a sum of
// one. A whole number is whole units, a real is rounded to the nearest
// hundredth; any other text, and a blob, is not a number (the column keeps
// every number as a number).
std::optional<MoneySum> moneyInColumn(sqlite3_stmt* st, int col);

} // namespace store
