#include "transfer/copybuffer.h"

#include "dates/datetexts.h"
#include "store/texts.h"

#include <QDate>
#include <QStringList>

namespace transfer {

CopyBuffer& copyBuffer()
{
    static CopyBuffer buffer;
    return buffer;
}

void clearCopyBuffer() { copyBuffer() = CopyBuffer{}; }

namespace {

bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}
} // namespace

bool bufferEmpty(const CopyBuffer& buffer) { return buffer[0].isEmpty(); }

void copySections(CopyBuffer& buffer, Sections sections, const ReadBox& read)
{
    for (const CopySlot& s : kCopySlots)
        if (sections.has(s.section))
            buffer[size_t(s.slot - 1)] = read(store::latin1(s.field));
}

void pasteSections(const CopyBuffer& buffer, Sections sections, const WriteBox& write)
{
    for (const CopySlot& s : kCopySlots)
        if (sections.has(s.section))
            write(store::latin1(s.field), buffer[size_t(s.slot - 1)]);
    for (const dates::DatePair& pair : dates::kDatePairs)
        for (const CopySlot& s : kCopySlots)
            if (s.field == pair.display && sections.has(s.section))
                write(store::latin1(pair.sortable), sortableDate(buffer[size_t(s.slot - 1)]));
}

QString sortableDate(const QString& display)
{
    static const QStringList months{QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                    QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                    QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                    QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    const QStringList parts = display.split(u',');
    if (parts.size() != 3)
        return {};
    const QString& dayText = parts[0];
    const QString& yearText = parts[2];
    // The calendar writes the day with two digits and the year without
    // leading zeros; anything else did not come from it.
    if (dayText.size() != 2 || !allDigits(dayText) || !allDigits(yearText) || yearText.size() > 4 ||
        yearText.startsWith(u'0'))
        return {};
    const int month = int(months.indexOf(parts[1])) + 1;
    if (month == 0)
        return {};
    const int day = dayText.toInt();
    const int year = yearText.toInt();
    if (!QDate(year, month, day).isValid())
        return {};
    return yearText + u',' + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')) + u',' + dayText;
}

} // namespace transfer
