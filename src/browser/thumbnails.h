#pragma once
// Small pictures of the entries for the browser's picture column: the
// obverse and reverse photos side by side, from the thumbnails the photos
// keep (a photo itself is never read), or the entry's object when it has no
// photo.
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

// What the picture column is drawn from for one entry: the kept thumbnails
// of its obverse and reverse (or of its first photo when it has neither
// side), else its object.
struct PictureSource {
    QImage obverse;
    QImage reverse;
    QByteArray object;
    bool hasPhotos() const { return !obverse.isNull() || !reverse.isNull(); }
};

// Two photos side by side in a picture twice as wide as high, each fitted
// into its half (size x size), the half of a missing one left empty.
QImage twoSided(const QImage& obverse, const QImage& reverse, int size);
// The picture of the column: the photos side by side, else the object's
// thumbnail fitted into size x size.
QImage columnPicture(const PictureSource& source, int size);

class Thumbnails : public QObject {
    Q_OBJECT
public:
    static constexpr int kSize = 40;
    static constexpr int kMaxWaiting = 64; // more than a screen of rows

    // read gives what an entry's picture is made of; it runs on this thread.
    explicit Thumbnails(std::function<PictureSource(qint64)> read, QObject* parent = nullptr);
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

    std::function<PictureSource(qint64)> m_read;
    QThreadPool m_pool;
    QCache<qint64, QImage> m_cache; // a null image: no picture
    std::deque<qint64> m_queue;
    std::unordered_set<qint64> m_queued;
    int m_running = 0;
    quint64 m_generation = 0;
};

} // namespace browser
