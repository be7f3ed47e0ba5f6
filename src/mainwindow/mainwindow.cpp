#include "mainwindow/mainwindow.h"

#include "browser/browserwindow.h"
#include "browser/listing.h"
#include "dates/calendar.h"
#include "dates/datetexts.h"
#include "jet/jetimport.h"
#include "mainwindow/aboutbox.h"
#include "mainwindow/formlayout.h"
#include "mainwindow/helpviewer.h"
#include "mainwindow/places.h"
#include "mainwindow/splashwindow.h"
#include "mainwindow/widgets.h"
#include "objects/openobjectwindow.h"
#include "picklists/picklist.h"
#include "reports/printoptions.h"
#include "search/entryorder.h"
#include "search/searchcommands.h"
#include "statistics/statisticswindow.h"
#include "store/collectionfolder.h"
#include "store/database.h"
#include "store/fields.h"
#include "store/picklisttable.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "store/texts.h"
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
#include "ui/picturereader.h"
#include "ui/pictures.h"
#include "ui/textboxes.h"
#include "ui/twips.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLineEdit>
#include <QLockFile>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

namespace mainwindow {

namespace {

const QColor kBlue(0x00, 0x00, 0xFF);

const char* const kOrderQuery = "select * from ferlo order by ";

} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Collect"));
    setWindowTitle(QStringLiteral("Coin Tolvane"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    m_entries.setObjectName(QStringLiteral("Data1"));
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

void MainWindow::buildForm()
{
    auto* central = new Backdrop(this);
    central->setObjectName(QStringLiteral("CollectForm"));
    central->setFixedSize(ui::twipsSize(9360, 6030));
    setCentralWidget(central);

    m_banner = new ui::Banner(central);
    m_banner->setObjectName(QStringLiteral("Image1"));
    m_banner->setGeometry(ui::twipsRect(360, -120, 8655, 975));

    auto* add = new ClickLabel(QStringLiteral("Add"), central);
    add->setObjectName(QStringLiteral("Label35"));
    add->setAlignment(Qt::AlignCenter);
    add->setGeometry(ui::twipsRect(0, 180, 9360, 420));
    QFont addFont = add->font();
    addFont.setPointSizeF(14);
    addFont.setBold(true);
    add->setFont(addFont);
    ui::setTextColour(add, Qt::white);
    add->setCursor(Qt::PointingHandCursor);
    add->setToolTip(QStringLiteral("Add an entry"));
    connect(add, &ClickLabel::clicked, this, &MainWindow::addEntry);

    // Tabs first, so that the pages cover their upper part.
    auto* detailsShape = new TabShape(QColor(0x80, 0x00, 0x00), central);
    detailsShape->setObjectName(QStringLiteral("Shape2"));
    detailsShape->setGeometry(ui::twipsRect(360, 5400, 1455, 540));
    auto* infoShape = new TabShape(QColor(0x80, 0x80, 0x00), central);
    infoShape->setObjectName(QStringLiteral("Shape3"));
    infoShape->setGeometry(ui::twipsRect(1800, 5400, 1575, 540));
    m_detailsTab = new ClickLabel(QStringLiteral("Details"), central);
    m_detailsTab->setObjectName(QStringLiteral("Label25"));
    m_detailsTab->setGeometry(ui::twipsRect(360, 5655, 1455, 285));
    m_infoTab = new ClickLabel(QStringLiteral("Info / Notes"), central);
    m_infoTab->setObjectName(QStringLiteral("Label24"));
    m_infoTab->setGeometry(ui::twipsRect(1800, 5655, 1575, 285));
    for (QLabel* l : {m_detailsTab, m_infoTab}) {
        l->setAlignment(Qt::AlignCenter);
        l->setCursor(Qt::PointingHandCursor);
    }
    connect(static_cast<ClickLabel*>(m_detailsTab), &ClickLabel::clicked, this, &MainWindow::showDetails);
    connect(static_cast<ClickLabel*>(m_infoTab), &ClickLabel::clicked, this, &MainWindow::showInfoNotes);

    m_details = new QWidget(central);
    m_details->setObjectName(QStringLiteral("Picture8"));
    m_info = new QWidget(central);
    m_info->setObjectName(QStringLiteral("Picture7"));
    for (QWidget* page : {m_details, m_info}) {
        page->setGeometry(ui::twipsRect(360, 720, 8655, 4935));
        ui::setBackground(page, ui::kGrey);
        // Captions and boxes share the narrow face that shows every field's
        // widest value whole in the box the layout gives it.
        page->setFont(ui::boxFont());
    }

    const auto pageOf = [this](Page p) { return p == Page::Details ? m_details : m_info; };

    for (const Caption& c : kCaptions) {
        auto* l = new QLabel(store::latin1(c.text), pageOf(c.page));
        l->setGeometry(ui::twipsRect(c.x, c.y, c.w, kBoxH));
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        ui::setTextColour(l, kBlue);
    }
    // The blue rule between the description and the measures.
    auto* rule = new QFrame(m_details);
    rule->setObjectName(QStringLiteral("Line1"));
    rule->setGeometry(ui::twipsRect(120, row(11) - 45, 8415, 15));
    ui::setBackground(rule, kBlue);

    for (const Box& b : kBoxes) {
        const QString name = store::latin1(b.control);
        QWidget* page = pageOf(b.page);
        QWidget* w = nullptr;
        switch (b.role) {
        case Role::FieldBox: {
            const FieldBox* f = fieldBoxOf(b.control);
            w = ui::makeFieldBox(f->kind, store::entryField(f->field)->width, page);
            m_fieldBoxes.insert(store::latin1(f->field), w);
            break;
        }
        case Role::CopyFlag:
            m_copyFlag = new CopyFlag(page);
            w = m_copyFlag;
            break;
        case Role::ListButton:
        case Role::CalendarButton: {
            auto* button = new QToolButton(page);
            const bool calendar = b.role == Role::CalendarButton;
            button->setIcon(calendar ? ui::pictures::calendarPage() : ui::pictures::folder());
            button->setToolTip(calendar ? QStringLiteral("Choose the date from the calendar")
                                        : QStringLiteral("Choose from the list"));
            button->setAutoRaise(false);
            connect(button, &QToolButton::clicked, this, [this, &b] { openChooser(b); });
            w = button;
            break;
        }
        }
        w->setObjectName(name);
        w->setGeometry(ui::twipsRect(b.x, b.y, b.w, b.h));
        m_controls.insert(name, w);
    }
    // The boxes that have no place on a page: the Copy flag's field, the
    // sortable date texts and the marker.
    for (const FieldBox& f : kFieldBoxes) {
        if (m_fieldBoxes.contains(store::latin1(f.field)))
            continue;
        QWidget* w = ui::makeFieldBox(f.kind, store::entryField(f.field)->width, pageOf(f.page));
        w->setObjectName(store::latin1(f.control));
        m_fieldBoxes.insert(store::latin1(f.field), w);
    }
    ui::setTextColour(fieldBox(QStringLiteral("Number")), QColor(0xFF, 0x00, 0x00));
    auto* copyBox = static_cast<QLineEdit*>(fieldBox(QStringLiteral("Copy")));
    connect(copyBox, &QLineEdit::textChanged, m_copyFlag, &CopyFlag::showValue);
    connect(m_copyFlag, &CopyFlag::toggleRequested, this,
            [copyBox] { copyBox->setText(copyBox->text() == u"Yes" ? QStringLiteral("No") : QStringLiteral("Yes")); });

    // The arrows stand in front of the pages.
    auto* prev = new ClickLabel(central);
    prev->setObjectName(QStringLiteral("Picture5"));
    prev->setPixmap(ui::pictures::arrowUpLeft());
    prev->setAlignment(Qt::AlignCenter);
    prev->setGeometry(ui::twipsRect(360, 720 + 4935 - 330, 390, 330));
    prev->setToolTip(QStringLiteral("Previous entry"));
    connect(prev, &ClickLabel::clicked, this, &MainWindow::previousEntry);
    auto* next = new ClickLabel(central);
    next->setObjectName(QStringLiteral("Picture4"));
    next->setPixmap(ui::pictures::arrowUpRight());
    next->setAlignment(Qt::AlignCenter);
    next->setGeometry(ui::twipsRect(360 + 8655 - 345, 720 + 4935 - 330, 345, 330));
    next->setToolTip(QStringLiteral("Next entry"));
    connect(next, &ClickLabel::clicked, this, &MainWindow::nextEntry);
    for (QWidget* w : {static_cast<QWidget*>(prev), static_cast<QWidget*>(next)})
        w->raise();

    const auto chain = [this](const auto& order) {
        for (size_t i = 0; i + 1 < order.size(); ++i)
            QWidget::setTabOrder(m_controls.value(store::latin1(order[i])),
                                 m_controls.value(store::latin1(order[i + 1])));
    };
    chain(kDetailsTabOrder);
    chain(kInfoTabOrder);

    m_info->hide();
    updatePageState();
}

void MainWindow::openChooser(const Box& b)
{
    if (!commitEntry())
        return;
    if (b.role == Role::ListButton) {
        if (const store::PickList* list = store::pickListFor(b.field))
            picklists::openPickList(*this, *list);
        return;
    }
    for (const dates::DatePair& pair : dates::kDatePairs)
        if (pair.display == b.field)
            dates::openCalendar(*this, pair);
}

void MainWindow::buildMenus()
{
    struct Item {
        const char* name;
        const char* caption;
        QKeySequence key;
        void (MainWindow::*slot)();
    };
    const auto addMenu = [this](const char* name, const char* caption, std::initializer_list<Item> items) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(caption));
        menu->setObjectName(QString::fromLatin1(name));
        for (const Item& it : items) {
            if (QByteArray(it.caption) == "-") {
                QAction* sep = menu->addSeparator();
                sep->setObjectName(QString::fromLatin1(it.name));
                continue;
            }
            QAction* a = menu->addAction(QString::fromUtf8(it.caption));
            a->setObjectName(QString::fromLatin1(it.name));
            a->setShortcut(it.key);
            a->setShortcutContext(Qt::WindowShortcut);
            if (it.slot)
                connect(a, &QAction::triggered, this, it.slot);
        }
        return menu;
    };

    addMenu("mnufile", "&File",
            {{"mnudetails", "&Details Tab", QKeySequence(Qt::Key_F2), &MainWindow::showDetails},
             {"mnutracks", "&Info / Notes Tab", QKeySequence(Qt::Key_F3), &MainWindow::showInfoNotes},
             {"lineobj", "-", {}, nullptr},
             {"mnusound", "&Objects (Pictures / Sounds etc.)", QKeySequence(Qt::Key_F4), nullptr},
             {"line1", "-", {}, nullptr},
             {"mnuprintview", "&Print/View Reports", QKeySequence(Qt::Key_F11), nullptr},
             {"linecollection", "-", {}, nullptr},
             {"mnubackup", "&Back Up Collection...", {}, nullptr},
             {"mnuimportcsv", "I&mport from CSV...", {}, nullptr},
             {"mnuexportcsv", "E&xport to CSV...", {}, nullptr},
             {"lineprints", "-", {}, nullptr},
             {"mnuexit", "&Exit Collection", QKeySequence(Qt::CTRL | Qt::Key_E), &MainWindow::exitCollection}});
    addMenu("mnucontrols", "&Controls",
            {{"mnuadd", "&Add entry", QKeySequence(Qt::CTRL | Qt::Key_A), &MainWindow::addEntry},
             {"mnulineh", "-", {}, nullptr},
             {"mnufirst", "&First entry", QKeySequence(Qt::CTRL | Qt::Key_F), &MainWindow::firstEntry},
             {"mnulast", "&Last entry", QKeySequence(Qt::CTRL | Qt::Key_L), &MainWindow::lastEntry},
             {"mnunext", "&Next entry", QKeySequence(Qt::CTRL | Qt::Key_N), &MainWindow::nextEntry},
             {"mnuprev", "&Previous entry", QKeySequence(Qt::CTRL | Qt::Key_P), &MainWindow::previousEntry},
             {"mnuline", "-", {}, nullptr},
             {"mnudel", "&Delete entry", QKeySequence(Qt::CTRL | Qt::Key_D), &MainWindow::deleteEntry}});
    addMenu("mnuedit", "&Edit",
            {{"mnuoptions", "&Options", {}, nullptr},
             {"lineopt", "-", {}, nullptr},
             {"mnucopyentry", "&Copy Entry", {}, nullptr},
             {"linecc", "-", {}, nullptr},
             {"mnueditpaste", "&Paste Entry", {}, nullptr}});
    addMenu("mnuutils", "&Search",
            {{"mnusrchoptions", "&Options", QKeySequence(Qt::CTRL | Qt::Key_O), nullptr},
             {"linee", "-", {}, nullptr},
             {"mnussearch", "&Previous Entry", QKeySequence(Qt::Key_F8), nullptr},
             {"mnucsearch", "&Next Entry", QKeySequence(Qt::Key_F9), nullptr},
             {"linegoto", "-", {}, nullptr},
             {"mnugoto", "&Goto", QKeySequence(Qt::CTRL | Qt::Key_G), nullptr}});
    addMenu("mnutools", "&Tools",
            {{"mnunoentry", "&Number of Entries", {}, &MainWindow::countEntries},
             {"lineorder", "-", {}, nullptr},
             {"mnuchangeorder", "&Change Entry Order", {}, nullptr},
             {"mnuupdateeo", "&Update Entry Order", QKeySequence(Qt::CTRL | Qt::Key_U), &MainWindow::updateEntryOrder},
             {"linebrowse", "-", {}, nullptr},
             {"mnubrowse", "&Browse Collection", QKeySequence(Qt::Key_F6), &MainWindow::browseCollection},
             {"linestatistics", "-", {}, nullptr},
             {"mnustatistics", "&Statistics...", QKeySequence(Qt::Key_F12), &MainWindow::showStatistics}});
    addMenu("mnuhelp", "&Help",
            {{"mnuContents", "&Contents ...", QKeySequence(Qt::Key_F1), nullptr},
             {"mnuliner", "-", {}, nullptr},
             {"mnuahelp", "&How to Use Help", {}, nullptr},
             {"mnulinej", "-", {}, nullptr},
             {"mnuabout", "&About", {}, nullptr}});

    const auto on = [this](const char* name, auto&& f) {
        QAction* a = findChild<QAction*>(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, f] {
            // Every dialog sees the entry as the user left it.
            if (commitEntry())
                f();
        });
    };
    on("mnusound", [this] { objects::openObjectWindow(*this); });
    on("mnuprintview", [this] { reports::openPrintOptions(*this); });
    on("mnubackup", [this] { backUpTo(this); });
    on("mnuimportcsv", [this] {
        if (transfer::importCsv(this))
            updateEntryOrder();
    });
    on("mnuexportcsv", [this] { transfer::exportCsv(this); });
    on("mnuoptions", [this] { m_copyPaste->showOptions(); });
    on("mnucopyentry", [this] { m_copyPaste->copyEntry(); });
    on("mnueditpaste", [this] { m_copyPaste->pasteEntry(); });
    on("mnusrchoptions", [this] { m_search->showOptions(); });
    on("mnussearch", [this] { m_search->findPrevious(); });
    on("mnucsearch", [this] { m_search->findNext(); });
    on("mnugoto", [this] { m_search->gotoEntry(); });
    on("mnuchangeorder", [this] { m_search->changeOrder(); });
    on("mnuContents", [this] { HelpViewer::showContents(this); });
    on("mnuahelp", [this] { HelpViewer::showHowToUse(this); });
    on("mnuabout", [this] {
        AboutBox about(this);
        ui::runModal(about);
    });
}

