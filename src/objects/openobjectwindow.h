#pragma once

namespace ui {
class EntryHost;
}

namespace objects {

// File > Objects (Pictures / Sounds etc.)
void openObjectWindow(ui::EntryHost& host);

} // namespace objects
