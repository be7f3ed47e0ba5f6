/*
 * Holds the statistics table model, its sorter and the text helpers they share. The model shows
 * one row for each tally group with at least one entry, and m_rows maps each row to its group
 * index. setTally rebuilds that map, and tallyChanged either resets when the set of shown groups
 * changes or signals that every cell changed. Cell texts come from text(), which data() and the
 * row and totals exports share, plain or with separators. Sorting compares the SortRole values
 * that data() gives per column, and a figure too large to write becomes an invalid QVariant that
 * the sorter puts after every number.
 */
#include "statistics/statisticsmodel.h"

#include "reports/reporttemplate.h"
#include "store/database.h"
#include "store/texts.h"

#include <QColor>
#include <limits>

namespace statistics {

namespace {

const QString kTooLarge = QStringLiteral("too large");

// Counts use the reports' grouped whole-number format, so 1234 writes as 1,234.
QString entriesText(qint64 n) { return reports::formatValue(QString::number(n), reports::Format::WholeGrouped); }

QString countOf(qint64 n, const QString& one, const QString& many)
{
    return entriesText(n) + u' ' + (n == 1 ? one : many);
}

std::optional<double> shareOf(std::optional<qint64> part, std::optional<qint64> whole)
{
    // There is no share without both figures, or with a whole of zero or less, so no division by
    // zero takes place. Part 25 of whole 200 gives 12.5.
    if (!part || !whole || *whole <= 0)
        return std::nullopt;
    return 100.0 * double(*part) / double(*whole);
}

} // namespace

QString figureText(std::optional<qint64> v, bool money)
{
    if (!v)
        return kTooLarge;
    // Money goes through decimalText before the two-decimal grouped format, while counts use the
    // whole-number format.
    return money ? reports::formatValue(decimalText(*v), reports::Format::TwoDecimalsGrouped) : entriesText(*v);
}

QString plainFigureText(std::optional<qint64> v, bool money)
{
    if (!v)
        return kTooLarge;
    return money ? decimalText(*v) : QString::number(*v);
}

QString shareText(std::optional<qint64> part, std::optional<qint64> whole)
{
    const auto share = shareOf(part, whole);
    // Gives an empty text, not "0.0 %", when shareOf has no answer.
    return share ? QString::number(*share, 'f', 1) + QStringLiteral(" %") : QString();
}

StatisticsModel::StatisticsModel(QObject* parent) : QAbstractTableModel(parent) {}

std::vector<int> StatisticsModel::shownGroups() const
{
    std::vector<int> out;
    if (!m_tally)
        return out;
    const auto& groups = m_tally->groups();
    for (int g = 0; g < int(groups.size()); ++g)
        if (groups[size_t(g)].figures.entries > 0)
            out.push_back(g);
    return out;
}

void StatisticsModel::setTally(const Tally* tally)
{
    beginResetModel();
    m_tally = tally;
    // m_rows is rebuilt inside the reset, so a view never reads rows that map to the old tally.
    m_rows = shownGroups();
    endResetModel();
}

void StatisticsModel::tallyChanged()
{
    std::vector<int> rows = shownGroups();
    // With the same groups shown, every row still maps to its group and only the texts may differ,
    // so a dataChanged over all cells replaces a reset.
    if (rows != m_rows) {
        // A group came or went: few rows, read again.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
}

void StatisticsModel::setMeasure(Measure m)
{
    m_measure = m;
    // Only the share column and its heading depend on the measure.
    if (!m_rows.empty())
        emit dataChanged(index(0, ShareColumn), index(int(m_rows.size()) - 1, ShareColumn));
    emit headerDataChanged(Qt::Horizontal, ShareColumn, ShareColumn);
}

int StatisticsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int StatisticsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString StatisticsModel::text(const Figures& f, int column, bool plain) const
{
    // plain picks the export form without separators, and any column not listed, the group column
    // included, gives an empty text.
    const auto figure = [plain](std::optional<qint64> v, bool money) {
        return plain ? plainFigureText(v, money) : figureText(v, money);
    };
    switch (column) {
    case EntriesColumn:
        return figure(f.entries, false);
    case CoinsColumn:
        return figure(f.coins.value(), false);
    case PurchaseColumn:
        return figure(f.purchase.value(), true);
    case PresentColumn:
        return figure(f.present.value(), true);
    case GainColumn:
        return figure(f.gain(), true);
    case AverageColumn:
        // No entry with a purchase value: nothing to average.
        if (f.priced <= 0)
            return {};
        return figure(f.averagePaid(), true);
    case ShareColumn:
        // The group's figure for the chosen measure, taken as a part of the same measure in the
        // tally's totals.
        return shareText(measureOf(f, m_measure), measureOf(m_tally->totals(), m_measure));
    default:
        return {};
    }
}

QStringList StatisticsModel::rowTexts(int row, bool plain) const
{
    QStringList out;
    const int g = groupAt(row);
    // A row not held in m_rows gives an empty list rather than a name with blanks.
    if (g < 0)
        return out;
    const Group& group = m_tally->groups()[size_t(g)];
    out << group.name;
    for (int c = EntriesColumn; c < ColumnCount; ++c)
        out << text(group.figures, c, plain);
    return out;
}

QStringList StatisticsModel::totalsTexts(bool plain) const
{
    // "Whole collection" takes the group column's place; without a tally, only that name is
    // returned.
    QStringList out{QStringLiteral("Whole collection")};
    if (!m_tally)
        return out;
    for (int c = EntriesColumn; c < ColumnCount; ++c)
        out << text(m_tally->totals(), c, plain);
    return out;
}

QStringList StatisticsModel::headings() const
{
    QStringList out;
    for (int c = 0; c < ColumnCount; ++c)
        out << headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return out;
}

QVariant StatisticsModel::data(const QModelIndex& index, int role) const
{
    const int g = groupAt(index.row());
    // groupAt answers -1 for any row it does not hold, so such an index gives no data in any role.
    if (!index.isValid() || g < 0 || index.column() >= ColumnCount)
        return {};
    const Group& group = m_tally->groups()[size_t(g)];
    const Figures& f = group.figures;
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == GroupColumn ? group.name : text(f, index.column(), false);
    case Qt::ToolTipRole:
        // The tooltip shows on every cell of such a group, for example "3 entries with a value
        // that is not a number…".
        if (f.notNumbers > 0)
            return QStringLiteral("%1 with a value that is not a number in Quantity, Purchase Value or Current "
                                  "Value; that value is not added.")
                .arg(countOf(f.notNumbers, QStringLiteral("entry"), QStringLiteral("entries")));
        return {};
    case Qt::ForegroundRole:
        // A group whose figures leave something out says so by its colour.
        if (f.notNumbers > 0 && index.column() == GroupColumn)
            return QColor(Qt::darkRed);
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() != GroupColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case GroupRole:
        return g;
    case SortRole: {
        // A figure too large to write becomes an invalid QVariant, which the sorter puts last.
        const auto number = [](std::optional<qint64> v) { return v ? QVariant(qlonglong(*v)) : QVariant(); };
        switch (index.column()) {
        case GroupColumn:
            // Periods sort by their number, and the group without a key gets the smallest
            // qlonglong so it comes first. Other groupings sort by name, with the keyless group
            // given an empty text instead of its name.
            if (isPeriod(m_tally->grouping()))
                return group.key.isEmpty() ? QVariant(std::numeric_limits<qlonglong>::min())
                                           : QVariant(group.key.toLongLong());
            return group.key.isEmpty() ? QString() : group.name;
        case EntriesColumn:
            return qlonglong(f.entries);
        case CoinsColumn:
            return number(f.coins.value());
        case PurchaseColumn:
            return number(f.purchase.value());
        case PresentColumn:
            return number(f.present.value());
        case GainColumn:
            return number(f.gain());
        case AverageColumn:
            // A group with nothing priced sorts with the smallest qlonglong, before every average,
            // rather than last like a too-large sum.
            return f.priced > 0 ? number(f.averagePaid()) : QVariant(std::numeric_limits<qlonglong>::min());
        case ShareColumn: {
            const auto s = shareOf(measureOf(f, m_measure), measureOf(m_tally->totals(), m_measure));
            // A group without a share sorts as minus infinity, before every real share.
            return s ? QVariant(*s) : QVariant(-std::numeric_limits<double>::infinity());
        }
        default:
            return {};
        }
    }
    default:
        return {};
    }
}

QVariant StatisticsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections outside the columns get the base class's answers.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        switch (section) {
        case GroupColumn:
            return m_tally ? store::latin1(groupingDef(m_tally->grouping()).caption) : QString();
        case EntriesColumn:
            return QStringLiteral("Entries");
        case CoinsColumn:
            return QStringLiteral("Coins");
        case PurchaseColumn:
            return QStringLiteral("Purchase Value");
        case PresentColumn:
            return QStringLiteral("Current Value");
        case GainColumn:
            return QStringLiteral("Gain");
        case AverageColumn:
            return QStringLiteral("Average Paid");
        case ShareColumn:
            // The heading follows the measure, so changing the measure also changes this text,
            // which setMeasure signals.
            return QStringLiteral("Share of %1").arg(store::latin1(measureDef(m_measure).caption));
        }
    }
    if (role == Qt::ToolTipRole) {
        switch (section) {
        case CoinsColumn:
            return QStringLiteral("The quantities added up; an entry without a quantity counts as one coin");
        case GainColumn:
            return QStringLiteral("Current value minus purchase value");
        case AverageColumn:
            return QStringLiteral("Purchase value divided by the entries that have one");
        case ShareColumn:
            return QStringLiteral("The group's part of the whole collection, by the measure chosen");
        default:
            return QStringLiteral("Click to sort");
        }
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool StatisticsSorter::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QVariant a = left.data(StatisticsModel::SortRole);
    const QVariant b = right.data(StatisticsModel::SortRole);
    // A sum too large to write has no number: it goes after every other.
    if (!a.isValid() || !b.isValid())
        return a.isValid() && !b.isValid();
    // Names are compared through Database::compareText rather than by QString order.
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return store::Database::compareText(a.toString(), b.toString()) < 0;
    if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong)
        return a.toLongLong() < b.toLongLong();
    // Anything else, such as the share column's doubles, is compared as double.
    return a.toDouble() < b.toDouble();
}

