/*
 * Counts the collection held by the host's main record set into a Tally and shows it three ways: a
 * sortable table fed by StatisticsModel through a StatisticsSorter proxy, a totals line under it,
 * and a chart beside it. The combo boxes pick the grouping, the measure and the chart kind. A
 * change of grouping rescans the file, while a change of measure only changes the model and
 * redraws the chart. Single writes are followed as they happen: the old row is read before the
 * write, then its figures are taken off and the new ones added. Bulk rewrites, and a changed data
 * version of the file, cause a full recount. Choices, sort order, splitter and geometry are kept
 * in QSettings and restored before any signal is connected.
 */
#include "statistics/statisticswindow.h"

#include "browser/csvwriter.h"
#include "browser/listing.h"
#include "statistics/statisticsmodel.h"
#include "store/collectionfolder.h"
#include "store/database.h"
#include "store/exporttarget.h"
#include "store/recordset.h"
#include "store/storeerror.h"
#include "store/texts.h"
#include "transfer/csvio.h"
#include "ui/entryhost.h"
#include "ui/filedialog.h"
#include "ui/hourglass.h"
#include "ui/messagebox.h"
#include "ui/modal.h"
#include "ui/placement.h"
#include "ui/reported.h"

#include <QBuffer>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QSvgGenerator>
#include <QTableView>
#include <QTextOption>
#include <QVBoxLayout>

