#pragma once
// The object an entry carries in its field OLE_Picture, and the bytes it is
// stored as. The stored form describes itself, so that a value written by one
// version of the program can be recognised, read or refused by any other.
//
// Layout, all numbers big-endian:
//
//   offset  size  field
//   0       8     magic: 'T' 'O' 'L' 'V' 'O' 'B' 'J' 0x1A
//   8       2     version of the layout, 1
//   10      1     kind: 1 embedded (the file's bytes are held), 2 linked (only
//                 the path of a file on disk is held)
//   11      1     flags, 0 (a version-1 reader refuses anything else)
//   12      4     N, length of the original file name, at most 1024
//   16      N     original file name, UTF-8, without any folder
//           4     M, length of the media type, at most 255
//           M     media type, ASCII, such as "image/png"
//           8     P, length of the payload: at most kMaxEmbeddedBytes for an
//                 embedded object, at most 4096 for a link
//           P     payload: the file's bytes, or the linked file's absolute
//                 path in UTF-8
//           4     CRC-32 (the common IEEE polynomial, as zip uses) of every
//                 byte before it
//
// Nothing may follow the checksum. An empty field means "no object".

#include <QByteArray>
#include <QString>
#include <optional>

namespace store {

inline constexpr qint64 kMaxEmbeddedBytes = 64 * 1024 * 1024;
inline constexpr int kMaxFileNameBytes = 1024;
inline constexpr int kMaxMediaTypeBytes = 255;
inline constexpr int kMaxLinkBytes = 4096;
inline constexpr quint16 kObjectFormatVersion = 1;

struct EntryObject {
    enum class Kind : quint8 { Embedded = 1, Linked = 2 };
    Kind kind = Kind::Embedded;
    QString fileName;  // the name it had on disk, shown to the user
    QString mediaType; // "image/png", "audio/x-wav" ...
    QByteArray data;   // the bytes of an embedded object
    QString linkPath;  // the file a linked object stands for

    bool isImage() const { return mediaType.startsWith(QLatin1String("image/")); }
    bool operator==(const EntryObject&) const = default;
};

// What went wrong when an object could not be made or read; empty when all
// went well. The text is meant for the user.
template <class T> struct Result {
    std::optional<T> value;
    QString error;
    bool ok() const { return value.has_value(); }
};

// The stored form of an object; fails only when the object breaks a limit.
Result<QByteArray> encodeObject(const EntryObject& object);
// Reads a stored form back. Any damage (wrong magic, a newer version, lengths
// that run past the end, a wrong checksum, bytes left over) is an error,
// never a crash.
Result<EntryObject> decodeObject(const QByteArray& bytes);

// The object made from a file the user chose: its bytes read in, or a link to
// it. Fails with a reason when the file cannot be read, is gone, or is too
// large to embed.
Result<EntryObject> objectFromFile(const QString& path, EntryObject::Kind kind);

// When opening the object would run it (a program, a script, a desktop
// launcher, by its name, its first bytes or, for a linked file, its
// execute permission): what it is, such as "a program
// (application/x-executable)". Empty for pictures, sounds, documents and
// texts, which only open in a viewer.
QString runnableKind(const EntryObject& object);

// "12.3 KiB", "1.5 MiB": sizes as the user reads them.
QString sizeText(qint64 bytes);

quint32 crc32(const char* data, qsizetype size, quint32 crc = 0);

} // namespace store
