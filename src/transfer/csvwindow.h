#pragma once
// "Import from CSV..." and "Export to CSV...": the file dialogs, the preview
// of an import, the progress with Cancel and the report.

class QWidget;

namespace transfer {

void exportCsv(QWidget* parent);
// True when entries were added.
bool importCsv(QWidget* parent);

} // namespace transfer