namespace statistics {

namespace {

// Settings group that holds every value saveSettings writes and restoreSettings reads.
const QString kGroup = QStringLiteral("Statistics");

// Adds the captions in definition order, so a combo index i always stands for defs[i]; the lookups
// such as kGroupings[currentIndex] depend on this.
template <class Def> void fill(QComboBox* box, const Def& defs)
{
    for (const auto& d : defs)
        box->addItem(store::latin1(d.caption));
}

// Draws the rows of the table in the view's order, in columns across the
// width, from the top of area; as many as fit. Returns how many were drawn,
// and the height used in used.
int drawRows(QPainter& p, const QRectF& area, const QList<QStringList>& rows, double points, bool draw, double& used)
{
    // The group column takes 30% of the width and the rest is split evenly among the figure
    // columns. For example, a width of 1000 with five figure columns gives 300 for the group and
    // 140 for each figure. Each cell is then narrowed by the width of two spaces, which leaves a
    // gap between columns.
    QFont font = p.font();
    font.setPointSizeF(points);
    QFont bold = font;
    bold.setBold(true);
    const double groupWidth = area.width() * 0.3;
    const double figureWidth = (area.width() - groupWidth) / double(StatisticsModel::ColumnCount - 1);
    const double gap = QFontMetricsF(font, p.device()).horizontalAdvance(QStringLiteral("  "));
    double y = area.top();
    int drawn = 0;
    // A long name or heading is wrapped in its column, between words where
    // it can be, never cut.
    QTextOption left(Qt::AlignLeft | Qt::AlignTop);
    left.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextOption right = left;
    right.setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Maps a column index to its cell at a given top and height; column 0 is left-aligned, the
    // figures right-aligned.
    const auto cell = [&](int c, double top, double height) {
        return c == 0 ? QRectF(area.left(), top, groupWidth - gap, height)
                      : QRectF(area.left() + groupWidth + (c - 1) * figureWidth, top, figureWidth - gap, height);
    };
    for (int r = 0; r < rows.size(); ++r) {
        // The heading row and the totals row are bold.
        const bool strong = r == 0 || r == rows.size() - 1;
        p.setFont(strong ? bold : font);
        // A row is as tall as one line of its font or as its tallest wrapped cell. The cells are
        // measured with a height of 1e9, so the measure is never limited by the height.
        double height = QFontMetricsF(p.font(), p.device()).height();
        for (int c = 0; c < rows[r].size(); ++c)
            height = std::max(height, p.boundingRect(cell(c, 0, 1e9), rows[r][c], c == 0 ? left : right).height());
        // The first row that does not fit ends the loop, so only a leading run of rows is counted.
        // With draw false this only measures, which the type-size search in printTo relies on.
        if (y + height > area.bottom())
            break;
        if (draw) {
            for (int c = 0; c < rows[r].size(); ++c)
                p.drawText(cell(c, y, height), rows[r][c], c == 0 ? left : right);
            // Draws a rule under the heading and another under the row before the totals, which
            // sets the totals apart.
            if (r == 0 || r == rows.size() - 2)
                p.drawLine(QPointF(area.left(), y + height), QPointF(area.right(), y + height));
        }
        // Rows are spaced 1.15 times their height, and the spacing after the last row is included
        // in used.
        y += height * 1.15;
        ++drawn;
    }
    used = y - area.top();
    return drawn;
}

} // namespace

// Builds the widgets, restores the saved choices, counts once, and only then connects the signals,
// so the restored choices cause no extra recount. A missing collection throws before anything is
// counted.
StatisticsWindow::StatisticsWindow(ui::EntryHost& host, BrowseGroup browse, QWidget* parent)
    : QWidget(parent, Qt::Window), m_host(host), m_browse(std::move(browse))
{
    setObjectName(QStringLiteral("Statistics"));
    setWindowTitle(QStringLiteral("Statistics"));
    if (!database())
        throw store::StoreError(QStringLiteral("The collection is not open."));
    m_model = std::make_unique<StatisticsModel>();
    // The sorter sorts on SortRole, so figures sort by value rather than by their shown text.
    m_sorter = new StatisticsSorter(this);
    m_sorter->setSourceModel(m_model.get());
    m_sorter->setSortRole(StatisticsModel::SortRole);

    m_group = new QComboBox(this);
    m_group->setObjectName(QStringLiteral("StatsGroup"));
    fill(m_group, kGroupings);
    m_measure = new QComboBox(this);
    m_measure->setObjectName(QStringLiteral("StatsMeasure"));
    fill(m_measure, kMeasures);
    m_chartKind = new QComboBox(this);
    m_chartKind->setObjectName(QStringLiteral("StatsChartKind"));
    fill(m_chartKind, kChartKinds);
    auto* groupLabel = new QLabel(QStringLiteral("&Group by:"), this);
    groupLabel->setBuddy(m_group);
    auto* measureLabel = new QLabel(QStringLiteral("&Measure:"), this);
    measureLabel->setBuddy(m_measure);
    measureLabel->setToolTip(QStringLiteral("What the share and the chart are taken of"));
    auto* chartLabel = new QLabel(QStringLiteral("C&hart:"), this);
    chartLabel->setBuddy(m_chartKind);
    m_saveChart = new QPushButton(QStringLiteral("Save Chart..."), this);
    m_saveChart->setObjectName(QStringLiteral("StatsSaveChart"));
    m_export = new QPushButton(QStringLiteral("Export Table..."), this);
    m_export->setObjectName(QStringLiteral("StatsExport"));
    m_print = new QPushButton(QStringLiteral("Print..."), this);
    m_print->setObjectName(QStringLiteral("StatsPrint"));
    auto* top = new QHBoxLayout;
    top->addWidget(groupLabel);
    top->addWidget(m_group);
    top->addSpacing(12);
    top->addWidget(measureLabel);
    top->addWidget(m_measure);
    top->addSpacing(12);
    top->addWidget(chartLabel);
    top->addWidget(m_chartKind);
    top->addStretch(1);
    // The buttons in a row of their own below, so that the window fits a
    // small screen at twice the scale.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_saveChart);
    buttons->addWidget(m_export);
    buttons->addWidget(m_print);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("StatsTable"));
    m_table->setModel(m_sorter);
    m_table->setSortingEnabled(true);
    // Default order is by entries, largest first; restoreSettings may replace it with the
    // remembered column and direction.
    m_table->sortByColumn(StatisticsModel::EntriesColumn, Qt::DescendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of one text line plus 6 pixels, which matches word wrap being off.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setToolTip(QStringLiteral("Double-click a group to browse its entries"));
    m_totals = new QLabel(this);
    m_totals->setObjectName(QStringLiteral("StatsTotals"));
    m_totals->setWordWrap(true);
    m_totals->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_chart = new QChartView(this);
    m_chart->setObjectName(QStringLiteral("StatsChart"));
    m_chart->setRenderHint(QPainter::Antialiasing);
    m_chart->setMinimumSize(320, 240);

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_table, 1);
    leftLayout->addWidget(m_totals);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("StatsSplitter"));
    m_splitter->addWidget(left);
    m_splitter->addWidget(m_chart);
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 2);
    m_splitter->setChildrenCollapsible(false);
    // Initial split of the 1100-pixel width; a remembered splitter state replaces it.
    m_splitter->setSizes({680, 420});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_splitter, 1);
    layout->addLayout(buttons);

    // The wished size is applied before the restore, so it stays only when no geometry was
    // remembered. It is also given to placeBeside along with whether a place was restored.
    const QSize wished(1100, 560);
    resize(wished);
    const bool remembered = restoreSettings();
    {
        // The hourglass is scoped to the count, so it is gone before the columns are sized.
        ui::Hourglass busy;
        countAll();
    }
    m_table->resizeColumnsToContents();

    // A new grouping changes which groups exist, so the whole file is scanned again and the
    // columns resized.
    connect(m_group, &QComboBox::currentIndexChanged, this, [this] {
        if (m_restoring)
            return;
        recount();
        m_table->resizeColumnsToContents();
        saveSettings();
    });
    // Only the measure changes, so the tally is kept; the model's share figures and the chart
    // follow the new measure.
    connect(m_measure, &QComboBox::currentIndexChanged, this, [this] {
        if (m_restoring)
            return;
        m_model->setMeasure(kMeasures[size_t(std::max(m_measure->currentIndex(), 0))].measure);
        ui::runReported(this, [this] { drawChart(); });
        saveSettings();
    });
    // A chart by year or decade may need a scan of its own in newChart, which is why this one
    // shows the hourglass.
    connect(m_chartKind, &QComboBox::currentIndexChanged, this, [this] {
        if (m_restoring)
            return;
        ui::runReported(this, [this] {
            ui::Hourglass busy;
            drawChart();
        });
        saveSettings();
    });
    // Sort order and splitter are saved as soon as they change, not only on close.
    connect(m_table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this] { saveSettings(); });
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { saveSettings(); });
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { browseRow(i.row()); });
    connect(m_saveChart, &QPushButton::clicked, this, &StatisticsWindow::saveChart);
    connect(m_export, &QPushButton::clicked, this, &StatisticsWindow::exportTable);
    connect(m_print, &QPushButton::clicked, this, &StatisticsWindow::print);

    // Every save, add and delete, whichever window makes it, changes the
    // groups of the entry written, and only those.
    auto& writes = store::WriteNotifier::instance();
    // Before an entry is written, its current row is read into each tally's pending rows, so the
    // old figures can be taken off after the write. Notices for other files or tables are ignored.
    connect(&writes, &store::WriteNotifier::aboutToWrite, this,
            [this](const QString& file, const QString& table, qint64 key) {
                const auto db = database();
                if (!db || file != db->path() || table != store::latin1(store::kEntriesTable))
                    return;
                ui::runReported(this, [&] {
                    m_tally->beforeWrite(*db, key);
                    if (m_timeTally)
                        m_timeTally->beforeWrite(*db, key);
                });
            });
    // After the write the old figures are taken off and the new row, if any, added. The data
    // version is recorded so that checkOutsideWrites does not take this program's own write for an
    // outside one.
    connect(&writes, &store::WriteNotifier::written, this,
            [this](const QString& file, const QString& table, qint64 key, store::WriteNotifier::Write what) {
                const auto db = database();
                if (!db || file != db->path() || table != store::latin1(store::kEntriesTable))
                    return;
                ui::runReported(this, [&] {
                    m_tally->afterWrite(*db, key, what);
                    if (m_timeTally)
                        m_timeTally->afterWrite(*db, key, what);
                    m_dataVersion = db->dataVersion();
                    m_model->tallyChanged();
                    showFigures();
                });
            });
    // Rows written together (entries put back, an import) are counted again.
    connect(&writes, &store::WriteNotifier::rewritten, this, [this](const QString& file, const QString& table) {
        const auto db = database();
        if (db && table == store::latin1(store::kEntriesTable) && store::WriteNotifier::sameFile(file, db->path()))
            recount();
    });
    // Writes made by another program tell no one: the file says whether
    // anything changed since it was counted.
    connect(&m_host.mainRecordSet(), &store::RecordSet::currentChanged, this, &StatisticsWindow::checkOutsideWrites);
    ui::placeBeside(this, wished, m_host.hostWindow(), remembered);
}

