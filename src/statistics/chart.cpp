/*
 * Builds Qt Charts charts from a tally's ranking. groupChart takes the largest groups by a measure
 * and draws them as horizontal bars or as a pie. timeChart draws a measure as a line over years or
 * decades. Titles report what is not drawn: the ranking's leftOut groups, entries without a date,
 * and, for a pie, parts at or below zero. Each function returns a new chart with its series and
 * axes added, and the caller owns it.
 */
#include "statistics/chart.h"

#include "store/texts.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QPieSeries>
#include <QValueAxis>
#include <algorithm>

namespace statistics {

namespace {

QString measureCaption(Measure m) { return store::latin1(measureDef(m).caption); }

QString leftOutNote(const Ranking& r)
{
    // Empty when nothing was left out; a leftOut of 3 gives " (3 groups too large to draw)".
    if (r.leftOut == 0)
        return {};
    return QStringLiteral(" (%1 %2 too large to draw)")
        .arg(r.leftOut)
        .arg(r.leftOut == 1 ? QStringLiteral("group") : QStringLiteral("groups"));
}

QChart* newChart(const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    // Animation is off and the legend hidden, since each chart has a single series.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->hide();
    return chart;
}

QChart* barChart(const Ranking& r, Measure m, const QString& title)
{
    QChart* chart = newChart(title);
    auto* set = new QBarSet(measureCaption(m));
    QStringList names;
    // The largest at the top: a horizontal bar chart lists its categories
    // from the bottom up.
    for (auto it = r.parts.rbegin(); it != r.parts.rend(); ++it) {
        *set << it->value;
        names << it->name;
    }
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    chart->addSeries(series);
    auto* categories = new QBarCategoryAxis;
    categories->append(names);
    chart->addAxis(categories, Qt::AlignLeft);
    series->attachAxis(categories);
    auto* values = new QValueAxis;
    // low and high start at zero, so the axis always includes zero and losses show. The top gets
    // 5% room, so values 40 and -10 give -10 to 42 before nice numbers. All values zero gives low
    // + 1, a range of 0 to 1.
    double low = 0, high = 0;
    for (const Ranking::Part& p : r.parts) {
        low = std::min(low, p.value);
        high = std::max(high, p.value);
    }
    values->setRange(low, high > low ? high * 1.05 : low + 1);
    values->applyNiceNumbers();
    values->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(values, Qt::AlignBottom);
    series->attachAxis(values);
    return chart;
}

QChart* pieChart(const Ranking& r, Measure m, const QString& title)
{
    QChart* chart = newChart(title);
    auto* series = new QPieSeries;
    // whole adds only positive values, so the shares are of the drawn slices and add up to 100.
    // With none positive, no slice divides by the zero whole.
    double whole = 0;
    for (const Ranking::Part& p : r.parts)
        if (p.value > 0)
            whole += p.value;
    int skipped = 0;
    for (const Ranking::Part& p : r.parts) {
        // A pie has room for what is there, not for a loss.
        if (p.value <= 0) {
            ++skipped;
            continue;
        }
        // Example: a value of 30 in a whole of 120 gives a share of 25.0 and the label "Name 25.0
        // %".
        const double share = 100.0 * p.value / whole;
        QPieSlice* slice =
            series->append(QStringLiteral("%1 %2 %").arg(p.name, QString::number(share, 'f', 1)), p.value);
        // Slices under 2% still carry their label text, but it is not shown.
        slice->setLabelVisible(share >= 2.0);
    }
    series->setPieSize(0.6);
    chart->addSeries(series);
    if (skipped > 0)
        chart->setTitle(
            title +
            QStringLiteral(" (%1 without a %2 above zero left out)").arg(skipped).arg(measureCaption(m).toLower()));
    return chart;
}

} // namespace

QChart* groupChart(const Tally& tally, Measure m, ChartKind kind)
{
    const Ranking r = largestGroups(tally, m, kLargestGroups);
    const QString title =
        QStringLiteral("%1 by %2").arg(measureCaption(m), store::latin1(groupingDef(tally.grouping()).caption)) +
        leftOutNote(r);
    return kind == ChartKind::Pie ? pieChart(r, m, title) : barChart(r, m, title);
}

QChart* timeChart(const Tally& periodTally, Measure m)
{
    qint64 withoutDate = 0;
    // groupsInTime puts into withoutDate the count of entries without a date, which the title
    // reports.
    const Ranking r = groupsInTime(periodTally, m, &withoutDate);
    const bool decades = periodTally.grouping() == Grouping::Decade;
    QString title =
        QStringLiteral("%1 by %2").arg(measureCaption(m), decades ? QStringLiteral("decade") : QStringLiteral("year"));
    if (withoutDate > 0)
        title += QStringLiteral(" (%1 %2 without a date)")
                     .arg(withoutDate)
                     .arg(withoutDate == 1 ? QStringLiteral("entry") : QStringLiteral("entries"));
    title += leftOutNote(r);
    QChart* chart = newChart(title);
    auto* series = new QLineSeries;
    series->setName(measureCaption(m));
    series->setPointsVisible(true);
    double first = 0, last = 0, low = 0, high = 0;
    for (size_t i = 0; i < r.parts.size(); ++i) {
        // A part's group is an index into the tally's groups, and that group's key is read as the
        // year number.
        const double year = double(periodTally.groups()[size_t(r.parts[i].group)].key.toLongLong());
        series->append(year, r.parts[i].value);
        // first and last start from the first point, not from zero, so the year axis is not
        // stretched back to zero. low and high start at zero, as in the bar chart.
        first = i == 0 ? year : std::min(first, year);
        last = i == 0 ? year : std::max(last, year);
        low = std::min(low, r.parts[i].value);
        high = std::max(high, r.parts[i].value);
    }
    chart->addSeries(series);
    auto* years = new QValueAxis;
    const double step = decades ? 10 : 1;
    // One step of padding on each side keeps the end points off the edges: decades 1990 to 2000
    // give an axis of 1980 to 2010. With no parts, first and last stay zero, giving -1 to 1 or -10
    // to 10.
    years->setRange(first - step, last + step);
    years->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(years, Qt::AlignBottom);
    series->attachAxis(years);
    auto* values = new QValueAxis;
    values->setRange(low, high > low ? high * 1.05 : low + 1);
    values->applyNiceNumbers();
    values->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    return chart;
}

} // namespace statistics
