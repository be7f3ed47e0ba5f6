#pragma once
// Where a window of ours opens: within the screen's free area at any scale,
// beside the main window where there is room, never over it where that can
// be avoided, and back on a screen when the place it remembers is on none.

#include <QList>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

namespace ui {

struct PlacementRequest {
    QList<QRect> screens;            // the free area of each screen (without panels and task bars)
    QRect main;                      // the main window with its frame; null when there is none
    QSize wished;                    // the window's size, frame included
    QSize minimum;                   // the least it can be, frame included
    std::optional<QRect> remembered; // where the user last left it, frame included
};

// The window's place and size, frame included. A remembered place that is
// on a screen stays (made to fit on that screen: a larger scale or a smaller
// monitor may leave less room); one on no screen is placed anew with its
// size. A new place is beside the main window: on its right, else on its
// left, else below it, the window made smaller to fit there down to half its
// wished size; with no such room it covers as little of the main window as
// it can. Plain logic on rectangles, so that it needs no window.
QRect placeWindow(const PlacementRequest& request);

// Places a window of ours before it is first shown: wished is its size
// without the frame, remembered whether its geometry was restored from the
// settings.
void placeBeside(QWidget* window, QSize wished, const QWidget* main, bool remembered);

} // namespace ui
