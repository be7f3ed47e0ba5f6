/*
 * Shows the entries of a Listing as a table model whose columns are the chosen fields, fetching
 * rows a page at a time through a PageCache. On a large file rebuild shows a first screen at once,
 * while a worker thread builds the full order from a copy of the listing's recipe. Each worker
 * gets a cancel flag and a generation number; stopBuild joins it and bumps the generation, so a
 * result still queued for takeBuilt is ignored. Writes reported by the window go through
 * beforeWrite and afterWrite, and the file's data version tells apart this program's writes from
 * others'. Pictures come from Thumbnails, which asks pictureSource for photo thumbnails or the
 * stored object.
 */
#include "browser/browsermodel.h"

#include "browser/columns.h"
#include "objects/photostore.h"
#include "store/database.h"
#include "store/fields.h"
#include "store/photofiles.h"
#include "store/storeerror.h"

namespace browser {

// m_db is declared before m_listing, so it copies db before m_listing moves from it; reversing the
// declarations would leave m_db empty.
BrowserModel::BrowserModel(std::shared_ptr<store::Database> db, QObject* parent)
    : QAbstractTableModel(parent), m_db(db), m_listing(std::move(db)),
      m_thumbnails([this](qint64 key) { return pictureSource(key); })
{
    // The row is looked up again by key and only the picture cell is repainted. Nothing happens
    // when the picture column is hidden or the entry has left the list.
    connect(&m_thumbnails, &Thumbnails::ready, this, [this](qint64 key) {
        // The row may have moved since it was asked for.
        const int col = int(m_fields.indexOf(QStringLiteral("OLE_Picture")));
        const int row = m_listing.rowOf(key);
        if (col >= 0 && row >= 0)
            emit dataChanged(index(row, col), index(row, col), {Qt::DecorationRole});
    });
    m_fields = defaultColumns();
    // Set once here: the searched fields do not follow the shown columns.
    m_listing.setSearchedFields(searchedFields());
}

BrowserModel::~BrowserModel() { stopBuild(); }

// Called by Thumbnails to learn what to draw for an entry. Kept thumbnails marked obverse and
// reverse come first. If neither side is marked, the first photo's thumbnail stands as the
// obverse. Only an entry with no photos falls back to its stored object, read through the listing.
// The PhotoStore is made the first time the file has a photos table, and the table is checked
// again on each call until then.
PictureSource BrowserModel::pictureSource(qint64 key)
{
    PictureSource source;
    if (!m_photos && m_db && store::hasPhotosTable(*m_db))
        m_photos = std::make_unique<objects::PhotoStore>(m_db);
    if (m_photos) {
        // The kept thumbnails only: a photo's own file is never read here.
        for (const objects::Photo& p : m_photos->photosOf(key)) {
            if (p.side == objects::PhotoSide::Obverse)
                source.obverse = m_photos->thumbnail(p.id);
            else if (p.side == objects::PhotoSide::Reverse)
                source.reverse = m_photos->thumbnail(p.id);
        }
        if (!source.hasPhotos())
            if (const auto first = m_photos->firstPhoto(key))
                source.obverse = m_photos->thumbnail(first->id);
        if (source.hasPhotos())
            return source;
    }
    source.object = m_listing.readObject(key);
    return source;
}

void BrowserModel::forgetPicture(qint64 key)
{
    m_thumbnails.forget(key);
    const int col = int(m_fields.indexOf(QStringLiteral("OLE_Picture")));
    const int row = m_listing.rowOf(key);
    if (col >= 0 && row >= 0)
        emit dataChanged(index(row, col), index(row, col), {Qt::DecorationRole});
}

// Cached pages hold values by row and current columns, so every change to rows, their order or the
// columns drops them.
void BrowserModel::dropPages() { m_pages.clear(); }

// Any running build is stopped first, so a result made for the previous recipe can never be
// adopted. Files over m_firstScreenAbove show only m_firstRows rows at once. With the defaults, 64
// << 20 = 67108864 bytes and 256 rows, a 100 MB file gets its first 256 rows here and the rest
// from the worker.
void BrowserModel::rebuild()
{
    stopBuild();
    // Rows another connection wrote meanwhile may not be among those the
    // last list narrows from.
    const qint64 version = m_db->dataVersion();
    if (version != m_dataVersion)
        m_listing.forgetRows();
    m_dataVersion = version;
    // The row count may change completely, so the refresh sits inside a model reset.
    beginResetModel();
    dropPages();
    if (m_listing.fileBytes() > m_firstScreenAbove)
        m_listing.refreshFirst(m_firstRows);
    else
        m_listing.refresh();
    endResetModel();
    emit listChanged();
    // Only a refresh that left the list incomplete needs the worker.
    if (!m_listing.complete())
        startBuild();
}

void BrowserModel::startBuild()
{
    // Each build gets a cancel flag of its own: the worker holds a shared_ptr to it, so a later
    // build's flag never stops this one.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_cancel = cancel;
    const quint64 generation = ++m_generation;
    // The worker gets the recipe as a copy and never touches m_listing; it meets the model only
    // under m_resultMutex and through the queued call.
    m_worker = std::thread([this, cancel, generation, recipe = m_listing.recipe()] {
        std::optional<Listing::Built> built;
        QString error;
        try {
            built = Listing::build(recipe, *cancel);
        } catch (const store::StoreError& e) {
            error = e.message();
        }
        // A cancelled build is being joined by stopBuild, which clears the result itself, so
        // nothing is handed over.
        if (*cancel)
            return;
        {
            std::lock_guard lock(m_resultMutex);
            m_result = std::move(built);
            m_buildError = error;
        }
        // The model joins this thread before it goes, so it is still there.
        QMetaObject::invokeMethod(
            this, [this, generation] { takeBuilt(generation); }, Qt::QueuedConnection);
    });
}

// Waits for any worker to end, so at most one runs at a time. Afterwards no earlier result can be
// adopted, whether it is stored or still queued.
void BrowserModel::stopBuild()
{
    // m_cancel is set by startBuild together with m_worker, so it exists whenever the thread is
    // joinable.
    if (m_worker.joinable()) {
        *m_cancel = true;
        m_worker.join();
    }
    ++m_generation; // a result already on its way is no longer wanted
    std::lock_guard lock(m_resultMutex);
    m_result.reset();
    m_buildError.clear();
}

// takeBuilt joins the worker, so this blocks until the build ends. takeBuilt may emit buildFailed
// before the throw below.
void BrowserModel::completeNow()
{
    if (m_listing.complete())
        return;
    takeBuilt(m_generation);
    if (!m_listing.complete())
        throw store::StoreError(QStringLiteral("The list of entries could not be built."));
}

void BrowserModel::takeBuilt(quint64 generation)
{
    // Stale generations and a list that is already whole are ignored, so both the queued call and
    // completeNow may arrive first without harm.
    if (generation != m_generation || m_listing.complete())
        return;
    // When the call comes from completeNow this is where it waits for the worker.
    if (m_worker.joinable())
        m_worker.join();
    std::optional<Listing::Built> built;
    QString error;
    {
        std::lock_guard lock(m_resultMutex);
        built = std::move(m_result);
        m_result.reset();
        error = m_buildError;
    }
    if (!built) {
        emit buildFailed(error);
        return;
    }
    // A different count means rows appeared or vanished, so the view is reset. An equal count
    // keeps each row where it was, and repainting every row shows the values and keys now known
    // below the first screen.
    const int before = m_listing.size();
    m_listing.adopt(std::move(*built));
    if (m_listing.size() != before) {
        beginResetModel();
        dropPages();
        endResetModel();
    } else {
        // The first rows are the same; the ones below now have their keys.
        dropPages();
        if (before > 0)
            emit dataChanged(index(0, 0), index(before - 1, columnCount() - 1));
    }
    emit listChanged();
}

// Keeps only known fields, in the given order and without repeats. If nothing is left, the default
// columns return. For example, with A known and x not, [A, x, A] becomes [A].
void BrowserModel::setFields(const QStringList& fields)
{
    QStringList known;
    const QStringList all = allFields();
    for (const QString& f : fields)
        if (all.contains(f) && !known.contains(f))
            known << f;
    if (known.isEmpty())
        known = defaultColumns();
    // Only what is shown changes: the filter looks in every field whatever
    // the columns, so the rows it lets through stay.
    beginResetModel();
    m_fields = known;
    dropPages();
    endResetModel();
}

void BrowserModel::setFilter(const QString& text)
{
    // Each change of recipe is followed by a full rebuild, which drops pages and restarts any
    // build.
    m_listing.setFilter(text);
    rebuild();
}

void BrowserModel::setCondition(std::optional<FieldCondition> condition)
{
    m_listing.setCondition(std::move(condition));
    rebuild();
}

void BrowserModel::sortByField(const QString& field, bool descending)
{
    m_listing.setSort(field, descending);
    rebuild();
}

// Qt's column sort is translated to the field shown in that column; columns out of range are
// ignored.
void BrowserModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= int(m_fields.size()))
        return;
    sortByField(m_fields[column], order == Qt::DescendingOrder);
}

int BrowserModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_listing.size(); }

int BrowserModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_fields.size()); }

// Reads a whole page over the current fields on a miss. A missing row or a read that throws gives
// a static empty list, so every value() on it is null.
const QVariantList& BrowserModel::rowValues(int row) const
{
    static const QVariantList none;
    try {
        const QVariantList* values =
            m_pages.row(row, [this](int first, int count) { return m_listing.readRows(first, count, m_fields); });
        return values ? *values : none;
    } catch (const store::StoreError&) {
        // A file that cannot be read now (moved away, locked) shows empty
        // rows; the next page asked for tries again.
        return none;
    }
}

QVariant BrowserModel::data(const QModelIndex& index, int role) const
{
    // The view may ask for cells outside the current list while a reset is in progress; such cells
    // are empty.
    if (!index.isValid() || index.row() >= m_listing.size() || index.column() >= int(m_fields.size()))
        return {};
    const QString& field = m_fields[index.column()];
    // The picture column shows only a decoration, never text.
    const bool picture = field == u"OLE_Picture";
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (picture)
            return {};
        return valueText(field, rowValues(index.row()).value(index.column()));
    case Qt::DecorationRole: {
        if (!picture)
            return {};
        // Every entry is looked up: one without an object may have photos.
        const bool object = rowValues(index.row()).value(index.column()).toLongLong() > 0;
        const qint64 key = m_listing.keyAt(index.row());
        // A row below the first screen has no key while the list is being built, so no thumbnail
        // is asked for yet.
        if (key < 0)
            return object ? QVariant(m_objectIcon) : QVariant();
        QImage image;
        // lookup is not const but data() is, hence the cast. Waiting and NoPicture both fall back
        // to the object icon, and only for entries that have an object.
        switch (const_cast<Thumbnails&>(m_thumbnails).lookup(key, &image)) {
        case Thumbnails::State::Ready:
            return image;
        case Thumbnails::State::Waiting:
        case Thumbnails::State::NoPicture:
            return object ? QVariant(m_objectIcon) : QVariant();
        }
        return {};
    }
    case Qt::TextAlignmentRole: {
        // entryField takes a string_view over the Latin-1 bytes, which stay alive in latin for the
        // call.
        const QByteArray latin = field.toLatin1();
        const store::FieldDef* f = store::entryField(std::string_view(latin.constData(), size_t(latin.size())));
        // Decimal and integer fields are right-aligned; unknown fields keep the default alignment.
        if (f && (f->type == store::FieldType::Decimal || f->type == store::FieldType::Integer))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    default:
        return {};
    }
}

