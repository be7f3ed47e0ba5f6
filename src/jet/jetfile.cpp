#include "jet/jetfile.h"

#include <QFile>
#include <QFileInfo>

namespace jet {

bool isJetFile(const QString& path)
{
    static const QByteArray kSignature("Standard Jet DB");
    // Opening a pipe to read it would wait for a writer for ever.
    if (!QFileInfo(path).isFile())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(4 + kSignature.size());
    return head.size() == 4 + kSignature.size() && head.mid(4) == kSignature;
}

} // namespace jet
