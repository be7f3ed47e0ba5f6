// Reading a ZIP through libzip, names and sizes checked first.
#include "transfer/safezip.h"

#include <QFile>
#include <QIODevice>
#include <QSet>
#include <sys/stat.h>
#include <zip.h>

namespace transfer {

namespace {

// A name that stays inside the folder it is unpacked to: relative, no "..",
// no backslash (a Windows separator), no drive, no control character.
bool staysInside(const QString& name)
{
    // A leading "/" is an absolute path and a ":" could name a drive such as "C:"; both are
    // refused outright, as is an empty name.
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(u':'))
        return false;
    // Below 0x20, and 0x7F, are the ASCII control characters.
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    // Every segment is checked, so "photos/../x" and "./x" are refused though neither starts with
    // "..".
    for (const QString& part : name.split(u'/'))
        if (part == u".." || part == u".")
            return false;
    return true;
}

} // namespace

// zip_discard closes an archive opened read-only without writing anything.
SafeZip::~SafeZip()
{
    if (m_zip)
        zip_discard(m_zip);
}

bool SafeZip::looksLikeZip(const QByteArray& head)
{
    // A ZIP with members starts with a local file header, an empty one with the end record of its
    // central directory; these are their signatures.
    return head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06");
}

bool SafeZip::open(const QString& path)
{
    int error = 0;
    // ZIP_CHECKCONS asks libzip to check the archive's consistency on opening; ZIP_RDONLY leaves
    // the file unchanged.
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    // The code reads this ZIP_ER_EXISTS failure as a name that occurs twice.
    if (!m_zip && error == ZIP_ER_EXISTS) {
        m_refusal = QStringLiteral("it holds a file twice, under one name.");
        return false;
    }
    if (!m_zip) {
        zip_error_t e;
        // The bare error code is turned into libzip's text through a zip_error_t, freed again
        // after.
        zip_error_init_with_code(&e, error);
        m_refusal = QStringLiteral("it is not a ZIP file that can be read (%1).")
                        .arg(QString::fromLocal8Bit(zip_error_strerror(&e)));
        zip_error_fini(&e);
        return false;
    }
    // Any one bad entry refuses the whole ZIP, and the first refusal found is the one given.
    const zip_int64_t n = zip_get_num_entries(m_zip, 0);
    QSet<QString> seen;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            m_refusal = QStringLiteral("its list of files is damaged (file %1).").arg(i + 1);
            return false;
        }
        // Read as UTF-8 with libzip guessing the stored encoding, the same flag used later to look
        // names up.
        const QString name = QString::fromUtf8(st.name);
        if (!staysInside(name)) {
            m_refusal = QStringLiteral("it holds a file named \"%1\", which would land outside the folder it is "
                                       "unpacked to.")
                            .arg(name);
            return false;
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(m_zip, zip_uint64_t(i), 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16)) {
            m_refusal = QStringLiteral("its file \"%1\" is a link, which could point anywhere.").arg(name);
            return false;
        }
        if (seen.contains(name)) {
            m_refusal = QStringLiteral("it holds the file \"%1\" twice.").arg(name);
            return false;
        }
        seen.insert(name);
        // Folders count for duplicates but not for sizes, and are left out of m_names.
        if (name.endsWith(u'/'))
            continue; // a folder
        const qint64 size = qint64(st.size);
        const qint64 packed = qint64(st.comp_size);
        // The sum over all files is checked, so many modest files cannot together pass
        // kMostUnpacked.
        total += size;
        if (size < 0 || total > kMostUnpacked) {
            m_refusal = QStringLiteral("it would unpack to more than %1 GB.").arg(kMostUnpacked >> 30);
            return false;
        }
        // Only files over 1 MB face the ratio test: 100 MB packed into 10 KB is a ratio of 10,240,
        // compared with kMostRatio; a packed size of 0 is taken as 1.
        if (size > (qint64(1) << 20) && size / std::max<qint64>(packed, 1) > kMostRatio) {
            m_refusal = QStringLiteral("its file \"%1\" would unpack to %2 MB from %3 bytes, more than any real "
                                       "file packs down to.")
                            .arg(name)
                            .arg(size >> 20)
                            .arg(packed);
            return false;
        }
        m_names << name;
    }
    return true;
}

// -1 for a name not in the ZIP, or before a successful open.
qint64 SafeZip::sizeOf(const QString& name) const
{
    zip_stat_t st;
    if (!m_zip || zip_stat(m_zip, name.toUtf8().constData(), ZIP_FL_ENC_GUESS, &st) != 0)
        return -1;
    return qint64(st.size);
}

