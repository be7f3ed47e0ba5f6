#include "ui/messagebox.h"

#include "ui/hourglass.h"

#include <QMessageBox>

namespace ui {

Answer message(QWidget* parent, const QString& text, Icon icon, Buttons buttons, const QString& title)
{
    // The pointer is never an hourglass while the user reads a message.
    defaultPointer();
    if (MessageRecorder::active()) {
        MessageRecorder::record({title, text, icon, buttons});
        // A notice has only one answer; only questions take a queued one.
        if (buttons == Buttons::Ok)
            return Answer::Ok;
        return MessageRecorder::next().value_or(Answer::Ok);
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

} // namespace ui
