#include "reportdocument.h"

#include "fields.h"
#include "reporterror.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <array>
#include <vector>

namespace reports {

namespace {

using Kind = LaidOutItem::Kind;

constexpr double kMarginMm = 15;
constexpr double kPictureMm = 45;
constexpr double kCellPadMm = 1;
// Images are drawn at no more than this resolution, so that a photograph does
// not make a PDF of many megabytes.
constexpr double kPictureDpi = 200;

QFont font(double points, bool bold = false, bool italic = false)
{
    QFont f(QStringLiteral("Sans Serif"));
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

constexpr int kKinds = int(Kind::Picture) + 1;
// Texts measured or shaped once are kept up to this many of each kind.
constexpr qsizetype kMostCachedTexts = 20000;

QFont makeFont(Kind kind)
{
    switch (kind) {
    case Kind::Title: return font(13, true);
    case Kind::Printed:
    case Kind::PageNumber: return font(7.5);
    case Kind::Heading:
    case Kind::Label:
    case Kind::Total: return font(8, true);
    case Kind::Count: return font(8, false, true);
    default: return font(8);
    }
}

// Made once: a long report measures and draws hundreds of thousands of texts.
const QFont& fontFor(Kind kind)
{
    static const std::array<QFont, kKinds> fonts = [] {
        std::array<QFont, kKinds> f;
        for (int k = 0; k < kKinds; ++k)
            f[k] = makeFont(Kind(k));
        return f;
    }();
    return fonts[int(kind)];
}

// Line breaks inside a value become breaks the text engine understands.
QString lines(QString text)
{
    text.remove(u'\r');
    text.replace(u'\n', QChar::LineSeparator);
    return text;
}

QTextOption wrapping(int flags)
{
    QTextOption o(Qt::Alignment(flags & Qt::AlignHorizontal_Mask));
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return o;
}

Qt::Alignment alignment(Align a)
{
    switch (a) {
    case Align::Right: return Qt::AlignRight;
    case Align::Centre: return Qt::AlignHCenter;
    case Align::Left: break;
    }
    return Qt::AlignLeft;
}

Format totalFormat(const QString& field, const QList<TemplateColumn>& columns)
{
    for (const TemplateColumn& c : columns)
        if (c.field == field && c.format != Format::Text)
            return c.format;
    const store::FieldDef* def = store::ferloField(field.toStdString());
    return def && def->type == store::FieldType::Integer ? Format::WholeGrouped : Format::TwoDecimalsGrouped;
}

class Layout {
public:
    Layout(const ReportDocument& doc, QPagedPaintDevice& device)
        : m_doc(doc), m_device(device), m_mm(device.logicalDpiY() / 25.4), m_width(device.width()),
          m_height(device.height())
    {
        m_footerTop = m_height - metrics(Kind::PageNumber).height();
        m_bodyBottom = m_footerTop - 3 * m_mm;
        if (doc.tmpl.isListing())
            placeColumns();
        else
            measureLabels();
    }

    QList<LaidOutPage> run(const Progress& progress)
    {
        newPage();
        const qsizetype n = m_doc.rows.size();
        for (qsizetype i = 0; i < n; ++i) {
            if (progress && i % 64 == 0 && !progress(int(i * 500 / n)))
                return {};
            if (m_doc.tmpl.isListing())
                listRow(int(i));
            else
                detailBlock(int(i));
        }
        endOfReport();
        const int count = int(m_pages.size());
        for (int p = 0; p < count; ++p) {
            const QString text = QStringLiteral("Page %1 of %2").arg(p + 1).arg(count);
            add(p, Kind::PageNumber, QRectF(0, m_footerTop, m_width, m_height - m_footerTop), text, Qt::AlignHCenter);
        }
        return m_pages;
    }

private:
    void add(int page, Kind kind, const QRectF& rect, const QString& text = {}, int flags = 0, int row = -1)
    {
        m_pages[page] << LaidOutItem{kind, rect, text, flags, row};
    }
    void add(Kind kind, const QRectF& rect, const QString& text = {}, int flags = 0, int row = -1)
    {
        add(int(m_pages.size()) - 1, kind, rect, text, flags, row);
    }

    const QFontMetricsF& metrics(Kind kind) const
    {
        auto& m = m_metrics[int(kind)];
        if (!m)
            m = std::make_unique<QFontMetricsF>(fontFor(kind), &m_device);
        return *m;
    }

    double textHeight(Kind kind, const QString& text, double width) const
    {
        const QFont& f = fontFor(kind);
        const QFontMetricsF& fm = metrics(kind);
        if (text.isEmpty())
            return fm.height();
        if (!text.contains(QChar::LineSeparator) && fitsOnOneLine(kind, text, width))
            return fm.height();
        QTextLayout layout(text, f, &m_device);
        layout.setTextOption(wrapping(0));
        layout.beginLayout();
        double h = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            h += line.height();
        }
        layout.endLayout();
        return std::max(h, fm.height());
    }

    // Shaping a text to learn its width is most of the cost of laying out a
    // long report, and the same texts come back on every entry: the labels,
    // and the values picked from the lists. Each is shaped once. A short text
    // of Latin letters that is plainly narrower than the room, by the sum of
    // its letters' widths, is not shaped at all: kerning and ligatures only
    // ever take off a little of that sum.
    bool fitsOnOneLine(Kind kind, const QString& text, double width) const
    {
        WidthCache& cache = m_widths[int(kind)];
        if (const auto it = cache.texts.constFind(text); it != cache.texts.cend())
            return *it <= width;
        double sum = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= cache.letters.size() || u < 0x20 || (u >= 0x7f && u <= 0xa0) || u == 0xad) {
                sum = -1;
                break;
            }
            double& w = cache.letters[u];
            if (w < 0)
                w = metrics(kind).horizontalAdvance(c);
            sum += w;
        }
        if (sum >= 0 && sum * 1.15 < width)
            return true;
        if (cache.texts.size() >= kMostCachedTexts)
            cache.texts.clear(); // unique texts of a huge report must not pile up
        const double w = metrics(kind).horizontalAdvance(text);
        cache.texts.insert(text, w);
        return w <= width;
    }

