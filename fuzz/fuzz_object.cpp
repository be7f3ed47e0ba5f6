// Stored objects come from the collection file, which anyone can edit: the
// reader must refuse damage with a reason, and what it accepts must survive
// being written again unchanged.

#include "store/objectformat.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto read = store::decodeObject(bytes);
    if (!read.ok()) {
        if (read.error.isEmpty())
            std::abort();
        return 0;
    }
    const auto written = store::encodeObject(*read.value);
    if (!written.ok())
        std::abort();
    const auto again = store::decodeObject(*written.value);
    if (!again.ok() || !(*again.value == *read.value)) {
        std::fprintf(stderr, "an object did not survive being written again\n");
        std::abort();
    }
    return 0;
}
