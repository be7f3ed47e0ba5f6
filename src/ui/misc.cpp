#include "ui/clock.h"
#include "ui/timings.h"

namespace ui {

Timings& timings()
{
    static Timings t;
    return t;
}

namespace {
QDate g_today;
}

QDate today() { return g_today.isValid() ? g_today : QDate::currentDate(); }

void setToday(const QDate& date) { g_today = date; }

} // namespace ui
