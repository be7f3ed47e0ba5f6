// Reading a ZIP through libzip, names and sizes checked first.
#include "transfer/safezip.h"

#include <QFile>
#include <QSet>
#include <sys/stat.h>
#include <zip.h>

namespace transfer {

namespace {

// A name that stays inside the folder it is unpacked to: relative, no "..",
// no backslash (a Windows separator), no drive, no control character.
bool staysInside(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(u':'))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    for (const QString& part : name.split(u'/'))
        if (part == u".." || part == u".")
            return false;
    return true;
}

} // namespace

SafeZip::~SafeZip()
{
    if (m_zip)
        zip_discard(m_zip);
}

bool SafeZip::looksLikeZip(const QByteArray& head)
{
    return head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06");
}

bool SafeZip::open(const QString& path)
{
    int error = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!m_zip && error == ZIP_ER_EXISTS) {
        m_refusal = QStringLiteral("it holds a file twice, under one name.");
        return false;
    }
    if (!m_zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        m_refusal = QStringLiteral("it is not a ZIP file that can be read (%1).")
                        .arg(QString::fromLocal8Bit(zip_error_strerror(&e)));
        zip_error_fini(&e);
        return false;
    }
    const zip_int64_t n = zip_get_num_entries(m_zip, 0);
    QSet<QString> seen;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            m_refusal = QStringLiteral("its list of files is damaged (file %1).").arg(i + 1);
            return false;
        }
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
        if (name.endsWith(u'/'))
            continue; // a folder
        const qint64 size = qint64(st.size);
        const qint64 packed = qint64(st.comp_size);
        total += size;
        if (size < 0 || total > kMostUnpacked) {
            m_refusal = QStringLiteral("it would unpack to more than %1 GB.").arg(kMostUnpacked >> 30);
            return false;
        }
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

qint64 SafeZip::sizeOf(const QString& name) const
{
    zip_stat_t st;
    if (!m_zip || zip_stat(m_zip, name.toUtf8().constData(), ZIP_FL_ENC_GUESS, &st) != 0)
        return -1;
    return qint64(st.size);
}

bool SafeZip::read(const QString& name, qint64 limit, QByteArray& out)
{
    out.clear();
    const qint64 size = sizeOf(name);
    if (size < 0) {
        m_refusal = QStringLiteral("it holds no file \"%1\".").arg(name);
        return false;
    }
    if (size > limit) {
        m_refusal = QStringLiteral("its file \"%1\" is %2 MB, more than the %3 MB taken.")
                        .arg(name)
                        .arg(size >> 20)
                        .arg(limit >> 20);
        return false;
    }
    zip_file_t* f = zip_fopen(m_zip, name.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    if (!f) {
        m_refusal = QStringLiteral("its file \"%1\" cannot be unpacked (%2).")
                        .arg(name, QString::fromLocal8Bit(zip_strerror(m_zip)));
        return false;
    }
    out.resize(size);
    qint64 got = 0;
    bool ok = true;
    while (got < size) {
        const zip_int64_t n = zip_fread(f, out.data() + got, zip_uint64_t(size - got));
        if (n <= 0) {
            ok = false;
            break;
        }
        got += n;
    }
    // One byte more than the directory says: a member that unpacks further
    // than it claims is damaged. libzip checks the CRC at the end.
    char extra = 0;
    if (ok && zip_fread(f, &extra, 1) != 0)
        ok = false;
    if (!ok)
        m_refusal =
            QStringLiteral("its file \"%1\" is damaged (%2).").arg(name, QString::fromLocal8Bit(zip_file_strerror(f)));
    zip_fclose(f);
    if (!ok)
        out.clear();
    return ok;
}

} // namespace transfer
