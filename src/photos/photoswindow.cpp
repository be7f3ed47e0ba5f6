/*
 * Builds and drives a window that shows the photos of the main window's current entry. reload
 * reads the entry key, works out whether editing is allowed and fetches the photo list; fill then
 * puts the obverse and reverse into the two large views and every other photo into the strip, and
 * updateControls sets the selection marks and which buttons work. Three optional ids make up the
 * shared state: m_current is the photo the commands act on, m_alone is the one on the single page,
 * and m_compared is the one shown beside it. reload drops any of these ids that the new list no
 * longer holds. m_filling is raised while the code itself changes the strip, so that the strip's
 * selection signal does not call selectPhoto back.
 */
#include "photos/photoswindow.h"

#include "photos/photoswindowparts.h"
#include "photos/photoview.h"
#include "store/database.h"
#include "store/exporttarget.h"
#include "store/recordset.h"
#include "store/storeerror.h"
#include "store/writable.h"
#include "ui/entryhost.h"
#include "ui/filedialog.h"
#include "ui/hourglass.h"
#include "ui/messagebox.h"
#include "ui/placement.h"
#include "ui/reported.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <sqlite3.h>

namespace photos {

using detail::kGroup;
using detail::shownName;
using objects::Photo;
using objects::PhotoSide;

namespace {

// Side in pixels of the square strip thumbnails; the strip's grid cell and fixed height are
// derived from it.
constexpr int kStripIcon = 96;

} // namespace

// The order of steps matters: the store must exist before reload reads photos, and the saved
// geometry is restored before placement so that placeBeside can be told whether a remembered place
// was applied.
PhotosWindow::PhotosWindow(ui::EntryHost& host, QWidget* parent) : QWidget(parent, Qt::Window), m_host(host)
{
    setObjectName(QStringLiteral("Photos"));
    setWindowTitle(QStringLiteral("Photos"));
    setAcceptDrops(true);
    const auto& db = host.mainRecordSet().database();
    // Throws before any control is built, so a window is not made for a collection with no open
    // database.
    if (!db)
        throw store::StoreError(QStringLiteral("The collection is not open."));
    m_store = std::make_unique<objects::PhotoStore>(db);
    buildControls();

    // Every change of the main window's current entry reads the window again.
    connect(&m_host.mainRecordSet(), &store::RecordSet::currentChanged, this, &PhotosWindow::reload);
    const QSize wished(920, 640);
    resize(wished);
    // The 920x640 resize above is the size used when no geometry was saved; the result tells
    // placeBeside whether one was restored.
    const bool remembered = restoreSettings();
    reload();
    ui::placeBeside(this, wished, m_host.hostWindow(), remembered);
}

PhotosWindow::~PhotosWindow()
{
    // Gone with the main window, without a close of its own: its size and
    // place are kept all the same.
    saveSettings();
}

void PhotosWindow::buildControls()
{
    // Makes a text-only tool button owned by the window. The object name matters for the paste
    // button, which has no member of its own and is found by name in updateControls.
    const auto button = [this](const char* name, const QString& text, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(tip);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return b;
    };
    m_add = button("PhotosAdd", QStringLiteral("&Add..."), QStringLiteral("Add photos of the entry from files"));
    auto* pasteButton =
        button("PhotosPaste", QStringLiteral("&Paste"), QStringLiteral("Add the picture on the clipboard"));
    m_remove = button("PhotosRemove", QStringLiteral("&Remove"), QStringLiteral("Remove the photo chosen"));
    m_rotateLeft = button("PhotosRotateLeft", QStringLiteral("Turn &Left"), QStringLiteral("Turn a quarter left"));
    m_rotateRight = button("PhotosRotateRight", QStringLiteral("Turn R&ight"), QStringLiteral("Turn a quarter right"));
    m_moveLeft = button("PhotosMoveLeft", QStringLiteral("<"), QStringLiteral("Move the photo one place earlier"));
    m_moveRight = button("PhotosMoveRight", QStringLiteral(">"), QStringLiteral("Move the photo one place later"));
    m_save = button("PhotosSave", QStringLiteral("Sa&ve As..."),
                    QStringLiteral("Save the photo to a file, exactly as it was added"));
    m_compareButton =
        button("PhotosCompare", QStringLiteral("&Compare"), QStringLiteral("Two photos side by side at one zoom"));
    // Its toggled signal drives setComparing, and its checked state is what fill, showAlone and
    // selectPhoto read to know whether comparing is on.
    m_compareButton->setCheckable(true);
    m_zoomIn = button("PhotosZoomIn", QStringLiteral("+"), QStringLiteral("Zoom in (+)"));
    m_zoomOut = button("PhotosZoomOut", QStringLiteral("-"), QStringLiteral("Zoom out (-)"));
    m_fit = button("PhotosFit", QStringLiteral("&Fit"), QStringLiteral("Fit the photo to the window"));
    m_back = button("PhotosOverview", QStringLiteral("All &Photos"), QStringLiteral("Back to all photos of the entry"));

    m_side = new QComboBox(this);
    m_side->setObjectName(QStringLiteral("PhotosSide"));
    // Each item carries its PhotoSide as int data; updateControls finds the item by that data, and
    // the activated handler converts it back.
    m_side->addItem(QStringLiteral("Obverse"), int(PhotoSide::Obverse));
    m_side->addItem(QStringLiteral("Reverse"), int(PhotoSide::Reverse));
    m_side->addItem(QStringLiteral("Edge"), int(PhotoSide::Edge));
    m_side->addItem(QStringLiteral("Further photo"), int(PhotoSide::Further));
    m_side->setToolTip(QStringLiteral("The side of the coin the photo shows"));
    m_caption = new QLineEdit(this);
    m_caption->setObjectName(QStringLiteral("PhotosCaption"));
    m_caption->setPlaceholderText(QStringLiteral("Caption"));
    m_caption->setMaxLength(200);
    m_caption->setMinimumWidth(80);

    auto* tools = new QHBoxLayout;
    tools->setSpacing(4);
    for (QWidget* w : std::initializer_list<QWidget*>{m_add, pasteButton, m_remove})
        tools->addWidget(w);
    tools->addSpacing(10);
    tools->addWidget(m_rotateLeft);
    tools->addWidget(m_rotateRight);
    tools->addSpacing(10);
    auto* sideLabel = new QLabel(QStringLiteral("&Side:"), this);
    sideLabel->setBuddy(m_side);
    tools->addWidget(sideLabel);
    tools->addWidget(m_side);
    tools->addWidget(m_caption, 1);
    tools->addWidget(m_moveLeft);
    tools->addWidget(m_moveRight);

    auto* viewTools = new QHBoxLayout;
    viewTools->setSpacing(4);
    m_entryLine = new QLabel(this);
    m_entryLine->setObjectName(QStringLiteral("PhotosEntry"));
    QFont bold = m_entryLine->font();
    bold.setBold(true);
    m_entryLine->setFont(bold);
    // A long topic is cut short rather than widening the window.
    m_entryLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_entryLine->setMinimumWidth(60);
    viewTools->addWidget(m_entryLine, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{m_save, m_back, m_compareButton, m_zoomOut, m_zoomIn, m_fit})
        viewTools->addWidget(w);

    // m_left and m_right make up the overview page, and m_single and m_compare make up the single
    // page. The left and right views are tied to obverse and reverse by pick below.
    m_left = new PhotoView(this);
    m_left->setObjectName(QStringLiteral("PhotosObverse"));
    m_right = new PhotoView(this);
    m_right->setObjectName(QStringLiteral("PhotosReverse"));
    m_single = new PhotoView(this);
    m_single->setObjectName(QStringLiteral("PhotosView"));
    m_compare = new PhotoView(this);
    m_compare->setObjectName(QStringLiteral("PhotosCompareView"));

    // Page 0 is the overview and page 1 the single page; showingAlone and reload test index 1
    // directly, so the order of the addWidget calls below must stay.
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("PhotosPages"));
    auto* overview = new QWidget(m_pages);
    auto* two = new QHBoxLayout(overview);
    two->setContentsMargins(0, 0, 0, 0);
    two->addWidget(m_left);
    two->addWidget(m_right);
    auto* alone = new QWidget(m_pages);
    auto* pair = new QHBoxLayout(alone);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->addWidget(m_single);
    pair->addWidget(m_compare);
    m_pages->addWidget(overview);
    m_pages->addWidget(alone);

