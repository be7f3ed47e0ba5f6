#pragma once
// The statistics window's charts, drawn with Qt Charts from a tally: the
// largest groups by a measure as bars or as a pie, and a measure over the
// years or decades of the entries' dates.

#include "statistics/tally.h"

#include <QChart>

namespace statistics {

enum class ChartKind { Bars, Pie, ByYear, ByDecade };
struct ChartKindDef {
    ChartKind kind;
    std::string_view caption;
};
inline constexpr std::array<ChartKindDef, 4> kChartKinds{{
    {ChartKind::Bars, "Bars"},
    {ChartKind::Pie, "Pie"},
    {ChartKind::ByYear, "Over the years"},
    {ChartKind::ByDecade, "Over the decades"},
}};

// Groups drawn by name; the rest are added up as "Others".
inline constexpr int kLargestGroups = 20;

// A new chart of the tally's largest groups; the caller owns it.
QChart* groupChart(const Tally& tally, Measure m, ChartKind kind);
// A new chart of a year or decade tally in the order of time.
QChart* timeChart(const Tally& periodTally, Measure m);

} // namespace statistics
