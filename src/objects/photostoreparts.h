#pragma once
// What the photo store's own source files share; not for its users.

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QString>

namespace objects::detail {

// A name from the table is a plain file name inside the Photos folder; any
// other text reaches nothing.
inline bool plainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(QChar(0)) && !name.startsWith(u'.');
}

inline QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// A thumbnail's file bytes: a JPEG, or a PNG when it has transparency.
QByteArray encodedThumbnail(const QImage& small);

} // namespace objects::detail
