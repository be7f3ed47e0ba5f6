/*
 * A progress dialog on a 0 to 1000 scale that reports whether Cancel was pressed. step turns
 * done-of-total into per mille for stepPermille, which moves the bar or, when the bar stays put
 * for 50 ms, lets pending events run.
 */
#include "ui/progresswindow.h"

#include <QCoreApplication>
#include <algorithm>

namespace ui {

namespace {
constexpr qint64 kEventsEveryMs = 50;
} // namespace

ProgressWindow::ProgressWindow(QWidget* parent, const Options& options)
    : QProgressDialog(options.label, QStringLiteral("Cancel"), 0, 1000, parent)
{
    setObjectName(QString::fromLatin1(options.objectName));
    if (!options.title.isEmpty())
        setWindowTitle(options.title);
    setWindowModality(options.modality);
    // Off, so reaching 1000 neither resets nor hides the window.
    setAutoReset(false);
    setAutoClose(false);
    setMinimumDuration(options.showAfterMs);
    if (options.showAfterMs == 0)
        show();
    setValue(0);
    m_sinceEvents.start();
}

bool ProgressWindow::step(qint64 done, qint64 total)
{
    // For example, 3 of 8 gives 375; a total of zero or less gives 0.
    return stepPermille(total > 0 ? int(std::clamp<qint64>(done * 1000 / total, 0, 1000)) : 0);
}

bool ProgressWindow::stepPermille(int permille)
{
    if (permille != value()) {
        setValue(permille);
        m_sinceEvents.start();
    } else if (m_sinceEvents.elapsed() >= kEventsEveryMs) {
        QCoreApplication::processEvents();
        m_sinceEvents.start();
    }
    return !wasCanceled();
}

} // namespace ui
