#pragma once
// The keys of a window's menu commands win over the editing keys of its
// boxes: Ctrl+A adds an entry rather than selecting the box's text, Ctrl+E
// ends rather than moving to the end of the line.

class QWidget;

namespace ui {

// From now on, while the focus is anywhere inside window, a key that one of
// the window's enabled actions has as its shortcut goes to that action. The
// rule lives as long as the window.
void menuKeysFirst(QWidget* window);

} // namespace ui