void MainWindow::bindFields()
{
    for (const store::FieldDef& f : store::kEntryFields) {
        QWidget* w = fieldBox(store::latin1(f.name));
        if (!w)
            continue; // the object lives in the object window
        std::unique_ptr<ui::TextBinding> b;
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            b = ui::TextBinding::forLineEdit(edit, store::valueKindOf(f.type));
        } else if (auto* memo = qobject_cast<ui::LimitedTextEdit*>(w)) {
            b = ui::TextBinding::forBox(memo);
        }
        if (!b)
            continue;
        if (f.name == "ID")
            continue; // shown, never written
        m_entries.bind(store::latin1(f.name), b.get());
        m_boxBindings.insert(store::latin1(f.name), b.get());
        m_bindings.push_back(std::move(b));
    }
    // The ID box shows the key but is not written back.
    class ShowOnly : public store::FieldBinding {
    public:
        explicit ShowOnly(QLineEdit* e) : m_edit(e) {}
        void load(const QVariant& v) override
        {
            m_edit->setText(v.isNull() ? QString() : QString::number(v.toLongLong()));
        }
        bool isDirty() const override { return false; }
        QVariant value() const override { return {}; }
        void markClean() override {}

    private:
        QLineEdit* m_edit;
    };
    auto id = std::make_unique<ShowOnly>(static_cast<QLineEdit*>(fieldBox(QStringLiteral("ID"))));
    m_entries.bind(QStringLiteral("ID"), id.get());
    m_bindings.push_back(std::move(id));
}

