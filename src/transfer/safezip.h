#pragma once
// A ZIP file read with care: every name is checked before anything is
// unpacked (no way out of the folder, no link, no name twice), and so are the
// sizes its directory claims (a file that would unpack to far more than it
// holds is refused before a byte is unpacked). libzip reads it; libzip also
// checks each file's CRC and size as it is read, so a damaged member is an
// error, never bytes taken for good ones. No widget here.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

class QIODevice;

struct zip;

namespace transfer {

class SafeZip {
public:
    // The most the files of one ZIP may unpack to together, and the most one
    // file unpacks to per byte it takes in the ZIP (a real collection's
    // pictures and XML are far below either).
    static constexpr qint64 kMostUnpacked = qint64(8) << 30;
    static constexpr qint64 kMostRatio = 200;
    // What one file may unpack to across all its reads, besides four times
    // its size: a picture that many entries share is read once for each,
    // and a few kilobytes naming one megabyte a thousand times must not
    // unpack to a gigabyte.
    static constexpr qint64 kMostRepeated = qint64(64) << 20;

    SafeZip() = default;
    ~SafeZip();
    SafeZip(const SafeZip&) = delete;
    SafeZip& operator=(const SafeZip&) = delete;

    // Opens the ZIP and checks its directory; false with refusal() saying
    // why (for the user, without the file's name).
    bool open(const QString& path);
    const QString& refusal() const { return m_refusal; }
    bool has(const QString& name) const { return m_names.contains(name); }
    const QStringList& names() const { return m_names; }
    // The size the directory gives the file, -1 when there is no such file.
    qint64 sizeOf(const QString& name) const;
    // The whole file, at most limit bytes; false with refusal() set when it is
    // missing, larger, or damaged.
    bool read(const QString& name, qint64 limit, QByteArray& out);
    // The file as a device that reads it once from its start, unpacking as
    // it goes, so that a large file takes no more memory than what is read
    // of it at a time; at most limit bytes. Null with refusal() set when it
    // is missing, larger, or has been unpacked more than four times its size
    // and kMostRepeated together over all its reads. A damaged member is a read error of the device
    // (read() returns -1, errorString() says why), never bytes taken for
    // good ones. The device must not outlive the SafeZip.
    std::unique_ptr<QIODevice> stream(const QString& name, qint64 limit);

    // Whether the first bytes of a file are those of a ZIP.
    static bool looksLikeZip(const QByteArray& head);

private:
    zip* m_zip = nullptr;
    QStringList m_names;
    // Bytes unpacked so far, by file, over all its reads (a map: a device
    // holds its count while others are added).
    std::map<QString, qint64> m_unpacked;
    QString m_refusal;
};

} // namespace transfer