// Also saves when the window is destroyed along with the main window, without a close event of its
// own.
StatisticsWindow::~StatisticsWindow()
{
    // Gone with the main window, without a close of its own: its size and
    // place are kept all the same.
    saveSettings();
    // The table's view goes before the model it shows.
    m_table->setModel(nullptr);
    // m_model is destroyed with the members, before ~QWidget deletes the child sorter. Detaching
    // here keeps the sorter from ever pointing at a model that is already gone.
    m_sorter->setSourceModel(nullptr);
}

std::shared_ptr<store::Database> StatisticsWindow::database() const
{
    // The main window's connection, asked for each time: the window keeps
    // none of its own, so the file is left alone when the main window lets
    // it go.
    return m_host.mainRecordSet().database();
}

// Folder of the open collection file, or the application folder when none is open.
QString StatisticsWindow::collectionFolder() const
{
    const auto db = database();
    return db ? QFileInfo(db->path()).absolutePath() : store::appDir();
}

// A new tally is scanned completely before it replaces the old one. If the scan throws, the old
// tally and the model are left as they were. The model is given the new pointer before the old
// tally is freed. The tally over time is dropped, since it described the file as it was.
void StatisticsWindow::countAll()
{
    const auto db = database();
    if (!db)
        throw store::StoreError(QStringLiteral("The collection is not open."));
    const Grouping g = kGroupings[size_t(std::max(m_group->currentIndex(), 0))].grouping;
    auto tally = std::make_unique<Tally>(g);
    tally->scan(*db);
    m_timeTally.reset(); // made again by the chart when it needs one
    m_model->setMeasure(kMeasures[size_t(std::max(m_measure->currentIndex(), 0))].measure);
    m_model->setTally(tally.get());
    m_tally = std::move(tally);
    m_dataVersion = db->dataVersion();
    showFigures();
}

