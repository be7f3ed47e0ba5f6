// The main window through which the user moves: how long it takes to show an
// entry whose Remarks hold one long unbroken text, on the Info / Notes page
// and on the Details page, and the first key pressed in that box. Run by
// ./dev bench; sizes are the text's length.

#include "mainwindow/mainwindow.h"
#include "store/database.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

// One entry holds n letters without a space: in Remarks for the Info / Notes
// page, in Topic for the Details page. The user moves to it from the entry
// before it, with the page open. TOLVANE_BENCH_MOVES sets how many moves are
// timed (3 unless set).
class LongEntry {
public:
    LongEntry(benchmark::State& s, bool infoPage)
        : text(qsizetype(s.range(0)), u'x'), field(infoPage ? QStringLiteral("Remarks") : QStringLiteral("Topic"))
    {
        {
            auto db = store::Database::open(dir.entries());
            store::Statement st(db->handle(),
                                u"UPDATE ferlo SET " + field +
                                    u" = ?1 WHERE ID = (SELECT ID FROM ferlo ORDER BY Number LIMIT 1 OFFSET 1)");
            st.bind(1, text);
            st.step();
        }
        if (!w.load(false)) {
            s.SkipWithError("the collection did not load");
            return;
        }
        loaded = true;
        w.show();
        if (infoPage)
            w.showInfoNotes();
    }
    ~LongEntry() { w.close(); }
    // A move as the user makes it, until the window is drawn.
    void move(const char* action)
    {
        w.findChild<QAction*>(QString::fromLatin1(action))->trigger();
        w.grab(); // lays out and paints what the user sees
        QCoreApplication::processEvents();
    }
    bool shownWhole() const { return w.fieldText(field) == text; }

    testsupport::AppDir dir;
    const QString text;
    const QString field;
    mainwindow::MainWindow w;
    bool loaded = false;
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void moveToLongEntry(benchmark::State& s, bool infoPage)
{
    LongEntry e(s, infoPage);
    if (!e.loaded)
        return;
    for (auto _ : s) {
        const auto start = std::chrono::steady_clock::now();
        e.move("mnunext");
        s.SetIterationTime(secondsSince(start));
        if (!e.shownWhole())
            s.SkipWithError("the long text was not shown whole");
        e.move("mnuprev");
    }
}

// The first key the user presses in the box that shows the long text (End):
// the box takes the whole text in to edit it.
void firstKeyInLongEntry(benchmark::State& s, bool infoPage)
{
    LongEntry e(s, infoPage);
    if (!e.loaded)
        return;
    QWidget* box = e.w.fieldBox(e.field);
    for (auto _ : s) {
        e.move("mnunext");
        box->setFocus();
        const auto start = std::chrono::steady_clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_End, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
        QApplication::sendEvent(box, &release);
        e.w.grab();
        QCoreApplication::processEvents();
        s.SetIterationTime(secondsSince(start));
        if (!e.shownWhole())
            s.SkipWithError("the long text was not kept whole");
        e.move("mnuprev");
    }
}

void MoveToLongText_info(benchmark::State& s) { moveToLongEntry(s, true); }
void MoveToLongText_details(benchmark::State& s) { moveToLongEntry(s, false); }
void FirstKeyInLongText_info(benchmark::State& s) { firstKeyInLongEntry(s, true); }
void FirstKeyInLongText_details(benchmark::State& s) { firstKeyInLongEntry(s, false); }

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int moves =
        qEnvironmentVariableIsSet("TOLVANE_BENCH_MOVES") ? qEnvironmentVariableIntValue("TOLVANE_BENCH_MOVES") : 3;
    for (auto* b : {benchmark::RegisterBenchmark("MoveToLongText_info", MoveToLongText_info),
                    benchmark::RegisterBenchmark("MoveToLongText_details", MoveToLongText_details),
                    benchmark::RegisterBenchmark("FirstKeyInLongText_info", FirstKeyInLongText_info),
                    benchmark::RegisterBenchmark("FirstKeyInLongText_details", FirstKeyInLongText_details)})
        b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(std::max(1, moves))->Arg(100000)->Arg(1000000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
