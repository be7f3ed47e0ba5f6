#pragma once
// Where a report goes: the preview window on the screen (with page
// navigation, zoom, printing and saving as PDF) or the printer, after the
// print dialog. A long report shows its progress and can be cancelled.

#include "reports/engine.h"

class QWidget;

namespace reports {

// Reports of this many entries or more show a progress window while they are
// laid out and drawn.
inline constexpr int kProgressFromEntries = 1000;

// The output for an engine: destination 0 shows the preview window, any other
// the print dialog, both over parent.
ReportEngine::Output windowOutput(QWidget* parent);
// Sets the engine's output to the windows over parent, and its progress to a
// progress window that shows while a report over many entries is read,
// selected and sorted, with a Cancel button that stops it.
void useWindows(ReportEngine& engine, QWidget* parent);

void showPreview(ReportDocument& report, QWidget* parent);
// Throws ReportError when the printer refuses the job.
void printWithDialog(ReportDocument& report, QWidget* parent);

} // namespace reports
