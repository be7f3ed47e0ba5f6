#pragma once
// One report ready to be drawn: its template, its title and date, and the
// entries it covers, already selected and sorted. Laying it out on pages and
// drawing them needs a paint device and nothing else: no window, no dialog.

#include "reports/reporttemplate.h"

#include <QDate>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QStringList>
#include <functional>
#include <optional>

class QPagedPaintDevice;

namespace objects {
class PhotoStore;
}

namespace reports {

struct ReportDocument {
    struct Row {
        qint64 id = 0;
        QStringList values; // in the order of fields
    };

    ReportTemplate tmpl;
    QString title;
    QDate printedOn;
    QStringList fields;
    QList<Row> rows;
    QList<double> totals; // one for each of tmpl.totals
    // The same totals as they print: summed exactly, in cents or whole units.
    QStringList totalTexts;
    // The stored object of an entry; read only when its picture is drawn, so
    // that a long report never holds every picture at once.
    std::function<QByteArray(qint64 id)> objectOf;
    // An entry's photo of a side ("Obverse") as it is shown (upright, turned
    // as stored), read down to fit most; a null image when there is none.
    // photoSizeOf gives its size without reading the picture.
    std::function<QImage(qint64 id, const QString& side, const QSize& most)> photoOf;
    std::function<QSize(qint64 id, const QString& side)> photoSizeOf;

    QString value(const Row& row, const QString& field) const { return row.values.value(fields.indexOf(field)); }
};

// The picture an entry's stored object shows; a null image when the object is
// not a picture or cannot be read. Given a size, a larger picture is read
// down to fit within it (keeping its shape), so that a photograph is never
// decoded whole to be drawn a few centimetres wide.
QImage pictureOfObject(const QByteArray& stored, const QSize& most = QSize());
// The size of that picture, an empty size when there is none. The picture is
// read only at a small size, enough to know that it can be read.
QSize pictureSizeOfObject(const QByteArray& stored);

// An entry's photo of a side, as the photo store lists it: its file's name
// inside the collection's Photos folder, its quarter turns and its size as
// shown. None when the entry has no photo of that side.
struct ReportPhoto {
    QString file;
    int turns = 0;
    QSize shownSize;
};
std::optional<ReportPhoto> reportPhoto(const objects::PhotoStore& photos, qint64 entry, const QString& side);
// The photo file at path read down to fit most and turned clockwise by
// quarter turns; a null image when it cannot be read.
QImage photoImage(const QString& path, int turns, const QSize& most);

// What a page holds, placed in the device's coordinates. Every text is one
// line: the layout has already broken longer texts into lines, and a text
// drawn here is drawn whole, never wrapped or cut by the painter.
struct LaidOutItem {
    enum class Kind { Title, Printed, PageNumber, Heading, Cell, Label, Value, Total, Count, Rule, Picture };
    Kind kind;
    QRectF rect; // the line's box; the text lies inside it
    QString text;
    int flags = 0;    // Qt alignment of the text in its box
    int row = -1;     // the entry (index into rows) a cell, value or picture shows
    int field = -1;   // the field (index into fields) a cell, value or total shows
    double scale = 1; // below 1 for a figure drawn smaller to fit its column
    int photo = -1;   // for a picture: the side (index into the template's photos); -1 for the object
};
using LaidOutPage = QList<LaidOutItem>;

// Something the layout could not draw as it should: a text it had to draw
// beyond its box (a single letter wider than a narrow column, a figure too
// long to shrink into it) or columns wider than the page. Nothing is ever
// left out; these say where the report does not look as the template meant.
struct LayoutProblem {
    QString templateFile;
    QString field;    // empty for the page itself
    qint64 entry = 0; // the entry's ID; 0 when it is not about an entry
    QString what;
};

// Told how far the work has come, in thousandths; returns false to stop it.
using Progress = std::function<bool(int permille)>;

} // namespace reports
