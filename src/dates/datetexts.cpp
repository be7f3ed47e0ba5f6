#include "dates/datetexts.h"

#include "store/texts.h"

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

} // namespace dates
