#include "mainwindow/restorewindows.h"

#include "mainwindow/mainwindow.h"
#include "store/backup.h"
#include "store/collectionfolder.h"
#include "store/deleted.h"
#include "store/restore.h"
#include "store/storeerror.h"
#include "ui/hourglass.h"
#include "ui/messagebox.h"
#include "ui/placement.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace mainwindow {

namespace {

QTableWidget* makeTable(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* t = new QTableWidget(0, int(headers.size()), parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::ExtendedSelection);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

QTableWidgetItem* cell(const QString& text, const QVariant& key = {})
{
    auto* item = new QTableWidgetItem(text);
    if (key.isValid())
        item->setData(Qt::UserRole, key);
    return item;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QString when(const QDateTime& t)
{
    return t.isValid() ? QLocale().toString(t.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

// The rows chosen in a table, by the key of their first cell.
QList<qint64> chosenIn(const QTableWidget* t)
{
    QSet<int> rows;
    for (const QModelIndex& i : t->selectionModel()->selectedRows())
        rows.insert(i.row());
    QList<int> sorted(rows.begin(), rows.end());
    std::sort(sorted.begin(), sorted.end());
    QList<qint64> out;
    for (int r : sorted)
        out << t->item(r, 0)->data(Qt::UserRole).toLongLong();
    return out;
}

QString backupsFolder() { return store::appDir() + u'/' + QLatin1String(store::kBackupFolderName); }

} // namespace

DeletedWindow::DeletedWindow(MainWindow& main) : QWidget(&main, Qt::Window), m_main(main)
{
    setObjectName(QStringLiteral("Deleted"));
    setWindowTitle(QStringLiteral("Recently Deleted"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_table = makeTable(this, "DeletedTable",
                        {QStringLiteral("Number"), QStringLiteral("Country"), QStringLiteral("Denomination"),
                         QStringLiteral("Topic"), QStringLiteral("Deleted")});
    m_restore = button(this, "DeletedRestore", QStringLiteral("Restore"));
    m_purge = button(this, "DeletedPurge", QStringLiteral("Delete for Good"));
    auto* note = new QLabel(QStringLiteral("Deleted entries are kept for %1 days with their objects and photos.")
                                .arg(store::kDeletedKeptDays),
                            this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(note, 1);
    buttons->addWidget(m_restore);
    buttons->addWidget(m_purge);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    connect(m_restore, &QPushButton::clicked, this, &DeletedWindow::restoreChosen);
    connect(m_purge, &QPushButton::clicked, this, &DeletedWindow::purgeChosen);
    // A collection that cannot be written is only looked at.
    m_writable = m_main.collectionWritable();
    m_restore->setEnabled(m_writable);
    m_purge->setEnabled(m_writable);
    ui::placeBeside(this, QSize(620, 360), &m_main, false);
}

void DeletedWindow::reload()
{
    m_table->setRowCount(0);
    const auto db = m_main.mainRecordSet().database();
    if (!db)
        return;
    const QList<store::DeletedEntry> kept = store::deletedEntries(*db);
    m_table->setRowCount(int(kept.size()));
    for (int r = 0; r < kept.size(); ++r) {
        const store::DeletedEntry& e = kept[r];
        m_table->setItem(r, 0, cell(e.number, e.key));
        m_table->setItem(r, 1, cell(e.country));
        m_table->setItem(r, 2, cell(e.denomination));
        m_table->setItem(r, 3, cell(e.topic));
        m_table->setItem(r, 4, cell(when(e.deleted)));
    }
}

QList<qint64> DeletedWindow::chosenKeys() const { return chosenIn(m_table); }

void DeletedWindow::restoreChosen()
{
    const QList<qint64> keys = chosenKeys();
    if (keys.isEmpty() || !m_writable) {
        ui::notice(this, QStringLiteral("Choose the entries to restore first."));
        return;
    }
    if (!m_main.commitEntry())
        return;
    QList<store::Restored> done;
    try {
        ui::Hourglass busy;
        done = store::restoreDeleted(*m_main.mainRecordSet().database(), keys);
    } catch (const store::StoreError& e) {
        ui::defaultPointer();
        ui::message(this, e.message(), ui::Icon::Stop);
        reload();
        return;
    }
    QStringList moved;
    for (const store::Restored& r : done)
        if (r.newId != r.oldId)
            moved << QStringLiteral("The entry with ID %1 was restored with the ID %2: its ID had been taken.")
                         .arg(r.oldId)
                         .arg(r.newId);
    reload();
    if (!done.isEmpty())
        m_main.showEntry(done.last().newId);
    if (!moved.isEmpty())
        ui::notice(this, moved.join(u'\n'));
}

void DeletedWindow::purgeChosen()
{
    const QList<qint64> keys = chosenKeys();
    if (keys.isEmpty() || !m_writable) {
        ui::notice(this, QStringLiteral("Choose the entries to delete for good first."));
        return;
    }
    const QString text =
        keys.size() == 1
            ? QStringLiteral("Delete the chosen entry for good, with its object and photos? It cannot be restored.")
            : QStringLiteral("Delete the %1 chosen entries for good, with their objects and photos? They cannot be "
                             "restored.")
                  .arg(keys.size());
    if (!ui::confirm(this, text))
        return;
    try {
        ui::Hourglass busy;
        store::purgeDeleted(*m_main.mainRecordSet().database(), store::appDir(), keys);
    } catch (const store::StoreError& e) {
        ui::defaultPointer();
        ui::message(this, e.message(), ui::Icon::Stop);
    }
    reload();
}

RestoreWindow::RestoreWindow(MainWindow& main) : QWidget(&main, Qt::Window), m_main(main)
{
    setObjectName(QStringLiteral("Restore"));
    setWindowTitle(QStringLiteral("Restore from Backup"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_backups = makeTable(
        this, "BackupsTable",
        {QStringLiteral("Written"), QStringLiteral("Entries"), QStringLiteral("Size"), QStringLiteral("Check")});
    m_backups->setSelectionMode(QAbstractItemView::SingleSelection);
    m_look = button(this, "RestoreLook", QStringLiteral("Look at Entries"));
    m_whole = button(this, "RestoreWhole", QStringLiteral("Restore Whole Collection"));
    m_shown = new QLabel(this);
    m_shown->setObjectName(QStringLiteral("RestoreShown"));
    m_entries = makeTable(this, "BackupEntriesTable",
                          {QStringLiteral("ID"), QStringLiteral("Number"), QStringLiteral("Country"),
                           QStringLiteral("Denomination"), QStringLiteral("Topic"), QStringLiteral("In Collection")});
    m_chosen = button(this, "RestoreChosen", QStringLiteral("Restore Chosen Entries"));
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    top->addWidget(m_look);
    top->addWidget(m_whole);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_shown, 1);
    bottom->addWidget(m_chosen);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_backups, 2);
    layout->addLayout(top);
    layout->addWidget(m_entries, 3);
    layout->addLayout(bottom);
    connect(m_look, &QPushButton::clicked, this, &RestoreWindow::lookAtEntries);
    connect(m_whole, &QPushButton::clicked, this, &RestoreWindow::restoreWhole);
    connect(m_chosen, &QPushButton::clicked, this, &RestoreWindow::restoreChosen);
    connect(m_backups, &QTableWidget::cellDoubleClicked, this, &RestoreWindow::lookAtEntries);
    m_writable = m_main.collectionWritable();
    m_whole->setEnabled(m_writable);
    m_chosen->setEnabled(m_writable);
    reload();
    ui::placeBeside(this, QSize(680, 520), &m_main, false);
}

void RestoreWindow::reload()
{
    ui::Hourglass busy;
    const QList<store::BackupSummary> all = store::listBackups(backupsFolder());
    m_backups->setRowCount(int(all.size()));
    for (int r = 0; r < all.size(); ++r) {
        const store::BackupSummary& b = all[r];
        m_backups->setItem(r, 0, cell(when(b.written), b.folder));
        m_backups->setItem(r, 1, cell(b.entries < 0 ? QString() : QString::number(b.entries)));
        m_backups->setItem(r, 2, cell(QLocale().formattedDataSize(b.bytes)));
        m_backups->setItem(r, 3, cell(b.whole ? QStringLiteral("whole") : QStringLiteral("damaged: ") + b.problem));
    }
    if (!all.isEmpty())
        m_backups->selectRow(0);
}

QString RestoreWindow::chosenBackup() const
{
    const QModelIndexList rows = m_backups->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return {};
    return m_backups->item(rows.first().row(), 0)->data(Qt::UserRole).toString();
}

void RestoreWindow::lookAtEntries()
{
    const QString folder = chosenBackup();
    if (folder.isEmpty()) {
        ui::notice(this, QStringLiteral("Choose a backup first."));
        return;
    }
    m_entries->setRowCount(0);
    m_shownFolder.clear();
    m_shown->clear();
    QList<store::BackupEntry> list;
    try {
        ui::Hourglass busy;
        list = store::backupEntries(folder, m_main.mainRecordSet().database().get());
    } catch (const store::StoreError& e) {
        ui::defaultPointer();
        ui::message(this, e.message(), ui::Icon::Stop);
        return;
    }
    m_entries->setRowCount(int(list.size()));
    for (int r = 0; r < list.size(); ++r) {
        const store::BackupEntry& e = list[r];
        m_entries->setItem(r, 0, cell(QString::number(e.id), e.id));
        m_entries->setItem(r, 1, cell(e.number));
        m_entries->setItem(r, 2, cell(e.country));
        m_entries->setItem(r, 3, cell(e.denomination));
        m_entries->setItem(r, 4, cell(e.topic));
        m_entries->setItem(r, 5, cell(e.inCollection ? QStringLiteral("Yes") : QStringLiteral("Missing")));
    }
    m_shownFolder = folder;
    m_shown->setText(
        QStringLiteral("The entries of the backup of %1.").arg(m_backups->item(m_backups->currentRow(), 0)->text()));
}

void RestoreWindow::restoreWhole()
{
    const QString folder = chosenBackup();
    if (folder.isEmpty() || !m_writable) {
        ui::notice(this, QStringLiteral("Choose a backup first."));
        return;
    }
    const QString written = when(store::summarizeBackup(folder).written);
    if (!ui::confirm(this, QStringLiteral("Replace the whole collection with the backup of %1? The collection as it "
                                          "stands is kept as a backup of its own first.")
                               .arg(written)))
        return;
    QString kept;
    const bool done = m_main.replaceCollection([&] {
        ui::Hourglass busy;
        kept = store::restoreWholeCollection(store::appDir(), folder, QDateTime::currentDateTime());
    });
    reload();
    m_entries->setRowCount(0);
    m_shownFolder.clear();
    m_shown->clear();
    if (done)
        ui::notice(this, QStringLiteral("The collection was restored from the backup of %1. The collection as it was "
                                        "is kept in the backup \"%2\".")
                             .arg(written, QDir::toNativeSeparators(kept)));
}

void RestoreWindow::restoreChosen()
{
    const QList<qint64> ids = chosenIn(m_entries);
    if (ids.isEmpty() || m_shownFolder.isEmpty() || !m_writable) {
        ui::notice(this, QStringLiteral("Look at the entries of a backup and choose the ones to restore first."));
        return;
    }
    int present = 0;
    for (const QModelIndex& i : m_entries->selectionModel()->selectedRows())
        if (m_entries->item(i.row(), 5)->text() == u"Yes")
            ++present;
    if (present &&
        !ui::confirm(this, QStringLiteral("%1 of the chosen entries are in the collection: replace them with the "
                                          "backup's? The entries replaced are kept among the recently deleted.")
                               .arg(present)))
        return;
    if (!m_main.commitEntry())
        return;
    QList<store::Restored> done;
    try {
        ui::Hourglass busy;
        done = store::restoreChosenEntries(*m_main.mainRecordSet().database(), store::appDir(), m_shownFolder, ids,
                                           QDateTime::currentDateTime());
    } catch (const store::StoreError& e) {
        ui::defaultPointer();
        ui::message(this, e.message(), ui::Icon::Stop);
        return;
    }
    if (!done.isEmpty())
        m_main.showEntry(done.last().newId);
    lookAtEntries();
}

} // namespace mainwindow
