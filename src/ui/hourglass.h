#pragma once
// The program-wide mouse pointer: the hourglass while a command works on the
// collection, the default arrow otherwise.

namespace ui {

void hourglass();
void defaultPointer();
bool isHourglass();

// The hourglass for as long as a command works: on when made, and the arrow
// again on every way out of the scope (return or exception). done() brings
// the arrow back early, before a window the user works in; a message box
// brings it back by itself.
class Hourglass {
public:
    Hourglass() { hourglass(); }
    ~Hourglass() { done(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;

    void done()
    {
        if (m_on)
            defaultPointer();
        m_on = false;
    }

private:
    bool m_on = true;
};

} // namespace ui
