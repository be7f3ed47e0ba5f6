// Record-source texts must be recognised or refused, never half-taken.

#include "store/recordsource.h"
#include "store/storeerror.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        store::RecordSource rs = store::RecordSource::parse(text);
        // A parse that returns without throwing must have found a table; an empty table name would
        // be a half-taken text, so the run aborts.
        if (rs.table.isEmpty())
            std::abort();
        // Resolving against a few known field names runs the second stage too, which may likewise
        // refuse only by throwing a StoreError that carries a message.
        rs.resolve({QStringLiteral("Number"), QStringLiteral("Data"), QStringLiteral("List_Update")});
    } catch (const store::StoreError& e) {
        if (e.message().isEmpty())
            std::abort();
    }
    return 0;
}
