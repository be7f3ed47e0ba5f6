/*
 * Moves texts between an entry's boxes and one run-wide buffer, slot by slot as kCopySlots lays
 * out, with the boxes reached only through callbacks.
 */
#include "transfer/copybuffer.h"

#include "dates/datetexts.h"
#include "store/texts.h"

#include <QDate>
#include <QStringList>

namespace transfer {

CopyBuffer& copyBuffer()
{
    // A function-local static, created on first use and shared by every copy and paste of the run.
    static CopyBuffer buffer;
    return buffer;
}

void clearCopyBuffer() { copyBuffer() = CopyBuffer{}; }

bool bufferEmpty(const CopyBuffer& buffer) { return buffer[0].isEmpty(); }

void copySections(CopyBuffer& buffer, Sections sections, const ReadBox& read)
{
    for (const CopySlot& s : kCopySlots)
        if (sections.has(s.section))
            buffer[size_t(s.slot - 1)] = read(store::latin1(s.field));
}

void pasteSections(const CopyBuffer& buffer, Sections sections, const WriteBox& write)
{
    for (const CopySlot& s : kCopySlots)
        if (sections.has(s.section))
            write(store::latin1(s.field), buffer[size_t(s.slot - 1)]);
    // This runs after all slots are written. A date pair's sortable field is written only when its
    // display field has a slot whose section was pasted.
    for (const dates::DatePair& pair : dates::kDatePairs)
        for (const CopySlot& s : kCopySlots)
            if (s.field == pair.display && sections.has(s.section))
                write(store::latin1(pair.sortable), dates::sortableFromDisplay(buffer[size_t(s.slot - 1)]));
}

} // namespace transfer
