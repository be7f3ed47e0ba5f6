#pragma once
// Runs a command of a window; a store error it throws (a file that cannot
// be read or written) is shown to the user with the stop icon, and the
// command counts as not done.

#include "store/storeerror.h"
#include "ui/messagebox.h"

namespace ui {

template <class F> bool runReported(QWidget* parent, F&& f)
{
    try {
        f();
        return true;
    } catch (const store::OrderWaitCancelled&) {
        return false; // the user stopped a wait: nothing was done, nothing to say
    } catch (const store::StoreError& e) {
        message(parent, e.message(), Icon::Stop);
        return false;
    }
}

} // namespace ui
