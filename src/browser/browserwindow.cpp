/*
 * Wraps a BrowserModel in a window with a filter line, a bar for a one-group condition, the table
 * and a count line. Typing is applied to the model after a short pause. Header clicks sort, a
 * right-click chooses columns, and Return or a double click finds the entry in the host's main
 * window. Writes announced by WriteNotifier for the "ferlo" table of the same file are passed to
 * the model, and activating the window checks for writes by other programs. Geometry, columns,
 * widths and sort are kept in the "Browser" settings group. Columns and sort are restored before
 * the first build and widths after it.
 */
#include "browser/browserwindow.h"

#include "browser/browsermodel.h"
#include "browser/columns.h"
#include "browser/csvwriter.h"
#include "store/recordset.h"
#include "store/storeerror.h"
#include "ui/entryhost.h"
#include "ui/filedialog.h"
#include "ui/hourglass.h"
#include "ui/messagebox.h"
#include "ui/placement.h"
#include "ui/reported.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace browser {

namespace {

// Settings group shared by saveSettings, restoreSettings and restoreWidths.
const QString kGroup = QStringLiteral("Browser");

} // namespace

// Throws StoreError before building any widget when the main record set has no open database.
BrowserWindow::BrowserWindow(ui::EntryHost& host, QWidget* parent) : QWidget(parent, Qt::Window), m_host(host)
{
    setObjectName(QStringLiteral("Browser"));
    setWindowTitle(QStringLiteral("Collection"));
    const auto& db = host.mainRecordSet().database();
    if (!db)
        throw store::StoreError(QStringLiteral("The collection is not open."));
    // The model uses the same database object as the main record set.
    m_model = std::make_unique<BrowserModel>(db);
    m_model->setObjectIcon(style()->standardIcon(QStyle::SP_FileIcon));

    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Show entries containing:"), this);
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("BrowserFilter"));
    m_filter->setClearButtonEnabled(true);
    m_filter->setToolTip(QStringLiteral(
        "Every word must be found in one of the entry's fields, shown or not; case and accents do not count"));
    label->setBuddy(m_filter);
    m_export = new QPushButton(QStringLiteral("Export shown entries..."), this);
    m_export->setObjectName(QStringLiteral("BrowserExport"));
    top->addWidget(label);
    top->addWidget(m_filter, 1);
    top->addWidget(m_export);

    // Shown while the list holds one group of entries only.
    auto* only = new QHBoxLayout;
    m_condition = new QLabel(this);
    m_condition->setObjectName(QStringLiteral("BrowserCondition"));
    m_showAll = new QToolButton(this);
    m_showAll->setObjectName(QStringLiteral("BrowserShowAll"));
    m_showAll->setText(QStringLiteral("Show all entries"));
    only->addWidget(m_condition, 1);
    only->addWidget(m_showAll);
    m_condition->hide();
    m_showAll->hide();

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("BrowserTable"));
    m_table->setModel(m_model.get());
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    // Room for an obverse and a reverse side by side.
    m_table->setIconSize(QSize(2 * Thumbnails::kSize, Thumbnails::kSize));
    m_table->verticalHeader()->hide();
    // Rows of one height: the view then never measures a million of them.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height comes from the thumbnail size, so a thumbnail fits in each row.
    m_table->verticalHeader()->setDefaultSectionSize(Thumbnails::kSize + 4);
    m_table->horizontalHeader()->setSectionsMovable(false);
    m_table->horizontalHeader()->setSectionsClickable(true);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSortIndicatorShown(true);
    m_table->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->horizontalHeader()->setToolTip(QStringLiteral("Click to sort; right-click to choose the columns"));

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("BrowserCount"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(only);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_count);

    // Each change restarts the single-shot timer, so the filter runs only once typing has paused
    // for 200 ms, or at once on Return.
    m_filterPause = new QTimer(this);
    m_filterPause->setSingleShot(true);
    m_filterPause->setInterval(200);
    connect(m_filterPause, &QTimer::timeout, this, &BrowserWindow::applyFilter);
    connect(m_filter, &QLineEdit::textChanged, m_filterPause, qOverload<>(&QTimer::start));
    connect(m_filter, &QLineEdit::returnPressed, this, &BrowserWindow::applyFilter);
    // Clicking the current sort field while it is ascending gives descending; every other click
    // gives ascending. For example, a first click on a heading sorts up, a second down, a third up
    // again.
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const QStringList fields = m_model->fields();
        if (section < 0 || section >= fields.size())
            return;
        const QString& field = fields[section];
        // A second click on the same heading turns the order round.
        const bool descending = field == m_model->listing().sortField() && !m_model->listing().descending();
        // The sort runs inside runReported, whose result other callers here use as success.
        ui::runReported(this, [&] {
            ui::Hourglass busy;
            m_model->sortByField(field, descending);
        });
        showSortIndicator();
        saveSettings();
    });
    // A right-click on the headings opens the column menu at the click.
    connect(m_table->horizontalHeader(), &QHeaderView::customContextMenuRequested, this, &BrowserWindow::chooseColumns);
    // A double click, or Return on the current row, as for any list.
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { showInMainWindow(i.row()); });
    // The filter turns Return and Enter on the table into showInMainWindow.
    m_table->installEventFilter(this);
    connect(m_export, &QPushButton::clicked, this, &BrowserWindow::exportShown);
    connect(m_showAll, &QToolButton::clicked, this, &BrowserWindow::showAll);
    connect(m_model.get(), &BrowserModel::listChanged, this, &BrowserWindow::updateCountLine);
    // The first screen stays shown when the worker fails; only the message is added.
    connect(m_model.get(), &BrowserModel::buildFailed, this,
            [this](const QString& why) { ui::message(this, why, ui::Icon::Stop); });

    // Captured by the write handlers, which ignore notices about any other file.
    const QString file = db->path();
    auto& writes = store::WriteNotifier::instance();
    connect(&writes, &store::WriteNotifier::aboutToWrite, this,
            [this, file](const QString& f, const QString& table, qint64 key) {
                // The model only notes the coming write; whether it acts depends on the list being
                // whole.
                if (f == file && table == u"ferlo")
                    ui::runReported(this, [&] { m_model->beforeWrite(key); });
            });
    connect(&writes, &store::WriteNotifier::written, this,
            [this, file](const QString& f, const QString& table, qint64 key, store::WriteNotifier::Write what) {
                if (f != file || table != u"ferlo")
                    return;
                // Added and Deleted map one to one; every other kind of write counts as Changed.
                const Listing::Write w = what == store::WriteNotifier::Write::Added     ? Listing::Write::Added
                                         : what == store::WriteNotifier::Write::Deleted ? Listing::Write::Deleted
                                                                                        : Listing::Write::Changed;
                ui::runReported(this, [&] { m_model->afterWrite(key, w); });
            });
    connect(&writes, &store::WriteNotifier::rewritten, this, [this, file](const QString& f, const QString& table) {
        // Compared with sameFile rather than by string as the two handlers above do. A rewritten
        // table reloads the whole list.
        if (table != u"ferlo" || !store::WriteNotifier::sameFile(f, file))
            return;
        ui::runReported(this, [this] {
            ui::Hourglass busy;
            m_model->reload();
        });
    });

    // Resized to the wished size first, so restored geometry, when present, overrides it.
    const QSize wished(900, 520);
    resize(wished);
    // Columns and sort come from the settings before the first build, so that build already uses
    // them.
    const bool remembered = restoreSettings();
    {
        ui::Hourglass busy;
        m_model->setFilter(QString()); // builds the list
    }
    // The widths are restored after the build, so resizeColumnsToContents has rows to measure.
    restoreWidths();
    showSortIndicator();
    updateCountLine();
    // Connected only now, so the widths set while restoring do not save settings midway.
    connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { saveSettings(); });
    ui::placeBeside(this, wished, m_host.hostWindow(), remembered);
}

