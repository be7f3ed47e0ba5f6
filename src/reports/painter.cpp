#include "reports/painter.h"

#include "reports/layout.h"
#include "reports/reporterror.h"
#include "store/collectionfolder.h"
#include "store/exporttarget.h"

#include <QGlyphRun>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextLayout>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <algorithm>
#include <array>
#include <vector>

namespace reports {

namespace {

using Kind = LaidOutItem::Kind;

constexpr double kMarginMm = 15;
// Images are drawn at no more than this resolution, so that a photograph does
// not make a PDF of many megabytes.
constexpr double kPictureDpi = 200;

// Draws the laid-out items. Every text is a single line the layout measured
// to fit its box: it is shaped once, its glyphs kept, and drawn as they are,
// so the labels and list values that come back on every entry are not shaped
// again, and nothing is wrapped or cut here.
class Painter {
public:
    Painter(QPainter& p, const ReportDocument& doc, QPaintDevice& device)
        : m_p(p), m_doc(doc), m_device(device), m_mm(device.logicalDpiY() / 25.4)
    {}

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
        case Kind::Picture:
            picture(item);
            return;
        default:
            break;
        }
        const Shaped& shaped = shape(item);
        double x = item.rect.left();
        if (item.flags & Qt::AlignRight)
            x = item.rect.right() - shaped.width;
        else if (item.flags & Qt::AlignHCenter)
            x = item.rect.left() + (item.rect.width() - shaped.width) / 2;
        // A figure drawn smaller stands on the line's baseline.
        const double y = item.rect.top() + (item.scale < 1 ? shaped.lift : 0);
        for (const QGlyphRun& run : shaped.runs) {
            Batch& batch = batchFor(run.rawFont());
            batch.glyphs += run.glyphIndexes();
            for (const QPointF& at : run.positions())
                batch.positions << at + QPointF(x, y);
        }
    }

    // Draws the texts of the page. Each drawn text costs the PDF writer an
    // opening and a closing of its own, with the font and colour set again:
    // the glyphs of a page are drawn as one run for each font instead.
    void endPage()
    {
        for (Batch& b : m_batches) {
            if (b.glyphs.isEmpty())
                continue;
            QGlyphRun run;
            run.setRawFont(b.font);
            run.setGlyphIndexes(b.glyphs);
            run.setPositions(b.positions);
            m_p.drawGlyphRun(QPointF(0, 0), run);
            b.glyphs.clear();
            b.positions.clear();
        }
    }

private:
    struct Batch {
        QRawFont font;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };

    Batch& batchFor(const QRawFont& font)
    {
        for (Batch& b : m_batches)
            if (b.font == font)
                return b;
        m_batches.append(Batch{font, {}, {}});
        return m_batches.last();
    }