// Full recount with the busy cursor; errors go through runReported.
void StatisticsWindow::recount()
{
    ui::runReported(this, [this] {
        ui::Hourglass busy;
        countAll();
    });
}

// Recounts only when the file's data version differs from the one recorded at the last count or
// followed write. It does nothing before the first count or when no collection is open.
void StatisticsWindow::checkOutsideWrites()
{
    const auto db = database();
    if (!db || !m_tally)
        return;
    ui::runReported(this, [&] {
        if (db->dataVersion() != m_dataVersion) {
            ui::Hourglass busy;
            countAll();
        }
    });
}

// Refreshes the totals line and the chart from m_tally; the table follows the model on its own.
void StatisticsWindow::showFigures()
{
    m_totals->setText(totalsText(*m_tally));
    drawChart();
}

// The new chart is set before the old one is deleted. The view releases ownership of its previous
// chart, so without the delete each redraw would leak one.
void StatisticsWindow::drawChart()
{
    QChart* chart = newChart();
    QChart* old = m_chart->chart();
    m_chart->setChart(chart);
    delete old;
}

// Year and decade charts use a second tally by that period, whatever the table's grouping. It is
// scanned only when it is missing or of the other period, and otherwise reused and kept current by
// the write handlers. Other kinds chart m_tally and drop the period tally.
QChart* StatisticsWindow::newChart()
{
    const ChartKind kind = kChartKinds[size_t(std::max(m_chartKind->currentIndex(), 0))].kind;
    const Measure measure = m_model->measure();
    QChart* chart = nullptr;
    if (kind == ChartKind::ByYear || kind == ChartKind::ByDecade) {
        const Grouping want = kind == ChartKind::ByYear ? Grouping::Year : Grouping::Decade;
        if (!m_timeTally || m_timeTally->grouping() != want) {
            const auto db = database();
            if (!db)
                throw store::StoreError(QStringLiteral("The collection is not open."));
            auto time = std::make_unique<Tally>(want);
            time->scan(*db);
            m_timeTally = std::move(time);
        }
        chart = timeChart(*m_timeTally, measure);
    } else {
        m_timeTally.reset();
        chart = groupChart(*m_tally, measure, kind);
    }
    return chart;
}

// Selects the combo entry of the grouping. A real change fires currentIndexChanged, which
// recounts; an unknown grouping leaves the choice as it is.
void StatisticsWindow::setGrouping(Grouping g)
{
    for (size_t i = 0; i < kGroupings.size(); ++i)
        if (kGroupings[i].grouping == g)
            m_group->setCurrentIndex(int(i));
}

