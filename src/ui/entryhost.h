#pragma once
// What the main window offers the windows it opens: its record set, the
// boxes of the entry by field, and itself as their parent. The dialogs see
// this and nothing else of the main window.

#include <QString>

class QWidget;

namespace store {
class RecordSet;
}

namespace ui {

class EntryHost {
public:
    virtual ~EntryHost() = default;
    virtual QWidget* hostWindow() = 0;
    virtual store::RecordSet& mainRecordSet() = 0;
    // Text of the box of a field of ferlo ("Metal", "Date_"), as the user sees it.
    virtual QString fieldText(const QString& field) const = 0;
    // Writes the box of a field as if the user had typed it; saved with the entry.
    virtual void setFieldText(const QString& field, const QString& text) = 0;
    // Commits the entry shown; false (after telling the user) when the save failed.
    virtual bool commitEntry() = 0;
};

} // namespace ui
