#pragma once
// Drawing a laid-out report on a printer, a preview or a PDF file.

#include "reports/reportdocument.h"

#include <QPageLayout>

class QPagedPaintDevice;

namespace reports {

// Lays out and draws the report on the device, a page after the other.
// Returns false when the progress callback stopped it; throws ReportError
// when the device cannot be drawn on.
bool render(const ReportDocument& doc, QPagedPaintDevice& device, const Progress& progress = {});

// Writes the report as a PDF file: on the page layout given, or else on A4
// in the template's orientation. Throws ReportError naming the file when it
// cannot be written; returns false and leaves no file when the progress
// callback stopped it.
bool renderToPdf(const ReportDocument& doc, const QString& path, const Progress& progress = {},
                 const QPageLayout& layout = QPageLayout());

} // namespace reports
