#pragma once
// Copy and paste of entry sections.

#include <memory>

namespace ui {
class EntryHost;
}

namespace transfer {

class CopyOptionsWindow;

class CopyPaste {
public:
    explicit CopyPaste(ui::EntryHost& host);
    ~CopyPaste();

    void showOptions(); // Edit > Options
    void copyEntry();   // Edit > Copy Entry
    void pasteEntry();  // Edit > Paste Entry

    // The options window, made the first time it is needed.
    CopyOptionsWindow& options();

private:
    ui::EntryHost& m_host;
    std::unique_ptr<CopyOptionsWindow> m_options;
};

} // namespace transfer
