#include "reports/reporttemplate.h"

#include "reports/reporterror.h"
#include "store/fields.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <algorithm>

namespace reports {

QStringList ReportTemplate::fields() const
{
    QStringList out;
    const auto add = [&](const QString& f) {
        if (!f.isEmpty() && !out.contains(f))
            out << f;
    };
    for (const TemplateColumn& c : columns)
        add(c.field);
    for (const auto& line : block)
        for (const TemplateBlockPair& p : line)
            add(p.field);
    for (const QString& t : totals)
        add(t);
    for (const QString& f : filter.fields())
        add(f);
    return out;
}

namespace {

const QString kKeys = QStringLiteral("title, orientation, filter, column, total, block, picture and photos");

class Reader {
public:
    Reader(QString fileName) : m_file(std::move(fileName)) {}

    [[noreturn]] void fail(const QString& what) const
    {
        if (m_line > 0)
            throw ReportError(QStringLiteral("%1, line %2: %3").arg(m_file).arg(m_line).arg(what));
        throw ReportError(QStringLiteral("%1: %2").arg(m_file, what));
    }

    ReportTemplate read(const QByteArray& bytes)
    {
        m_t.fileName = m_file;
        if (bytes.size() > kMaxTemplateBytes)
            fail(QStringLiteral("the file is larger than a template can be (%1 KiB).").arg(kMaxTemplateBytes / 1024));
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString text = utf8.decode(bytes);
        if (utf8.hasError() || text.contains(QChar(0)))
            fail(QStringLiteral("the file is not a text file (it must be plain text in UTF-8)."));
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            m_line = int(i) + 1;
            readLine(lines[i]);
        }
        m_line = 0;
        if (m_t.columns.isEmpty() && m_t.block.isEmpty())
            fail(QStringLiteral("the template has neither column: nor block: lines, so it shows nothing."));
        if (m_t.picture && m_t.block.isEmpty())
            fail(QStringLiteral("picture: yes needs block: lines to stand beside."));
        if (!m_t.photos.isEmpty() && m_t.block.isEmpty())
            fail(QStringLiteral("photos: needs block: lines to stand beside."));
        return m_t;
    }

private:
    void readLine(QString line)
    {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.size() > kMaxLineLength)
            fail(QStringLiteral("the line is longer than %1 characters.").arg(kMaxLineLength));
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            return;
        const qsizetype colon = trimmed.indexOf(u':');
        if (colon < 0)
            fail(QStringLiteral("a line must read key: value (the keys are %1).").arg(kKeys));
        const QString key = trimmed.left(colon).trimmed().toLower();
        const QString value = trimmed.mid(colon + 1).trimmed();
        if (key == u"title")
            title(value);
        else if (key == u"orientation")
            orientation(value);
        else if (key == u"filter")
            filter(value);
        else if (key == u"column")
            column(value);
        else if (key == u"total")
            total(value);
        else if (key == u"block")
            block(value);
        else if (key == u"picture")
            picture(value);
        else if (key == u"photos")
            photos(value);
        else
            fail(
                QStringLiteral("\"%1\" is not a key of a template (the keys are %2).").arg(trimmed.left(colon), kKeys));
    }

    void once(const char* key)
    {
        if (m_seen.contains(QLatin1String(key)))
            fail(QStringLiteral("%1: is given twice.").arg(QLatin1String(key)));
        m_seen << QLatin1String(key);
    }

    QString shortText(const QString& text, const char* what)
    {
        if (text.size() > kMaxTextLength)
            fail(QStringLiteral("the %1 is longer than %2 characters.").arg(QLatin1String(what)).arg(kMaxTextLength));
        return text;
    }

    QString field(const QString& name, bool numbersOnly = false)
    {
        if (name.isEmpty())
            fail(QStringLiteral("a field name is missing."));
        const QString f = collectionField(name);
        if (f.isEmpty())
            fail(QStringLiteral("\"%1\" is not a field of the collection.").arg(name));
        const store::FieldDef* def = store::entryField(f.toStdString());
        if (def && def->type == store::FieldType::Object)
            fail(QStringLiteral("\"%1\" holds the entry's object; show it with picture: yes.").arg(f));
        if (numbersOnly && def && def->type != store::FieldType::Integer && def->type != store::FieldType::Decimal)
            fail(QStringLiteral("\"%1\" holds text; only fields of numbers can be totalled.").arg(f));
        return f;
    }

