#include "ui/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace ui {

namespace {

qint64 area(const QRect& r) { return r.isValid() ? qint64(r.width()) * r.height() : 0; }

// The screen sharing most of r with it; -1 when r is on none.
qsizetype screenOf(const QList<QRect>& screens, const QRect& r)
{
    qsizetype best = -1;
    qint64 most = 0;
    for (qsizetype i = 0; i < screens.size(); ++i)
        if (const qint64 a = area(screens[i].intersected(r)); a > most) {
            most = a;
            best = i;
        }
    return best;
}

// r moved, and made smaller where it must be, to lie wholly in free.
QRect within(QRect r, const QRect& free)
{
    r.setSize(r.size().boundedTo(free.size()));
    r.moveLeft(std::clamp(r.left(), free.left(), free.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), free.top(), free.bottom() - r.height() + 1));
    return r;
}

} // namespace

QRect placeWindow(const PlacementRequest& in)
{
    if (in.screens.isEmpty())
        return in.remembered.value_or(QRect(QPoint(0, 0), in.wished));
    if (in.remembered) {
        if (const qsizetype s = screenOf(in.screens, *in.remembered); s >= 0)
            return within(*in.remembered, in.screens[s]);
    }
    const QSize wished = in.remembered ? in.remembered->size() : in.wished;
    qsizetype s = in.main.isNull() ? -1 : screenOf(in.screens, in.main);
    const QRect free = in.screens[std::max<qsizetype>(s, 0)];
    const QSize size = wished.boundedTo(free.size());
    if (s < 0) // no main window on a screen: in the middle of the first one
        return within(QRect(QPoint(0, 0), size).translated(free.center() - QRect(QPoint(0, 0), size).center()), free);
    const QRect main = in.main;
    // Beside it the window may be smaller, though no less than half its size.
    const QSize least = in.minimum.expandedTo(size / 2).boundedTo(size);

    const int right = free.right() - main.right(), left = main.left() - free.left();
    const int below = free.bottom() - main.bottom();
    if (right >= least.width()) {
        const QRect r(main.right() + 1, main.top(), std::min(size.width(), right), size.height());
        return within(r, QRect(QPoint(main.right() + 1, free.top()), free.bottomRight()));
    }
    if (left >= least.width()) {
        const int w = std::min(size.width(), left);
        const QRect r(main.left() - w, main.top(), w, size.height());
        return within(r, QRect(free.topLeft(), QPoint(main.left() - 1, free.bottom())));
    }
    if (below >= least.height()) {
        const QRect r(main.left(), main.bottom() + 1, size.width(), std::min(size.height(), below));
        return within(r, QRect(QPoint(free.left(), main.bottom() + 1), free.bottomRight()));
    }
    // No room beside it: against the edge of the screen where the window
    // covers the least of it.
    const QRect candidates[] = {
        within(QRect(QPoint(free.right() - size.width() + 1, main.top()), size), free),
        within(QRect(QPoint(free.left(), main.top()), size), free),
        within(QRect(QPoint(main.left(), free.bottom() - size.height() + 1), size), free),
        within(QRect(QPoint(main.left(), free.top()), size), free),
    };
    return *std::min_element(std::begin(candidates), std::end(candidates), [&](const QRect& a, const QRect& b) {
        return area(a.intersected(main)) < area(b.intersected(main));
    });
}

void placeBeside(QWidget* window, QSize wished, const QWidget* main, bool remembered)
{
    PlacementRequest in;
    for (const QScreen* s : QGuiApplication::screens())
        in.screens << s->availableGeometry();
    // The main window's screen first: a window placed anew without a main
    // window opens there.
    if (main)
        if (const QScreen* own = main->screen(); own && in.screens.removeOne(own->availableGeometry()))
            in.screens.prepend(own->availableGeometry());
    // The frame the system puts round the window counts in its place: the
    // platform window made now tells how wide it is where the platform knows.
    window->winId();
    const QMargins frame = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    if (main && main->isVisible())
        in.main = main->frameGeometry();
    in.wished = wished.grownBy(frame);
    in.minimum = window->minimumSizeHint().expandedTo(window->minimumSize()).grownBy(frame);
    if (remembered)
        in.remembered = window->frameGeometry();
    window->setGeometry(placeWindow(in).marginsRemoved(frame));
}

} // namespace ui
