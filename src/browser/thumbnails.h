#pragma once
// Small pictures of the entries' objects for the browser's picture column.
// A picture is decoded on a worker thread, never on the thread that draws the
// window, and kept in a cache; at most a screen's worth waits to be decoded,
// the oldest requests giving way to newer ones as the user scrolls.

#include <QCache>
#include <QImage>
#include <QObject>
#include <QThreadPool>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_set>

namespace browser {

// The thumbnail of a stored object: the picture read reduced to fit size, or
// a null image when the object is not a picture, cannot be read or is past
// the limit of objects::readPicture.
QImage decodeThumbnail(const QByteArray& stored, int size);

class Thumbnails : public QObject {
    Q_OBJECT
public:
    static constexpr int kSize = 40;
    static constexpr int kMaxWaiting = 64; // more than a screen of rows

    // read gives the stored object of an entry; it runs on this thread.
    explicit Thumbnails(std::function<QByteArray(qint64)> read, QObject* parent = nullptr);
    ~Thumbnails() override;

    enum class State { Ready, Waiting, NoPicture };
    // The thumbnail of an entry when it is known; otherwise the request is
    // queued and ready() follows.
    State lookup(qint64 key, QImage* image);
    // Forgets an entry's thumbnail (its object changed).
    void forget(qint64 key);
    void clear();
    // Waits until every queued picture has been decoded (tests, snapshots).
    void waitForDone();

signals:
    void ready(qint64 key);

private:
    void startNext();
    void finished(qint64 key, const QImage& image, quint64 generation);

    std::function<QByteArray(qint64)> m_read;
    QThreadPool m_pool;
    QCache<qint64, QImage> m_cache; // a null image: no picture
    std::deque<qint64> m_queue;
    std::unordered_set<qint64> m_queued;
    int m_running = 0;
    quint64 m_generation = 0;
};

} // namespace browser
