#include "search/entryorder.h"

namespace search {

namespace {
QString g_field;
} // namespace

QString entryOrderField() { return g_field; }

void setEntryOrderField(const QString& field) { g_field = field; }

} // namespace search