    m_strip = new QListWidget(this);
    m_strip->setObjectName(QStringLiteral("PhotosStrip"));
    m_strip->setViewMode(QListView::IconMode);
    m_strip->setFlow(QListView::LeftToRight);
    m_strip->setWrapping(false);
    m_strip->setMovement(QListView::Static);
    m_strip->setIconSize(QSize(kStripIcon, kStripIcon));
    // Each grid cell is the icon plus room for two wrapped text lines and 8 pixels; the strip adds
    // 24 pixels more. Example with a 16 pixel font height: the cell is 136 by 136 and the strip is
    // 160 high.
    m_strip->setGridSize(QSize(kStripIcon + 40, kStripIcon + 2 * fontMetrics().height() + 8));
    m_strip->setWordWrap(true);
    m_strip->setFixedHeight(kStripIcon + 2 * fontMetrics().height() + 8 + 24);
    m_strip->setSelectionMode(QAbstractItemView::SingleSelection);
    m_strip->setToolTip(QStringLiteral("The edge and further photos; a double click shows one alone"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addLayout(viewTools);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_strip);

    // Commands.
    connect(m_add, &QToolButton::clicked, this, &PhotosWindow::addFromDialog);
    connect(pasteButton, &QToolButton::clicked, this, &PhotosWindow::paste);
    // Paste is an action with a window-wide shortcut, so Ctrl+V works whichever child has the
    // focus.
    auto* pasteKey = new QAction(this);
    pasteKey->setObjectName(QStringLiteral("PhotosPasteKey"));
    pasteKey->setShortcut(QKeySequence::Paste);
    pasteKey->setShortcutContext(Qt::WindowShortcut);
    addAction(pasteKey);
    connect(pasteKey, &QAction::triggered, this, [this] {
        // Ctrl+V in the caption pastes text there.
        if (m_caption->hasFocus())
            m_caption->paste();
        else
            paste();
    });
    connect(m_remove, &QToolButton::clicked, this, &PhotosWindow::removeCurrent);
    connect(m_rotateLeft, &QToolButton::clicked, this, [this] { rotateCurrent(-1); });
    connect(m_rotateRight, &QToolButton::clicked, this, [this] { rotateCurrent(1); });
    connect(m_moveLeft, &QToolButton::clicked, this, [this] { moveCurrent(-1); });
    connect(m_moveRight, &QToolButton::clicked, this, [this] { moveCurrent(1); });
    connect(m_save, &QToolButton::clicked, this, &PhotosWindow::saveCurrent);
    // activated fires only on a user's choice, not on setCurrentIndex in updateControls, so
    // showing a photo's side does not write it back.
    connect(m_side, &QComboBox::activated, this,
            [this](int i) { setCurrentSide(PhotoSide(m_side->itemData(i).toInt())); });
    // editingFinished also fires when focus leaves the field; comparing with the stored caption
    // skips a write when nothing was typed.
    connect(m_caption, &QLineEdit::editingFinished, this, [this] {
        if (const auto p = current(); p && p->caption != m_caption->text())
            setCurrentCaption(m_caption->text());
    });
    connect(m_compareButton, &QToolButton::toggled, this, &PhotosWindow::setComparing);
    connect(m_back, &QToolButton::clicked, this, &PhotosWindow::showOverview);
    // Zoom and fit act on the single view on the single page, and on both large views on the
    // overview. The compare view is left out because it follows m_single through the connections
    // below.
    const auto shownViews = [this] {
        return showingAlone() ? QList<PhotoView*>{m_single} : QList<PhotoView*>{m_left, m_right};
    };
    connect(m_zoomIn, &QToolButton::clicked, this, [shownViews] {
        for (PhotoView* v : shownViews())
            v->zoomIn();
    });
    connect(m_zoomOut, &QToolButton::clicked, this, [shownViews] {
        for (PhotoView* v : shownViews())
            v->zoomOut();
    });
    connect(m_fit, &QToolButton::clicked, this, [shownViews] {
        for (PhotoView* v : shownViews())
            v->fit();
    });

    // The photo compared follows the one shown alone: the same share of
    // the fitted zoom, the same spot.
    connect(m_single, &PhotoView::zoomChanged, this, [this](double zoom) {
        // A zoom of 0 means fitted and is passed on as 0; otherwise the ratio to the fitted zoom
        // is kept. Example: the single view is fitted at 0.5 and zoomed to 1.0, and the compare
        // view is fitted at 0.25, so the compare view gets 1.0/0.5*0.25 = 0.5.
        if (m_compare->isVisible() || m_compared)
            m_compare->setZoom(zoom <= 0 ? 0 : zoom / m_single->fittedZoom() * m_compare->fittedZoom());
    });
    connect(m_single, &PhotoView::centreChanged, this, [this](QPointF c) {
        // Centres are in photo pixels, so each axis is scaled by the size ratio. Example: centre
        // (1000, 500) of a 2000x1000 photo becomes (400, 200) on an 800x400 photo. Empty sizes are
        // skipped so nothing is divided by zero.
        const QSize from = m_single->photoSize(), to = m_compare->photoSize();
        if (!from.isEmpty() && !to.isEmpty())
            m_compare->setCentre(QPointF(c.x() / from.width() * to.width(), c.y() / from.height() * to.height()));
    });

    // Choosing.
    const auto pick = [this](PhotoView* view, PhotoSide side) {
        // A click on an overview view selects the photo of that view's side; the loop calls
        // selectPhoto for each match, so with two photos of one side the last one in the list ends
        // up current.
        connect(view, &PhotoView::clicked, this, [this, side] {
            for (const Photo& p : std::as_const(m_photos))
                if (p.side == side)
                    selectPhoto(p.id);
        });
        connect(view, &PhotoView::doubleClicked, this, [this, side] {
            for (const Photo& p : std::as_const(m_photos))
                if (p.side == side)
                    showAlone(p.id);
        });
    };
    pick(m_left, PhotoSide::Obverse);
    pick(m_right, PhotoSide::Reverse);
    // On the single page a click selects the photo shown there, alone or compared.
    connect(m_single, &PhotoView::clicked, this, [this] {
        if (m_alone)
            selectPhoto(*m_alone);
    });
    connect(m_compare, &PhotoView::clicked, this, [this] {
        if (m_compared)
            selectPhoto(*m_compared);
    });
    // A double click on the photo shown alone goes back to the overview.
    connect(m_single, &PhotoView::doubleClicked, this, &PhotosWindow::showOverview);
    connect(m_strip, &QListWidget::itemSelectionChanged, this, [this] {
        // Selections made by fill or updateControls are ignored, otherwise selecting in code would
        // call selectPhoto again.
        if (m_filling)
            return;
        const QList<QListWidgetItem*> chosen = m_strip->selectedItems();
        if (!chosen.isEmpty())
            selectPhoto(chosen.first()->data(Qt::UserRole).toLongLong());
    });
    // Activating a strip item opens its photo alone, using the id stored in Qt::UserRole.
    connect(m_strip, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { showAlone(item->data(Qt::UserRole).toLongLong()); });
}

// A linear search by id. The pointer it returns points into m_photos and goes stale once reload
// clears or reassigns the list.
const Photo* PhotosWindow::find(qint64 id) const
{
    for (const Photo& p : m_photos)
        if (p.id == id)
            return &p;
    return nullptr;
}

// Returns a copy, so the result stays valid across a reload. It is empty when nothing is current
// or the id is no longer in the list.
std::optional<Photo> PhotosWindow::current() const
{
    if (m_current)
        if (const Photo* p = find(*m_current))
            return *p;
    return std::nullopt;
}

bool PhotosWindow::showingAlone() const { return m_pages->currentIndex() == 1; }

// The steps run in order: state is cleared, the entry and write access are worked out, photos are
// read, and ids that have gone are dropped, all before fill looks them up.
void PhotosWindow::reload()
{
    m_entry.reset();
    m_photos.clear();
    store::RecordSet& entries = m_host.mainRecordSet();
    const auto& db = entries.database();
    // A new entry not yet saved has no number that a photo could name.
    if (db && entries.hasCurrent())
        m_entry = entries.currentKey();
    // The program edits what it can write; a collection it may only read is
    // shown as it is.
    bool writable = false;
    if (db) {
        const QString folder = m_store->photosDir();
        // Editing needs all three conditions: the main database connection is not read-only, the
        // database file may be written, and the photos folder may be written. When that folder
        // does not exist yet, the database's own folder is checked instead.
        writable = sqlite3_db_readonly(db->handle(), "main") == 0 && store::mayWrite(db->path()) &&
                   store::mayWrite(QFileInfo::exists(folder) ? folder : QFileInfo(db->path()).absolutePath());
    }
    // A writable collection with no saved current entry is still shown read-only.
    m_editable = m_entry.has_value() && writable;
    ui::runReported(this, [this] {
        if (m_entry)
            m_photos = m_store->photosOf(*m_entry);
    });
    // Ids from the previous entry, or of a photo that has gone, are dropped when the new list
    // lacks them.
    if (m_current && !find(*m_current))
        m_current.reset();
    if (m_alone && !find(*m_alone))
        m_alone.reset();
    if (m_compared && !find(*m_compared))
        m_compared.reset();
    // With nothing current, the first photo in the list becomes current, so the commands have a
    // target whenever the entry has photos.
    if (!m_current && !m_photos.isEmpty())
        m_current = m_photos.first().id;
    fill();
    // The single page is left when its photo has gone.
    if (m_pages->currentIndex() == 1 && !m_alone)
        m_pages->setCurrentIndex(0);
}

// The view gets a reader instead of an image and calls it with the size it needs. The lambda
// captures a copy of the photo, not a pointer into m_photos, which reload replaces.
void PhotosWindow::showPhotoIn(PhotoView* view, const Photo* photo, const QString& placeholder)
{
    if (!photo) {
        view->clear(placeholder);
        return;
    }
    objects::PhotoStore* store = m_store.get();
    const Photo copy = *photo;
    // Counts the Further photos with a lower position, which gives this photo's number. Example:
    // with two earlier ones, an uncaptioned photo whose side has no name is shown as Photo 3.
    const int further = int(std::count_if(m_photos.cbegin(), m_photos.cend(), [&](const Photo& p) {
        return p.side == PhotoSide::Further && p.position < copy.position;
    }));
    view->setPhoto(
        photo->shownSize(), [store, copy](const QSize& fit) { return store->image(copy, fit); },
        shownName(copy, further));
}

// Rebuilds the views and the strip from m_photos and the three ids, then calls updateControls.
// m_filling is held throughout so that clearing and refilling the strip does not reach
// selectPhoto.
void PhotosWindow::fill()
{
    m_filling = true;
    if (m_entry) {
        const QString number = m_host.fieldText(QStringLiteral("Number")).trimmed();
        const QString topic = m_host.fieldText(QStringLiteral("Topic")).trimmed();
        // Example: number 12 and topic Denarius give "Entry 12  Denarius"; an empty topic leaves
        // just "Entry 12".
        m_entryLine->setText(QStringLiteral("Entry %1%2").arg(number, topic.isEmpty() ? QString() : u"  " + topic));
    } else {
        m_entryLine->setText(QStringLiteral("No entry"));
    }
    const QString none = m_editable ? QStringLiteral("No photo of this side.\nAdd one, or drop a file here.")
                                    : QStringLiteral("No photo of this side.");
    const Photo* obverse = nullptr;
    const Photo* reverse = nullptr;
    // When several photos share the obverse or reverse side, the last one in list order is the one
    // shown large.
    for (const Photo& p : std::as_const(m_photos)) {
        if (p.side == PhotoSide::Obverse)
            obverse = &p;
        else if (p.side == PhotoSide::Reverse)
            reverse = &p;
    }
    showPhotoIn(m_left, obverse, QStringLiteral("Obverse\n\n") + none);
    showPhotoIn(m_right, reverse, QStringLiteral("Reverse\n\n") + none);

    m_strip->clear();
    int further = 0;
    // The strip gets each photo that is neither obverse nor reverse, with its id in Qt::UserRole.
    // The further counter rises only for Further photos, in list order, to number their names.
    for (const Photo& p : std::as_const(m_photos)) {
        if (p.side == PhotoSide::Obverse || p.side == PhotoSide::Reverse)
            continue;
        QImage thumb;
        ui::runReported(this, [&] { thumb = m_store->thumbnail(p.id); });
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(thumb)), shownName(p, further), m_strip);
        item->setData(Qt::UserRole, p.id);
        item->setToolTip(item->text());
        if (p.side == PhotoSide::Further)
            ++further;
    }
    // An empty strip is hidden unless the window is editable.
    m_strip->setVisible(m_strip->count() > 0 || m_editable);

    // The single page is refreshed only while a photo is shown alone.
    if (m_alone) {
        showPhotoIn(m_single, find(*m_alone), {});
        const Photo* other = m_compared ? find(*m_compared) : nullptr;
        showPhotoIn(m_compare, other, QStringLiteral("Choose a photo to compare in the strip below."));
    }
    m_compare->setVisible(m_compareButton->isChecked());
    m_filling = false;
    updateControls();
}

