#pragma once
// The one place that shows a message box. Every message of the program goes
// through here, with the program's titles and icons; tests queue answers and
// read back what would have been shown.

#include "ui/recorder.h"

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace ui {

enum class Icon { Information, Question, Stop };
enum class Buttons { Ok, OkCancel, Choices };
enum class Answer { Ok, Cancel, First, Second };

inline const QString kTitle = QStringLiteral("Tolvane Information Manager");

Answer message(QWidget* parent, const QString& text, Icon icon = Icon::Information, Buttons buttons = Buttons::Ok,
               const QString& title = kTitle);

// A question whose two buttons name its choices in place of OK and Cancel:
// the first is the default button; the second is also the answer when the
// box is closed (Escape, the window's close button), so it must be the
// choice that is safe to take unasked. Answers First or Second.
Answer choose(QWidget* parent, const QString& text, const QString& first, const QString& second,
              Icon icon = Icon::Question, const QString& title = kTitle);

// A notice: information icon and OK.
inline void notice(QWidget* parent, const QString& text) { message(parent, text); }
// A confirmation: query icon, OK and Cancel; true on OK.
inline bool confirm(QWidget* parent, const QString& text)
{
    return message(parent, text, Icon::Question, Buttons::OkCancel) == Answer::Ok;
}

struct ShownMessage {
    QString title;
    QString text;
    Icon icon;
    Buttons buttons;
    QStringList choices = {}; // the buttons' names when buttons is Choices
    bool operator==(const ShownMessage&) const = default;
};

// For tests: while recording, no box is shown. A notice (OK only) is answered
// OK; a question takes the next queued answer, and one that comes with
// nothing queued is answered OK (a choice: First) and counted as unexpected.
using MessageRecorder = Recorder<ShownMessage, Answer>;

} // namespace ui
