#pragma once
// Reading a picture that came from outside (an entry's object, a linked file,
// a banner) without letting it take the machine's memory. Every place that
// decodes such a picture goes through here, so the limit is one decision.
// It needs Qt Gui only, no widget.

#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

namespace objects {

// Pictures with more pixels than this are refused whatever size they are
// shown at: a progressive JPEG needs memory for all of its pixels even when
// it is read reduced. 8192 x 8192: a 64-megapixel phone's photograph fits.
inline constexpr qint64 kMostPicturePixels = qint64(64) << 20;
// The most one decoded picture may take, in megabytes (32-bit pixels).
inline constexpr int kPictureAllocationMb = int(kMostPicturePixels * 4 >> 20);

// How a picture is read.
struct PictureRequest {
    // The box it must fit in, keeping its proportions; a picture larger than
    // the box is read reduced, where the format can, and never enlarged. An
    // invalid size reads it whole.
    QSize fit;
    // Turned upright as its orientation mark says (a phone's photograph).
    bool upright = true;
    // Refused unless it decodes whole: a file cut short, whose reader would
    // draw the part it has and fill the rest, is damaged. Holds for bytes
    // in memory, where the reader can be watched running out of them.
    bool whole = false;
};

// The picture, or a null image when it is not a picture, is damaged, or is
// past the limit.
QImage readPicture(QIODevice* device, const PictureRequest& request);
QImage readPicture(const QByteArray& bytes, const PictureRequest& request);
QImage readPicture(const QString& path, const PictureRequest& request);

// Why the bytes are no sound picture, empty when they are one: not a picture
// a reader knows, past the limit, or damaged, which takes decoding it whole.
// The reason is for a user ("it is damaged: it ends before its last pixel").
QString pictureDamage(const QByteArray& bytes);

// The size of the picture as it is shown (upright when asked), read from its
// header and checked by reading it small; an invalid size for what
// readPicture refuses.
QSize pictureSize(const QByteArray& bytes, bool upright = true);

} // namespace objects
