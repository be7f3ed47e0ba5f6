#include "mainwindow/mainwindow.h"

#include "browser/browsermodel.h"
#include "browser/browserwindow.h"
#include "browser/listing.h"
#include "dates/calendar.h"
#include "dates/datetexts.h"
#include "jet/jetimport.h"
#include "mainwindow/aboutbox.h"
#include "mainwindow/formlayout.h"
#include "mainwindow/helpviewer.h"
#include "mainwindow/places.h"
#include "mainwindow/restorewindows.h"
#include "mainwindow/splashwindow.h"
#include "mainwindow/widgets.h"
#include "objects/openobjectwindow.h"
#include "objects/photostore.h"
#include "objects/picturereader.h"
#include "photos/photoswindow.h"
#include "picklists/picklist.h"
#include "reports/printoptions.h"
#include "search/entryorder.h"
#include "search/searchcommands.h"
#include "statistics/statisticswindow.h"
#include "store/backup.h"
#include "store/collectionfolder.h"
#include "store/database.h"
#include "store/deleted.h"
#include "store/fields.h"
#include "store/picklisttable.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "store/texts.h"
#include "store/writable.h"
#include "transfer/copypaste.h"
#include "transfer/csvwindow.h"
#include "ui/banner.h"
#include "ui/bindings.h"
#include "ui/dialogform.h"
#include "ui/fonts.h"
#include "ui/hourglass.h"
#include "ui/menukeys.h"
#include "ui/messagebox.h"
#include "ui/modal.h"
#include "ui/pictures.h"
#include "ui/progresswindow.h"
#include "ui/textboxes.h"
#include "ui/twips.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLockFile>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

