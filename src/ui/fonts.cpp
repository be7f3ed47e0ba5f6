#include "ui/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <cmath>

namespace ui {

namespace {

constexpr qreal kPointSize = 8.25;
// A figure of the narrow face is this part of an em wide.
constexpr qreal kNarrowFigure = 0.456;

QFont sized(const QString& family)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setFamily(family);
    f.setPointSizeF(kPointSize);
    return f;
}

} // namespace

QFont programFont()
{
    const QString liberation = QStringLiteral("Liberation Sans");
    return sized(QFontDatabase::hasFamily(liberation) ? liberation : QStringLiteral("Sans Serif"));
}

QFont boxFont()
{
    const QString narrow = QStringLiteral("Liberation Sans Narrow");
    if (QFontDatabase::hasFamily(narrow))
        return sized(narrow);
    // Condense the usual face until a figure is as wide as the narrow face's.
    QFont f = sized(QStringLiteral("Sans Serif"));
    const qreal figure = QFontMetricsF(f).horizontalAdvance(QLatin1Char('0'));
    const qreal wanted = kNarrowFigure * QFontInfo(f).pixelSize();
    if (figure > wanted)
        f.setStretch(std::max(50, int(std::floor(100 * wanted / figure))));
    return f;
}

void trimInnerMargins(QLineEdit* box) { box->setTextMargins(-1, 0, -1, 0); }

} // namespace ui
