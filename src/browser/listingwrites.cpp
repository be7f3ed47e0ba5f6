// Following the writes of any record set: an entry saved, added or deleted
// moves, enters or leaves the listing, and the totals follow.
#include "browser/listing.h"

#include "browser/listingparts.h"

#include "browser/textfilter.h"
#include "store/database.h"
#include "store/storeerror.h"
#include "store/valuetext.h"

#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <sqlite3.h>
#include <thread>

namespace browser {

using namespace parts;

bool Listing::meetsCondition(qint64 key) const
{
    if (!m_condition)
        return true;
    store::Statement st(m_db->handle(), u"SELECT " + quotedName(m_condition->field) + u" FROM " + quotedName(kTable) +
                                            u" WHERE rowid = ?1");
    st.bind(1, key);
    return st.step() && m_condition->test(st.column(0));
}

bool Listing::rowMatches(qint64 key) const
{
    if (!meetsCondition(key))
        return false;
    if (m_filter.isEmpty())
        return true;
    if (m_searched.isEmpty())
        return false;
    QStringList cols;
    for (const QString& f : m_searched)
        cols << quotedName(f);
    store::Statement st(m_db->handle(),
                        u"SELECT " + cols.join(u',') + u" FROM " + quotedName(kTable) + u" WHERE rowid = ?1");
    st.bind(1, key);
    if (!st.step())
        return false;
    m_filter.begin();
    for (int i = 0; i < int(m_searched.size()) && !m_filter.matched(); ++i)
        m_filter.take(valueText(m_searched[i], st.column(i)).toStdString());
    return m_filter.matched();
}

void Listing::beforeWrite(qint64 key)
{
    // With a condition the total counts the entries meeting it: a write may
    // bring an entry in or take it out.
    if (m_condition)
        m_pendingMet[key] = meetsCondition(key);
    if (rowOf(key) < 0)
        return;
    if (const auto money = moneyOf(key))
        m_pending[key] = *money;
}

Listing::Effect Listing::afterWrite(qint64 key, Write what)
{
    const int row = rowOf(key);
    Totals before;
    if (const auto it = m_pending.find(key); it != m_pending.end()) {
        before = it->second;
        m_pending.erase(it);
    }
    bool metBefore = false;
    if (const auto it = m_pendingMet.find(key); it != m_pendingMet.end()) {
        metBefore = it->second;
        m_pendingMet.erase(it);
    }
    if (what == Write::Deleted) {
        if (!m_condition || metBefore)
            --m_total;
        if (row < 0)
            return {};
        m_totals.purchase -= before.purchase;
        m_totals.presentDay -= before.presentDay;
        return {Effect::Removed, row};
    }
    if (what == Write::Added && !m_condition)
        ++m_total;
    if (m_condition)
        m_total += int(meetsCondition(key)) - int(metBefore);
    const bool matches = rowMatches(key);
    const Totals now = moneyOf(key).value_or(Totals{});
    if (row >= 0) {
        m_totals.purchase -= before.purchase;
        m_totals.presentDay -= before.presentDay;
        if (!matches)
            return {Effect::Removed, row};
        m_totals.purchase += now.purchase;
        m_totals.presentDay += now.presentDay;
        // An edited entry keeps its place until the list is sorted again,
        // as it does in the main window until the entry order is updated.
        return {Effect::Changed, row};
    }
    if (!matches)
        return {};
    // A new entry, or one that now matches the filter, comes last.
    m_totals.purchase += now.purchase;
    m_totals.presentDay += now.presentDay;
    return {Effect::Inserted, int(m_keys.size())};
}

void Listing::apply(const Effect& effect, qint64 key)
{
    if (effect.kind == Effect::Removed)
        m_keys.erase(m_keys.begin() + effect.row);
    else if (effect.kind == Effect::Inserted)
        m_keys.push_back(key);
}

} // namespace browser
