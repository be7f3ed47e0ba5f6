#pragma once
// The entry order in force: the field the main window's entries are sorted
// by, set when the collection is opened (Number) and by every change of
// order. Change Entry Order opens on it.

#include <QString>

namespace search {

QString entryOrderField();
void setEntryOrderField(const QString& field);

} // namespace search
