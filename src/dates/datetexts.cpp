#include "dates/datetexts.h"

#include "store/texts.h"

#include <QDate>
#include <QStringList>

namespace dates {

DateTexts dateTexts(int day, int month, int year)
{
    QString sortablePiece;
    QString displayPiece;
    if (month >= 1 && month <= int(kMonths.size())) {
        sortablePiece = store::latin1(kMonths[size_t(month - 1)].sortable);
        displayPiece = store::latin1(kMonths[size_t(month - 1)].display);
    }
    QString dayText = QString::number(day);
    if (dayText.size() == 1)
        dayText.prepend(u'0');
    const QString yearText = QString::number(year);
    return {dayText + displayPiece + yearText, yearText + sortablePiece + dayText};
}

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

QString sortableFromDisplay(const QString& display)
{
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
    int month = 0;
    for (size_t i = 0; i < kMonths.size() && month == 0; ++i)
        if (u',' + parts[1] + u',' == store::latin1(kMonths[i].display))
            month = int(i) + 1;
    if (month == 0)
        return {};
    const int day = dayText.toInt();
    const int year = yearText.toInt();
    if (!QDate(year, month, day).isValid())
        return {};
    return yearText + store::latin1(kMonths[size_t(month - 1)].sortable) + dayText;
}

} // namespace dates
