#include "ui/hourglass.h"

#include <QApplication>
#include <QCursor>

namespace ui {

void hourglass()
{
    if (!QApplication::overrideCursor())
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void defaultPointer()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

bool isHourglass() { return QApplication::overrideCursor() != nullptr; }

} // namespace ui
