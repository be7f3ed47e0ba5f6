#include "browser/thumbnails.h"

#include "objects/picturereader.h"
#include "store/objectformat.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QPainter>
#include <exception>

namespace browser {

QImage decodeThumbnail(const QByteArray& stored, int size)
{
    const auto object = store::decodeObject(stored);
    if (!object.ok() || !object.value->isImage())
        return {};
    // An embedded picture is read from its bytes, a linked one from its
    // file, when that is a plain file (a pipe would hold the worker).
    const objects::PictureRequest request{QSize(size, size)};
    if (object.value->kind == store::EntryObject::Kind::Linked) {
        if (!QFileInfo(object.value->linkPath).isFile())
            return {};
        return objects::readPicture(object.value->linkPath, request);
    }
    return objects::readPicture(object.value->data, request);
}

QImage twoSided(const QImage& obverse, const QImage& reverse, int size)
{
    QImage out(2 * size, size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto put = [&](const QImage& image, int left) {
        if (image.isNull())
            return;
        const QSize shown = image.size().scaled(QSize(size, size), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        p.drawImage(QRect(QPoint(left + (size - shown.width()) / 2, (size - shown.height()) / 2), shown), image);
    };
    put(obverse, 0);
    put(reverse, size);
    return out;
}

QImage columnPicture(const PictureSource& source, int size)
{
    if (source.hasPhotos())
        return twoSided(source.obverse, source.reverse, size);
    if (source.object.isEmpty())
        return {};
    return decodeThumbnail(source.object, size);
}

Thumbnails::Thumbnails(std::function<PictureSource(qint64)> read, QObject* parent)
    : QObject(parent), m_read(std::move(read))
{
    m_pool.setMaxThreadCount(1);
    m_cache.setMaxCost(2000);
}

Thumbnails::~Thumbnails()
{
    m_pool.clear();
    m_pool.waitForDone();
}

Thumbnails::State Thumbnails::lookup(qint64 key, QImage* image)
{
    if (const QImage* cached = m_cache.object(key)) {
        if (cached->isNull())
            return State::NoPicture;
        *image = *cached;
        return State::Ready;
    }
    if (!m_queued.count(key)) {
        m_queue.push_back(key);
        m_queued.insert(key);
        // Rows scrolled past long ago give way to the ones on the screen.
        while (int(m_queue.size()) > kMaxWaiting) {
            m_queued.erase(m_queue.front());
            m_queue.pop_front();
        }
    }
    startNext();
    return State::Waiting;
}

void Thumbnails::startNext()
{
    while (m_running < 2 && !m_queue.empty()) {
        // The newest request first: it is the row the user is looking at.
        const qint64 key = m_queue.back();
        m_queue.pop_back();
        PictureSource stored;
        try {
            stored = m_read(key);
        } catch (const std::exception&) {
            // Unreadable now: shown as an object without a picture.
        }
        ++m_running;
        const quint64 generation = m_generation;
        // The destructor waits for the pool, so this outlives every task; a
        // result still queued when it goes is dropped with it.
        m_pool.start([this, key, stored = std::move(stored), generation] {
            const QImage image = columnPicture(stored, kSize);
            QMetaObject::invokeMethod(
                this, [this, key, image, generation] { finished(key, image, generation); }, Qt::QueuedConnection);
        });
    }
}

void Thumbnails::finished(qint64 key, const QImage& image, quint64 generation)
{
    --m_running;
    m_queued.erase(key);
    if (generation == m_generation) {
        m_cache.insert(key, new QImage(image), 1);
        emit ready(key);
    }
    startNext();
}

void Thumbnails::forget(qint64 key) { m_cache.remove(key); }

void Thumbnails::clear()
{
    m_cache.clear();
    ++m_generation;
}

void Thumbnails::waitForDone()
{
    while (m_running > 0 || !m_queue.empty()) {
        m_pool.waitForDone();
        QCoreApplication::sendPostedEvents(this);
    }
}

} // namespace browser
