#pragma once
// What an OLE Object value of a Jet file becomes in the program's object
// format.
//
// Such a value is usually a small header naming the object (a picture, a
// sound recording, a packaged file), then the OLE 1.0 description of the
// object with its "native data". A packaged file carries its own name and
// bytes; a picture or a sound carries the file it was made from (a bitmap, a
// wave file). Those are recognised by their signatures (BMP, JPEG, PNG, GIF,
// WAV) and kept as files of that type. Anything else is kept as it is, bytes
// and all, so that the user can still save it to a file.

#include "store/objectformat.h"

#include <QByteArray>

namespace jet {

// Never fails and never drops a byte of a value it does not understand.
store::EntryObject objectFromOle(const QByteArray& ole);

} // namespace jet
