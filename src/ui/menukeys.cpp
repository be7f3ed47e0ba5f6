#include "ui/menukeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace ui {

namespace {

// Watches the question a box is asked before a key goes to the shortcuts
// ("do you want this key yourself?") and answers no for the keys the
// window's commands own. Installed on the application, so boxes made later
// are covered too.
class MenuKeyFilter : public QObject {
public:
    explicit MenuKeyFilter(QWidget* window) : QObject(window), m_window(window) { qApp->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (w->window() != m_window)
            return false;
        const QKeySequence pressed(static_cast<QKeyEvent*>(e)->keyCombination());
        const auto actions = m_window->findChildren<QAction*>();
        for (const QAction* a : actions) {
            if (a->isEnabled() && a->shortcuts().contains(pressed)) {
                e->ignore();
                return true;
            }
        }
        return false;
    }

private:
    QWidget* m_window;
};

} // namespace

void menuKeysFirst(QWidget* window) { new MenuKeyFilter(window); }

} // namespace ui
