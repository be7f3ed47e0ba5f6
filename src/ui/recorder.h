#pragma once
// What the doors of the program (message boxes, file dialogs) keep while a
// test records them: what was asked, and the answers the test queued.

#include <QList>
#include <QQueue>
#include <optional>

namespace ui {

// While recording, the door shows nothing: it records what it would have
// asked, then takes the next queued answer; one that comes with nothing
// queued is counted as unexpected.
template <class Asked, class Reply> class Recorder {
public:
    static void start()
    {
        state() = State{};
        state().active = true;
    }
    static void stop() { state().active = false; }
    static bool active() { return state().active; }
    static void queue(const Reply& r) { state().replies.enqueue(r); }
    static QList<Asked> take()
    {
        QList<Asked> out;
        out.swap(state().asked);
        return out;
    }
    // How many were asked and not yet taken (a test waits for one to come).
    static int waiting() { return int(state().asked.size()); }
    static int pendingAnswers() { return int(state().replies.size()); }
    static int unexpected() { return state().unexpected; }

    // For the doors.
    static void record(const Asked& a) { state().asked.push_back(a); }
    static std::optional<Reply> next()
    {
        if (!state().replies.isEmpty())
            return state().replies.dequeue();
        ++state().unexpected;
        return std::nullopt;
    }

private:
    struct State {
        bool active = false;
        QQueue<Reply> replies;
        QList<Asked> asked;
        int unexpected = 0;
    };
    static State& state()
    {
        static State s;
        return s;
    }
};

} // namespace ui