void StatisticsWindow::setMeasure(Measure m)
{
    for (size_t i = 0; i < kMeasures.size(); ++i)
        if (kMeasures[i].measure == m)
            m_measure->setCurrentIndex(int(i));
}

void StatisticsWindow::setChartKind(ChartKind k)
{
    for (size_t i = 0; i < kChartKinds.size(); ++i)
        if (kChartKinds[i].kind == k)
            m_chartKind->setCurrentIndex(int(i));
}

// The row is in sorted order. GroupRole gives the group's index in the tally, and -1 stands for no
// valid row. The browser's condition uses memberTest with the group's key, so it matches values by
// the same folding or year parsing the tally used.
void StatisticsWindow::browseRow(int row)
{
    const QModelIndex at = m_sorter->index(row, 0);
    const int g = at.isValid() ? at.data(StatisticsModel::GroupRole).toInt() : -1;
    if (g < 0 || !m_browse)
        return;
    const Group& group = m_tally->groups()[size_t(g)];
    const GroupingDef& def = groupingDef(m_tally->grouping());
    browser::FieldCondition condition;
    condition.field = store::latin1(def.field);
    condition.caption = store::latin1(def.caption) + QStringLiteral(": ") + group.name;
    condition.test = memberTest(def.grouping, group.key);
    m_browse(condition);
}

// Heading used for printing, taken from the caption of the current grouping.
QString StatisticsWindow::title() const
{
    return QStringLiteral("The collection by %1").arg(store::latin1(groupingDef(m_tally->grouping()).caption));
}

// An empty path means the dialog was cancelled; nothing is written and false is returned.
bool StatisticsWindow::saveChart()
{
    const QString path = ui::chooseFile(this, {.kind = ui::FileRequest::Kind::Save,
                                               .caption = QStringLiteral("Save Chart"),
                                               .dir = QStringLiteral("Chart.png"),
                                               .filter = QStringLiteral("PNG pictures (*.png);;SVG drawings (*.svg)"),
                                               .defaultSuffix = QStringLiteral("png")});
    if (path.isEmpty())
        return false;
    return saveChartTo(path);
}

// The picture is made in memory first, so a failure to render leaves no partial file. Only then is
// it handed to writeTargetFile. A suffix of "svg" in any case gives a drawing; any other suffix
// gives PNG.
bool StatisticsWindow::saveChartTo(const QString& path)
{
    const auto failed = [&](const QString& why) {
        ui::message(
            this, QStringLiteral("The chart could not be saved to \"%1\": %2").arg(QDir::toNativeSeparators(path), why),
            ui::Icon::Stop);
        return false;
    };
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (QFileInfo(path).suffix().compare(u"svg", Qt::CaseInsensitive) == 0) {
        // Drawn as lines and texts, so that it stays sharp at any size.
        const QSize size = m_chart->viewport()->size();
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(), size));
        svg.setTitle(m_chart->chart()->title());
        QPainter p;
        if (!p.begin(&svg))
            return failed(QStringLiteral("the drawing could not be made."));
        // Renders the view's visible scene at the viewport's size into the SVG painter; the cast
        // reaches QGraphicsView::render.
        static_cast<QGraphicsView*>(m_chart)->render(&p, QRectF(QPointF(), QSizeF(size)), m_chart->viewport()->rect());
        p.end();
    } else if (!m_chart->grab().save(&buffer, "PNG")) {
        return failed(QStringLiteral("the picture could not be made."));
    }
    if (const QString why = store::writeTargetFile(path, collectionFolder(), bytes); !why.isEmpty())
        return failed(why);
    return true;
}

bool StatisticsWindow::exportTable()
{
    const QString path = ui::chooseFile(this, {.kind = ui::FileRequest::Kind::Save,
                                               .caption = QStringLiteral("Export Table"),
                                               .dir = QStringLiteral("Statistics.csv"),
                                               .filter = QStringLiteral("CSV files (*.csv);;All files (*)"),
                                               .defaultSuffix = QStringLiteral("csv")});
    if (path.isEmpty())
        return false;
    return exportTableTo(path);
}

