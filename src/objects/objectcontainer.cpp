/*
 * Holds one entry object in two forms at once: the stored bytes exactly as the field keeps them
 * and, when those bytes decode, the decoded object, along with a picture read from it and a pixmap
 * scaled to the last painted size. setStored, setObject and clear each reset all of these, rebuild
 * the picture through showObject and emit changed. ObjectBinding decides whether to save by
 * comparing the stored bytes with the bytes it loaded. Painting draws either the picture or an
 * icon with the name and size. A double-click opens the object through a replaceable opener; an
 * embedded object is first written to a private temporary folder.
 */
#include "objects/objectcontainer.h"

#include "objects/picturereader.h"
#include "ui/messagebox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>

namespace objects {

namespace {

// One opener is shared by every container for the life of the process and is made on first use. It
// starts as the desktop's handler for the URL, and setOpener swaps it.
ObjectContainer::Opener& opener()
{
    static ObjectContainer::Opener o = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return o;
}

// Copies of embedded objects handed to other programs live in one folder
// that only this user can enter, removed when the program ends. It outlives
// the object window because the other program may still be reading.
QTemporaryDir* openedCopies()
{
    // Made on first use and kept until static destruction at exit, when the QTemporaryDir removes
    // the folder and all it holds; QTemporaryDir fills the XXXXXX part to make the name unique.
    static std::unique_ptr<QTemporaryDir> dir;
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tolvane-objects-XXXXXX"));
        // When the folder cannot be made, nothing is cached: callers get null, and the next
        // opening tries again.
        if (!dir->isValid()) {
            dir.reset();
            return nullptr;
        }
        // Owner-only read, write and enter, so other users cannot list or read the copies.
        QFile::setPermissions(dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return dir.get();
}

QString safeFileName(const QString& name)
{
    // Only the last part of the stored name, so a damaged or hostile name
    // cannot place the copy outside the private folder.
    QString n = QFileInfo(name).fileName();
    // Any separator still left after taking the last part is replaced, so the result is always one
    // path component.
    n.replace(u'/', u'_');
    n.replace(u'\\', u'_');
    // An empty name, "." or ".." would name the folder itself or its parent, so it becomes the
    // fixed name "object".
    if (n.isEmpty() || n == u"." || n == u"..")
        n = QStringLiteral("object");
    return n;
}

} // namespace

ObjectContainer::ObjectContainer(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("OLE1"));
    // A sunken panel whose background is filled with white; without autoFillBackground, the
    // palette colour would not be painted.
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);
}

ObjectContainer::Opener ObjectContainer::setOpener(Opener o)
{
    // The current opener is moved out before the new one is assigned, so the caller gets it back
    // and can restore it later.
    Opener old = std::move(opener());
    opener() = std::move(o);
    return old;
}

void ObjectContainer::setStored(const QByteArray& bytes)
{
    // The bytes are kept even when they fail to decode, so a damaged value goes back to the field
    // unchanged on a save.
    m_stored = bytes;
    m_object.reset();
    m_damage.clear();
    // Empty bytes mean no object: m_object stays empty and no damage is recorded.
    if (!bytes.isEmpty()) {
        store::Result<store::EntryObject> r = store::decodeObject(bytes);
        if (r.ok())
            m_object = std::move(*r.value);
        else
            m_damage = r.error;
    }
    showObject();
    emit changed();
}

store::Result<QByteArray> ObjectContainer::setObject(const store::EntryObject& object)
{
    // Encoding comes first, so a rejected object leaves the stored bytes, the object and the
    // picture exactly as they were.
    store::Result<QByteArray> r = store::encodeObject(object);
    if (!r.ok())
        return r;
    m_stored = *r.value;
    m_object = object;
    m_damage.clear();
    showObject();
    emit changed();
    return r;
}

void ObjectContainer::clear()
{
    m_stored.clear();
    m_object.reset();
    m_damage.clear();
    showObject();
    emit changed();
}

void ObjectContainer::showObject()
{
    // Both caches are dropped first, so a non-picture or a failed read leaves no picture, and
    // paintEvent falls back to the icon.
    m_image = QImage();
    m_scaled = QPixmap();
    if (m_object && m_object->isImage()) {
        // Read at most at the size of the screen, the most the window can
        // show; a phone's picture stands upright as its orientation mark says.
        const QScreen* shownOn = screen();
        // The size is in device pixels: for example, a 1920x1080 screen at ratio 2 asks for at
        // most 3840x2160. An invalid QSize is passed when the widget has no screen yet.
        const objects::PictureRequest request{shownOn ? shownOn->size() * shownOn->devicePixelRatio() : QSize()};
        if (m_object->kind == store::EntryObject::Kind::Embedded) {
            m_image = objects::readPicture(m_object->data, request);
        } else {
            const QFileInfo link(m_object->linkPath);
            // A linked file is read only when it is a regular file no larger than the embedding
            // limit; a bigger one is shown by its icon instead.
            if (link.isFile() && link.size() <= store::kMaxEmbeddedBytes)
                m_image = objects::readPicture(m_object->linkPath, request);
        }
    }
    update();
}

