#pragma once
// The table the browser shows: one row per entry of a Listing, the columns
// the user chose. Rows are read from the file a page at a time as the view
// asks for them and only a few pages are kept.

#include "browser/listing.h"
#include "browser/thumbnails.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <list>
#include <memory>
#include <unordered_map>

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

    const QStringList& fields() const { return m_fields; }
    void setFields(const QStringList& fields);
    void setFilter(const QString& text);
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

    // The entry (its row key) on a row.
    qint64 keyAt(int row) const { return m_listing.keyAt(row); }

signals:
    // The list was built anew or changed: counts and totals to be shown again.
    void listChanged();

private:
    const QVariantList& rowValues(int row) const;
    void dropPages();
    void rebuild();

    Listing m_listing;
    QStringList m_fields;
    Thumbnails m_thumbnails;
    QIcon m_objectIcon;
    QIcon m_noObject;
    struct Page {
        std::vector<QVariantList> rows;
        std::list<int>::iterator age;
    };
    mutable std::unordered_map<int, Page> m_pages;
    mutable std::list<int> m_ages; // most recently used first
};

} // namespace browser