// Derives every selection mark and enabled state from current(), m_photos, m_editable and the page
// shown. It changes no photo data, so it can run after any change.
void PhotosWindow::updateControls()
{
    const std::optional<Photo> p = current();
    m_filling = true;
    m_left->setSelected(p && p->side == PhotoSide::Obverse && !showingAlone());
    m_right->setSelected(p && p->side == PhotoSide::Reverse && !showingAlone());
    m_strip->clearSelection();
    if (p)
        for (int i = 0; i < m_strip->count(); ++i)
            if (m_strip->item(i)->data(Qt::UserRole).toLongLong() == p->id)
                m_strip->item(i)->setSelected(true);
    // index is the current photo's place among the Further photos in list order, or -1 when it is
    // not one of them. Example: with three further photos and the second one current, index is 1
    // and the count is 3, so both moves are enabled.
    int furtherCount = 0, index = -1;
    for (const Photo& q : std::as_const(m_photos))
        if (q.side == PhotoSide::Further) {
            if (p && q.id == p->id)
                index = furtherCount;
            ++furtherCount;
        }
    const bool edit = m_editable && p;
    m_add->setEnabled(m_editable);
    findChild<QToolButton*>(QStringLiteral("PhotosPaste"))->setEnabled(m_editable);
    m_remove->setEnabled(edit);
    m_rotateLeft->setEnabled(edit);
    m_rotateRight->setEnabled(edit);
    m_side->setEnabled(edit);
    m_caption->setEnabled(edit);
    m_moveLeft->setEnabled(edit && index > 0);
    m_moveRight->setEnabled(edit && index >= 0 && index < furtherCount - 1);
    m_save->setEnabled(bool(p));
    // Comparing needs at least two photos.
    m_compareButton->setEnabled(m_photos.size() >= 2);
    m_back->setEnabled(showingAlone());
    const bool any = !m_photos.isEmpty();
    m_zoomIn->setEnabled(any);
    m_zoomOut->setEnabled(any);
    m_fit->setEnabled(any);
    m_side->setCurrentIndex(p ? m_side->findData(int(p->side)) : -1);
    // A caption being typed is not overwritten while the field has focus, unless no photo is
    // current.
    if (!m_caption->hasFocus() || !p)
        m_caption->setText(p ? p->caption : QString());
    m_filling = false;
}

