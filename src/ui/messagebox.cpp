#include "ui/messagebox.h"

#include "ui/hourglass.h"

#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {

Answer show(QWidget* parent, const ShownMessage& m)
{
    // The pointer is never an hourglass while the user reads a message.
    defaultPointer();
    if (MessageRecorder::active()) {
        MessageRecorder::record(m);
        // A notice has only one answer; only questions take a queued one.
        if (m.buttons == Buttons::Ok)
            return Answer::Ok;
        return MessageRecorder::next().value_or(m.buttons == Buttons::Choices ? Answer::First : Answer::Ok);
    }
    QMessageBox box(parent);
    box.setWindowTitle(m.title);
    box.setText(m.text);
    switch (m.icon) {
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
    if (m.buttons == Buttons::Choices) {
        QPushButton* first = box.addButton(m.choices.value(0), QMessageBox::AcceptRole);
        QPushButton* second = box.addButton(m.choices.value(1), QMessageBox::RejectRole);
        box.setDefaultButton(first);
        box.setEscapeButton(second);
        box.exec();
        return box.clickedButton() == first ? Answer::First : Answer::Second;
    }
    if (m.buttons == Buttons::OkCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}

} // namespace

Answer message(QWidget* parent, const QString& text, Icon icon, Buttons buttons, const QString& title)
{
    return show(parent, {title, text, icon, buttons});
}

Answer choose(QWidget* parent, const QString& text, const QString& first, const QString& second, Icon icon,
              const QString& title)
{
    return show(parent, {title, text, icon, Buttons::Choices, {first, second}});
}

} // namespace ui
