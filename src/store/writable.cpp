/*
 * Decides whether a collection file may be written, honouring read-only marks.
 */
#include "store/writable.h"

#include <QFileInfo>

namespace store {

bool mayWrite(const QString& path)
{
    const QFileInfo info(path);
    return info.isWritable() && (info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
}

} // namespace store