void PhotosWindow::selectPhoto(qint64 photoId)
{
    // Ids not in the list are ignored.
    if (!find(photoId))
        return;
    // Comparing, a photo chosen beside the one alone is the one compared.
    if (showingAlone() && m_compareButton->isChecked() && m_alone && photoId != *m_alone && m_current != photoId) {
        // This applies only when the chosen photo differs from both the photo alone and the
        // current one. The compare view then takes over the single view's zoom ratio, as in the
        // zoomChanged connection.
        m_compared = photoId;
        showPhotoIn(m_compare, find(photoId), {});
        m_compare->setZoom(m_single->zoom() <= 0 ? 0
                                                 : m_single->zoom() / m_single->fittedZoom() * m_compare->fittedZoom());
    }
    m_current = photoId;
    updateControls();
}

// Makes the photo both alone and current and switches to page 1. With comparing on,
// setComparing(true) keeps or picks the partner photo and fits both views.
void PhotosWindow::showAlone(qint64 photoId)
{
    const Photo* p = find(photoId);
    if (!p)
        return;
    m_alone = photoId;
    m_current = photoId;
    m_pages->setCurrentIndex(1);
    showPhotoIn(m_single, p, {});
    if (m_compareButton->isChecked())
        setComparing(true);
    m_single->setFocus();
    updateControls();
}