    void title(const QString& v)
    {
        once("title");
        m_t.title = shortText(v, "title");
    }

    void orientation(const QString& v)
    {
        once("orientation");
        if (v.compare(QLatin1String("portrait"), Qt::CaseInsensitive) == 0)
            m_t.landscape = false;
        else if (v.compare(QLatin1String("landscape"), Qt::CaseInsensitive) == 0)
            m_t.landscape = true;
        else
            fail(QStringLiteral("the orientation is portrait or landscape, not \"%1\".").arg(v));
    }

    void filter(const QString& v)
    {
        once("filter");
        try {
            m_t.filter = Formula::parse(v);
        } catch (const ReportError& e) {
            fail(e.message());
        }
        m_t.filterText = v;
    }

    void column(const QString& v)
    {
        if (!m_t.block.isEmpty())
            fail(QStringLiteral("a template has column: lines (a listing) or block: lines (details), not both."));
        if (m_t.columns.size() >= kMaxColumns)
            fail(QStringLiteral("a template has at most %1 columns.").arg(kMaxColumns));
        const QStringList parts = v.split(u'|');
        if (parts.size() > 5)
            fail(QStringLiteral("a column reads Field | Heading | width | align | format, no more."));
        const auto part = [&](int i) { return i < parts.size() ? parts[i].trimmed() : QString(); };
        TemplateColumn c;
        c.field = field(part(0));
        const store::FieldDef* def = store::entryField(c.field.toStdString());
        const bool number = def && (def->type == store::FieldType::Integer || def->type == store::FieldType::Decimal);
        c.heading = part(1).isEmpty() ? QString(c.field).replace(u'_', u' ') : shortText(part(1), "heading");
        if (!part(2).isEmpty()) {
            bool ok = false;
            c.widthMm = part(2).toDouble(&ok);
            if (!ok || !(c.widthMm >= 1 && c.widthMm <= kMaxWidthMm))
                fail(QStringLiteral("the width is a number of millimetres from 1 to %1, not \"%2\".")
                         .arg(kMaxWidthMm)
                         .arg(part(2)));
        }
        c.align = number ? Align::Right : Align::Left;
        const QString a = part(3).toLower();
        if (a == u"left")
            c.align = Align::Left;
        else if (a == u"right")
            c.align = Align::Right;
        else if (a == u"centre" || a == u"center")
            c.align = Align::Centre;
        else if (!a.isEmpty())
            fail(QStringLiteral("the alignment is left, right or centre, not \"%1\".").arg(part(3)));
        c.format = format(part(4));
        // Money looks the same in every report: grouped, with two decimals.
        if (part(4).isEmpty() && def && def->type == store::FieldType::Decimal)
            c.format = Format::TwoDecimalsGrouped;
        m_t.columns << c;
    }

    Format format(const QString& f)
    {
        if (f.isEmpty() || f.compare(QLatin1String("text"), Qt::CaseInsensitive) == 0)
            return Format::Text;
        if (f == u"0")
            return Format::Whole;
        if (f == u"0.00")
            return Format::TwoDecimals;
        if (f == u"#,##0")
            return Format::WholeGrouped;
        if (f == u"#,##0.00")
            return Format::TwoDecimalsGrouped;
        fail(QStringLiteral("the format is text, 0, 0.00, #,##0 or #,##0.00, not \"%1\".").arg(f));
    }

    void total(const QString& v)
    {
        const QString f = field(v, true);
        if (m_t.totals.contains(f))
            fail(QStringLiteral("%1 is totalled twice.").arg(f));
        if (m_t.totals.size() >= kMaxColumns)
            fail(QStringLiteral("a template has at most %1 totals.").arg(kMaxColumns));
        m_t.totals << f;
    }

    void block(const QString& v)
    {
        if (!m_t.columns.isEmpty())
            fail(QStringLiteral("a template has column: lines (a listing) or block: lines (details), not both."));
        if (m_t.block.size() >= kMaxBlockLines)
            fail(QStringLiteral("a template has at most %1 block: lines.").arg(kMaxBlockLines));
        const QStringList parts = v.split(u'|');
        if (parts.size() % 2 != 0 || parts.size() > 2 * kMaxPairsPerLine)
            fail(QStringLiteral("a block line reads Label | Field, with up to %1 such pairs side by side.")
                     .arg(kMaxPairsPerLine));
        QList<TemplateBlockPair> line;
        for (qsizetype i = 0; i < parts.size(); i += 2)
            line << TemplateBlockPair{shortText(parts[i].trimmed(), "label"), field(parts[i + 1].trimmed())};
        m_t.block << line;
    }