namespace {

// One member of the ZIP, unpacked as it is read. libzip checks its size and
// CRC; one byte more than the directory gives is asked for at the end, so
// that a member that unpacks further than it claims is an error too. Every
// byte unpacked is added to the member's count in its SafeZip.
class MemberDevice : public QIODevice {
public:
    MemberDevice(zip_file_t* file, qint64 size, QString name, qint64& unpacked)
        : m_file(file), m_size(size), m_name(std::move(name)), m_unpacked(unpacked)
    {
        // Unbuffered, so every read reaches readData directly and no bytes wait in QIODevice's
        // buffer.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~MemberDevice() override
    {
        if (m_file)
            zip_fclose(m_file);
    }
    bool isSequential() const override { return true; }
    // The bytes the directory says remain, which read uses to size its buffer.
    qint64 bytesAvailable() const override { return m_size - m_got + QIODevice::bytesAvailable(); }
    // The end counts as reached only after finish has passed its checks.
    bool atEnd() const override { return m_done && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (m_failed)
            return -1;
        if (m_done)
            return 0;
        // Reached at once for an empty member, which still has its end checked.
        if (m_got == m_size)
            return finish() ? 0 : -1;
        // Never more than the declared size, so a byte beyond it is asked for only in finish.
        const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(std::min(maxSize, m_size - m_got)));
        if (n < 0)
            return fail();
        // A zero before the declared size means the member stopped short.
        if (n == 0)
            return fail(QStringLiteral("shorter than the ZIP's list of files says"));
        m_got += n;
        // Counted for the SafeZip too, for the repeat limit in stream.
        m_unpacked += n;
        // Checking on the read that brings the last byte makes a bad CRC or extra data fail that
        // read, not a later one.
        if (m_got == m_size && !finish())
            return -1;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // The end: libzip checks the CRC when it is asked past it, and a byte
    // more is one the directory does not count.
    bool finish()
    {
        char extra = 0;
        // A read past the end: 0 is the clean end, more than 0 is data the directory does not
        // count, below 0 is libzip's error, a bad CRC included.
        const zip_int64_t more = zip_fread(m_file, &extra, 1);
        if (more != 0) {
            fail(more > 0 ? QStringLiteral("longer than the ZIP's list of files says") : QString());
            return false;
        }
        m_done = true;
        return true;
    }
    // Always -1. Without a reason of its own, libzip's, and a plain one when
    // libzip has none.
    qint64 fail(QString why = {})
    {
        m_failed = true;
        if (why.isEmpty()) {
            zip_error_t* e = zip_file_get_error(m_file);
            why = e && zip_error_code_zip(e) != ZIP_ER_OK ? QString::fromLocal8Bit(zip_error_strerror(e))
                                                          : QStringLiteral("it cannot be unpacked");
        }
        setErrorString(QStringLiteral("its file \"%1\" is damaged (%2).").arg(m_name, why));
        return -1;
    }
    zip_file_t* m_file;
    qint64 m_size, m_got = 0;
    QString m_name;
    qint64& m_unpacked;
    bool m_done = false, m_failed = false;
};

} // namespace

std::unique_ptr<QIODevice> SafeZip::stream(const QString& name, qint64 limit)
{
    const qint64 size = sizeOf(name);
    if (size < 0) {
        m_refusal = QStringLiteral("it holds no file \"%1\".").arg(name);
        return nullptr;
    }
    if (size > limit) {
        m_refusal = QStringLiteral("its file \"%1\" is %2 MB, more than the %3 MB taken.")
                        .arg(name)
                        .arg(size >> 20)
                        .arg(limit >> 20);
        return nullptr;
    }
    // operator[] starts a name's count at 0 on its first stream; the count lives as long as the
    // SafeZip.
    qint64& unpacked = m_unpacked[name];
    // A stream is refused when what this name has unpacked so far plus its size would pass 4 *
    // size + kMostRepeated: for a 10 MB member, hashing it and then reading it brings 20 MB, under
    // 40 MB plus kMostRepeated.
    if (unpacked + size > 4 * size + kMostRepeated) {
        m_refusal = QStringLiteral("its file \"%1\" is named so many times that it would unpack to more than %2 MB; "
                                   "a collection repeats no file so often.")
                        .arg(name)
                        .arg((4 * size + kMostRepeated) >> 20);
        return nullptr;
    }
    zip_file_t* f = zip_fopen(m_zip, name.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    if (!f) {
        m_refusal = QStringLiteral("its file \"%1\" cannot be unpacked (%2).")
                        .arg(name, QString::fromLocal8Bit(zip_strerror(m_zip)));
        return nullptr;
    }
    // The device owns f and closes it when destroyed.
    return std::make_unique<MemberDevice>(f, size, name, unpacked);
}

bool SafeZip::read(const QString& name, qint64 limit, QByteArray& out)
{
    out.clear();
    const auto in = stream(name, limit);
    if (!in)
        return false;
    // Sized to the declared size, so the member is read straight into its final buffer.
    QByteArray bytes(in->bytesAvailable(), Qt::Uninitialized);
    qint64 got = 0;
    for (;;) {
        const qint64 n = in->read(bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            m_refusal = in->errorString();
            return false;
        }
        got += n;
        // Full or ended: one more read confirms that the member stops here.
        if (n == 0 || got == bytes.size()) {
            // Past the end: the last checks.
            char extra = 0;
            const qint64 more = in->read(&extra, 1);
            if (more < 0) {
                m_refusal = in->errorString();
                return false;
            }
            if (more == 0)
                break;
            m_refusal = QStringLiteral("its file \"%1\" is damaged (longer than it claims).").arg(name);
            return false;
        }
    }
    // An early end of reading leaves fewer bytes than declared.
    if (got != bytes.size()) {
        m_refusal = QStringLiteral("its file \"%1\" is damaged (shorter than it claims).").arg(name);
        return false;
    }
    out = std::move(bytes);
    return true;
}

} // namespace transfer