template <class F> bool MainWindow::run(F&& f)
{
    try {
        f();
        updatePageState();
        return true;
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
    m_banner->setPixmap(QPixmap::fromImage(ui::readPicture(store::appFile(QStringLiteral("Binder32.bmp")), {})));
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
    showDetails();
    fieldBox(QStringLiteral("Number"))->setFocus();
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    return true;
}

bool MainWindow::takeLock()
{
    const QString path = store::appFile(QStringLiteral("Tolvane.lock"));
    m_lock = std::make_unique<QLockFile>(path);
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0) || m_lock->error() != QLockFile::LockFailedError)
        return true;
    // The lock names the copy that holds it. One whose holder cannot be read
    // (an empty or cut file, as a power cut leaves it) holds nothing: a live
    // copy writes its lock whole before it opens the collection. One whose
    // holder is gone was taken over by tryLock already.
    qint64 pid = 0;
    QString host, app;
    if (!m_lock->getLockInfo(&pid, &host, &app) || pid <= 0) {
        if (m_lock->removeStaleLockFile() && m_lock->tryLock(0))
            return true;
    }
    QString holder;
    if (pid > 0)
        holder =
            QStringLiteral(" (process %1%2)").arg(pid).arg(host.isEmpty() ? QString() : QStringLiteral(" on ") + host);
    ui::message(this,
                QStringLiteral("The collection in \"%1\" is already open in another copy of Coin Tolvane%2. "
                               "This copy will end.\n\nIf no other copy is running, remove the lock file \"%3\".")
                    .arg(QDir::toNativeSeparators(store::appDir()), holder, QDir::toNativeSeparators(path)),
                ui::Icon::Stop);
    return false;
}

QString MainWindow::fieldText(const QString& field) const
{
    if (const ui::TextBinding* b = m_boxBindings.value(field))
        return b->text();
    QWidget* w = fieldBox(field);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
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

void MainWindow::closeEvent(QCloseEvent* e)
{
    if (m_ending || endSaving()) {
        m_ending = true;
        e->accept();
        // The browser reads the file too: it goes first, so that the file
        // can be settled below.
        if (m_browser) {
            m_browser->close();
            delete m_browser;
        }
        // Each file is left whole on its own, without the log beside it, so
        // that a copy of the two files is a copy of the collection.
        m_entries.close();
        store::Database::settle(store::appFile(QString::fromLatin1(store::kEntriesFileName)));
        store::Database::settle(store::appFile(QString::fromLatin1(store::kDataFileName)));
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
