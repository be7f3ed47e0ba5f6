// Telling the kinds of file apart by what they hold, and opening the
// reader of each.
#include "transfer/moveinsources.h"

#include "transfer/safezip.h"

#include <QFile>
#include <QXmlStreamReader>

namespace transfer::movein {

using detail::head;
using detail::kSqliteHeader;

QByteArray detail::head(const QString& path, int n)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(n);
}

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::OpenNumismat:
        return QStringLiteral("OpenNumismat collection");
    case Kind::Tellico:
        return QStringLiteral("Tellico file");
    case Kind::Csv:
        return QStringLiteral("CSV file");
    case Kind::Package:
        return QStringLiteral("collection package");
    case Kind::Unknown:
        break;
    }
    return QStringLiteral("unknown file");
}

Kind detectKind(const QString& path)
{
    const QByteArray first = head(path, 4096);
    if (first.startsWith(QByteArray(kSqliteHeader, sizeof kSqliteHeader)))
        return Kind::OpenNumismat; // the reader says whether it is one
    if (SafeZip::looksLikeZip(first)) {
        SafeZip zip;
        if (!zip.open(path))
            return Kind::Unknown;
        if (zip.has(QStringLiteral("manifest.json")) && zip.has(QStringLiteral("entries.csv")))
            return Kind::Package;
        return zip.has(QStringLiteral("tellico.xml")) ? Kind::Tellico : Kind::Unknown;
    }
    // XML whose first element is <tellico>.
    QXmlStreamReader x(first);
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement)
            return x.name() == u"tellico" ? Kind::Tellico : Kind::Unknown;
        if (x.hasError())
            break;
    }
    if (first.trimmed().startsWith('<'))
        return Kind::Unknown;
    if (first.contains('\0'))
        return Kind::Unknown;
    return Kind::Csv;
}

QString Source::cannot(const QString& why) const
{
    return QStringLiteral("\"%1\" cannot be imported: %2").arg(m_path, why);
}

std::unique_ptr<Source> Source::open(const QString& path, const AskPassword& ask)
{
    // A ZIP is read as Tellico's, which says what is wrong with it.
    if (detectKind(path) == Kind::Tellico || SafeZip::looksLikeZip(head(path, 4)))
        return detail::tellicoSource(path);
    return detail::openNumismatSource(path, ask);
}

} // namespace transfer::movein
