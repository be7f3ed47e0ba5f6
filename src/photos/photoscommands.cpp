// The Photos window's commands: adding photos (a file dialog, files, a
// drop, the clipboard), removing, turning, moving, sides and captions, and
// saving one back to a file through the one checked path.
#include "photos/photoswindow.h"

#include "photos/photoswindowparts.h"
#include "photos/photoview.h"
#include "store/database.h"
#include "store/exporttarget.h"
#include "store/recordset.h"
#include "store/storeerror.h"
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
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace photos {

using detail::kGroup;
using detail::shownName;
using objects::Photo;
using objects::PhotoSide;

namespace {

// The one filter serves both the add and the save dialogs: its first entry lists the picture
// suffixes, and its second lets any file be picked.
QString pictureFilter()
{
    return QStringLiteral("Pictures (*.jpg *.jpeg *.png *.webp *.tif *.tiff *.bmp *.gif);;All files (*)");
}

// The raw bytes of a picture on the clipboard, as the program that put it
// there wrote them, in the order of formats that keep the most.
QByteArray pictureBytes(const QMimeData* mime)
{
    // The types are tried in this order and the first with any bytes wins, so a clipboard offering
    // both JPEG and PNG gives the JPEG bytes unchanged.
    for (const char* type : {"image/jpeg", "image/png", "image/webp", "image/tiff", "image/gif", "image/bmp"}) {
        const QByteArray data = mime->data(QString::fromLatin1(type));
        if (!data.isEmpty())
            return data;
    }
    if (!mime->hasImage())
        return {};
    // Only a decoded picture: it is kept as PNG, which loses nothing of it.
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    if (image.isNull())
        return {};
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// Only URLs naming local files are kept; a drop of other URLs alone gives an empty list, and
// addFromMime then falls through to the picture bytes.
QStringList localFiles(const QMimeData* mime)
{
    QStringList files;
    if (!mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

} // namespace

// Runs f and shows a UserError's message as a stop message, returning false. Whether f succeeded
// or not, the window is reloaded and photosChanged is emitted, so a change that fails partway is
// still shown. m_entry is copied before reload(), so the signal names the entry that was open when
// f ran. Other exceptions leave without reloading.
template <class F> bool PhotosWindow::change(F&& f)
{
    bool ok = true;
    try {
        f();
    } catch (const store::UserError& e) {
        ui::defaultPointer();
        ui::message(this, e.message(), ui::Icon::Stop);
        ok = false;
    }
    const std::optional<qint64> entry = m_entry;
    reload();
    if (entry)
        emit photosChanged(*entry);
    return ok;
}

// Sides fill in order: with no obverse photo a new one is the obverse; with an obverse but no
// reverse it is the reverse; with both, it is a further photo.
PhotoSide PhotosWindow::sideForNew() const
{
    bool obverse = false, reverse = false;
    for (const Photo& p : m_photos) {
        obverse = obverse || p.side == PhotoSide::Obverse;
        reverse = reverse || p.side == PhotoSide::Reverse;
    }
    return !obverse ? PhotoSide::Obverse : !reverse ? PhotoSide::Reverse : PhotoSide::Further;
}

void PhotosWindow::addFromDialog()
{
    if (!m_editable)
        return;
    // The remembered folder is used only while it still is a folder; otherwise the user's Pictures
    // location is used.
    QString dir = QSettings().value(kGroup + QStringLiteral("/addFolder")).toString();
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QStringList files = ui::chooseFiles(this, {.caption = QStringLiteral("Add Photos"),
                                                     .dir = dir,
                                                     .filter = pictureFilter(),
                                                     .objectName = QStringLiteral("PhotosAddDialog")});
    if (files.isEmpty())
        return;
    // The folder of the first chosen file is remembered for the next add.
    QSettings().setValue(kGroup + QStringLiteral("/addFolder"), QFileInfo(files.first()).absolutePath());
    addFiles(files);
}

int PhotosWindow::addFiles(const QStringList& paths)
{
    if (!m_editable || paths.isEmpty())
        return 0;
    int added = 0;
    // The id of the last file added, selected only after the hourglass is gone.
    std::optional<qint64> last;
    {
        ui::Hourglass busy;
        for (const QString& path : paths) {
            // Each file on its own: one refused leaves the others to be added.
            change([&] {
                // When addFile throws, ++added is skipped, so added counts only the files that
                // went in, and last keeps the previous success.
                last = m_store->addFile(*m_entry, path, sideForNew()).id;
                ++added;
            });
            // m_entry is checked after each change; once it is empty the remaining files are not
            // tried, since *m_entry would have no value.
            if (!m_entry)
                break;
        }
    }
    if (last)
        selectPhoto(*last);
    return added;
}

int PhotosWindow::addBytes(const QByteArray& bytes)
{
    if (!m_editable)
        return 0;
    std::optional<qint64> added;
    {
        ui::Hourglass busy;
        // When add throws, added stays empty, so 0 is returned and nothing is selected.
        change([&] { added = m_store->add(*m_entry, bytes, sideForNew()).id; });
    }
    if (!added)
        return 0;
    selectPhoto(*added);
    return 1;
}

int PhotosWindow::addFromMime(const QMimeData* mime)
{
    if (!mime)
        return 0;
    // Files come first: a drop that carries both a local file URL and picture data adds the file
    // only.
    const QStringList files = localFiles(mime);
    if (!files.isEmpty())
        return addFiles(files);
    const QByteArray bytes = pictureBytes(mime);
    if (!bytes.isEmpty())
        return addBytes(bytes);
    return 0;
}

void PhotosWindow::paste()
{
    if (!m_editable)
        return;
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    // These are the tests addFromMime makes, run first so that a clipboard with nothing usable
    // gets a notice instead of adding nothing silently.
    if (!mime || (localFiles(mime).isEmpty() && pictureBytes(mime).isEmpty())) {
        ui::notice(this, QStringLiteral("The clipboard holds no picture and no picture file."));
        return;
    }
    addFromMime(mime);
}

void PhotosWindow::removeCurrent()
{
    const std::optional<Photo> p = current();
    if (!m_editable || !p)
        return;
    if (!ui::confirm(this, QStringLiteral("Remove this photo (%1) from the entry?").arg(shownName(*p, p->position))))
        return;
    change([&] { m_store->remove(p->id); });
}

void PhotosWindow::rotateCurrent(int quarterTurns)
{
    const std::optional<Photo> p = current();
    if (!m_editable || !p)
        return;
    change([&] { m_store->rotate(p->id, quarterTurns); });
}

void PhotosWindow::moveCurrent(int by)
{
    const std::optional<Photo> p = current();
    if (!m_editable || !p || p->side != PhotoSide::Further)
        return;
    // index counts only the further photos ahead of the current one in m_photos. Example: obverse,
    // reverse, F1, F2 with F2 current gives 1, and by = -1 moves it to 0. The lower end is clamped
    // at 0; the upper end is left to move.
    int index = 0;
    for (const Photo& q : std::as_const(m_photos)) {
        if (q.id == p->id)
            break;
        if (q.side == PhotoSide::Further)
            ++index;
    }
    change([&] { m_store->move(p->id, std::max(0, index + by)); });
}

void PhotosWindow::setCurrentSide(PhotoSide side)
{
    const std::optional<Photo> p = current();
    if (!m_editable || !p || p->side == side)
        return;
    // The caption field's text goes along with the new side.
    change([&] { m_store->setSide(p->id, side, m_caption->text()); });
}

void PhotosWindow::setCurrentCaption(const QString& caption)
{
    const std::optional<Photo> p = current();
    if (!m_editable || !p)
        return;
    change([&] { m_store->setCaption(p->id, caption); });
}

void PhotosWindow::saveCurrent()
{
    const std::optional<Photo> p = current();
    if (!p)
        return;
    QString dir = QSettings().value(kGroup + QStringLiteral("/saveFolder")).toString();
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The photo's own suffix becomes the default, so a name typed without one keeps the photo's
    // format.
    const QString suffix = QFileInfo(p->file).suffix();
    const QString path = ui::chooseFile(this, {.kind = ui::FileRequest::Kind::Save,
                                               .caption = QStringLiteral("Save Photo As"),
                                               .dir = QDir(dir).filePath(p->file),
                                               .filter = pictureFilter(),
                                               .objectName = QStringLiteral("PhotosSaveDialog"),
                                               .defaultSuffix = suffix});
    if (path.isEmpty())
        return;
    QSettings().setValue(kGroup + QStringLiteral("/saveFolder"), QFileInfo(path).absolutePath());
    try {
        // busy lives inside the try, so the hourglass ends when the block is left, before any
        // message is shown.
        ui::Hourglass busy;
        const QByteArray bytes = m_store->bytesOf(*p);
        // writeTargetFile returns an empty string on success and a reason otherwise; the reason is
        // raised with the path in native separators.
        if (const QString why = store::writeTargetFile(path, m_store->collectionDir(), bytes); !why.isEmpty())
            throw store::StoreError(
                QStringLiteral("The photo could not be saved to \"%1\": %2").arg(QDir::toNativeSeparators(path), why));
    } catch (const store::UserError& e) {
        ui::defaultPointer();
        ui::message(this, e.message(), ui::Icon::Stop);
    }
}

void PhotosWindow::dragEnterEvent(QDragEnterEvent* e)
{
    const QMimeData* mime = e->mimeData();
    // The drag is accepted only while the window is editable and the drag carries local files or a
    // decoded picture; otherwise it is left unaccepted.
    if (m_editable && mime && (!localFiles(mime).isEmpty() || mime->hasImage()))
        e->acceptProposedAction();
}

void PhotosWindow::dropEvent(QDropEvent* e)
{
    if (!m_editable)
        return;
    // The drop is accepted before anything is added; addFromMime returns 0 for a null mime or for
    // one with nothing it can add.
    e->acceptProposedAction();
    addFromMime(e->mimeData());
}

} // namespace photos
