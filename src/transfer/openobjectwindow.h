#pragma once

namespace ui {
class EntryHost;
}

namespace transfer {

// File > Objects (Pictures / Sounds etc.)
void openObjectWindow(ui::EntryHost& host);

} // namespace transfer
