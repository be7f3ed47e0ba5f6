#pragma once
// Collections of other cataloguing programs, read as they are: an
// OpenNumismat collection (an SQLite file) and a Tellico file (a ZIP holding
// tellico.xml and its images, or the bare XML). Each gives its fields and
// then its entries one at a time, every value as the text the file holds, and
// each entry's pictures (a side, a caption, and the bytes read only when
// asked for). The source file is only read: it is opened read-only and left
// byte for byte as it was. No widget here.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace transfer::movein {

enum class Kind { Unknown, OpenNumismat, Tellico, Csv, Package };
QString kindName(Kind kind);

// What a file is, from its first bytes and, for an SQLite file or a ZIP,
// what it holds; never from its name. A file that is none of the two
// programs' and is text is taken for CSV (the CSV import judges it then);
// a ZIP with manifest.json and entries.csv is a package of ours.
Kind detectKind(const QString& path);

// A field of the source: its name in the file and the caption a user reads.
struct SourceField {
    QString name;
    QString caption;
    bool picture = false; // holds a picture, not a value
};

// A picture of an entry: its side ("Obverse", "Reverse", "Edge", or "" for a
// further one), a caption for a further one, and where its bytes are.
struct SourcePicture {
    QString side;
    QString caption;
    QString field; // the source field it came from
    QString key;   // for Source::pictureBytes
};

struct SourceEntry {
    QList<QString> values; // by field, as fields() lists them; null: missing
    QList<SourcePicture> pictures;
    qint64 number = 0; // the entry's place in the source, from 1
};

// Asked for the collection's password; nothing when the user gave none.
using AskPassword = std::function<std::optional<QString>(bool again)>;

class Source {
public:
    virtual ~Source() = default;
    // The most bytes one picture may have.
    static constexpr qint64 kMostPictureBytes = qint64(256) << 20;

    Kind kind() const { return m_kind; }
    // Why the file cannot be read, empty while it can ("\"FILE\" cannot be
    // imported: ..."): set at open, or by next or pictureBytes.
    const QString& refusal() const { return m_refusal; }
    // The user declined to give the password.
    bool declined() const { return m_declined; }
    const QList<SourceField>& fields() const { return m_fields; }
    // How many entries the source holds (known before they are read).
    qint64 entryCount() const { return m_count; }
    // The next entry; false at the end or on a refusal.
    virtual bool next(SourceEntry& entry) = 0;
    // The picture's bytes as the file holds them; empty with refusal() set
    // when they cannot be read.
    virtual QByteArray pictureBytes(const SourcePicture& picture) = 0;
    // Starts again at the first entry.
    virtual void rewind() = 0;

    // Opens the file, whichever of the two kinds it is; the password of an
    // OpenNumismat collection is asked for, and checked, before anything else
    // is read. Never null: a refusal is told by refusal().
    static std::unique_ptr<Source> open(const QString& path, const AskPassword& ask = {});

protected:
    QString cannot(const QString& why) const;
    Kind m_kind = Kind::Unknown;
    QString m_path;
    QString m_refusal;
    bool m_declined = false;
    QList<SourceField> m_fields;
    qint64 m_count = 0;
};

} // namespace transfer::movein
