#pragma once
// The table of the statistics window: one row a group of the tally, its
// figures written as the reports write them. The collection's totals are
// not a row: they are written by totalsText, for a line of their own.

#include "statistics/tally.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

namespace statistics {

// A count or a sum as the reports write figures: "1,234", "1,234.50"; "too
// large" for a sum beyond what can be written.
QString figureText(std::optional<qint64> v, bool money);
// The same without the thousands' separators, for a file another program reads.
QString plainFigureText(std::optional<qint64> v, bool money);
// A group's part of the whole, "12.5 %"; empty where there is no whole to
// take a part of.
QString shareText(std::optional<qint64> part, std::optional<qint64> whole);

class StatisticsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        GroupColumn,
        EntriesColumn,
        CoinsColumn,
        PurchaseColumn,
        PresentColumn,
        GainColumn,
        AverageColumn,
        ShareColumn,
        ColumnCount
    };
    // The value a column sorts by: a number, or for the group a text in
    // the entry order (a year by its number).
    static constexpr int SortRole = Qt::UserRole;
    // The group a row shows (an index into the tally's groups).
    static constexpr int GroupRole = Qt::UserRole + 1;

    explicit StatisticsModel(QObject* parent = nullptr);

    // The tally shown; the model keeps a reference to it.
    void setTally(const Tally* tally);
    const Tally* tally() const { return m_tally; }
    void setMeasure(Measure m);
    Measure measure() const { return m_measure; }
    // The tally changed (a write): the rows are brought up to date.
    void tallyChanged();

    int groupAt(int row) const { return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)] : -1; }
    // What a row shows in each column, as written in the table; plain for a file.
    QStringList rowTexts(int row, bool plain) const;
    QStringList headings() const;
    // The collection's totals in the same columns.
    QStringList totalsTexts(bool plain) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<int> shownGroups() const;
    QString text(const Figures& f, int column, bool plain) const;

    const Tally* m_tally = nullptr;
    Measure m_measure = Measure::Entries;
    std::vector<int> m_rows; // groups with entries, in the tally's order
};

// Sorts the table: numbers by value, a sum too large after every other, the
// groups' names as the entry order sorts texts, "(none)" first.
class StatisticsSorter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

// The line below the table: the whole collection's figures, what the coins
// count, and how many entries hold a value that is not a number.
QString totalsText(const Tally& tally);

} // namespace statistics