    void rule(double y) { add(Kind::Rule, QRectF(0, y, m_width, 0)); }

    void newPage()
    {
        m_pages << LaidOutPage{};
        const QFontMetricsF& titleFm = metrics(Kind::Title);
        const double titleH = titleFm.height();
        const QString printed = QStringLiteral("Printed %1").arg(QLocale::c().toString(m_doc.printedOn, u"d MMMM yyyy"));
        const double printedW = metrics(Kind::Printed).horizontalAdvance(printed) + m_mm;
        const double titleW = std::max(m_width - printedW - 4 * m_mm, m_width / 2);
        add(Kind::Title, QRectF(0, 0, titleW, titleH),
            titleFm.elidedText(m_doc.title, Qt::ElideRight, titleW), Qt::AlignLeft | Qt::AlignBottom);
        add(Kind::Printed, QRectF(m_width - printedW, 0, printedW, titleH), printed, Qt::AlignRight | Qt::AlignBottom);
        m_y = titleH + 1.5 * m_mm;
        rule(m_y);
        m_y += 1.5 * m_mm;
        if (m_doc.tmpl.isListing()) {
            double h = 0;
            for (const Cell& c : m_cells)
                h = std::max(h, textHeight(Kind::Heading, c.heading, c.inner.width()));
            for (const Cell& c : m_cells)
                add(Kind::Heading, QRectF(c.inner.left(), m_y, c.inner.width(), h), c.heading, c.flags);
            m_y += h + 1 * m_mm;
            rule(m_y);
            m_y += 1.5 * m_mm;
        }
        m_firstOnPage = true;
    }

