#include "ui/modal.h"

#include "ui/hourglass.h"

#include <QDialog>

namespace ui {

bool runModal(QDialog& window)
{
    // The user never works in a window under the hourglass.
    defaultPointer();
    window.setWindowModality(Qt::ApplicationModal);
    return window.exec() == QDialog::Accepted;
}

} // namespace ui
