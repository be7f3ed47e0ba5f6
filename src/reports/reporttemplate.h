#pragma once
// Report templates: plain text files in the program's folder, one setting a
// line. The format is described to users in the help file; in short:
//
//   # a comment
//   title: Coin Tolvane Value Listing
//   orientation: portrait            (or landscape)
//   filter: <selection formula>      (only entries meeting it are reported)
//   column: Field | Heading | width in mm | left, right or centre | format
//   total: Field
//   block: Label | Field | Label | Field ...
//   picture: yes
//   photos: Obverse | Reverse          (the entry's photos of those sides)
//
// A template is a listing (column: lines, one row per entry) or a details
// report (block: lines, a block of labels and values per entry). It names
// fields of the collection and nothing else: it cannot reach any other file.

#include "reports/formula.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace reports {

enum class Align { Left, Right, Centre };

// How a value is shown: as it stands, or as a number with or without
// decimals and thousands separators.
enum class Format { Text, Whole, TwoDecimals, WholeGrouped, TwoDecimalsGrouped };

struct TemplateColumn {
    QString field;
    QString heading;
    double widthMm = 25;
    Align align = Align::Left;
    Format format = Format::Text;
};

struct TemplateBlockPair {
    QString label;
    QString field;
};

struct ReportTemplate {
    QString fileName; // without folder, for messages
    QString title;
    bool landscape = false;
    QString filterText;
    Formula filter;
    QList<TemplateColumn> columns;
    QStringList totals;
    QList<QList<TemplateBlockPair>> block; // one list of pairs per line
    bool picture = false;
    // The sides of the entry's photos drawn beside the block ("Obverse",
    // "Reverse", "Edge"), in the order given.
    QStringList photos;

    bool isListing() const { return !columns.isEmpty(); }
    // Every field the report reads, each once, in the order first named.
    QStringList fields() const;
};

// Limits that keep a damaged or hostile file from costing memory or time.
inline constexpr qint64 kMaxTemplateBytes = 256 * 1024;
inline constexpr int kMaxLineLength = 2000;
inline constexpr int kMaxColumns = 30;
inline constexpr int kMaxBlockLines = 100;
inline constexpr int kMaxPairsPerLine = 4;
inline constexpr int kMaxTextLength = 200;
inline constexpr double kMaxWidthMm = 500;

// Reads a template text. fileName names it in messages. Throws ReportError
// "fileName, line N: what is wrong" on anything it does not understand.
ReportTemplate parseTemplate(const QByteArray& bytes, const QString& fileName);
// Reads a template file; the messages name the file.
ReportTemplate readTemplate(const QString& path);

// A value as a format shows it; a value that is not a number stays as it is.
QString formatValue(const QString& value, Format format);

} // namespace reports