    // Moves to a new page unless the height fits below; true when it moved.
    bool room(double height)
    {
        if (m_y + height <= m_bodyBottom || m_firstOnPage)
            return false;
        newPage();
        return true;
    }

    struct Cell {
        QString field;
        QString heading;
        QRectF inner; // only left and width count
        int flags;
        Format format;
    };

    void placeColumns()
    {
        double total = 0;
        for (const TemplateColumn& c : m_doc.tmpl.columns)
            total += c.widthMm * m_mm;
        // Columns wider than the page all give up the same share.
        const double scale = total > m_width ? m_width / total : 1.0;
        double x = 0;
        for (const TemplateColumn& c : m_doc.tmpl.columns) {
            const double w = c.widthMm * m_mm * scale;
            const double pad = std::min(kCellPadMm * m_mm, w / 4);
            m_cells << Cell{c.field, lines(c.heading), QRectF(x + pad, 0, w - 2 * pad, 0),
                            int(alignment(c.align)) | Qt::AlignTop, c.format};
            x += w;
        }
    }

    // One label width for the whole block, so that the values stand in line.
    void measureLabels()
    {
        const QFontMetricsF& fm = metrics(Kind::Label);
        const double blockW = m_doc.tmpl.picture ? m_width - (kPictureMm + 4) * m_mm : m_width;
        qsizetype widest = 1;
        for (const auto& pairs : m_doc.tmpl.block) {
            widest = std::max(widest, pairs.size());
            for (const TemplateBlockPair& p : pairs)
                m_labelWidth = std::max(m_labelWidth, fm.horizontalAdvance(p.label) + 3 * m_mm);
        }
        m_labelWidth = std::min(m_labelWidth, blockW / double(widest) * 0.55);
    }

    void listRow(int row)
    {
        const ReportDocument::Row& r = m_doc.rows[row];
        QStringList texts;
        double h = 0;
        for (const Cell& c : m_cells) {
            texts << lines(formatValue(m_doc.value(r, c.field), c.format));
            h = std::max(h, textHeight(Kind::Cell, texts.last(), c.inner.width()));
        }
        room(h);
        h = std::min(h, m_bodyBottom - m_y); // only a freak row is taller than a page
        for (int i = 0; i < m_cells.size(); ++i)
            if (!texts[i].isEmpty())
                add(Kind::Cell, QRectF(m_cells[i].inner.left(), m_y, m_cells[i].inner.width(), h), texts[i],
                    m_cells[i].flags, row);
        m_y += h + 0.8 * m_mm;
        m_firstOnPage = false;
    }