// Leaving the single page turns comparing off; unchecking the button runs setComparing(false)
// through toggled, which clears m_compared and hides the compare view.
void PhotosWindow::showOverview()
{
    m_alone.reset();
    m_pages->setCurrentIndex(0);
    m_compareButton->setChecked(false);
    updateControls();
}

// Works whether the button or code calls it: when the button disagrees, it is set and this call
// returns, and toggled comes back in with the button in step.
void PhotosWindow::setComparing(bool on)
{
    if (m_compareButton->isChecked() != on) {
        m_compareButton->setChecked(on); // comes back here through toggled
        return;
    }
    if (!on) {
        m_compared.reset();
        m_compare->hide();
        m_compare->clear({});
        updateControls();
        return;
    }
    // Turning comparing on from the overview first opens the current photo alone, or the first
    // photo; with no photos there is nothing to compare.
    if (!m_alone) {
        const std::optional<Photo> p = current();
        if (!p && m_photos.isEmpty())
            return;
        m_alone = p ? p->id : m_photos.first().id;
        m_pages->setCurrentIndex(1);
        showPhotoIn(m_single, find(*m_alone), {});
    }
    // The other side of the coin first; else the next photo.
    if (!m_compared || !find(*m_compared) || *m_compared == *m_alone) {
        const Photo* alone = find(*m_alone);
        // From an obverse the last reverse in the list is sought, and from any other side the last
        // obverse. Failing that, the first photo other than the one alone is taken.
        const PhotoSide other = alone->side == PhotoSide::Obverse ? PhotoSide::Reverse : PhotoSide::Obverse;
        m_compared.reset();
        for (const Photo& q : std::as_const(m_photos))
            if (q.side == other)
                m_compared = q.id;
        if (!m_compared)
            for (const Photo& q : std::as_const(m_photos))
                if (q.id != alone->id) {
                    m_compared = q.id;
                    break;
                }
    }
    m_compare->show();
    showPhotoIn(m_compare, m_compared ? find(*m_compared) : nullptr,
                QStringLiteral("Choose a photo to compare in the strip below."));
    // Both views start fitted, so the zoom ratio the compare view follows starts at 1.
    m_single->fit();
    m_compare->fit();
    updateControls();
}

