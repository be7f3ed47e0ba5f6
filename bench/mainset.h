#pragma once
// The main window's record set without its window, for the benchmarks:
// every field but the object bound to a box, open on the first entry.

#include "store/fields.h"
#include "store/recordset.h"
#include "store/texts.h"

#include <QString>
#include <memory>
#include <vector>

namespace bench {

// A box the way the main window binds one, without a widget.
class Box : public store::FieldBinding {
public:
    QString text, loaded;
    void load(const QVariant& v) override { text = loaded = v.toString(); }
    bool isDirty() const override { return text != loaded; }
    QVariant value() const override { return text.isEmpty() ? QVariant() : QVariant(text); }
    void markClean() override { loaded = text; }
};

struct MainSet {
    store::RecordSet rs;
    std::vector<std::unique_ptr<Box>> boxes;
    // With whole, the whole order is waited for, as it is done by the time
    // anyone uses an open collection; without, the first entry is shown.
    explicit MainSet(const QString& file, const QString& order = QStringLiteral("Number"), bool whole = true)
    {
        // The file stays as it is: a find does not build its index here.
        rs.setBuildsFindIndex(false);
        rs.setDatabaseName(file);
        for (const store::FieldDef& f : store::kEntryFields) {
            if (f.type == store::FieldType::Object)
                continue;
            boxes.push_back(std::make_unique<Box>());
            rs.bind(store::latin1(f.name), boxes.back().get());
        }
        rs.setRecordSource(QStringLiteral("select * from ferlo order by ") + order);
        rs.refresh();
        rs.moveFirst();
        if (whole)
            rs.waitForWholeOrder();
    }
    // Changes one field of the current entry and saves it: between two finds,
    // so that the first does not answer the second.
    void save()
    {
        boxes[3]->text = boxes[3]->text == u"x" ? QStringLiteral("y") : QStringLiteral("x");
        rs.commitBoundFields();
    }
};

} // namespace bench
