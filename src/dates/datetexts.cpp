#include "dates/datetexts.h"

namespace dates {

namespace {
QString latin1(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }
} // namespace

DateTexts dateTexts(int day, int month, int year)
{
    QString sortablePiece;
    QString displayPiece;
    if (month >= 1 && month <= int(kMonths.size())) {
        sortablePiece = latin1(kMonths[size_t(month - 1)].sortable);
        displayPiece = latin1(kMonths[size_t(month - 1)].display);
    }
    QString dayText = QString::number(day);
    if (dayText.size() == 1)
        dayText.prepend(u'0');
    const QString yearText = QString::number(year);
    return {dayText + displayPiece + yearText, yearText + sortablePiece + dayText};
}

} // namespace dates
