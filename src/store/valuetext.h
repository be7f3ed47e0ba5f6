#pragma once
// How a stored value is written as text where the program shows it: the
// main window's boxes, the browser's table and its filter all write a value
// alike.

#include "store/fields.h"

#include <QString>
#include <QVariant>

namespace store {

enum class ValueKind { Text, WholeNumber, Decimal };

// Two decimals, as a money or measure box writes a number: "12.50".
QString decimalText(double v);

// The text a value is shown as. A number is written as its box writes it; a
// value the box could not have written (more decimals, a fraction in a
// whole-number field, a text another program put into a number field) is
// written as it is, so that nothing is lost by showing or copying it.
QString shownText(const QVariant& value, ValueKind kind);

// How a field of the given type is shown (an object is not shown as text).
constexpr ValueKind valueKindOf(FieldType type)
{
    return type == FieldType::Integer   ? ValueKind::WholeNumber
           : type == FieldType::Decimal ? ValueKind::Decimal
                                        : ValueKind::Text;
}

} // namespace store