    void picture(const QString& v)
    {
        once("picture");
        if (v.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
            m_t.picture = true;
        else if (v.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
            m_t.picture = false;
        else
            fail(QStringLiteral("picture is yes or no, not \"%1\".").arg(v));
    }

    void photos(const QString& v)
    {
        once("photos");
        for (const QString& part : v.split(u'|')) {
            const QString side = part.trimmed();
            QString known;
            for (const char* name : {"Obverse", "Reverse", "Edge"})
                if (side.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                    known = QLatin1String(name);
            if (known.isEmpty())
                fail(QStringLiteral("\"%1\" is not a side of a coin (the sides are Obverse, Reverse and Edge).")
                         .arg(side));
            if (m_t.photos.contains(known))
                fail(QStringLiteral("the photo of the %1 is named twice.").arg(known));
            m_t.photos << known;
        }
    }

    QString m_file;
    int m_line = 0;
    QStringList m_seen;
    ReportTemplate m_t;
};

} // namespace

ReportTemplate parseTemplate(const QByteArray& bytes, const QString& fileName) { return Reader(fileName).read(bytes); }

ReportTemplate readTemplate(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw ReportError(QStringLiteral("The report template \"%1\" was not found in the folder %2.")
                              .arg(info.fileName(), info.absolutePath()));
    QFile f(path);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("The report template \"%1\" cannot be read.").arg(path));
    const QByteArray bytes = f.read(kMaxTemplateBytes + 1);
    return parseTemplate(bytes, info.fileName());
}

namespace {

// The digits of a plain decimal text ("-1234.5", "12", ".5"): sign, whole
// part and fraction; false for anything else (an exponent, letters).
bool splitDecimal(const QString& text, bool& negative, QString& whole, QString& fraction)
{
    QString t = text.trimmed();
    negative = t.startsWith(u'-');
    if (negative || t.startsWith(u'+'))
        t.remove(0, 1);
    const qsizetype dot = t.indexOf(u'.');
    whole = dot < 0 ? t : t.left(dot);
    fraction = dot < 0 ? QString() : t.mid(dot + 1);
    if (whole.isEmpty() && fraction.isEmpty())
        return false;
    for (const QString* part : {&whole, &fraction})
        for (const QChar c : *part)
            if (c < u'0' || c > u'9')
                return false;
    return true;
}

} // namespace

QString formatValue(const QString& value, Format format)
{
    if (format == Format::Text)
        return value;
    const bool grouped = format == Format::WholeGrouped || format == Format::TwoDecimalsGrouped;
    const int decimals = format == Format::TwoDecimals || format == Format::TwoDecimalsGrouped ? 2 : 0;
    bool negative = false;
    QString whole, fraction;
    if (!splitDecimal(value, negative, whole, fraction)) {
        bool ok = false;
        const double v = value.trimmed().toDouble(&ok);
        if (!ok)
            return value;
        QLocale c = QLocale::c();
        c.setNumberOptions(grouped ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
        return c.toString(v, 'f', decimals);
    }
    // Worked on the digits, so that a figure of any length prints exactly:
    // rounded half away from zero at the last decimal shown.
    QString digits = whole + fraction.left(decimals).leftJustified(decimals, u'0');
    if (fraction.size() > decimals && fraction[decimals] >= u'5') {
        qsizetype i = digits.size() - 1;
        for (; i >= 0 && digits[i] == u'9'; --i)
            digits[i] = u'0';
        if (i >= 0)
            digits[i] = QChar(digits[i].unicode() + 1);
        else
            digits.prepend(u'1');
    }
    QString intPart = digits.left(digits.size() - decimals);
    const QString decPart = digits.right(decimals);
    while (intPart.size() > 1 && intPart[0] == u'0')
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    if (grouped)
        for (qsizetype at = intPart.size() - 3; at > 0; at -= 3)
            intPart.insert(at, u',');
    QString out = intPart;
    if (decimals > 0)
        out += u'.' + decPart;
    const bool zero = std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c == u'0'; });
    if (negative && !zero)
        out.prepend(u'-');
    return out;
}

} // namespace reports