bool StatisticsWindow::exportTableTo(const QString& path)
{
    // The rows in the order shown, the whole collection last; figures
    // without thousands' separators, so that a spreadsheet reads them as
    // numbers.
    QByteArray out = "\xEF\xBB\xBF";
    out += transfer::csv::record(m_model->headings());
    for (int r = 0; r < m_sorter->rowCount(); ++r)
        out += transfer::csv::record(m_model->rowTexts(m_sorter->mapToSource(m_sorter->index(r, 0)).row(), true));
    out += transfer::csv::record(m_model->totalsTexts(true));
    if (const QString why = store::writeTargetFile(path, collectionFolder(), out); !why.isEmpty()) {
        ui::message(
            this,
            QStringLiteral("The table could not be written to \"%1\": %2").arg(QDir::toNativeSeparators(path), why),
            ui::Icon::Stop);
        return false;
    }
    return true;
}

bool StatisticsWindow::print()
{
    // High resolution makes printer.width() and height() large device-pixel counts, which is why
    // sizes below are derived from DPI.
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("statisticsPrintDialog"));
    dialog.setWindowTitle(QStringLiteral("Print Statistics"));
    if (!ui::runModal(dialog))
        return false;
    return printTo(printer);
}

// Lays out a single page: a bold 14-point title with the date, the chart in the top 42% of the
// page, the table fitted below, and a note of up to three lines at the foot.
bool StatisticsWindow::printTo(QPrinter& printer)
{
    printer.setDocName(title());
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    QPainter p;
    if (!p.begin(&printer)) {
        ui::message(this, QStringLiteral("The statistics could not be printed: the printer cannot be used."),
                    ui::Icon::Stop);
        return false;
    }
    const QRectF area(0, 0, printer.width(), printer.height());
    // Device pixels per millimetre, used for the small gaps.
    const double mm = printer.logicalDpiY() / 25.4;

    // The title and the day, then the chart, then the table below it.
    QFont font = p.font();
    font.setPointSizeF(14);
    font.setBold(true);
    p.setFont(font);
    const QFontMetricsF titleMetrics(font, &printer);
    const QString heading =
        title() + QStringLiteral(", ") + QLocale().toString(QDate::currentDate(), QLocale::LongFormat);
    p.drawText(QRectF(area.left(), area.top(), area.width(), titleMetrics.height() * 2),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, heading);
    // The table starts 1.6 title lines down, even though the title box allows two lines for a
    // wrapped heading.
    double y = area.top() + titleMetrics.height() * 1.6;

    // The chart drawn afresh in the shape of its place on the page, laid
    // out as on a screen of that shape.
    const QRectF chartArea(area.left(), y, area.width(), area.height() * 0.42);
    {
        QGraphicsScene scene;
        QChart* chart = newChart();
        scene.addItem(chart); // the scene owns it now
        // The chart is laid out at a width of 720 with the page area's shape, then scaled into it,
        // so fonts and legend keep screen proportions. For example, an area of 2000 by 1000 lays
        // out at 720 by 360.
        const QSizeF layoutSize(720, 720 * chartArea.height() / chartArea.width());
        chart->resize(layoutSize);
        scene.render(&p, chartArea, QRectF(QPointF(), layoutSize));
    }
    y = chartArea.bottom() + 4 * mm;

    QList<QStringList> rows;
    rows << m_model->headings();
    for (int r = 0; r < m_sorter->rowCount(); ++r)
        rows << m_model->rowTexts(m_sorter->mapToSource(m_sorter->index(r, 0)).row(), false);
    rows << m_model->totalsTexts(false);
    QFont notes = p.font();
    notes.setBold(false);
    notes.setPointSizeF(7);
    const QFontMetricsF noteMetrics(notes, &printer);
    // Keeps the totals text from its third line on.
    const QString note = totalsText(*m_tally).section(u'\n', 2); // what the figures count
    // The table may use the height left after keeping three note lines at the bottom.
    const QRectF tableArea(area.left(), y, area.width(), area.bottom() - y - noteMetrics.height() * 3);
    // The largest type at which every row fits the page, down to a size
    // still read easily; beyond that the rows that fit and a word on the rest.
    double points = 8;
    double used = 0;
    // Measures without drawing, from 8 points down in half-point steps. It stops at the first size
    // where every row fits, or at 5 points whatever fits.
    while (points > 5 && drawRows(p, tableArea, rows, points, false, used) < rows.size())
        points -= 0.5;
    // drawRows takes its fonts from the painter's current font, so the plain notes font is its
    // base.
    p.setFont(notes);
    int drawn = drawRows(p, tableArea, rows, points, true, used);
    QString end = note;
    if (drawn < rows.size()) {
        // The totals line belongs at the end whatever else does not fit.
        drawn = drawRows(p, tableArea, rows.mid(0, drawn - 1) << rows.last(), points, true, used);
        // The count of missing groups is the full row count less the rows drawn, since both lists
        // hold the heading and the totals. For example, 50 rows with 30 drawn reports 20 groups.
        end = QStringLiteral("%1 more groups did not fit on the page; Export Table... writes every group. ")
                  .arg(rows.size() - drawn) +
              note;
    }
    p.setFont(notes);
    // The note goes 1 mm below the last row drawn, as measured by drawRows.
    p.drawText(QRectF(area.left(), tableArea.top() + used + mm, area.width(), noteMetrics.height() * 3),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, end);
    // The result of ending the painter is returned as whether the page was printed.
    return p.end();
}