void ObjectContainer::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    if (!m_object)
        return;
    QPainter p(this);
    // Everything is drawn 4 pixels inside the frame's contents.
    const QRect area = contentsRect().adjusted(4, 4, -4, -4);
    if (!m_image.isNull()) {
        // For example, a 4000x3000 image in a 600x400 area scales to 533x400.
        const QSize size = m_image.size().scaled(area.size(), Qt::KeepAspectRatio);
        // The smooth rescale is cached and redone only when the target size changes, not on every
        // repaint.
        if (m_scaled.size() != size)
            m_scaled = QPixmap::fromImage(m_image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // Moves the scaled picture so that its centre lies on the area's centre.
        p.drawPixmap(QRect(QPoint(0, 0), size).translated(area.center() - QRect(QPoint(0, 0), size).center()),
                     m_scaled);
        return;
    }
    // Anything that is not a picture: its icon, name and size.
    QIcon icon = QIcon::fromTheme(QMimeDatabase().mimeTypeForName(m_object->mediaType).iconName());
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_FileIcon);
    const int iconSize = 48;
    // The icon sits 8 pixels above the vertical middle of the area, so the text below it starts at
    // about the middle.
    const QRect iconRect(area.center().x() - iconSize / 2, area.top() + area.height() / 2 - iconSize - 8, iconSize,
                         iconSize);
    icon.paint(&p, iconRect);
    QString details;
    if (m_object->kind == store::EntryObject::Kind::Embedded) {
        details = store::sizeText(m_object->data.size());
    } else {
        const QFileInfo link(m_object->linkPath);
        // The linked file's size is read at paint time, so it follows changes to the file; a
        // missing file is said as such.
        details = link.exists()
                      ? QStringLiteral("Linked to %1 (%2)").arg(m_object->linkPath, store::sizeText(link.size()))
                      : QStringLiteral("Linked to %1 (the file is missing)").arg(m_object->linkPath);
    }
    const QRect text(area.left(), iconRect.bottom() + 8, area.width(), area.bottom() - iconRect.bottom() - 8);
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    const QFontMetrics fm(bold);
    // The name is elided in the middle, so both its start and its extension stay visible within
    // the area's width.
    p.drawText(text, Qt::AlignHCenter | Qt::AlignTop, fm.elidedText(m_object->fileName, Qt::ElideMiddle, area.width()));
    p.setFont(font());
    // The details start one bold line plus 4 pixels lower and wrap within the area.
    p.drawText(text.adjusted(0, fm.height() + 4, 0, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               details + QStringLiteral("\nDouble-click to open"));
}

void ObjectContainer::mouseDoubleClickEvent(QMouseEvent* e)
{
    QFrame::mouseDoubleClickEvent(e);
    if (m_object)
        openObject();
}

bool ObjectContainer::openObject()
{
    if (!m_object)
        return false;
    // A program or a script would run, with the user's rights, from a file
    // that came with a collection: the user decides.
    const QString runnable = store::runnableKind(*m_object);
    // Only objects that runnableKind describes with a non-empty text need a yes, and that answer
    // comes before anything is written or opened.
    if (!runnable.isEmpty() &&
        !ui::confirm(this, QStringLiteral("\"%1\" is %2. Opening it runs it on this computer, with your rights.\n\n"
                                          "Open it only if you trust where it came from. Open it now?")
                               .arg(m_object->fileName, runnable)))
        return false;
    QString path;
    if (m_object->kind == store::EntryObject::Kind::Linked) {
        path = m_object->linkPath;
        // A link whose target is gone, or is not a regular file, is reported instead of a dead
        // path being handed on.
        if (!QFileInfo(path).isFile()) {
            ui::notice(this, QStringLiteral("The linked file \"%1\" cannot be found.").arg(path));
            return false;
        }
    } else {
        QTemporaryDir* dir = openedCopies();
        // One subfolder per opening, so two objects of the same name never
        // overwrite a copy that another program still has open.
        static int openings = 0;
        const QString folder = dir ? dir->filePath(QString::number(++openings)) : QString();
        if (!dir || !QDir().mkpath(folder)) {
            ui::notice(this, QStringLiteral("The object cannot be opened: no private temporary folder could be made."));
            return false;
        }
        path = folder + u'/' + safeFileName(m_object->fileName);
        QFile f(path);
        // A short write or a failed flush counts as a failure, so no program is handed a partial
        // copy.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(m_object->data) != m_object->data.size() ||
            !f.flush()) {
            ui::notice(this, QStringLiteral("The object cannot be opened: %1").arg(f.errorString()));
            return false;
        }
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // The call goes through the shared opener, so a test can record the URL instead of launching a
    // program.
    if (!opener()(QUrl::fromLocalFile(path))) {
        ui::notice(this, QStringLiteral("No program is set up to open \"%1\".").arg(m_object->fileName));
        return false;
    }
    return true;
}

void ObjectBinding::load(const QVariant& value)
{
    // A null field value loads as empty bytes, which the container shows as no object.
    m_loaded = value.isNull() ? QByteArray() : value.toByteArray();
    if (m_container)
        m_container->setStored(m_loaded);
}

// Dirty only while the container exists and its bytes differ from the baseline, so setting the
// same bytes again counts as clean.
bool ObjectBinding::isDirty() const { return m_container && m_container->stored() != m_loaded; }

QVariant ObjectBinding::value() const
{
    // An empty container saves a null value rather than an empty byte array, which load reads back
    // as empty.
    if (!m_container || m_container->stored().isEmpty())
        return {};
    return m_container->stored();
}

void ObjectBinding::markClean()
{
    // After a save, the saved bytes become the new baseline for isDirty.
    if (m_container)
        m_loaded = m_container->stored();
}

} // namespace objects
