/*
 * Builds the object window around one ObjectContainer, which is bound to the field OLE_Picture of
 * the window's own record set over the entries file. load must run before the window is shown: it
 * reads the banner picture and opens the record set, and it throws store::StoreError when either
 * fails. The Add and Delete buttons change only the container. done, which every way of closing
 * passes through, commits the bound field once and moves the record set to its first record.
 * showEvent tells the user, once, when the loaded value could not be decoded.
 */
#include "objects/objectwindow.h"

#include "objects/insertobject.h"
#include "objects/picturereader.h"
#include "store/collectionfolder.h"
#include "store/schema.h"
#include "store/storeerror.h"
#include "ui/banner.h"
#include "ui/hourglass.h"
#include "ui/menukeys.h"
#include "ui/messagebox.h"
#include "ui/modal.h"
#include "ui/reported.h"
#include "ui/twips.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

namespace objects {

namespace {
// The title of the message box shown when an added object is rejected.
const QString kRejectedTitle = QStringLiteral("Pellamy Information Manager");
}

ObjectWindow::ObjectWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OLEForm"));
    setWindowTitle(QStringLiteral("Object"));
    // An ordinary window of the program: owned by the main window, so it has
    // no button of its own in the task bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    resize(ui::twipsSize(7200, 6300));
    setMinimumSize(ui::twipsSize(6240, 3600));
    m_entries.setObjectName(QStringLiteral("Data1"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, ui::px(120));
    layout->setSpacing(ui::px(120));

    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MenuBar"));
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnufile"));
    QAction* closeItem = file->addAction(QStringLiteral("&Close"));
    closeItem->setObjectName(QStringLiteral("mnuclose"));
    closeItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    layout->setMenuBar(bar);
    ui::menuKeysFirst(this);

    m_banner = new ui::Banner(this);
    m_banner->setObjectName(QStringLiteral("Image1"));
    m_banner->setFixedHeight(ui::px(975));
    m_banner->setMinimumWidth(1);
    // The ignored horizontal policy and the 1-pixel minimum width let the window narrow below the
    // width of the banner picture.
    m_banner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(m_banner);

    m_container = new ObjectContainer(this);
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(ui::px(120), 0, ui::px(120), 0);
    middle->addWidget(m_container);
    // With stretch factor 1, the container takes all the height that the banner and the buttons
    // leave.
    layout->addLayout(middle, 1);

    const auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedSize(ui::twipsSize(1455, 375));
        // Without auto-default, a button does not become the dialog's default button when it takes
        // focus.
        b->setAutoDefault(false);
        return b;
    };
    m_add = button("Command1", QStringLiteral("&Add Object"));
    m_delete = button("Command2", QStringLiteral("&Delete Object"));
    m_update = button("Command3", QStringLiteral("&Update"));
    m_close = button("Command4", QStringLiteral("&Close"));
    // Changes are stored when the window closes; a button that did nothing
    // would only puzzle.
    m_update->hide();
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(ui::px(120), 0, ui::px(120), 0);
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    buttons->addWidget(m_update);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    connect(m_add, &QPushButton::clicked, this, &ObjectWindow::addObject);
    connect(m_delete, &QPushButton::clicked, this, &ObjectWindow::deleteObject);
    connect(m_close, &QPushButton::clicked, this, &ObjectWindow::closeWindow);
    connect(closeItem, &QAction::triggered, this, &ObjectWindow::closeWindow);
}

// Unbinding first means the record set holds no pointer to m_binding, which is destroyed before
// m_entries because it is declared after it.
ObjectWindow::~ObjectWindow() { m_entries.unbindAll(); }

void ObjectWindow::load()
{
    const QString bannerFile = store::appFile(QStringLiteral("Binder32.bmp"));
    const QPixmap banner = QPixmap::fromImage(objects::readPicture(bannerFile, {}));
    // A picture that cannot be read fails the whole load, just as a missing entries file does.
    if (banner.isNull())
        throw store::StoreError(QStringLiteral("The picture \"%1\" cannot be read.").arg(bannerFile));
    m_banner->setPixmap(banner);

    m_binding = std::make_unique<ObjectBinding>(m_container);
    m_entries.unbindAll();
    // Any earlier binding is dropped, so only this binding serves OLE_Picture.
    m_entries.bind(QStringLiteral("OLE_Picture"), m_binding.get());
    m_entries.setDatabaseName(store::appFile(QString::fromLatin1(store::kEntriesFileName)));
    m_entries.setRecordSource(QStringLiteral("ferlo"));
    m_entries.refresh();
}

void ObjectWindow::addObject()
{
    InsertObject dialog(this);
    // A cancelled dialog changes nothing.
    if (!ui::runModal(dialog))
        return;
    // A choice that cannot be taken leaves the object the entry had: the
    // user loses nothing by trying.
    const store::Result<store::EntryObject> made = store::objectFromFile(dialog.path(), dialog.kind());
    // Either failure, reading the file or encoding past a limit, gives the same message and leaves
    // the container as it was.
    if (made.ok() && m_container->setObject(*made.value).ok())
        return;
    ui::message(this, QStringLiteral("OLE Object/File is not Valid"), ui::Icon::Information, ui::Buttons::Ok,
                kRejectedTitle);
}

void ObjectWindow::deleteObject() { m_container->clear(); }

bool ObjectWindow::saveAndMoveFirst()
{
    // m_saved is set before the save runs, so the commit runs at most once even when done is
    // reached again, including after a failed commit.
    if (m_saved)
        return true;
    m_saved = true;
    return ui::runReported(this, [this] {
        m_entries.commitBoundFields();
        m_entries.moveFirst();
    });
}

// close on a visible dialog ends in done, so the save happens there.
void ObjectWindow::closeWindow() { close(); }

void ObjectWindow::done(int result)
{
    // Every way out (the buttons, the menu, the close box, Escape) stores
    // what the container holds.
    saveAndMoveFirst();
    QDialog::done(result);
}

void ObjectWindow::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // m_damageTold keeps the notice to the first time the window is shown.
    if (!m_container->damage().isEmpty() && !m_damageTold) {
        m_damageTold = true;
        // The notice is deferred to the event loop, so it appears over the window once it is shown
        // rather than while showEvent is still running.
        QTimer::singleShot(0, this, [this] {
            ui::notice(this, QStringLiteral("The object of this entry is damaged and cannot be shown. %1 It is kept "
                                            "as it is unless you add or delete an object.")
                                 .arg(m_container->damage()));
        });
    }
}

bool ObjectWindow::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        ui::defaultPointer();
    return QDialog::event(e);
}

} // namespace objects
