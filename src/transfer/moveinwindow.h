#pragma once
// "Import from Another Program...": the file dialog, the password of a
// guarded collection, the preview (the first entries as they will be stored
// and where each field of the file goes, which the user may change), the
// progress with Cancel and the report.

#include "transfer/movein.h"

class QDialog;
class QString;
class QWidget;

namespace transfer {

// The window "Import from Another Program": the first entries as they will
// be stored and a table of the file's fields, each with a list of where it
// goes. routes is changed as the user changes them.
QDialog* makeMoveInPreview(QWidget* parent, const QString& file, movein::Source& source, QList<movein::Route>& routes);

// True when entries were added.
bool importFromAnotherProgram(QWidget* parent);
// "Export Collection Package...": the file dialog, the package, the report.
void exportPackage(QWidget* parent);

} // namespace transfer