bool StatisticsWindow::event(QEvent* e)
{
    // Coming forward or being shown is when writes by another program are looked for.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show)
        checkOutsideWrites();
    return QWidget::event(e);
}

void StatisticsWindow::saveSettings() const
{
    // Nothing is saved while a restore is setting the widgets, so a half-restored state is never
    // written.
    if (m_restoring)
        return;
    QSettings s;
    s.beginGroup(kGroup);
    s.setValue(QStringLiteral("geometry"), saveGeometry());
    s.setValue(QStringLiteral("splitter"), m_splitter->saveState());
    // Combo choices are stored by their captions, which restoreSettings finds again with findText.
    s.setValue(QStringLiteral("groupBy"), m_group->currentText());
    s.setValue(QStringLiteral("measure"), m_measure->currentText());
    s.setValue(QStringLiteral("chart"), m_chartKind->currentText());
    s.setValue(QStringLiteral("sortColumn"), m_table->horizontalHeader()->sortIndicatorSection());
    s.setValue(QStringLiteral("descending"), m_table->horizontalHeader()->sortIndicatorOrder() == Qt::DescendingOrder);
}

// A remembered choice whose caption no longer exists leaves the combo as it is. A sort column
// outside the model's columns is ignored. Only a present and accepted geometry counts as placed.
bool StatisticsWindow::restoreSettings()
{
    m_restoring = true;
    QSettings s;
    s.beginGroup(kGroup);
    const bool placed =
        s.contains(QStringLiteral("geometry")) && restoreGeometry(s.value(QStringLiteral("geometry")).toByteArray());
    if (s.contains(QStringLiteral("splitter")))
        m_splitter->restoreState(s.value(QStringLiteral("splitter")).toByteArray());
    const auto choose = [&](QComboBox* box, const QString& key) {
        const int i = box->findText(s.value(key).toString());
        if (i >= 0)
            box->setCurrentIndex(i);
    };
    choose(m_group, QStringLiteral("groupBy"));
    choose(m_measure, QStringLiteral("measure"));
    choose(m_chartKind, QStringLiteral("chart"));
    if (s.contains(QStringLiteral("sortColumn"))) {
        const int column = s.value(QStringLiteral("sortColumn")).toInt();
        if (column >= 0 && column < StatisticsModel::ColumnCount)
            m_table->sortByColumn(column, s.value(QStringLiteral("descending")).toBool() ? Qt::DescendingOrder
                                                                                         : Qt::AscendingOrder);
    }
    m_restoring = false;
    return placed;
}

// Settings are saved on every close; the window is then deleted because of WA_DeleteOnClose.
void StatisticsWindow::closeEvent(QCloseEvent* e)
{
    saveSettings();
    e->accept();
}

// At most one statistics window is looked for among the direct children of the host window, by its
// object name. Closing deletes it, so the next call builds and counts a new one, and that
// construction may throw.
StatisticsWindow* openStatistics(ui::EntryHost& host, StatisticsWindow::BrowseGroup browse)
{
    QWidget* owner = host.hostWindow();
    auto* w = owner->findChild<StatisticsWindow*>(QStringLiteral("Statistics"), Qt::FindDirectChildrenOnly);
    if (!w) {
        w = new StatisticsWindow(host, std::move(browse), owner);
        w->setAttribute(Qt::WA_DeleteOnClose);
    }
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

} // namespace statistics
