#pragma once
// What the Photos window's own source files share; not for its users.

#include "objects/photostore.h"

#include <QString>

namespace photos::detail {

// The window's settings group: its place, size and the folder last used.
inline const QString kGroup = QStringLiteral("Photos");

// A photo as the window names it: its side, its caption, or its place
// among the further photos.
inline QString shownName(const objects::Photo& p, int further)
{
    const QString side = objects::sideName(p.side);
    if (!p.caption.isEmpty())
        return side.isEmpty() ? p.caption : side + QStringLiteral(": ") + p.caption;
    return side.isEmpty() ? QStringLiteral("Photo %1").arg(further + 1) : side;
}

} // namespace photos::detail
