/*
 * Builds and reads the two texts of a date pair. dateTexts joins the day, the month piece from
 * kMonths and the year. sortableFromDisplay accepts only the exact display form the calendar
 * writes. readDate is looser: it takes either form or a locale date, and always returns a pair
 * built by dateTexts, so both texts agree.
 */
#include "dates/datetexts.h"

#include "store/texts.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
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
    // Only a one-digit day is padded: 5 gives 05, so (5, 3, 1997) gives 05,Mar,1997 and
    // 1997,03,05.
    if (dayText.size() == 1)
        dayText.prepend(u'0');
    const QString yearText = QString::number(year);
    return {dayText + displayPiece + yearText, yearText + sortablePiece + dayText};
}

QString sortableFromDisplay(const QString& display)
{
    const QStringList parts = display.split(u',');
    if (parts.size() != 3)
        return {};
    const QString& dayText = parts[0];
    const QString& yearText = parts[2];
    // The calendar writes the day with two digits and the year without
    // leading zeros; anything else did not come from it.
    if (dayText.size() != 2 || !store::allDigits(dayText) || !store::allDigits(yearText) || yearText.size() > 4 ||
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
    // A valid name and digits in range can still form no date, as with 31,Feb,1997.
    if (!QDate(year, month, day).isValid())
        return {};
    return yearText + store::latin1(kMonths[size_t(month - 1)].sortable) + dayText;
}

// The two texts of a date pair, from either of them or from a date as the
// user's locale writes it.
std::optional<DateTexts> readDate(const QString& text)
{
    static const QRegularExpression display(QStringLiteral("^(\\d{1,2}),([A-Za-z]{3}),(\\d{1,4})$"));
    static const QRegularExpression sortable(QStringLiteral("^(\\d{1,4}),(\\d{2}),(\\d{2})$"));
    QDate date;
    if (const auto m = display.match(text); m.hasMatch()) {
        int month = 0;
        for (int i = 0; i < 12; ++i)
            if (QString::fromLatin1(kMonths[i].display.substr(1, 3)).compare(m.captured(2), Qt::CaseInsensitive) == 0)
                month = i + 1;
        date = QDate(m.captured(3).toInt(), month, m.captured(1).toInt());
    } else if (const auto s = sortable.match(text); s.hasMatch()) {
        date = QDate(s.captured(1).toInt(), s.captured(2).toInt(), s.captured(3).toInt());
    } else {
        const QLocale locale;
        // The locale's short form with two-digit years and with four.
        QString shortForm = locale.dateFormat(QLocale::ShortFormat);
        QString fullYear = shortForm;
        // A short form with two-digit years is tried first with four, so a typed four-digit year
        // is read as written.
        if (!fullYear.contains(QStringLiteral("yyyy")))
            fullYear.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
        for (const QString& format :
             {fullYear, shortForm, locale.dateFormat(QLocale::LongFormat), QStringLiteral("yyyy-MM-dd")}) {
            date = locale.toDate(text, format);
            if (date.isValid())
                break;
        }
    }
    // QDate allows years below 1, and these are refused, as is any text that no form could read.
    if (!date.isValid() || date.year() < 1)
        return std::nullopt;
    return dateTexts(date.day(), date.month(), date.year());
}

} // namespace dates