    void detailBlock(int row)
    {
        const ReportDocument::Row& r = m_doc.rows[row];
        QSizeF picture;
        if (m_doc.tmpl.picture && m_doc.objectOf) {
            const QSize size = pictureSizeOfObject(m_doc.objectOf(r.id));
            if (!size.isEmpty()) {
                const double side = kPictureMm * m_mm;
                picture = QSizeF(size).scaled(side, side, Qt::KeepAspectRatio);
            }
        }
        const double blockW = m_doc.tmpl.picture ? m_width - (kPictureMm + 4) * m_mm : m_width;

        struct Line {
            QList<QRectF> labels, values;
            QStringList labelTexts, valueTexts;
            double height = 0;
        };
        QList<Line> block;
        double total = 0;
        for (const auto& pairs : m_doc.tmpl.block) {
            Line line;
            const double share = blockW / double(pairs.size());
            const double labelW = m_labelWidth;
            for (int i = 0; i < pairs.size(); ++i) {
                const double x = i * share;
                const double valueW = share - labelW - 2 * m_mm;
                const QString label = lines(pairs[i].label);
                const QString value = lines(m_doc.value(r, pairs[i].field));
                line.height = std::max({line.height, textHeight(Kind::Label, label, labelW - m_mm),
                                        textHeight(Kind::Value, value, valueW)});
                line.labels << QRectF(x, 0, labelW - m_mm, 0);
                line.values << QRectF(x + labelW, 0, valueW, 0);
                line.labelTexts << label;
                line.valueTexts << value;
            }
            total += line.height + 0.6 * m_mm;
            block << line;
        }
        const double height = std::max(total, picture.height());
        if (!m_firstOnPage)
            m_y += 2 * m_mm;
        room(height + 2 * m_mm);
        if (!m_firstOnPage) {
            rule(m_y);
            m_y += 2 * m_mm;
        }
        if (!picture.isEmpty())
            add(Kind::Picture,
                QRectF(m_width - kPictureMm * m_mm, m_y, picture.width(), std::min(picture.height(), m_bodyBottom - m_y)),
                {}, 0, row);
        const double top = m_y;
        for (const Line& line : block) {
            // A block longer than a page goes on over the next.
            if (room(line.height))
                m_firstOnPage = false;
            const double h = std::min(line.height, m_bodyBottom - m_y);
            for (int i = 0; i < line.labels.size(); ++i) {
                add(Kind::Label, QRectF(line.labels[i].left(), m_y, line.labels[i].width(), h), line.labelTexts[i],
                    Qt::AlignLeft | Qt::AlignTop);
                if (!line.valueTexts[i].isEmpty())
                    add(Kind::Value, QRectF(line.values[i].left(), m_y, line.values[i].width(), h),
                        line.valueTexts[i], Qt::AlignLeft | Qt::AlignTop, row);
            }
            m_y += line.height + 0.6 * m_mm;
            m_firstOnPage = false;
        }
        if (m_y < top + picture.height() && m_y >= top)
            m_y = std::min(top + picture.height(), m_bodyBottom);
    }

    void endOfReport()
    {
        const QFontMetricsF& fm = metrics(Kind::Total);
        const double lineH = fm.height();
        const ReportTemplate& t = m_doc.tmpl;
        QStringList extra; // totals of fields that are not columns
        QList<std::pair<int, QString>> inColumns;
        for (int i = 0; i < t.totals.size(); ++i) {
            const QString text = formatValue(QString::number(m_doc.totals.value(i), 'f', 2), totalFormat(t.totals[i], t.columns));
            int column = -1;
            for (int c = 0; c < m_cells.size(); ++c)
                if (m_cells[c].field == t.totals[i])
                    column = c;
            if (column >= 0)
                inColumns << std::pair{column, text};
            else
                extra << QStringLiteral("Total %1: %2").arg(QString(t.totals[i]).replace(u'_', u' '), text);
        }
        const double needed = (inColumns.isEmpty() ? 0 : lineH + 3 * m_mm) + extra.size() * lineH + lineH + 4 * m_mm;
        room(needed);
        m_y += 1 * m_mm;
        if (!inColumns.isEmpty()) {
            rule(m_y);
            m_y += 1.5 * m_mm;
            bool labelled = false;
            for (const auto& [column, text] : inColumns)
                labelled = labelled || column == 0;
            if (!labelled && !m_cells.isEmpty())
                add(Kind::Total, QRectF(m_cells[0].inner.left(), m_y, m_cells[0].inner.width(), lineH),
                    QStringLiteral("Total"), Qt::AlignLeft | Qt::AlignTop);
            for (const auto& [column, text] : inColumns)
                add(Kind::Total, QRectF(m_cells[column].inner.left(), m_y, m_cells[column].inner.width(), lineH), text,
                    m_cells[column].flags);
            m_y += lineH + 1.5 * m_mm;
        }
        for (const QString& e : extra) {
            add(Kind::Total, QRectF(0, m_y, m_width, lineH), e, Qt::AlignLeft | Qt::AlignTop);
            m_y += lineH;
        }
        const qsizetype n = m_doc.rows.size();
        const QString count = n == 0   ? QStringLiteral("No entries meet the selection.")
                              : n == 1 ? QStringLiteral("1 entry")
                                       : QStringLiteral("%1 entries").arg(n);
        m_y += 1 * m_mm;
        add(Kind::Count, QRectF(0, m_y, m_width, lineH), count, Qt::AlignLeft | Qt::AlignTop);
    }