    struct Key {
        Kind kind;
        double scale;
        QString text;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& k, size_t seed = 0) { return qHashMulti(seed, int(k.kind), k.scale, k.text); }
    };
    struct Shaped {
        double width = 0;
        double lift = 0;
        QList<QGlyphRun> runs;
    };

    const Shaped& shape(const LaidOutItem& item)
    {
        const Key key{item.kind, item.scale, item.text};
        auto it = m_shaped.find(key);
        if (it != m_shaped.end())
            return *it;
        if (m_shaped.size() >= kMostCachedTexts)
            m_shaped.clear();
        Shaped shaped;
        if (!simpleShape(item, shaped))
            shaped = layoutShape(item);
        if (item.scale < 1)
            shaped.lift = ascent(item.kind, 1) - ascent(item.kind, item.scale);
        return *m_shaped.insert(key, shaped);
    }

    // What drawing a text in the font of its kind needs: the font as the
    // device draws it, and where its baseline lies below the top of a line.
    struct Face {
        QRawFont raw;
        double ascent = 0;
    };
    const Face& face(Kind kind, double scale)
    {
        const auto key = std::pair{int(kind), scale};
        auto it = m_faces.find(key);
        if (it == m_faces.end()) {
            Face face;
            const QFont f = reportFont(kind, scale);
            QTextLayout layout(QStringLiteral("0"), f, &m_device);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            line.setLineWidth(1e9);
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            if (!runs.isEmpty())
                face.raw = runs.first().rawFont();
            face.ascent = line.ascent();
            it = m_faces.insert(key, face);
        }
        return *it;
    }
    double ascent(Kind kind, double scale) { return face(kind, scale).ascent; }

    // A text of Latin, Greek and Cyrillic letters without combining marks
    // needs no shaping beyond its letters' glyphs and their kerning, which
    // is much quicker than laying it out as a paragraph: most texts of a
    // report are such. False for any other, or when the font lacks a letter.
    bool simpleShape(const LaidOutItem& item, Shaped& shaped)
    {
        for (const QChar c : item.text) {
            const char16_t u = c.unicode();
            if (u < 0x20 || u >= 0x0530 || (u >= 0x0300 && u < 0x0370) || (u >= 0x0483 && u < 0x048a) || u == 0xad)
                return false;
        }
        const Face& f = face(item.kind, item.scale);
        if (!f.raw.isValid())
            return false;
        const QList<quint32> glyphs = f.raw.glyphIndexesForString(item.text);
        if (glyphs.size() != item.text.size() || glyphs.contains(0u))
            return false;
        const QList<QPointF> advances = f.raw.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
        QList<QPointF> positions;
        positions.reserve(glyphs.size());
        double x = 0;
        for (const QPointF& a : advances) {
            positions << QPointF(x, f.ascent);
            x += a.x();
        }
        QGlyphRun run;
        run.setRawFont(f.raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        shaped.runs = {run};
        shaped.width = x;
        return true;
    }

    Shaped layoutShape(const LaidOutItem& item)
    {
        QTextLayout layout(item.text, reportFont(item.kind, item.scale), &m_device);
        QTextOption o;
        o.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(o);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        Shaped shaped;
        if (line.isValid()) {
            line.setLineWidth(1e9); // all of it: the layout has measured it to fit
            line.setPosition(QPointF(0, 0));
            shaped.width = line.naturalTextWidth();
        }
        layout.endLayout();
        shaped.runs = layout.glyphRuns();
        return shaped;
    }

    void picture(const LaidOutItem& item)
    {
        if (item.row < 0)
            return;
        const QSize most = (item.rect.size() * kPictureDpi / (m_mm * 25.4)).toSize().expandedTo(QSize(1, 1));
        if (item.photo >= 0) {
            if (!m_doc.photoOf || item.photo >= m_doc.tmpl.photos.size())
                return;
            const QImage photo = m_doc.photoOf(m_doc.rows[item.row].id, m_doc.tmpl.photos[item.photo], most);
            if (!photo.isNull())
                m_p.drawImage(item.rect, photo);
            return;
        }
        if (!m_doc.objectOf)
            return;
        const QImage image = pictureOfObject(m_doc.objectOf(m_doc.rows[item.row].id), most);
        if (image.isNull())
            return;
        m_p.drawImage(item.rect, image);
    }

    QPainter& m_p;
    const ReportDocument& m_doc;
    QPaintDevice& m_device;
    const double m_mm;
    QHash<Key, Shaped> m_shaped;
    QHash<std::pair<int, double>, Face> m_faces;
    QList<Batch> m_batches;
};

// Writing a page of a PDF asks for a few large buffers (the page's drawing
// operators, then the same compressed) and gives them back. The C library
// hands such blocks back to the system at once, and the next page asks for
// them again, page faults and all: more than a quarter of the time of a long
// report. While a report is drawn, freed memory is kept for the next page;
// it is handed back when the report is done.
class KeepFreedMemory {
public:
    KeepFreedMemory()
    {
#ifdef __GLIBC__
        mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
#endif
    }
    ~KeepFreedMemory()
    {
#ifdef __GLIBC__
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        malloc_trim(0);
#endif
    }
    KeepFreedMemory(const KeepFreedMemory&) = delete;
    KeepFreedMemory& operator=(const KeepFreedMemory&) = delete;
};

} // namespace

bool render(const ReportDocument& doc, QPagedPaintDevice& device, const Progress& progress)
{
    const KeepFreedMemory keep;
    QList<LayoutProblem> problems;
    const QList<LaidOutPage> pages = layOut(doc, device, progress, &problems);
    if (pages.isEmpty())
        return false;
    for (const LayoutProblem& p : problems)
        qWarning("%s: entry %lld, %s: %s", qPrintable(p.templateFile), p.entry, qPrintable(p.field),
                 qPrintable(p.what));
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
        painter.endPage();
    }
    if (!p.end())
        throw ReportError(QStringLiteral("The printer or file could not finish the report."));
    if (progress)
        progress(1000);
    return true;
}

bool renderToPdf(const ReportDocument& doc, const QString& path, const Progress& progress, const QPageLayout& layout)
{
    // Never into the collection, its photos or backups, nor over a database or a device.
    store::TargetFile file(path, store::appDir());
    if (!file.open())
        throw ReportError(QStringLiteral("The file \"%1\" cannot be written: %2").arg(path, file.errorString()));
    bool done = false;
    {
        QPdfWriter pdf(&file.device());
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
        file.cancel();
        return false;
    }
    if (!file.commit())
        throw ReportError(QStringLiteral("The file \"%1\" cannot be written: %2").arg(path, file.errorString()));
    return true;
}

} // namespace reports
