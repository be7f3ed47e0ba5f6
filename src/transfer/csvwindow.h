#pragma once
// "Import from CSV..." and "Export to CSV...": the file dialogs, the preview
// of an import, the progress with Cancel and the report.

class QDialog;
class QString;
class QWidget;

namespace transfer {

namespace csv {
struct Plan;
}

// The window "Import from CSV": the first rows of the file and the field each
// column goes to, with Import and Cancel.
QDialog* makeImportPreview(QWidget* parent, const QString& file, const csv::Plan& plan);

void exportCsv(QWidget* parent);
// True when entries were added.
bool importCsv(QWidget* parent);
// The same for a file already chosen.
bool importCsvFile(QWidget* parent, const QString& file);

} // namespace transfer