namespace mainwindow {

namespace {

const char* const kOrderQuery = "select * from ferlo order by ";

} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Collect"));
    setWindowTitle(QStringLiteral("Coin Tolvane"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    m_entries.setObjectName(QStringLiteral("Data1"));
    // After opening or a reorder the entries show as soon as the first of
    // their order are known; a command that needs the whole order before it
    // is there waits in the progress window, and Cancel leaves all as it was.
    m_entries.setOrderWaiter([this](store::RecordSet& rs) {
        ui::ProgressWindow wait(this, {.objectName = "orderProgress",
                                       .title = {},
                                       .label = QStringLiteral("Putting the entries in order..."),
                                       .modality = Qt::ApplicationModal,
                                       .showAfterMs = 300});
        wait.setRange(0, 0); // no measure of how far the sort has come
        while (!rs.waitForWholeOrder(50)) {
            if (wait.wasCanceled())
                return false;
            if (!wait.isVisible()) {
                // Until the window shows, the user's keys and clicks wait
                // their turn: no command may run inside this one.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                continue;
            }
            if (!wait.stepPermille(0))
                return false;
        }
        return true;
    });
    buildForm();
    buildMenus();
    ui::menuKeysFirst(this);
    bindFields();
    m_search = std::make_unique<search::SearchCommands>(*this);
    m_copyPaste = std::make_unique<transfer::CopyPaste>(*this);
    adjustSize();
    setFixedSize(sizeHint());
}

MainWindow::~MainWindow() { delete m_browser; }

void MainWindow::startDailyBackup(const QDateTime& now, std::function<void(const std::atomic<bool>&)> hook)
{
    m_backup = std::make_unique<DailyBackup>(this, store::appDir(), now, std::move(hook));
}

template <class F> bool MainWindow::run(F&& f)
{
    try {
        f();
        updatePageState();
        return true;
    } catch (const store::OrderWaitCancelled&) {
        // The user stopped the wait for the entries' order: nothing changed.
        ui::defaultPointer();
        updatePageState();
        return false;
    } catch (const store::StoreError& e) {
        ui::defaultPointer();
        updatePageState();
        ui::message(this, e.message(), ui::Icon::Stop);
        return false;
    }
}

bool MainWindow::load(bool showSplash)
{
    if (showSplash) {
        SplashWindow intro;
        ui::runModal(intro);
    }
    // One copy of the program per collection: a second one would write
    // beside the first. A lock left by a crashed copy is stale and taken over.
    if (!takeLock())
        return false;
    if (!jet::convertIfNeeded(this))
        return false;
    m_banner->setPixmap(QPixmap::fromImage(objects::readPicture(store::appFile(QStringLiteral("Binder32.bmp")), {})));
    const bool ok = run([this] {
        store::checkEntriesFile(store::appFile(QString::fromLatin1(store::kEntriesFileName)));
        store::checkDataFile(store::appFile(QString::fromLatin1(store::kDataFileName)));
        m_entries.setDatabaseName(store::appFile(QString::fromLatin1(store::kEntriesFileName)));
        m_entries.setRecordSource(QString::fromLatin1(kOrderQuery) + u"Number");
        m_entries.refresh();
        m_entries.moveFirst();
        search::setEntryOrderField(QStringLiteral("Number"));
    });
    if (!ok)
        return false;
    // The photos table, in a collection made before photos, and the photo
    // files a run that ended while writing or removing one left behind: no
    // other copy writes now, since the lock is held.
    try {
        // Entries deleted more than a month ago go for good first (once a
        // backup holds them, at a start whose clock looks right), so that
        // the clearing below finds their photo files unlisted too.
        store::purgeExpired(*m_entries.database(), store::appDir(), QDateTime::currentDateTimeUtc());
    } catch (const store::UserError&) {
        // A collection that cannot be written keeps them until one that can.
    }
    QString cleared;
    try {
        objects::PhotoStore photos(m_entries.database());
        cleared = photos.clearingNotice(
            photos.clearUnreferenced(store::appDir() + u'/' + QLatin1String(store::kBackupFolderName)));
    } catch (const store::UserError&) {
        // A collection that cannot take the table shows its entries all the
        // same; its photos are refused when added.
    }
    // Said once a start: the files set aside are named at the start that moved them.
    if (!cleared.isEmpty())
        ui::message(this, cleared);
    showDetails();
    fieldBox(QStringLiteral("Number"))->setFocus();
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    return true;
}

QString MainWindow::fieldText(const QString& field) const
{
    if (const ui::TextBinding* b = m_boxBindings.value(field))
        return b->text();
    QWidget* w = fieldBox(field);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return ui::boxText(e);
    if (auto* m = qobject_cast<ui::LimitedTextEdit*>(w))
        return m->text();
    return {};
}

void MainWindow::setFieldText(const QString& field, const QString& text)
{
    if (ui::TextBinding* b = m_boxBindings.value(field)) {
        b->put(text);
        return;
    }
    QWidget* w = fieldBox(field);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        ui::showWhole(e, text);
    else if (auto* m = qobject_cast<ui::LimitedTextEdit*>(w))
        m->setText(text);
}

bool MainWindow::commitEntry()
{
    if (m_committing)
        return true;
    m_committing = true;
    const bool ok = run([this] { m_entries.commitBoundFields(); });
    m_committing = false;
    return ok;
}

bool MainWindow::detailsShown() const { return !m_details->isHidden(); }

void MainWindow::updatePageState()
{
    // With no entry to show (an empty collection) there is nothing to type
    // into until an entry is added.
    const bool has = m_entries.hasCurrent();
    m_details->setEnabled(has);
    m_info->setEnabled(has);
}

void MainWindow::showDetails()
{
    m_details->show();
    m_info->hide();
    fieldBox(QStringLiteral("Topic"))->setFocus();
    QFont bold = m_detailsTab->font();
    bold.setBold(true);
    QFont plain = bold;
    plain.setBold(false);
    m_detailsTab->setFont(bold);
    ui::setTextColour(m_detailsTab, Qt::white);
    m_infoTab->setFont(plain);
    ui::setTextColour(m_infoTab, ui::kGrey);
}

void MainWindow::showInfoNotes()
{
    m_details->hide();
    m_info->show();
    QFont bold = m_infoTab->font();
    bold.setBold(true);
    QFont plain = bold;
    plain.setBold(false);
    m_detailsTab->setFont(plain);
    ui::setTextColour(m_detailsTab, ui::kGrey);
    m_infoTab->setFont(bold);
    ui::setTextColour(m_infoTab, Qt::white);
    fieldBox(QStringLiteral("Varieties"))->setFocus();
}

void MainWindow::firstEntry()
{
    run([this] {
        ui::Hourglass busy;
        m_entries.moveFirst();
    });
}

void MainWindow::lastEntry()
{
    run([this] {
        ui::Hourglass busy;
        m_entries.moveLast();
    });
}

void MainWindow::nextEntry()
{
    run([this] {
        ui::Hourglass busy;
        m_entries.moveNext();
        if (m_entries.eof()) {
            m_entries.movePrevious();
            ui::notice(this, QStringLiteral("No Further Entries"));
        }
    });
}

void MainWindow::previousEntry()
{
    run([this] {
        ui::Hourglass busy;
        m_entries.movePrevious();
        if (m_entries.bof()) {
            m_entries.moveNext();
            ui::notice(this, QStringLiteral("No Previous Entries"));
        }
    });
}

void MainWindow::addEntry()
{
    run([this] {
        ui::Hourglass busy;
        m_entries.moveLast();
        m_entries.addNew();
        setFieldText(QStringLiteral("ferlo"), QStringLiteral("Ferlo"));
        setFieldText(QStringLiteral("Copy"), QStringLiteral("No"));
        m_entries.moveLast();
    });
}

void MainWindow::deleteEntry()
{
    run([this] {
        // An empty collection has nothing to delete either.
        if (m_entries.recordCount() <= 1) {
            ui::notice(this, QStringLiteral("Last record cannot be deleted - change details"));
            return;
        }
        if (!ui::confirm(this, QStringLiteral("Delete current entry")))
            return;
        ui::Hourglass busy;
        m_entries.commitBoundFields();
        m_entries.deleteCurrent();
        m_entries.moveFirst();
        m_entries.commitBoundFields();
    });
}

void MainWindow::browseCollection()
{
    // The browser shows the file: the entry shown is saved first, as before
    // any other window opens.
    if (!commitEntry())
        return;
    if (!m_browser) {
        const bool ok = run([this] { m_browser = new browser::BrowserWindow(*this); });
        if (!ok)
            return;
        m_browser->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_browser->show();
    m_browser->raise();
    m_browser->activateWindow();
}

void MainWindow::showStatistics()
{
    if (!commitEntry())
        return;
    // A double click on a group shows its entries in the browser.
    run([this] {
        statistics::openStatistics(*this, [this](const browser::FieldCondition& group) {
            browseCollection();
            if (m_browser)
                m_browser->showOnly(group);
        });
    });
}

void MainWindow::showDeleted()
{
    if (!commitEntry())
        return;
    auto* w = findChild<DeletedWindow*>(QStringLiteral("Deleted"), Qt::FindDirectChildrenOnly);
    if (!w && !run([&] { w = new DeletedWindow(*this); }))
        return;
    w->reload();
    w->show();
    w->raise();
    w->activateWindow();
}

void MainWindow::showRestore()
{
    if (!commitEntry())
        return;
    auto* w = findChild<RestoreWindow*>(QStringLiteral("Restore"), Qt::FindDirectChildrenOnly);
    if (!w && !run([&] { w = new RestoreWindow(*this); }))
        return;
    w->show();
    w->raise();
    w->activateWindow();
}

void MainWindow::showEntry(qint64 id)
{
    updateEntryOrder();
    run([&] {
        m_entries.findFirst(QStringLiteral("ID = %1").arg(id));
        if (m_entries.noMatch())
            m_entries.moveFirst();
    });
}

bool MainWindow::replaceCollection(const std::function<void()>& change)
{
    if (!commitEntry())
        return false;
    // Nothing may read or write the files while they are replaced.
    if (m_browser) {
        m_browser->close();
        delete m_browser;
    }
    if (auto* w = findChild<QWidget*>(QStringLiteral("Statistics"), Qt::FindDirectChildrenOnly)) {
        w->close();
        delete w;
    }
    if (auto* w = findChild<DeletedWindow*>(QStringLiteral("Deleted"), Qt::FindDirectChildrenOnly))
        w->close();
    m_entries.close();
    const bool changed = run([&] { change(); });
    // Read again whichever way it went: the collection as it now stands.
    run([this] {
        m_entries.refresh();
        m_entries.moveFirst();
    });
    return changed;
}

bool MainWindow::collectionWritable() const
{
    const QString dir = store::appDir();
    return store::mayWrite(dir) && store::mayWrite(dir + u'/' + QLatin1String(store::kEntriesFileName)) &&
           store::mayWrite(dir + u'/' + QLatin1String(store::kDataFileName));
}

void MainWindow::showPhotos()
{
    // A photo belongs to a saved entry: a new one is saved first.
    if (!commitEntry())
        return;
    run([this] {
        const bool fresh = !findChild<photos::PhotosWindow*>(QStringLiteral("Photos"), Qt::FindDirectChildrenOnly);
        photos::PhotosWindow* w = photos::openPhotos(*this);
        // The browser's picture column shows the photos as they are now.
        if (fresh)
            connect(w, &photos::PhotosWindow::photosChanged, this, [this](qint64 entry) {
                if (m_browser)
                    m_browser->model().forgetPicture(entry);
            });
    });
}

void MainWindow::countEntries()
{
    run([this] {
        m_entries.moveLast();
        const int n = m_entries.recordCount();
        ui::notice(this, QStringLiteral("Number of entries  ") + QString::number(n));
        m_entries.moveFirst();
    });
}

void MainWindow::updateEntryOrder()
{
    run([this] {
        ui::Hourglass busy;
        m_entries.commitBoundFields();
        m_entries.moveFirst();
        m_entries.refresh();
        m_entries.moveFirst();
    });
}

bool MainWindow::endSaving()
{
    // Both ways out save the entry shown. A save that fails has been reported;
    // the window stays open with the edit in it unless the user chooses to
    // leave without it.
    const bool saved = run([this] {
        m_entries.commitBoundFields();
        m_entries.moveFirst();
    });
    return saved ||
           ui::confirm(this,
                       QStringLiteral("The changes to this entry could not be saved. End the program without them?"));
}

void MainWindow::exitCollection()
{
    if (!ui::confirm(this, QStringLiteral("Exit Tolvane")))
        return;
    if (!endSaving())
        return;
    m_ending = true;
    close();
}

void MainWindow::switchCollection(const QString& folder)
{
    if (folder.isEmpty() || !endSaving())
        return;
    m_startOn = folder;
    m_ending = true;
    close();
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    if (m_ending || endSaving()) {
        m_ending = true;
        e->accept();
        // The backup reads the files on its own connections: it ends first
        // (what it wrote is removed when it had not finished).
        if (m_backup)
            m_backup->stop();
        // The browser reads the file too: it goes first, so that the file
        // can be settled below.
        if (m_browser) {
            m_browser->close();
            delete m_browser;
        }
        // So does the Photos window: its store holds the file open.
        if (auto* w = findChild<photos::PhotosWindow*>(QStringLiteral("Photos"), Qt::FindDirectChildrenOnly)) {
            w->close();
            delete w;
        }
        // Each file is left whole on its own, without the log beside it, so
        // that a copy of the two files is a copy of the collection.
        m_entries.close();
        store::Database::settle(store::appFile(QString::fromLatin1(store::kEntriesFileName)));
        store::Database::settle(store::appFile(QString::fromLatin1(store::kDataFileName)));
        // The collection is let go before another copy is started on one.
        if (m_lock)
            m_lock->unlock();
        if (!m_startOn.isEmpty() && !startOn(m_startOn))
            ui::message(this,
                        QStringLiteral("Coin Tolvane could not be started again on \"%1\". Start it with that folder: "
                                       "tolvane \"%1\"")
                            .arg(QDir::toNativeSeparators(m_startOn)),
                        ui::Icon::Stop);
    } else {
        e->ignore();
    }
}

bool MainWindow::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        ui::defaultPointer();
    else if (e->type() == QEvent::WindowDeactivate && !m_ending && m_entries.isOpen())
        commitEntry();
    return QMainWindow::event(e);
}

} // namespace mainwindow
