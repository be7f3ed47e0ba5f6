// The main window through which the user moves: how long it takes to show an
// entry whose Remarks hold one long unbroken text, on the Info / Notes page
// and on the Details page. Run by ./dev bench; sizes are the text's length.

#include "mainwindow/mainwindow.h"
#include "store/database.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

// One entry holds n letters without a space: in Remarks for the Info / Notes
// page, in Topic for the Details page. The user moves to it from the entry
// before it, with the page open. TOLVANE_BENCH_MOVES sets how many moves are
// timed (3 unless set).
void moveToLongEntry(benchmark::State& s, bool infoPage)
{
    testsupport::AppDir dir;
    const QString text(qsizetype(s.range(0)), u'x');
    {
        auto db = store::Database::open(dir.entries());
        const QString field = infoPage ? QStringLiteral("Remarks") : QStringLiteral("Topic");
        store::Statement st(db->handle(),
                            u"UPDATE ferlo SET " + field +
                                u" = ?1 WHERE ID = (SELECT ID FROM ferlo ORDER BY Number LIMIT 1 OFFSET 1)");
        st.bind(1, text);
        st.step();
    }
    mainwindow::MainWindow w;
    if (!w.load(false)) {
        s.SkipWithError("the collection did not load");
        return;
    }
    w.show();
    if (infoPage)
        w.showInfoNotes();
    QAction* next = w.findChild<QAction*>(QStringLiteral("mnunext"));
    QAction* previous = w.findChild<QAction*>(QStringLiteral("mnuprev"));
    for (auto _ : s) {
        const auto start = std::chrono::steady_clock::now();
        next->trigger();
        w.grab(); // lays out and paints what the user sees
        QCoreApplication::processEvents();
        const auto end = std::chrono::steady_clock::now();
        s.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (w.fieldText(infoPage ? QStringLiteral("Remarks") : QStringLiteral("Topic")) != text)
            s.SkipWithError("the long text was not shown whole");
        previous->trigger();
        w.grab();
        QCoreApplication::processEvents();
    }
    w.close();
}

void MoveToLongText_info(benchmark::State& s) { moveToLongEntry(s, true); }
void MoveToLongText_details(benchmark::State& s) { moveToLongEntry(s, false); }

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int moves =
        qEnvironmentVariableIsSet("TOLVANE_BENCH_MOVES") ? qEnvironmentVariableIntValue("TOLVANE_BENCH_MOVES") : 3;
    for (auto* b : {benchmark::RegisterBenchmark("MoveToLongText_info", MoveToLongText_info),
                    benchmark::RegisterBenchmark("MoveToLongText_details", MoveToLongText_details)})
        b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(std::max(1, moves))->Arg(100000)->Arg(1000000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
