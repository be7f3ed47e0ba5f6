#pragma once
// The one way a window of the program runs modally: over the whole program,
// with the arrow pointer while the user works in it.

class QDialog;

namespace ui {

// Shows the window modally and returns when it closes: true when it was
// accepted. Tests drive it with testsupport::onModal.
bool runModal(QDialog& window);

} // namespace ui