    const ReportDocument& m_doc;
    QPagedPaintDevice& m_device;
    const double m_mm;
    const double m_width;
    const double m_height;
    double m_footerTop = 0;
    double m_bodyBottom = 0;
    double m_y = 0;
    bool m_firstOnPage = true;
    mutable std::array<std::unique_ptr<QFontMetricsF>, kKinds> m_metrics;
    struct WidthCache {
        QHash<QString, double> texts;
        std::vector<double> letters = std::vector<double>(0x250, -1.0); // Latin, to the end of Latin Extended-B
    };
    mutable std::array<WidthCache, kKinds> m_widths;
    QList<Cell> m_cells;
    double m_labelWidth = 0;
    QList<LaidOutPage> m_pages;
};

// Draws the laid-out items. A text that fits on one line is shaped once and
// its glyphs are kept, so the labels and list values that come back on every
// entry are drawn without being shaped again.
class Painter {
public:
    Painter(QPainter& p, const ReportDocument& doc, QPaintDevice& device)
        : m_p(p), m_doc(doc), m_device(device), m_mm(device.logicalDpiY() / 25.4),
          // Kept glyphs are drawn only where they were seen to come out as
          // the text does: in a PDF, which is also what a printer is sent.
          m_keepGlyphs(p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Pdf)
    {
    }

    void paint(const LaidOutItem& item)
    {
        switch (item.kind) {
        case Kind::Rule: {
            const QPen text = m_p.pen();
            m_p.setPen(QPen(Qt::black, 0.2 * m_mm));
            m_p.drawLine(item.rect.topLeft(), item.rect.topRight());
            m_p.setPen(text);
            return;
        }
        case Kind::Picture: picture(item); return;
        default: break;
        }
        const QFont& f = fontFor(item.kind);
        if (m_p.font() != f)
            m_p.setFont(f);
        if (const QList<QGlyphRun>* runs = oneLine(item)) {
            for (const QGlyphRun& run : *runs)
                m_p.drawGlyphRun(item.rect.topLeft(), run);
            return;
        }
        m_p.drawText(item.rect, item.text, wrapping(item.flags));
    }

private:
    struct Key {
        Kind kind;
        double width;
        QString text;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& k, size_t seed = 0)
        {
            return qHashMulti(seed, int(k.kind), k.width, k.text);
        }
    };
    struct Shaped {
        bool oneLine = false;
        double height = 0;
        QList<QGlyphRun> runs;
    };

    // The glyphs of a text that lies on the first line of its box and fits
    // in it, placed as drawing the text in the box would place them; null
    // for a text that wraps or is cut off, which is drawn as a whole.
    const QList<QGlyphRun>* oneLine(const LaidOutItem& item)
    {
        // Text set to the right or centre is placed a 64th of a dot apart from
        // where drawing it in its box would put it; it is rare (a column or two,
        // the page's date and number) and is left to the painter.
        if (!m_keepGlyphs || (item.flags & Qt::AlignHorizontal_Mask & ~Qt::AlignLeft) ||
            item.text.contains(QChar::LineSeparator))
            return nullptr;
        const Key key{item.kind, item.rect.width(), item.text};
        auto it = m_shaped.find(key);
        if (it == m_shaped.end()) {
            if (m_shaped.size() >= kMostCachedTexts)
                m_shaped.clear();
            Shaped shaped;
            // Right-to-left scripts and the scripts after them in the table
            // are left to the painter, which knows how a line of them runs.
            const bool simple = std::all_of(item.text.cbegin(), item.text.cend(),
                                            [](QChar c) { return c.unicode() < 0x0590; });
            if (!simple) {
                it = m_shaped.insert(key, shaped);
                return nullptr;
            }
            QTextLayout layout(item.text, fontFor(item.kind), &m_device);
            layout.setTextOption(wrapping(item.flags));
            layout.setCacheEnabled(true);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            if (line.isValid()) {
                line.setLineWidth(item.rect.width());
                line.setPosition(QPointF(0, 0));
            }
            const bool more = layout.createLine().isValid();
            layout.endLayout();
            shaped.oneLine = line.isValid() && !more && line.naturalTextWidth() <= item.rect.width();
            if (shaped.oneLine) {
                shaped.runs = layout.glyphRuns();
                shaped.height = line.height();
            }
            it = m_shaped.insert(key, shaped);
        }
        // A line's height is rounded up to a whole dot; a box less than a dot
        // lower still shows the whole line.
        if (!it->oneLine || item.rect.height() + 1 < it->height)
            return nullptr;
        return &it->runs;
    }

    void picture(const LaidOutItem& item)
    {
        if (!m_doc.objectOf || item.row < 0)
            return;
        const QSize most = (item.rect.size() * kPictureDpi / (m_mm * 25.4)).toSize().expandedTo(QSize(1, 1));
        QImage image = pictureOfObject(m_doc.objectOf(m_doc.rows[item.row].id), most);
        if (image.isNull())
            return;
        // A format that cannot be read down comes whole.
        if (image.width() > most.width() || image.height() > most.height())
            image = image.scaled(most, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_p.drawImage(item.rect, image);
    }

    QPainter& m_p;
    const ReportDocument& m_doc;
    QPaintDevice& m_device;
    const double m_mm;
    const bool m_keepGlyphs;
    QHash<Key, Shaped> m_shaped;
};

} // namespace