QString totalsText(const Tally& tally)
{
    const Figures& t = tally.totals();
    const QString gap = QStringLiteral("      ");
    QString money = QStringLiteral("Purchase Value %1").arg(figureText(t.purchase.value(), true)) + gap +
                    QStringLiteral("Current Value %1").arg(figureText(t.present.value(), true)) + gap +
                    QStringLiteral("Gain %1").arg(figureText(t.gain(), true));
    // Average Paid is added only when some entry has a purchase value, as the table leaves that
    // cell empty otherwise.
    if (t.priced > 0)
        money += gap + QStringLiteral("Average Paid %1").arg(figureText(t.averagePaid(), true));
    QString text = QStringLiteral("Whole collection: %1, %2")
                       .arg(countOf(t.entries, QStringLiteral("entry"), QStringLiteral("entries")),
                            t.coins.value() ? countOf(*t.coins.value(), QStringLiteral("coin"), QStringLiteral("coins"))
                                            : QStringLiteral("coins: too large")) +
                   u'\n' + money + u'\n' + QStringLiteral("An entry without a quantity counts as one coin.");
    // The note on values that are not numbers follows the fixed sentence on coins, on the same
    // line.
    if (t.notNumbers > 0)
        text += u' ' + QStringLiteral("%1 with a value that is not a number; that value is not added.")
                           .arg(countOf(t.notNumbers, QStringLiteral("entry"), QStringLiteral("entries")));
    return text;
}

} // namespace statistics
