#include "reports/engine.h"

#include "objects/photostore.h"
#include "objects/picturereader.h"
#include "reports/reporterror.h"
#include "store/collectionfolder.h"
#include "store/database.h"
#include "store/fields.h"
#include "store/money.h"
#include "store/objectformat.h"
#include "store/photofiles.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "store/tablerows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace reports {

namespace {

constexpr int kMaxSortFields = 10;

bool isNumberField(const QString& field)
{
    const store::FieldDef* def = store::entryField(field.toStdString());
    return def && (def->type == store::FieldType::Integer || def->type == store::FieldType::Decimal);
}

// A value as the entry form shows it, so that a formula compares what the
// user sees.
QString textOf(const QVariant& v, const QString& field)
{
    if (v.isNull() || !v.isValid())
        return {};
    const store::FieldDef* def = store::entryField(field.toStdString());
    if (def && def->type == store::FieldType::Decimal && v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'f', 2);
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// Reports are read from the collection's folder or the program's shared
// folder and nowhere else.
void checkInProgramFolder(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return; // reading it says it is missing
    const QString folder = QFileInfo(info.canonicalFilePath()).absolutePath();
    bool inside = false;
    for (const QString& f : store::appFolders())
        inside = inside || (!QDir(f).canonicalPath().isEmpty() && QDir(f).canonicalPath() == folder);
    if (!inside)
        throw ReportError(QStringLiteral("The report template \"%1\" is not in the program's folder; reports are "
                                         "read only from there.")
                              .arg(path));
}

int compareValues(const QString& a, const QString& b, bool numbers)
{
    if (a.isEmpty() || b.isEmpty())
        return int(!a.isEmpty()) - int(!b.isEmpty()); // empty first
    if (numbers) {
        bool okA = false, okB = false;
        const double x = a.toDouble(&okA), y = b.toDouble(&okB);
        if (okA && okB)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    return store::Database::compareText(a, b);
}

// A value as hundredths. A plain decimal is read on its digits, rounded half
// away from zero at the second decimal as it prints, so that a total is the
// sum of what its rows show; any other way of writing a number is rounded to
// the nearest hundredth, as the browser does.
store::MoneySum centsOf(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const bool negative = t.startsWith(u'-');
    qsizetype i = negative ? 1 : 0;
    qint64 cents = 0;
    int decimals = -1;
    bool digits = false, roundUp = false, plain = true;
    for (; i < t.size() && plain; ++i) {
        const QChar c = t[i];
        if (c == u'.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < u'0' || c > u'9') {
            plain = false;
            break;
        }
        digits = true;
        const int d = c.unicode() - u'0';
        if (decimals < 0 || ++decimals <= 2) {
            if (__builtin_mul_overflow(cents, qint64(10), &cents) || __builtin_add_overflow(cents, qint64(d), &cents))
                return store::MoneySum::tooLarge();
        } else if (decimals == 3) {
            roundUp = d >= 5;
        }
    }
    if (!plain || !digits) {
        bool ok = false;
        const double v = t.toDouble(&ok);
        return ok ? store::MoneySum::ofNumber(v) : store::MoneySum::notANumber();
    }
    for (int missing = std::max(decimals, 0); missing < 2; ++missing)
        if (__builtin_mul_overflow(cents, qint64(10), &cents))
            return store::MoneySum::tooLarge();
    if (roundUp && __builtin_add_overflow(cents, qint64(1), &cents))
        return store::MoneySum::tooLarge();
    return store::MoneySum::ofHundredths(negative ? -cents : cents);
}

// The total of a column as it prints: added up exactly in hundredths, so that
// the total of a million entries is the sum of what their rows show; a total
// that cannot be exact says why instead.
QString exactSum(const QList<ReportDocument::Row>& rows, qsizetype at)
{
    store::MoneySum sum;
    for (const auto& row : rows)
        sum += centsOf(row.values[at]);
    if (!sum.exact())
        return sum.notAdded();
    const qint64 cents = sum.hundredths();
    const quint64 size = cents < 0 ? quint64(0) - quint64(cents) : quint64(cents);
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(size / 100)
        .arg(size % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

namespace {

// The bytes of the picture file an entry's stored object holds; empty when
// it holds none.
QByteArray pictureBytes(const QByteArray& stored)
{
    if (stored.isEmpty())
        return {};
    const store::Result<store::EntryObject> object = store::decodeObject(stored);
    if (!object.ok()) // not the object format: perhaps the bytes of a picture file
        return stored;
    // A linked object's file lies outside the collection; only what the
    // collection itself holds is shown.
    if (object.value->kind != store::EntryObject::Kind::Embedded)
        return {};
    return object.value->data;
}

} // namespace

std::optional<ReportPhoto> reportPhoto(const objects::PhotoStore& photos, qint64 entry, const QString& side)
{
    try {
        const objects::PhotoSide wanted = objects::sideFromName(side);
        for (const objects::Photo& photo : photos.photosOf(entry)) {
            if (photo.side != wanted)
                continue;
            ReportPhoto p;
            p.file = photo.file;
            p.turns = photo.turns;
            p.shownSize = photo.shownSize();
            // A name from the file is only ever a name inside the Photos folder.
            if (p.file.isEmpty() || p.file.startsWith(u'.') || p.file.contains(u'/') || p.file.contains(u'\\') ||
                p.shownSize.isEmpty())
                return std::nullopt;
            return p;
        }
        return std::nullopt;
    } catch (const store::StoreError&) {
        return std::nullopt; // a photo that cannot be read is left out, not the report
    }
}

QImage photoImage(const QString& path, int turns, const QSize& most)
{
    if (!QFileInfo(path).isFile())
        return {};
    const QSize fit = most.isValid() && turns % 2 ? most.transposed() : most;
    const QImage image = objects::readPicture(path, {fit});
    if (image.isNull() || turns % 4 == 0)
        return image;
    return image.transformed(QTransform().rotate(90.0 * (turns % 4)));
}

QImage pictureOfObject(const QByteArray& stored, const QSize& most)
{
    const QByteArray bytes = pictureBytes(stored);
    if (bytes.isEmpty())
        return {};
    // A phone's picture stands upright as its orientation mark says.
    return objects::readPicture(bytes, {most});
}

QSize pictureSizeOfObject(const QByteArray& stored)
{
    const QByteArray bytes = pictureBytes(stored);
    if (bytes.isEmpty())
        return {};
    return objects::pictureSize(bytes);
}

EngineHooks& engineHooks()
{
    static EngineHooks hooks;
    return hooks;
}

ReportEngine::ReportEngine() : settingChanged(engineHooks().settingChanged), output(engineHooks().output) {}

void ReportEngine::changed(const char* setting, const QVariant& value)
{
    if (settingChanged)
        settingChanged(QLatin1String(setting), value);
}

void ReportEngine::setReportFileName(const QString& path)
{
    m_fileName = path;
    changed("ReportFileName", path);
}

void ReportEngine::setReportTitle(const QString& title)
{
    m_title = title;
    changed("ReportTitle", title);
}

void ReportEngine::setSelectionFormula(const QString& formula)
{
    m_formula = formula;
    changed("SelectionFormula", formula);
}

void ReportEngine::setSortFields(int index, const QString& field)
{
    if (index < 0 || index >= kMaxSortFields)
        throw ReportError(QStringLiteral("Sort fields are numbered 0 to %1.").arg(kMaxSortFields - 1));
    while (m_sortFields.size() <= index)
        m_sortFields << QString();
    m_sortFields[index] = field;
    changed(QStringLiteral("SortFields(%1)").arg(index).toLatin1().constData(), field);
}

void ReportEngine::setDestination(qint32 destination)
{
    m_destination = destination;
    changed("Destination", destination);
}

void ReportEngine::setStart(qint16 start)
{
    m_start = start;
    changed("Start", start);
    if (start != 1)
        return;
    ReportDocument report;
    try {
        report = prepare(preparing);
    } catch (const ReportStopped&) {
        return; // the user stopped it: nothing to say
    } catch (...) {
        if (preparing)
            preparing(m_title, -1, -1); // over: its window closes before the reason is told
        throw;
    }
    if (preparing)
        preparing(m_title, -1, -1);
    if (!output)
        throw ReportError(QStringLiteral("The report has nowhere to go: no preview or printer is set up."));
    output(report, m_destination);
}

ReportDocument ReportEngine::prepare(const Preparing& progress) const
{
    // Told at once, and then whenever a moment has passed, so that a window
    // shows from the start and its Cancel button is heard in every phase.
    QElapsedTimer sinceTold;
    sinceTold.start();
    qint64 entries = -1;
    const QString shownTitle = m_title;
    const auto tell = [&](int permille, bool now = false) {
        if (!progress || (!now && sinceTold.elapsed() < 40))
            return;
        sinceTold.start();
        if (!progress(shownTitle, entries, permille))
            throw ReportStopped{};
    };
    tell(0, true);

    if (m_fileName.isEmpty())
        throw ReportError(QStringLiteral("No report template was chosen."));
    checkInProgramFolder(m_fileName);

    ReportDocument doc;
    doc.tmpl = readTemplate(m_fileName);
    doc.title = m_title.isEmpty() ? doc.tmpl.title : m_title;
    doc.printedOn = printedOn.isValid() ? printedOn : QDate::currentDate();
    const Formula selection = Formula::parse(m_formula);

    QList<SortField> sorts;
    for (const QString& s : m_sortFields) {
        const SortField f = parseSortField(s);
        if (!f.field.isEmpty())
            sorts << f;
    }

    doc.fields = doc.tmpl.fields();
    for (const QString& f : selection.fields())
        if (!doc.fields.contains(f))
            doc.fields << f;
    for (const SortField& s : sorts)
        if (!doc.fields.contains(s.field))
            doc.fields << s.field;

    // Each formula reads its fields out of the row by position.
    const auto positions = [&](const Formula& f) {
        QList<int> out;
        for (const QString& name : f.fields())
            out << int(doc.fields.indexOf(name));
        return out;
    };
    const QList<int> selectionAt = positions(selection);
    const QList<int> filterAt = positions(doc.tmpl.filter);
    const auto passes = [](const Formula& f, const QList<int>& at, const QStringList& values) {
        if (f.selectsAll())
            return true;
        QStringList mine;
        mine.reserve(at.size());
        for (int i : at)
            mine << values[i];
        return f.matches(mine);
    };

    std::shared_ptr<store::Database> db;
    try {
        db = store::Database::open(store::appFile(QLatin1String(store::kEntriesFileName)), QStringLiteral("ferlo"),
                                   store::ferloColumns());
        if (progress) {
            entries = store::rowCount(*db, QStringLiteral("ferlo"));
            tell(0, true);
        }
        qint64 read = 0;
        // The column names come from the collection's own field table, never
        // from the template or the formula.
        store::readEntries(*db, doc.fields, [&](qint64 id, const QVariantList& values) {
            ReportDocument::Row row;
            row.id = id;
            row.values.reserve(doc.fields.size());
            for (int i = 0; i < doc.fields.size(); ++i)
                row.values << textOf(values[i], doc.fields[i]);
            if (passes(selection, selectionAt, row.values) && passes(doc.tmpl.filter, filterAt, row.values))
                doc.rows << std::move(row);
            if (++read % 256 == 0 && entries > 0)
                tell(int(std::min<qint64>(read, entries) * 700 / entries));
        });
    } catch (const store::StoreError& e) {
        throw ReportError(e.message());
    }

    if (!sorts.isEmpty()) {
        struct Key {
            int at;
            bool numbers;
            bool descending;
        };
        QList<Key> keys;
        for (const SortField& s : sorts)
            keys << Key{int(doc.fields.indexOf(s.field)), isNumberField(s.field), s.descending};
        // A sort of a million entries takes seconds: it tells how far it has
        // come by the comparisons made, of about n log n.
        const double expected = std::max(1.0, double(doc.rows.size()) * std::log2(double(doc.rows.size()) + 2));
        qint64 compared = 0;
        std::stable_sort(doc.rows.begin(), doc.rows.end(), [&](const auto& a, const auto& b) {
            if (progress && ++compared % 4096 == 0)
                tell(700 + int(std::min(1.0, double(compared) / expected) * 290));
            for (const Key& k : keys) {
                const int c = compareValues(a.values[k.at], b.values[k.at], k.numbers);
                if (c != 0)
                    return k.descending ? c > 0 : c < 0;
            }
            return false;
        });
    }

    for (const QString& t : doc.tmpl.totals) {
        const qsizetype at = doc.fields.indexOf(t);
        double sum = 0;
        for (const auto& row : doc.rows)
            sum += row.values[at].toDouble();
        doc.totals << sum;
        doc.totalTexts << exactSum(doc.rows, at);
    }

    doc.objectOf = [db](qint64 id) {
        try {
            return store::entryValue(*db, id, QStringLiteral("OLE_Picture")).toByteArray();
        } catch (const store::StoreError&) {
            return QByteArray(); // a picture that cannot be read is left out, not the report
        }
    };
    if (!doc.tmpl.photos.isEmpty()) {
        const QString folder = store::photosFolder(QFileInfo(db->path()).absolutePath());
        // The photo store, once the collection has a photos table: until
        // then no entry has a photo, and nothing of the file is written.
        const auto held = std::make_shared<std::unique_ptr<objects::PhotoStore>>();
        const auto photoOfSide = [db, held](qint64 id, const QString& side) -> std::optional<ReportPhoto> {
            try {
                if (!*held && store::hasPhotosTable(*db))
                    *held = std::make_unique<objects::PhotoStore>(db);
            } catch (const store::StoreError&) {
                return std::nullopt; // a photo that cannot be read is left out, not the report
            }
            return *held ? reportPhoto(**held, id, side) : std::nullopt;
        };
        doc.photoSizeOf = [photoOfSide](qint64 id, const QString& side) {
            const std::optional<ReportPhoto> p = photoOfSide(id, side);
            return p ? p->shownSize : QSize();
        };
        doc.photoOf = [photoOfSide, folder](qint64 id, const QString& side, const QSize& most) {
            const std::optional<ReportPhoto> p = photoOfSide(id, side);
            if (!p)
                return QImage();
            return photoImage(QDir(folder).filePath(p->file), p->turns, most);
        };
    }
    return doc;
}

} // namespace reports
