#pragma once
// Laying a report out: the entries of a document placed on pages of a
// device's size, every value whole.

#include "reports/reportdocument.h"

#include <QFont>

class QPagedPaintDevice;

namespace reports {

// Texts measured or shaped once are kept up to this many of each kind, by
// the layout and by the painter.
inline constexpr qsizetype kMostCachedTexts = 20000;

// Lays the report out for the device's page size and resolution. Returns an
// empty list when the progress callback stopped it. What could not be laid
// out as the template meant is added to problems when given.
QList<LaidOutPage> layOut(const ReportDocument& doc, QPagedPaintDevice& device, const Progress& progress = {},
                          QList<LayoutProblem>* problems = nullptr);

// The font a kind of text is drawn in, at a scale of its size.
QFont reportFont(LaidOutItem::Kind kind, double scale = 1);

// True for a field whose values are figures: numbers, money, dates, the
// entry's Number and the measures. A figure is never broken over lines.
bool isFigureField(const QString& field);

} // namespace reports
