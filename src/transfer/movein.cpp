// Mapping another program's entries to ours and adding them in one
// transaction.
#include "transfer/movein.h"

#include "dates/datetexts.h"
#include "objects/photostore.h"
#include "objects/picturereader.h"
#include "store/database.h"
#include "store/fields.h"
#include "store/recordset.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "store/tablerows.h"
#include "store/texts.h"
#include "transfer/csvio.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>
#include <sqlite3.h>

namespace transfer::movein {

namespace {

// A default route from a field name in the other program's file to one of our field names. It is
// used only by defaultRoutes.
struct DefaultRoute {
    const char* source;
    const char* target;
};
// Both "value" and "unit" go to Denomination. map keeps the first value there, and for a text
// field it appends the second after a space; for a number field the second value goes to the
// lines. The loops do not stop at the first match, so with duplicate source names the last one
// would win.
constexpr DefaultRoute kOpenNumismatRoutes[] = {
    {"title", "Topic"},
    {"value", "Denomination"},
    {"unit", "Denomination"},
    {"country", "Country"},
    {"year", "Date"},
    {"period", "Period"},
    {"mint", "Mint"},
    {"material", "Metal"},
    {"shape", "Shape"},
    {"diameter", "Diameter"},
    {"thickness", "Thickness"},
    {"weight", "Weight"},
    {"grade", "Condition"},
    {"quantity", "Quantity"},
    {"edge", "Edge"},
    {"obversedesign", "Obverse_Design"},
    {"obversedesigner", "Obverse_Designer"},
    {"reversedesign", "Reverse_Design"},
    {"reversedesigner", "Reverse_Designer"},
    {"mintage", "Mintage"},
    {"variety", "Varieties"},
    {"payprice", "Purchase"},
    {"subject", "History"},
    {"note", "Notes"},
};
// The Tellico routes cover only these eight names. Any other Tellico field keeps the default route
// to the lines.
constexpr DefaultRoute kTellicoRoutes[] = {
    {"title", "Topic"},     {"denomination", "Denomination"}, {"year", "Date"},          {"mintmark", "Mint"},
    {"country", "Country"}, {"grade", "Condition"},           {"pur_price", "Purchase"}, {"comments", "Notes"},
};

// Fields of ours that a value cannot go to: the ID (given here), the flag,
// the sortable halves of the date pairs (made from the display half), the
// entry order and the object.
bool isTarget(std::string_view field)
{
    // These names are refused by exact match. The sortable date halves are refused in the loop
    // that follows.
    if (field == "ID" || field == "Copy" || field == "ferlo" || field == "OLE_Picture")
        return false;
    for (const dates::DatePair& p : dates::kDatePairs)
        if (field == p.sortable)
            return false;
    return true;
}

// For a text field, a second value in the same entry is joined on a new line here and after a
// space everywhere else.
bool multiLine(std::string_view field)
{
    return field == "Varieties" || field == "Remarks" || field == "Period" || field == "History" || field == "Notes";
}

// Returns the date pair whose display half is this field, or nullptr for any other field. map uses
// the result to fill both halves at once.
const dates::DatePair* datePair(const QString& field)
{
    for (const dates::DatePair& p : dates::kDatePairs)
        if (field == store::latin1(p.display))
            return &p;
    return nullptr;
}

// Counts characters as a reader sees them (grapheme clusters), so "é" written as "e" plus a
// combining accent counts 1 although QString::size() is 2. Texts shorter than two units need no
// boundary finder. For "ab", toNextBoundary returns 1 and then 2, so n is 2.
qsizetype characters(const QString& text)
{
    if (text.size() < 2)
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype n = 0;
    while (finder.toNextBoundary() >= 0)
        ++n;
    return n;
}

// An amount exact in hundredths ("12", "12.5", "-0.07", "3.10"), as a
// number of hundredths; nothing for anything else.
std::optional<qint64> hundredths(const QString& text)
{
    // Group 2 holds 1 to 12 whole digits. Group 3 is a lazy fraction, so trailing zeros go to 0*.
    // "3.10" gives "1", "1.500" gives "5", "12." gives "", and "1.234" gives "234", which the size
    // check then rejects.
    static const QRegularExpression amount(QStringLiteral("^(-?)(\\d{1,12})(?:\\.(\\d*?)0*)?$"));
    const auto m = amount.match(text.trimmed());
    if (!m.hasMatch() || m.captured(3).size() > 2)
        return std::nullopt;
    const qint64 whole = m.captured(2).toLongLong();
    // The fraction is padded to two digits: "5" becomes "50", "" becomes "00" and "1" becomes
    // "10". So "3.10" is 300 + 10 = 310.
    const QString fraction = QString(m.captured(3) + QStringLiteral("00")).left(2);
    const qint64 h = whole * 100 + fraction.toInt();
    // The limit applies to the magnitude before the sign is added, so it bounds positive and
    // negative amounts alike.
    if (h > qint64(csv::kMostMoney * 100 + 0.5))
        return std::nullopt;
    return m.captured(1).isEmpty() ? h : -h;
}

// A year alone: an optional minus and digits.
bool isYear(const QString& text)
{
    // Must match the whole text with nothing around it. map trims the value before it asks.
    static const QRegularExpression year(QStringLiteral("^-?\\d{1,9}$"));
    return year.match(text).hasMatch();
}

// Maps one entry; counts what went where into reports when given.
MappedEntry map(const SourceEntry& entry, const QList<Route>& routes, QList<FieldReport>* reports)
{
    // Routes and values are paired by index, and the loop stops at whichever list is shorter. A
    // value that no field can take becomes a "caption: value" line, and all such lines are added
    // to kLinesField at the end.
    MappedEntry out;
    QStringList lines;
    const auto line = [&](const Route& r, const QString& v) { lines << r.caption + QStringLiteral(": ") + v; };
    for (int i = 0; i < routes.size() && i < entry.values.size(); ++i) {
        const Route& r = routes[i];
        const QString& v = entry.values[i];
        // Empty values and values on photo or left-out routes add nothing and are not counted in
        // the reports.
        if (v.isEmpty() || r.target == QLatin1String(kToPhotos) || r.target == QLatin1String(kLeftOut))
            continue;
        // Reports are indexed like routes, so a given list must have an entry for every route.
        // importSource builds one FieldReport per route.
        FieldReport* rep = reports ? &(*reports)[i] : nullptr;
        bool asLine = r.target == QLatin1String(kToLines);
        if (!asLine) {
            const store::FieldDef* f = store::entryField(r.target.toStdString());
            // operator[] creates a null slot if the target has none yet. A non-null slot means an
            // earlier column in this entry already filled the field.
            QVariant& slot = out.values[r.target];
            // A target that store::entryField does not know keeps the value as a line instead of
            // dropping it.
            if (!f) {
                asLine = true;
            } else if (const dates::DatePair* p = datePair(r.target)) {
                // A date field that an earlier column already filled sends this value to the
                // lines, so the first date wins.
                if (!slot.isNull()) {
                    asLine = true;
                } else if (isYear(v.trimmed())) {
                    // A year alone stays a year: both texts hold it as written.
                    slot = v.trimmed();
                    out.values[store::latin1(p->sortable)] = v.trimmed();
                } else if (const auto d = dates::readDate(v)) {
                    slot = d->display;
                    out.values[store::latin1(p->sortable)] = d->sortable;
                } else {
                    // An unreadable date is kept as written in the display half, and the sortable
                    // half stays empty.
                    slot = v;
                }
            } else if (f->type == store::FieldType::Integer) {
                bool ok = false;
                const qint64 n = v.trimmed().toLongLong(&ok);
                // An integer must parse after trimming and fit in 32 bits. "12.0" or "3000000000"
                // goes to the lines, and so does a second value for a field already filled.
                if (!slot.isNull() || !ok || n < INT32_MIN || n > INT32_MAX)
                    asLine = true;
                else
                    slot = n;
            } else if (f->type == store::FieldType::Decimal) {
                const auto h = hundredths(v);
                // A decimal is stored as a double made from exact hundredths: "3.10" becomes 310
                // and then 3.1. Amounts with three or more significant decimals, or above the
                // limit, go to the lines.
                if (!slot.isNull() || !h)
                    asLine = true;
                else
                    slot = double(*h) / 100.0;
            } else {
                // For text, the first value fills the slot, and later values from other columns
                // are joined with a newline or a space depending on multiLine.
                if (slot.isNull())
                    slot = v;
                else
                    slot = QString(slot.toString() + (multiLine(f->name) ? QStringLiteral("\n") : QStringLiteral(" ")) +
                                   v);
            }
        }
        if (asLine)
            line(r, v);
        if (rep)
            ++(asLine && r.target != QLatin1String(kToLines) ? rep->asLines : rep->values);
    }
    // A picture is kept once for each route whose source is its field and whose target is the
    // photos.
    for (const SourcePicture& p : entry.pictures) {
        // A picture goes in when its field's route says so.
        for (const Route& r : routes)
            if (r.source == p.field && r.target == QLatin1String(kToPhotos))
                out.pictures << p;
    }
    // The lines are added after any value that a route already put in kLinesField, separated by a
    // newline.
    if (!lines.isEmpty()) {
        QVariant& notes = out.values[QString::fromLatin1(kLinesField)];
        const QString joined = lines.join(u'\n');
        notes = notes.isNull() ? joined : QString(notes.toString() + u'\n' + joined);
    }
    return out;
}

} // namespace

// Our fields that accept a value, in kEntryFields order, followed by the two special targets.
QStringList targets()
{
    QStringList out;
    for (const store::FieldDef& f : store::kEntryFields)
        if (isTarget(f.name))
            out << store::latin1(f.name);
    out << QString::fromLatin1(kToLines) << QString::fromLatin1(kLeftOut);
    return out;
}

// Gives one route per source field, in the same order. importSource depends on this when it
// compares counts. The default target is the lines, so a field with no known match is kept rather
// than lost.
QList<Route> defaultRoutes(const Source& source)
{
    QList<Route> routes;
    const bool numismat = source.kind() == Kind::OpenNumismat;
    for (const SourceField& f : source.fields()) {
        Route r{f.name, f.caption, QString::fromLatin1(kToLines), {}};
        if (f.picture) {
            r.target = QString::fromLatin1(kToPhotos);
            // OpenNumismat's "image" field is a list picture made from the obverse and reverse
            // photos, so it is left out.
            if (numismat && f.name == u"image") {
                r.target = QString::fromLatin1(kLeftOut);
                r.why = QStringLiteral("the small list picture, made from the obverse and reverse photos");
            }
        } else if (f.name == u"id") {
            r.target = QString::fromLatin1(kLeftOut);
            r.why = QStringLiteral("each entry gets an ID of this collection");
        } else if (numismat && f.name == u"sort_id") {
            r.target = QString::fromLatin1(kLeftOut);
            r.why = QStringLiteral("the entries are added in this order");
        } else if (numismat) {
            for (const DefaultRoute& d : kOpenNumismatRoutes)
                if (f.name == QLatin1String(d.source))
                    r.target = QString::fromLatin1(d.target);
        } else {
            for (const DefaultRoute& d : kTellicoRoutes)
                if (f.name == QLatin1String(d.source))
                    r.target = QString::fromLatin1(d.target);
        }
        routes << r;
    }
    return routes;
}

// Maps without counting, for the preview.
MappedEntry mapEntry(const SourceEntry& entry, const QList<Route>& routes) { return map(entry, routes, nullptr); }

// The preview's columns are the same fields as targets(), with one "Photos" column in place of the
// two special targets.
QStringList previewFields()
{
    QStringList out;
    for (const store::FieldDef& f : store::kEntryFields)
        if (isTarget(f.name))
            out << store::latin1(f.name);
    out << QStringLiteral("Photos");
    return out;
}

// Rewinds before reading and again afterwards, so the import that follows starts at the first
// entry.
QList<QStringList> preview(Source& source, const QList<Route>& routes, int entries)
{
    QList<QStringList> rows;
    source.rewind();
    SourceEntry e;
    while (rows.size() < entries && source.next(e)) {
        const MappedEntry m = mapEntry(e, routes);
        QStringList row;
        for (const QString& f : previewFields()) {
            if (f == u"Photos") {
                QStringList sides;
                for (const SourcePicture& p : m.pictures)
                    sides << (p.side.isEmpty() ? p.caption : p.side);
                row << sides.join(QStringLiteral(", "));
            } else {
                const QVariant v = m.values.value(f);
                // Doubles are shown with two decimals, so 3.1 appears as "3.10", the way the
                // amount was written.
                row << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', 2) : v.toString());
            }
        }
        rows << row;
    }
    source.rewind();
    return rows;
}

// The three callbacks share one Open through a shared_ptr. The batch is created on the first add
// and created again when a different Database arrives. place and discard do nothing if no photo
// was ever added.
PhotoSink collectionPhotos(const QString& collectionDir)
{
    struct Open {
        store::Database* entries = nullptr;
        std::unique_ptr<objects::PhotoStore> store;
        std::unique_ptr<objects::PhotoBatch> batch;
    };
    auto open = std::make_shared<Open>();
    return {[open, collectionDir](store::Database& entries, qint64 entry, const QByteArray& bytes, const QString& side,
                                  const QString& caption) {
                if (!open->batch || open->entries != &entries) {
                    open->batch.reset();
                    open->store = std::make_unique<objects::PhotoStore>(entries, collectionDir);
                    open->batch = std::make_unique<objects::PhotoBatch>(*open->store);
                    open->entries = &entries;
                }
                open->batch->add(entry, bytes, objects::sideFromName(side), caption);
            },
            [open] {
                if (open->batch)
                    open->batch->place();
            },
            [open] {
                if (open->batch)
                    open->batch->discard();
            }};
}

// Every outcome carries one report per route. It returns early, before the database is opened, if
// the source refused or the routes no longer match its fields.
Outcome importSource(const QString& entriesFile, Source& source, const QList<Route>& routes, const Progress& progress,
                     const std::function<bool(const Outcome&)>& confirm, const PhotoSink& photos)
{
    Outcome outcome;
    for (const Route& r : routes)
        outcome.fields << FieldReport{r.source, r.caption, r.target, r.why};
    if (!source.refusal().isEmpty()) {
        outcome.refusal = source.refusal();
        return outcome;
    }
    // map pairs values with routes by index, so a changed field count would send values to the
    // wrong fields.
    if (routes.size() != source.fields().size()) {
        outcome.refusal = QStringLiteral("The fields of the file have changed since it was read.");
        return outcome;
    }
    source.rewind();
    auto db = store::Database::open(entriesFile, QStringLiteral("ferlo"), store::ferloColumns());

    QStringList fields;
    // The written columns include the sortable date halves because map fills them, although they
    // are not targets.
    for (const store::FieldDef& f : store::kEntryFields)
        if (isTarget(f.name) || std::any_of(dates::kDatePairs.begin(), dates::kDatePairs.end(),
                                            [&](const dates::DatePair& p) { return p.sortable == f.name; }))
            fields << store::latin1(f.name);
    QHash<QString, int> fieldAt;
    QList<const store::FieldDef*> defs;
    for (const QString& f : fields) {
        fieldAt.insert(f, int(defs.size()));
        defs << store::entryField(f.toStdString());
    }
    qint64 lastId = 0, photosTaken = 0;
    const qint64 total = source.entryCount();

    bool kept = false;
    try {
        // All rows are written inside one transaction. The lambda returns false on a refusal or a
        // cancel, and kept holds what inTransaction returns.
        kept = store::inTransaction(*db, [&] {
            store::RowWriter insert(*db, QStringLiteral("ferlo"), fields);
            QVariantList values(fields.size());
            SourceEntry entry;
            while (outcome.refusal.isEmpty()) {
                // next returns false both at the end of the file and on failure. The source's
                // refusal, which is empty at a normal end, decides which case it was.
                if (!source.next(entry)) {
                    outcome.refusal = source.refusal();
                    break;
                }
                ++outcome.read;
                const MappedEntry m = map(entry, routes, &outcome.fields);
                // The values the entry has; every other field stays empty.
                values.fill(QVariant());
                for (auto it = m.values.cbegin(); it != m.values.cend(); ++it) {
                    const int i = fieldAt.value(it.key(), -1);
                    if (i < 0)
                        continue;
                    const QVariant& v = it.value();
                    values[i] = v;
                    if (v.typeId() == QMetaType::QString) {
                        const store::FieldDef* f = defs[i];
                        const QString s = v.toString();
                        // The cheap size() test runs first, and graphemes are counted only when it
                        // passes. The value is stored whole either way and only counted.
                        if (f && f->width > 0 && s.size() > f->width && characters(s) > f->width)
                            ++outcome.longValues[fields[i]];
                    }
                }
                // The new row's ID is what photos.add attaches each picture to.
                lastId = insert.add(values);
                for (const SourcePicture& p : m.pictures) {
                    const QByteArray bytes = source.pictureBytes(p);
                    // A read failure breaks out of the picture loop. The outer loop then stops
                    // because the refusal is set.
                    if (!source.refusal().isEmpty()) {
                        outcome.refusal = source.refusal();
                        break;
                    }
                    // A picture named but not found in the file is counted, not refused, and the
                    // entry is still added.
                    if (bytes.isEmpty()) {
                        ++outcome.missingPhotos;
                        continue;
                    }
                    const QString problem = objects::pictureDamage(bytes);
                    if (!problem.isEmpty()) {
                        outcome.refusal =
                            QStringLiteral("Entry %1's %2 photo cannot be taken: %3.")
                                .arg(entry.number)
                                .arg(p.side.isEmpty() ? QStringLiteral("\"%1\"").arg(p.caption) : p.side.toLower(),
                                     problem);
                        break;
                    }
                    // Without an add callback, pictures are counted as not added instead of being
                    // stored.
                    if (photos.add) {
                        try {
                            photos.add(*db, lastId, bytes, p.side, p.caption);
                        } catch (const store::UserError& e) {
                            outcome.refusal = e.message();
                            break;
                        }
                        ++photosTaken;
                        for (FieldReport& f : outcome.fields)
                            if (f.source == p.field)
                                ++f.photos;
                    } else
                        ++outcome.photosNotAdded;
                }
                // Progress is reported after each entry and its photos. A false answer cancels,
                // which rolls back everything.
                if (progress && !progress(outcome.read, total)) {
                    outcome.cancelled = true;
                    break;
                }
            }
            // A completed run that read a different number of entries than the file claims is
            // refused.
            if (outcome.refusal.isEmpty() && !outcome.cancelled && outcome.read != total)
                outcome.refusal =
                    QStringLiteral("%1 entries were read, where the file counts %2.").arg(outcome.read).arg(total);
            if (outcome.refusal.isEmpty() && !outcome.cancelled) {
                // The counts are set before confirm so the question can show them.
                outcome.added = outcome.read;
                outcome.photos = photosTaken;
                if (confirm && !confirm(outcome))
                    outcome.cancelled = true;
            }
            // The photo files in place before the commit makes their rows count.
            if (outcome.refusal.isEmpty() && !outcome.cancelled && photos.place) {
                try {
                    photos.place();
                } catch (const store::UserError& e) {
                    outcome.refusal = e.message();
                }
            }
            if (!outcome.refusal.isEmpty() || outcome.cancelled) {
                // The counts are cleared so that a rolled-back run never reports rows or photos as
                // added.
                outcome.added = 0;
                outcome.photos = 0;
                return false;
            }
            return true;
        });
    } catch (...) {
        if (photos.discard)
            photos.discard();
        throw;
    }
    // A refusal or a cancel leaves no rows, and the photos waiting in the batch are discarded as
    // well.
    if (!kept) {
        if (photos.discard)
            photos.discard();
        return outcome;
    }
    // Listeners are told about the rewritten table only after a kept transaction.
    emit store::WriteNotifier::instance().rewritten(entriesFile, QStringLiteral("ferlo"));
    return outcome;
}

namespace {
// One gets the singular form: 1 gives "1 entry", and 3 gives "3 entries".
QString entriesText(qint64 n) { return n == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(n); }
QString valuesText(qint64 n) { return n == 1 ? QStringLiteral("1 value") : QStringLiteral("%1 values").arg(n); }
} // namespace

// A refusal or a cancel returns a single short text. Otherwise before chooses between "ready to be
// added" and "added", followed by the per-field lines.
QString describe(const Outcome& o, bool before)
{
    if (!o.refusal.isEmpty())
        return o.refusal + QStringLiteral("\nNothing was added.");
    if (o.cancelled)
        return QStringLiteral("The import was stopped. Nothing was added.");
    QString text = before
                       ? QStringLiteral("%1 %2 ready to be added, with %3 photos. Nothing has been added yet.")
                             .arg(entriesText(o.added), o.added == 1 ? QStringLiteral("is") : QStringLiteral("are"))
                             .arg(o.photos)
                       : QStringLiteral("%1 %2 added, with %3 photos.")
                             .arg(entriesText(o.added), o.added == 1 ? QStringLiteral("was") : QStringLiteral("were"))
                             .arg(o.photos);
    if (o.photosNotAdded)
        text += QStringLiteral("\n%1 photos were not added: this collection has no place for photos yet.")
                    .arg(o.photosNotAdded);
    if (o.missingPhotos)
        text += QStringLiteral("\n%1 pictures that entries name are not in the file.").arg(o.missingPhotos);
    QStringList longOnes;
    for (auto it = o.longValues.constBegin(); it != o.longValues.constEnd(); ++it)
        longOnes << QStringLiteral("%1 in %2").arg(it.value()).arg(it.key());
    // The list is sorted as text, and each item starts with its count, so "12 in Notes" comes
    // before "3 in Mint".
    longOnes.sort();
    if (!longOnes.isEmpty())
        text += QStringLiteral("\nTexts longer than their box, stored whole: %1.").arg(longOnes.join(u", "));
    text += QStringLiteral("\nWhere each field of the file went:");
    for (const FieldReport& f : o.fields) {
        QString where;
        if (f.target == QLatin1String(kLeftOut))
            where = QStringLiteral("left out (%1)").arg(f.why.isEmpty() ? QStringLiteral("as chosen") : f.why);
        else if (f.target == QLatin1String(kToPhotos))
            where = f.photos == 1 ? QStringLiteral("1 photo") : QStringLiteral("%1 photos").arg(f.photos);
        else if (f.target == QLatin1String(kToLines))
            where = QStringLiteral("%1 as lines in %2").arg(valuesText(f.values), QLatin1String(kLinesField));
        else
            where = QStringLiteral("%1 to %2").arg(valuesText(f.values), f.target);
        // Values that did not fit their target field are reported on the same line, after that
        // field's count.
        if (f.asLines)
            where += QStringLiteral(", %1 as lines in %2 (they do not fit %3)")
                         .arg(valuesText(f.asLines), QLatin1String(kLinesField), f.target);
        // The caption is shown with the source name in parentheses only when the two differ.
        const QString name = f.caption == f.source ? f.source : QStringLiteral("%1 (%2)").arg(f.caption, f.source);
        text += QStringLiteral("\n  %1: %2").arg(name, where);
    }
    return text;
}

} // namespace transfer::movein