QVariant BrowserModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= int(m_fields.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    return captionOf(m_fields[section]);
}

// Only a whole list is told of a coming write; a list still being built is rebuilt by afterWrite.
void BrowserModel::beforeWrite(qint64 key)
{
    if (m_listing.complete())
        m_listing.beforeWrite(key);
}

// Rows and pictures are both forgotten, so everything shown is read again from the file.
void BrowserModel::reload()
{
    m_listing.forgetRows();
    m_thumbnails.clear();
    rebuild();
}

// Compares the file's data version with the one recorded at the last rebuild or at this program's
// last write.
bool BrowserModel::followOutsideWrites()
{
    if (m_db->dataVersion() == m_dataVersion)
        return false;
    reload();
    return true;
}

void BrowserModel::afterWrite(qint64 key, Listing::Write what)
{
    // A write of ours, on whichever connection: followed here, not read again.
    m_dataVersion = m_db->dataVersion();
    m_thumbnails.forget(key);
    if (!m_listing.complete()) {
        // The list being built may or may not hold the write: build again.
        rebuild();
        return;
    }
    // The listing says where the row went. apply is called between the begin and end notices, so
    // the view sees the row count change exactly when the model does.
    const Listing::Effect e = m_listing.afterWrite(key, what);
    switch (e.kind) {
    case Listing::Effect::Removed:
        beginRemoveRows({}, e.row, e.row);
        m_listing.apply(e, key);
        dropPages();
        endRemoveRows();
        break;
    case Listing::Effect::Inserted:
        beginInsertRows({}, e.row, e.row);
        m_listing.apply(e, key);
        dropPages();
        endInsertRows();
        break;
    // The row keeps its place, so repainting its cells is enough.
    case Listing::Effect::Changed:
        dropPages();
        emit dataChanged(index(e.row, 0), index(e.row, columnCount() - 1));
        break;
    case Listing::Effect::None:
        break;
    }
    emit listChanged();
}

} // namespace browser
