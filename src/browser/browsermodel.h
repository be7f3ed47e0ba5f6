#pragma once
// The table the browser shows: one row per entry of a Listing, the columns
// the user chose. Rows are read from the file a page at a time as the view
// asks for them and only a few pages are kept.
//
// On a large collection the first screen comes from a scan of its own and
// the whole order is built on a worker thread with a connection of its own;
// the rows below the first screen stay empty until it is there.

#include "browser/listing.h"
#include "browser/pagecache.h"
#include "browser/thumbnails.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace objects {
class PhotoStore;
}

namespace browser {

class BrowserModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPageRows = 128;
    static constexpr int kKeptPages = 8;

    explicit BrowserModel(std::shared_ptr<store::Database> db, QObject* parent = nullptr);
    ~BrowserModel() override;

    Listing& listing() { return m_listing; }
    const Listing& listing() const { return m_listing; }
    Thumbnails& thumbnails() { return m_thumbnails; }
    // Draws an entry's picture again (its photos changed).
    void forgetPicture(qint64 key);
    // What a row shows for an object that is not a picture, or not yet.
    void setObjectIcon(const QIcon& icon) { m_objectIcon = icon; }

    const QStringList& fields() const { return m_fields; }
    void setFields(const QStringList& fields);
    void setFilter(const QString& text);
    // Only the entries meeting a condition on one field; none: every entry.
    void setCondition(std::optional<FieldCondition> condition);
    // Sorts by a field, as a click on its heading does.
    void sortByField(const QString& field, bool descending);

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    // Following writes made in the main window or any other window.
    void beforeWrite(qint64 key);
    void afterWrite(qint64 key, Listing::Write what);
    // Builds the list anew from every row of the file, as it is now.
    void reload();
    // Reloads when another connection (another program, an import) wrote
    // the file since the list was built or last followed a write; true if
    // it did.
    bool followOutsideWrites();

    // The entry (its row key) on a row; -1 while the list is being built
    // and the row is below the first screen.
    qint64 keyAt(int row) const { return m_listing.keyAt(row); }

    // Collections whose file is larger than `bytes` show `rows` rows first
    // and build the whole list on a worker thread.
    void setFirstScreen(int rows, qint64 bytes)
    {
        m_firstRows = rows;
        m_firstScreenAbove = bytes;
    }
    // Waits for the list being built, if any: what needs every row (an
    // export, a move to a row not known yet) calls this first. Throws
    // store::StoreError when the build failed.
    void completeNow();

signals:
    // The list was built anew or changed: counts and totals to be shown again.
    void listChanged();
    // The worker could not read the file; the first screen stays.
    void buildFailed(const QString& message);

private:
    const QVariantList& rowValues(int row) const;
    PictureSource pictureSource(qint64 key);
    void dropPages();
    void rebuild();
    void startBuild();
    void stopBuild();
    void takeBuilt(quint64 generation);

    std::shared_ptr<store::Database> m_db;
    // Made once the file has a photos table: the browser adds none itself.
    std::unique_ptr<objects::PhotoStore> m_photos;
    Listing m_listing;
    QStringList m_fields;
    Thumbnails m_thumbnails;
    QIcon m_objectIcon;
    mutable PageCache m_pages{kPageRows, kKeptPages};

    int m_firstRows = 256;
    qint64 m_firstScreenAbove = qint64(64) << 20;
    std::thread m_worker;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    quint64 m_generation = 0; // of the build the listing waits for
    std::mutex m_resultMutex; // guards what the worker hands over
    std::optional<Listing::Built> m_result;
    QString m_buildError;
    qint64 m_dataVersion = -1; // of the file as the list last read it
};

} // namespace browser
