#pragma once
// The one progress window of the program's long commands (a report, a CSV
// import or export, a conversion): a label, a bar and Cancel.

#include <QElapsedTimer>
#include <QProgressDialog>

namespace ui {

class ProgressWindow : public QProgressDialog {
public:
    struct Options {
        const char* objectName;
        QString title; // empty: the application's
        QString label;
        Qt::WindowModality modality = Qt::ApplicationModal;
        int showAfterMs = 0; // a command done sooner shows no window
    };
    ProgressWindow(QWidget* parent, const Options& options);

    // Moves the bar to done of total and lets the window take its events,
    // so that Cancel is heard: at every move, and whenever a moment has passed
    // without one (a long step moves the bar only now and then). False once
    // the user has pressed Cancel.
    bool step(qint64 done, qint64 total);
    bool stepPermille(int permille);

private:
    QElapsedTimer m_sinceEvents;
};

} // namespace ui