BrowserWindow::~BrowserWindow() = default;

// Stops a pending timer, so Return and the timeout do not apply the same text twice. Text equal to
// the current filter causes no rebuild.
void BrowserWindow::applyFilter()
{
    m_filterPause->stop();
    if (m_filter->text() == m_model->listing().filterText())
        return;
    ui::runReported(this, [this] {
        ui::Hourglass busy;
        m_model->setFilter(m_filter->text());
    });
}

void BrowserWindow::updateCountLine()
{
    // Counts are shown at once. The money totals read "..." until the list is complete, because
    // they come with the whole list.
    const Listing& l = m_model->listing();
    // The totals come with the whole list, a moment after the first screen.
    const auto money = [&](const store::MoneySum& sum) {
        return l.complete() ? moneyText(sum) : QStringLiteral("...");
    };
    m_count->setText(QStringLiteral("%1 of %2 entries      Purchase Value: %3      Current Value: %4")
                         .arg(QLocale().toString(l.size()), QLocale().toString(l.total()), money(l.totals().purchase),
                              money(l.totals().presentDay)));
}

void BrowserWindow::showSortIndicator()
{
    // When the sort field is not shown, indexOf gives -1, and no heading carries the indicator.
    const qsizetype col = m_model->fields().indexOf(m_model->listing().sortField());
    QHeaderView* h = m_table->horizontalHeader();
    h->setSortIndicator(int(col), m_model->listing().descending() ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Returns false for a row out of range, for an edit that could not be saved, or when runReported
// reports failure. Otherwise it finds the row's ID in the main record set and raises the main
// window.
bool BrowserWindow::showInMainWindow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return false;
    // Leaving the entry shown there is a move like any other: its edit is
    // saved first, and a save that fails keeps it there.
    if (!m_host.commitEntry())
        return false;
    return ui::runReported(this, [&] {
        // A row without a key makes completeNow wait for the whole list; it throws if the build
        // failed.
        if (m_model->keyAt(row) < 0)
            m_model->completeNow(); // a row below the first screen, before the list is whole
        const qint64 key = m_model->keyAt(row);
        // Only the ID field of this one row is read, whatever columns are shown.
        const auto values = m_model->listing().readRows(row, 1, {QStringLiteral("ID")});
        const QVariant id = values.empty() ? QVariant() : values.front().value(0);
        store::RecordSet& rs = m_host.mainRecordSet();
        if (!id.isNull())
            rs.findFirst(u"ID = " + QString::number(id.toLongLong()));
        // A row with no ID, or an ID the main record set does not find, gives a notice and leaves
        // the main window where it is.
        if (id.isNull() || rs.noMatch()) {
            ui::notice(this,
                       QStringLiteral("This entry is not among the entries the main window shows (key %1).").arg(key));
            return;
        }
        QWidget* w = m_host.hostWindow();
        w->raise();
        w->activateWindow();
    });
}

// The condition bar and its button appear only when the condition was applied without error;
// otherwise both are hidden again.
void BrowserWindow::showOnly(const FieldCondition& condition)
{
    const bool done = ui::runReported(this, [&] {
        ui::Hourglass busy;
        m_model->setCondition(condition);
    });
    m_condition->setText(done ? QStringLiteral("Only the entries of %1").arg(condition.caption) : QString());
    m_condition->setVisible(done);
    m_showAll->setVisible(done);
    updateCountLine();
}

// Clears the condition and hides the bar whether or not the rebuild succeeded.
void BrowserWindow::showAll()
{
    ui::runReported(this, [&] {
        ui::Hourglass busy;
        m_model->setCondition(std::nullopt);
    });
    m_condition->hide();
    m_showAll->hide();
    updateCountLine();
}

QStringList BrowserWindow::shownFields() const { return m_model->fields(); }

// The model may drop unknown fields or fall back to defaults, so the indicator is placed after the
// change and the result is saved.
void BrowserWindow::setShownFields(const QStringList& fields)
{
    ui::runReported(this, [&] { m_model->setFields(fields); });
    showSortIndicator();
    updateCountLine();
    saveSettings();
}

// Lists every field, checked where shown, with a last item for the default columns. QMenu toggles
// a checkable action before exec returns, so isChecked below is the new state.
void BrowserWindow::chooseColumns(const QPoint& at)
{
    QMenu menu(this);
    const QStringList shown = m_model->fields();
    for (const QString& f : allFields()) {
        QAction* a = menu.addAction(captionOf(f));
        a->setCheckable(true);
        a->setChecked(shown.contains(f));
        a->setData(f);
    }
    menu.addSeparator();
    QAction* reset = menu.addAction(QStringLiteral("Default columns"));
    QAction* chosen = menu.exec(m_table->horizontalHeader()->mapToGlobal(at));
    if (!chosen)
        return;
    if (chosen == reset) {
        setShownFields(defaultColumns());
        return;
    }
    QStringList next = shown;
    const QString f = chosen->data().toString();
    if (chosen->isChecked()) {
        // In the order of the field table, among the ones shown.
        const QStringList all = allFields();
        // Walks the shown fields while they come earlier in the field table than the chosen one.
        // With all = [A, B, C, D], shown [A, D] and C chosen, A (0) < C (2) moves on, D (3) stops,
        // and C goes in at 1, giving [A, C, D].
        qsizetype at = 0;
        while (at < next.size() && all.indexOf(next[at]) < all.indexOf(f))
            ++at;
        next.insert(at, f);
    } else if (next.size() > 1) {
        next.removeAll(f);
    }
    setShownFields(next);
}

bool BrowserWindow::exportShown()
{
    const QString path =
        ui::chooseSaveFile(this, QStringLiteral("Export shown entries"), QStringLiteral("Collection.csv"),
                           QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (path.isEmpty())
        return false;
    return exportTo(path);
}

// The whole list must be built first; a failed build returns false. Every field is written, not
// only the shown ones. busy.done() comes before any message box, so the error is not shown under
// the busy cursor.
bool BrowserWindow::exportTo(const QString& path)
{
    ui::Hourglass busy;
    if (!ui::runReported(this, [this] { m_model->completeNow(); }))
        return false;
    const QString error = writeCsv(path, m_model->listing(), allFields());
    busy.done();
    if (!error.isEmpty()) {
        ui::message(this, error, ui::Icon::Stop);
        return false;
    }
    return true;
}

// Widths are saved by column position, so restoreWidths matches them by position to the restored
// columns.
void BrowserWindow::saveSettings() const
{
    QSettings s;
    s.beginGroup(kGroup);
    s.setValue(QStringLiteral("geometry"), saveGeometry());
    s.setValue(QStringLiteral("columns"), m_model->fields());
    QVariantList widths;
    for (int i = 0; i < m_model->columnCount(); ++i)
        widths << m_table->columnWidth(i);
    s.setValue(QStringLiteral("widths"), widths);
    s.setValue(QStringLiteral("sort"), m_model->listing().sortField());
    s.setValue(QStringLiteral("descending"), m_model->listing().descending());
}

bool BrowserWindow::restoreSettings()
{
    QSettings s;
    s.beginGroup(kGroup);
    // restoreGeometry runs only when a geometry was stored; its result tells the caller whether
    // the window was placed.
    const bool placed =
        s.contains(QStringLiteral("geometry")) && restoreGeometry(s.value(QStringLiteral("geometry")).toByteArray());
    if (s.contains(QStringLiteral("columns")))
        m_model->setFields(s.value(QStringLiteral("columns")).toStringList());
    // Sorting by Number ascending when nothing is stored. setSort only sets the recipe; the build
    // in the constructor applies it.
    m_model->listing().setSort(s.value(QStringLiteral("sort"), QStringLiteral("Number")).toString(),
                               s.value(QStringLiteral("descending"), false).toBool());
    return placed;
}

void BrowserWindow::restoreWidths()
{
    QSettings s;
    s.beginGroup(kGroup);
    const QVariantList widths = s.value(QStringLiteral("widths")).toList();
    // Columns are first fitted to their contents. Saved widths then override them, but only those
    // between 1 and 3999 and only for existing columns.
    m_table->resizeColumnsToContents();
    for (int i = 0; i < widths.size() && i < m_model->columnCount(); ++i)
        if (const int w = widths[i].toInt(); w > 0 && w < 4000)
            m_table->setColumnWidth(i, w);
}

bool BrowserWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_table && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_table->currentIndex().isValid()) {
            showInMainWindow(m_table->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

// On activation or show, the file's data version decides whether the list is reloaded.
bool BrowserWindow::event(QEvent* e)
{
    // Another program's writes tell no one: the file says, when the window
    // is next looked at, whether it changed since the list was read.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show)
        ui::runReported(this, [this] { m_model->followOutsideWrites(); });
    return QWidget::event(e);
}

// Settings are saved again on close, so the final geometry is kept.
void BrowserWindow::closeEvent(QCloseEvent* e)
{
    saveSettings();
    e->accept();
}

} // namespace browser