// Only the geometry is written, under the group named by kGroup.
void PhotosWindow::saveSettings() const
{
    QSettings s;
    s.beginGroup(kGroup);
    s.setValue(QStringLiteral("geometry"), saveGeometry());
}

bool PhotosWindow::restoreSettings()
{
    QSettings s;
    s.beginGroup(kGroup);
    // Returns false when nothing was saved or the saved bytes could not be restored; the
    // constructor passes this on to placeBeside.
    return s.contains(QStringLiteral("geometry")) && restoreGeometry(s.value(QStringLiteral("geometry")).toByteArray());
}

void PhotosWindow::closeEvent(QCloseEvent* e)
{
    // A caption being typed is kept.
    if (m_caption->hasFocus())
        m_caption->clearFocus();
    // Settings are saved here and again in the destructor; with WA_DeleteOnClose, which openPhotos
    // sets, both run.
    saveSettings();
    e->accept();
}

// Keeps one window per host. It is looked up among the host window's direct children by the object
// name the constructor sets, and made only when absent. WA_DeleteOnClose destroys a closed window,
// so the next call builds a fresh one. A throw from the constructor reaches the caller.
PhotosWindow* openPhotos(ui::EntryHost& host)
{
    QWidget* owner = host.hostWindow();
    auto* w = owner->findChild<PhotosWindow*>(QStringLiteral("Photos"), Qt::FindDirectChildrenOnly);
    if (!w) {
        w = new PhotosWindow(host, owner);
        w->setAttribute(Qt::WA_DeleteOnClose);
    }
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

} // namespace photos
