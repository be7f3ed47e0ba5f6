#include "ui/dropdown.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace ui {

namespace {

class DropDownFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down)
                return false;
            // Tab still moves the focus between the window's controls.
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
                return false;
            return true;
        }
        case QEvent::ShortcutOverride:
            // Keep Ctrl+V and friends from reaching the box's editor.
            return false;
        case QEvent::InputMethod:
        case QEvent::Drop:
        case QEvent::ContextMenu:
            return watched != parent();
        default:
            return false;
        }
    }
};

} // namespace

void makeDropDownOnly(QComboBox* box)
{
    auto* filter = new DropDownFilter(box);
    box->installEventFilter(filter);
    if (QLineEdit* edit = box->lineEdit()) {
        edit->installEventFilter(filter);
        edit->setContextMenuPolicy(Qt::NoContextMenu);
    }
}

} // namespace ui