QList<LaidOutPage> layOut(const ReportDocument& doc, QPagedPaintDevice& device, const Progress& progress)
{
    return Layout(doc, device).run(progress);
}

bool render(const ReportDocument& doc, QPagedPaintDevice& device, const Progress& progress)
{
    const QList<LaidOutPage> pages = layOut(doc, device, progress);
    if (pages.isEmpty())
        return false;
    QPainter p;
    if (!p.begin(&device))
        throw ReportError(QStringLiteral("The printer or file refused the report; check that it is ready and "
                                         "try again."));
    p.setPen(Qt::black);
    Painter painter(p, doc, device);
    for (int i = 0; i < pages.size(); ++i) {
        if (progress && !progress(500 + int(qint64(i) * 500 / pages.size()))) {
            p.end();
            return false;
        }
        if (i > 0 && !device.newPage()) {
            p.end();
            throw ReportError(QStringLiteral("The printer or file stopped taking the report at page %1.").arg(i + 1));
        }
        for (const LaidOutItem& item : pages[i])
            painter.paint(item);
    }
    if (!p.end())
        throw ReportError(QStringLiteral("The printer or file could not finish the report."));
    if (progress)
        progress(1000);
    return true;
}

bool renderToPdf(const ReportDocument& doc, const QString& path, const Progress& progress, const QPageLayout& layout)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("The file \"%1\" cannot be written: %2").arg(path, file.errorString()));
    bool done = false;
    {
        QPdfWriter pdf(&file);
        pdf.setResolution(600);
        pdf.setTitle(doc.title);
        pdf.setCreator(QStringLiteral("Coin Tolvane"));
        if (layout.isValid()) {
            pdf.setPageLayout(layout);
        } else {
            pdf.setPageSize(QPageSize(QPageSize::A4));
            pdf.setPageOrientation(doc.tmpl.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
            pdf.setPageMargins(QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
        }
        done = render(doc, pdf, progress);
    }
    if (!done) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        throw ReportError(QStringLiteral("The file \"%1\" cannot be written: %2").arg(path, file.errorString()));
    return true;
}

} // namespace reports
