#include "reports/layout.h"

#include "reports/reporterror.h"
#include "store/fields.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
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
// An entry's photo of one side, beside the block.
constexpr double kPhotoMm = 42;
constexpr double kPhotoGapMm = 3;
constexpr double kCellPadMm = 1;

QFont font(double points, bool bold = false, bool italic = false)
{
    QFont f(QStringLiteral("Sans Serif"));
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

constexpr int kKinds = int(Kind::Picture) + 1;

QFont makeFont(Kind kind)
{
    switch (kind) {
    case Kind::Title:
        return font(13, true);
    case Kind::Printed:
    case Kind::PageNumber:
        return font(7.5);
    case Kind::Heading:
    case Kind::Label:
    case Kind::Total:
        return font(8, true);
    case Kind::Count:
        return font(8, false, true);
    default:
        return font(8);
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

Qt::Alignment alignment(Align a)
{
    switch (a) {
    case Align::Right:
        return Qt::AlignRight;
    case Align::Centre:
        return Qt::AlignHCenter;
    case Align::Left:
        break;
    }
    return Qt::AlignLeft;
}

Format totalFormat(const QString& field, const QList<TemplateColumn>& columns)
{
    for (const TemplateColumn& c : columns)
        if (c.field == field && c.format != Format::Text)
            return c.format;
    const store::FieldDef* def = store::entryField(field.toStdString());
    return def && def->type == store::FieldType::Integer ? Format::WholeGrouped : Format::TwoDecimalsGrouped;
}

// How a value of a field prints where the template gives no format: money
// always grouped with two decimals, as in the listings.
Format valueFormat(const QString& field, Format given)
{
    if (given != Format::Text)
        return given;
    const store::FieldDef* def = store::entryField(field.toStdString());
    return def && def->type == store::FieldType::Decimal ? Format::TwoDecimalsGrouped : Format::Text;
}

// A line of a text may end after these, when no space is near enough.
bool breaksAfter(QChar c)
{
    switch (c.unicode()) {
    case u'-':
    case u'/':
    case u',':
    case u';':
    case 0x00b7: // middle dot
    case 0x2013: // en dash
    case 0x2014: // em dash
    case 0x2022: // bullet
        return true;
    default:
        return false;
    }
}

bool isSpace(QChar c) { return c == u' ' || c == u'\t'; }

// A figure smaller than this part of its size would be hard to read: it is
// broken over lines instead, and reported.
constexpr double kSmallestScale = 0.6;

class Layout {
public:
    Layout(const ReportDocument& doc, QPagedPaintDevice& device, QList<LayoutProblem>* problems)
        : m_doc(doc), m_device(device), m_problems(problems), m_mm(device.logicalDpiY() / 25.4),
          m_width(device.width()), m_height(device.height())
    {
        m_footerTop = m_height - lineHeight(Kind::PageNumber);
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
            add(p, LaidOutItem{Kind::PageNumber, QRectF(0, m_footerTop, m_width, m_height - m_footerTop), text,
                               Qt::AlignHCenter});
        }
        return m_pages;
    }

private:
    // One line of a text, as the layout broke it.
    struct Piece {
        QString text;
        double scale = 1;
    };
    // A box of a row (a column of a listing, a label or a value of a block)
    // and the lines of text it holds.
    struct Box {
        Kind kind;
        double left, width;
        int flags;
        int field;
        int row;
        QList<Piece> lines;
    };

    void add(int page, const LaidOutItem& item) { m_pages[page] << item; }
    void add(const LaidOutItem& item) { add(int(m_pages.size()) - 1, item); }

    void problem(int field, int row, const QString& what)
    {
        if (!m_problems)
            return;
        m_problems->append(LayoutProblem{m_doc.tmpl.fileName, field >= 0 ? m_doc.fields.value(field) : QString(),
                                         row >= 0 ? m_doc.rows[row].id : 0, what});
    }

    const QFontMetricsF& metrics(Kind kind) const
    {
        auto& m = m_metrics[int(kind)];
        if (!m)
            m = std::make_unique<QFontMetricsF>(fontFor(kind), &m_device);
        return *m;
    }

    double lineHeight(Kind kind) const
    {
        double& h = m_heights[int(kind)];
        if (h < 0)
            h = metrics(kind).height();
        return h;
    }

    // The widths of a text from its start to each of its positions. A text
    // of letters the cache knows (Latin, to the end of Latin Extended-B) is
    // measured by the sum of their widths, which kerning only ever makes a
    // little smaller; any other text is measured by shaping it.
    bool letterWidths(Kind kind, QStringView text, std::vector<double>& at) const
    {
        std::vector<double>& letters = m_letters[int(kind)];
        at.resize(size_t(text.size()) + 1);
        at[0] = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text[i].unicode();
            if (u >= letters.size() || u < 0x20 || (u >= 0x7f && u <= 0xa0) || u == 0xad)
                return false;
            double& w = letters[u];
            if (w < 0)
                w = metrics(kind).horizontalAdvance(QChar(u));
            at[size_t(i) + 1] = at[size_t(i)] + w;
        }
        return true;
    }

    double widthOf(Kind kind, const QString& text) const
    {
        std::vector<double>& at = m_scratch;
        if (letterWidths(kind, text, at))
            return at.back();
        auto& cache = m_widths[int(kind)];
        if (const auto it = cache.constFind(text); it != cache.cend())
            return *it;
        if (cache.size() >= kMostCachedTexts)
            cache.clear(); // unique texts of a huge report must not pile up
        const double w = metrics(kind).horizontalAdvance(text);
        cache.insert(text, w);
        return w;
    }

    // Breaks a text into lines no wider than width: at spaces first, then
    // after a separator, and only then between two letters. Line breaks of
    // the value are kept. A figure stays on one line, drawn smaller when it
    // is too wide; only one that would be too small to read is broken.
    QList<Piece> pieces(Kind kind, const QString& value, double width, bool figure, int field, int row)
    {
        QString text = value;
        text.remove(u'\r');
        text.replace(QChar::LineSeparator, u'\n');
        text.replace(QChar::ParagraphSeparator, u'\n');
        if (figure && !text.contains(u'\n')) {
            const double w = widthOf(kind, text);
            if (w <= width)
                return {Piece{text}};
            const double scale = width / w * 0.995;
            if (scale >= kSmallestScale)
                return {Piece{text, scale}};
            problem(field, row,
                    QStringLiteral("the figure \"%1\" is too wide for its column even when drawn smaller; "
                                   "it is printed over more than one line.")
                        .arg(text.left(40)));
        }
        QList<Piece> out;
        for (const QString& paragraph : text.split(u'\n'))
            breakParagraph(kind, paragraph, width, field, row, out);
        return out;
    }

    void breakParagraph(Kind kind, const QString& text, double width, int field, int row, QList<Piece>& out)
    {
        std::vector<double>& at = m_scratch;
        const bool simple = letterWidths(kind, text, at);
        const auto span = [&](qsizetype from, qsizetype to) {
            if (simple)
                return at[size_t(to)] - at[size_t(from)];
            return metrics(kind).horizontalAdvance(text.mid(from, to - from));
        };
        const qsizetype n = text.size();
        if (n == 0 || span(0, n) <= width) {
            out << Piece{text};
            return;
        }
        qsizetype start = 0;
        while (start < n) {
            // The most letters that fit, found by halving.
            qsizetype lo = start, hi = n;
            while (lo < hi) {
                const qsizetype mid = (lo + hi + 1) / 2;
                if (span(start, mid) <= width)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            qsizetype end = lo;
            qsizetype next = end;
            if (end < n) {
                qsizetype cut = -1;
                // A space at the end or inside the line that fits.
                for (qsizetype i = end; i > start; --i)
                    if (isSpace(text[i])) {
                        cut = i;
                        break;
                    }
                if (cut > start) {
                    end = cut;
                    next = cut;
                } else {
                    for (qsizetype i = end; i > start + 1; --i)
                        if (breaksAfter(text[i - 1])) {
                            cut = i;
                            break;
                        }
                    if (cut > start) {
                        end = next = cut;
                    } else {
                        // Between two letters, never inside one.
                        while (end > start && (text[end].isLowSurrogate() || text[end].isMark()))
                            --end;
                        if (end == start) {
                            end = start + 1;
                            while (end < n && (text[end].isLowSurrogate() || text[end].isMark()))
                                ++end;
                            problem(field, row,
                                    QStringLiteral("the column is narrower than one letter of \"%1\"; it is "
                                                   "drawn beyond the column.")
                                        .arg(text.left(40)));
                        }
                        next = end;
                    }
                }
            }
            QString line = text.mid(start, end - start);
            while (!line.isEmpty() && isSpace(line.back()))
                line.chop(1);
            out << Piece{line};
            start = next;
            while (start < n && isSpace(text[start]))
                ++start;
        }
    }

    void rule(double y) { add(LaidOutItem{Kind::Rule, QRectF(0, y, m_width, 0), {}}); }

    void newPage()
    {
        m_pages << LaidOutPage{};
        const double titleH = lineHeight(Kind::Title);
        const QString printed =
            QStringLiteral("Printed %1").arg(QLocale::c().toString(m_doc.printedOn, u"d MMMM yyyy"));
        const double printedW = widthOf(Kind::Printed, printed) + m_mm;
        const double titleW = std::max(m_width - printedW - 4 * m_mm, m_width / 2);
        if (m_titleLines.isEmpty())
            m_titleLines =
                pieces(Kind::Title, m_doc.title.isEmpty() ? QString(u' ') : m_doc.title, titleW, false, -1, -1);
        const double lastLine = (m_titleLines.size() - 1) * titleH;
        for (int i = 0; i < m_titleLines.size(); ++i)
            add(LaidOutItem{Kind::Title, QRectF(0, i * titleH, titleW, titleH), m_titleLines[i].text, Qt::AlignLeft});
        const double printedH = lineHeight(Kind::Printed);
        add(LaidOutItem{Kind::Printed, QRectF(m_width - printedW, lastLine + titleH - printedH, printedW, printedH),
                        printed, Qt::AlignRight});
        m_y = lastLine + titleH + 1.5 * m_mm;
        rule(m_y);
        m_y += 1.5 * m_mm;
        if (m_doc.tmpl.isListing()) {
            QList<Box> headings;
            for (const Cell& c : m_cells)
                headings << Box{Kind::Heading,
                                c.left,
                                c.width,
                                c.flags,
                                -1,
                                -1,
                                pieces(Kind::Heading, c.heading, c.width, false, -1, -1)};
            m_y = placeRow(headings, m_y, false);
            m_y += 1 * m_mm;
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

    // Places the boxes side by side from y, a line at a time; a row longer
    // than the room left goes on over the next page. Returns where it ends.
    double placeRow(const QList<Box>& boxes, double y, bool mayBreak)
    {
        qsizetype most = 0;
        for (const Box& b : boxes)
            most = std::max(most, b.lines.size());
        for (qsizetype line = 0; line < most; ++line) {
            double h = 0;
            for (const Box& b : boxes)
                if (line < b.lines.size())
                    h = std::max(h, lineHeight(b.kind));
            if (mayBreak && line > 0 && y + h > m_bodyBottom) {
                newPage();
                y = m_y;
                m_firstOnPage = false;
            }
            for (const Box& b : boxes)
                if (line < b.lines.size() && !b.lines[line].text.isEmpty())
                    add(LaidOutItem{b.kind, QRectF(b.left, y, b.width, lineHeight(b.kind)), b.lines[line].text, b.flags,
                                    b.row, b.field, b.lines[line].scale});
            y += h;
        }
        return y;
    }

    static double rowHeight(const QList<Box>& boxes, const Layout& l)
    {
        double h = 0;
        for (const Box& b : boxes)
            h = std::max(h, b.lines.size() * l.lineHeight(b.kind));
        return h;
    }

    struct Cell {
        int field;
        QString heading;
        double left, width;
        int flags;
        Format format;
        bool figure;
    };

    void placeColumns()
    {
        double total = 0;
        for (const TemplateColumn& c : m_doc.tmpl.columns)
            total += c.widthMm * m_mm;
        // Columns wider than the page all give up the same share.
        const double scale = total > m_width ? m_width / total : 1.0;
        if (scale < 1)
            problem(-1, -1,
                    QStringLiteral("the columns are %1 mm wide together, the page %2 mm; all are narrowed "
                                   "by the same share.")
                        .arg(total / m_mm, 0, 'f', 0)
                        .arg(m_width / m_mm, 0, 'f', 0));
        double x = 0;
        for (const TemplateColumn& c : m_doc.tmpl.columns) {
            const double w = c.widthMm * m_mm * scale;
            const double pad = std::min(kCellPadMm * m_mm, w / 4);
            const Format format = valueFormat(c.field, c.format);
            m_cells << Cell{int(m_doc.fields.indexOf(c.field)),
                            c.heading,
                            x + pad,
                            w - 2 * pad,
                            int(alignment(c.align)),
                            format,
                            format != Format::Text || isFigureField(c.field)};
            x += w;
        }
    }

    // One label width for the whole block, so that the values stand in line.
    void measureLabels()
    {
        const double blockW = m_width - besideWidth();
        qsizetype widest = 1;
        for (const auto& pairs : m_doc.tmpl.block) {
            widest = std::max(widest, pairs.size());
            for (const TemplateBlockPair& p : pairs)
                m_labelWidth = std::max(m_labelWidth, widthOf(Kind::Label, p.label) + 3 * m_mm);
        }
        m_labelWidth = std::min(m_labelWidth, blockW / double(widest) * 0.55);
    }

    void listRow(int row)
    {
        const ReportDocument::Row& r = m_doc.rows[row];
        QList<Box> boxes;
        boxes.reserve(m_cells.size());
        for (const Cell& c : m_cells) {
            const QString text = formatValue(r.values.value(c.field), c.format);
            boxes << Box{Kind::Cell,
                         c.left,
                         c.width,
                         c.flags,
                         c.field,
                         row,
                         text.isEmpty() ? QList<Piece>{} : pieces(Kind::Cell, text, c.width, c.figure, c.field, row)};
        }
        room(rowHeight(boxes, *this));
        m_y = placeRow(boxes, m_y, true) + 0.8 * m_mm;
        m_firstOnPage = false;
    }

    const QList<Piece>& labelLines(const QString& label, double width)
    {
        const auto key = std::pair{label, width};
        auto it = m_labels.find(key);
        if (it == m_labels.end())
            it = m_labels.insert(key, pieces(Kind::Label, label, width, false, -1, -1));
        return *it;
    }

    // What stands beside the block: the entry's photos, then its object.
    double objectWidth() const { return m_doc.tmpl.picture ? (kPictureMm + 4) * m_mm : 0; }
    double besideWidth() const
    {
        const qsizetype photos = m_doc.tmpl.photos.size();
        return objectWidth() + (photos > 0 ? double(photos) * (kPhotoMm + kPhotoGapMm) * m_mm + m_mm : 0);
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
        const double blockW = m_width - besideWidth();
        const qsizetype photoCount = m_doc.tmpl.photos.size();
        QList<QSizeF> photos(photoCount);
        double photoHeight = 0;
        if (m_doc.photoSizeOf)
            for (qsizetype i = 0; i < photoCount; ++i) {
                const QSize size = m_doc.photoSizeOf(r.id, m_doc.tmpl.photos[i]);
                if (!size.isEmpty()) {
                    const double side = kPhotoMm * m_mm;
                    photos[i] = QSizeF(size).scaled(side, side, Qt::KeepAspectRatio);
                    photoHeight = std::max(photoHeight, photos[i].height());
                }
            }
        const double besideHeight = std::max(picture.height(), photoHeight);

        QList<QList<Box>> block;
        double total = 0;
        for (const auto& pairs : m_doc.tmpl.block) {
            QList<Box> line;
            const double share = blockW / double(pairs.size());
            const double labelW = m_labelWidth;
            for (int i = 0; i < pairs.size(); ++i) {
                const double x = i * share;
                const double valueW = share - labelW - 2 * m_mm;
                const int field = int(m_doc.fields.indexOf(pairs[i].field));
                const QString value = formatValue(r.values.value(field), valueFormat(pairs[i].field, Format::Text));
                line << Box{
                    Kind::Label, x, labelW - m_mm, Qt::AlignLeft, -1, -1, labelLines(pairs[i].label, labelW - m_mm)};
                line << Box{Kind::Value,
                            x + labelW,
                            valueW,
                            Qt::AlignLeft,
                            field,
                            row,
                            value.isEmpty()
                                ? QList<Piece>{}
                                : pieces(Kind::Value, value, valueW, isFigureField(pairs[i].field), field, row)};
            }
            total += rowHeight(line, *this) + 0.6 * m_mm;
            block << line;
        }
        const double height = std::max(total, besideHeight);
        if (!m_firstOnPage)
            m_y += 2 * m_mm;
        room(height + 2 * m_mm);
        if (!m_firstOnPage) {
            rule(m_y);
            m_y += 2 * m_mm;
        }
        if (besideHeight > 0 && m_y + besideHeight > m_bodyBottom)
            newPage();
        for (qsizetype i = 0; i < photoCount; ++i) {
            if (photos[i].isEmpty())
                continue;
            const double slot = (kPhotoMm + kPhotoGapMm) * m_mm;
            const double left = m_width - objectWidth() - double(photoCount - i) * slot + kPhotoGapMm * m_mm;
            LaidOutItem item{
                Kind::Picture,
                QRectF(left + (kPhotoMm * m_mm - photos[i].width()) / 2, m_y, photos[i].width(), photos[i].height()),
                {},
                0,
                row};
            item.photo = int(i);
            add(item);
        }
        if (!picture.isEmpty()) {
            add(LaidOutItem{Kind::Picture,
                            QRectF(m_width - kPictureMm * m_mm, m_y, picture.width(), picture.height()),
                            {},
                            0,
                            row});
        }
        const double top = m_y;
        const int topPage = int(m_pages.size());
        for (const QList<Box>& line : block) {
            // A block longer than a page goes on over the next.
            if (room(rowHeight(line, *this)))
                m_firstOnPage = false;
            m_y = placeRow(line, m_y, true) + 0.6 * m_mm;
            m_firstOnPage = false;
        }
        if (int(m_pages.size()) == topPage && m_y < top + besideHeight)
            m_y = top + besideHeight;
    }

    void endOfReport()
    {
        const double lineH = lineHeight(Kind::Total);
        const ReportTemplate& t = m_doc.tmpl;
        QStringList extra; // totals of fields that are not columns
        QList<std::pair<int, QString>> inColumns;
        for (int i = 0; i < t.totals.size(); ++i) {
            const QString sum =
                m_doc.totalTexts.size() > i ? m_doc.totalTexts[i] : QString::number(m_doc.totals.value(i), 'f', 2);
            const QString text = formatValue(sum, totalFormat(t.totals[i], t.columns));
            int column = -1;
            for (int c = 0; c < m_cells.size(); ++c)
                if (m_doc.fields.value(m_cells[c].field) == t.totals[i])
                    column = c;
            if (column >= 0)
                inColumns << std::pair{column, text};
            else
                extra << QStringLiteral("Total %1: %2").arg(QString(t.totals[i]).replace(u'_', u' '), text);
        }
        QList<Box> row;
        if (!inColumns.isEmpty()) {
            bool labelled = false;
            for (const auto& [column, text] : inColumns)
                labelled = labelled || column == 0;
            if (!labelled && !m_cells.isEmpty())
                row << Box{Kind::Total,
                           m_cells[0].left,
                           m_cells[0].width,
                           Qt::AlignLeft,
                           -1,
                           -1,
                           pieces(Kind::Total, QStringLiteral("Total"), m_cells[0].width, false, -1, -1)};
            for (const auto& [column, text] : inColumns) {
                const Cell& c = m_cells[column];
                row << Box{Kind::Total,
                           c.left,
                           c.width,
                           c.flags,
                           c.field,
                           -1,
                           pieces(Kind::Total, text, c.width, true, c.field, -1)};
            }
        }
        QList<QList<Piece>> extraLines;
        double needed = (row.isEmpty() ? 0 : rowHeight(row, *this) + 3 * m_mm) + lineH + 4 * m_mm;
        for (const QString& e : extra) {
            extraLines << pieces(Kind::Total, e, m_width, false, -1, -1);
            needed += extraLines.last().size() * lineH;
        }
        room(needed);
        m_y += 1 * m_mm;
        if (!row.isEmpty()) {
            rule(m_y);
            m_y += 1.5 * m_mm;
            m_y = placeRow(row, m_y, true) + 1.5 * m_mm;
        }
        for (const QList<Piece>& e : extraLines)
            m_y = placeRow({Box{Kind::Total, 0, m_width, Qt::AlignLeft, -1, -1, e}}, m_y, true);
        const qsizetype n = m_doc.rows.size();
        const QString count = n == 0   ? QStringLiteral("No entries meet the selection.")
                              : n == 1 ? QStringLiteral("1 entry")
                                       : QStringLiteral("%1 entries").arg(n);
        m_y += 1 * m_mm;
        m_y = placeRow({Box{Kind::Count, 0, m_width, Qt::AlignLeft, -1, -1, {Piece{count}}}}, m_y, true);
    }

    const ReportDocument& m_doc;
    QPagedPaintDevice& m_device;
    QList<LayoutProblem>* m_problems;
    const double m_mm;
    const double m_width;
    const double m_height;
    double m_footerTop = 0;
    double m_bodyBottom = 0;
    double m_y = 0;
    bool m_firstOnPage = true;
    mutable std::array<std::unique_ptr<QFontMetricsF>, kKinds> m_metrics;
    mutable std::array<double, kKinds> m_heights = [] {
        std::array<double, kKinds> a;
        a.fill(-1);
        return a;
    }();
    mutable std::array<QHash<QString, double>, kKinds> m_widths;
    // Latin, to the end of Latin Extended-B
    mutable std::array<std::vector<double>, kKinds> m_letters = [] {
        std::array<std::vector<double>, kKinds> a;
        for (auto& v : a)
            v.assign(0x250, -1.0);
        return a;
    }();
    mutable std::vector<double> m_scratch;
    QList<Cell> m_cells;
    QList<Piece> m_titleLines;
    QHash<std::pair<QString, double>, QList<Piece>> m_labels;
    double m_labelWidth = 0;
    QList<LaidOutPage> m_pages;
};

} // namespace

QFont reportFont(LaidOutItem::Kind kind, double scale)
{
    QFont f = fontFor(kind);
    if (scale < 1)
        f.setPointSizeF(f.pointSizeF() * scale);
    return f;
}

bool isFigureField(const QString& field)
{
    static const QStringList figures{
        QStringLiteral("Number"),       QStringLiteral("Date"),          QStringLiteral("Date_"),
        QStringLiteral("On_Loan_Date"), QStringLiteral("On_Loan_Date_"), QStringLiteral("Diameter"),
        QStringLiteral("Thickness"),    QStringLiteral("Weight"),        QStringLiteral("Mintage")};
    const store::FieldDef* def = store::entryField(field.toStdString());
    return figures.contains(field) ||
           (def && (def->type == store::FieldType::Integer || def->type == store::FieldType::Decimal));
}

QList<LaidOutPage> layOut(const ReportDocument& doc, QPagedPaintDevice& device, const Progress& progress,
                          QList<LayoutProblem>* problems)
{
    return Layout(doc, device, problems).run(progress);
}

} // namespace reports
