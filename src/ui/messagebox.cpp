#include "ui/messagebox.h"

#include "ui/hourglass.h"

#include <QMessageBox>
#include <QQueue>

namespace ui {

namespace {
struct Recorder {
    bool active = false;
    QQueue<Answer> answers;
    QList<ShownMessage> shown;
    int unexpected = 0;
};
Recorder& rec()
{
    static Recorder r;
    return r;
}
} // namespace

Answer message(QWidget* parent, const QString& text, Icon icon, Buttons buttons, const QString& title)
{
    // The pointer is never an hourglass while the user reads a message.
    defaultPointer();
    if (rec().active) {
        rec().shown.push_back({title, text, icon, buttons});
        // A notice has only one answer; only questions take a queued one.
        if (buttons == Buttons::Ok)
            return Answer::Ok;
        if (!rec().answers.isEmpty())
            return rec().answers.dequeue();
        ++rec().unexpected;
        return Answer::Ok;
    }
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Icon::Stop:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    if (buttons == Buttons::OkCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}

void MessageRecorder::start()
{
    rec() = Recorder{};
    rec().active = true;
}

void MessageRecorder::stop() { rec().active = false; }

bool MessageRecorder::active() { return rec().active; }

void MessageRecorder::queue(Answer a) { rec().answers.enqueue(a); }

QList<ShownMessage> MessageRecorder::take()
{
    QList<ShownMessage> out;
    out.swap(rec().shown);
    return out;
}

int MessageRecorder::pendingAnswers() { return int(rec().answers.size()); }

int MessageRecorder::unexpected() { return rec().unexpected; }

} // namespace ui
