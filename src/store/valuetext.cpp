/*
 * Turns a stored value into the text a box shows, by the field's kind; what fails to match the
 * kind falls back to the value's own text.
 */
#include "store/valuetext.h"

#include <QLocale>

namespace store {

QString decimalText(double v) { return QString::number(v, 'f', 2); }

QString shownText(const QVariant& value, ValueKind kind)
{
    if (value.isNull())
        return {};
    const int type = value.typeId();
    const bool whole = type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::ULongLong ||
                       type == QMetaType::UInt;
    const bool real = type == QMetaType::Double || type == QMetaType::Float;
    switch (kind) {
    case ValueKind::WholeNumber:
        // A fractional value in a whole-number field keeps its fraction: 2.5 shows as "2.5".
        if (whole)
            return QString::number(value.toLongLong());
        if (real)
            return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        break;
    case ValueKind::Decimal:
        if (whole || real) {
            const double v = value.toDouble();
            const QString t = decimalText(v);
            // Two decimals are used only when they round-trip. 12.5 shows as "12.50" and 3 as
            // "3.00", but 12.345 would become "12.35", so it shows as "12.345".
            return t.toDouble() == v ? t : QString::number(v, 'g', QLocale::FloatingPointShortest);
        }
        break;
    case ValueKind::Text:
        break;
    }
    return value.toString();
}

} // namespace store
