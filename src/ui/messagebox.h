#pragma once
// The one place that shows a message box. Every message of the program goes
// through here, with the program's titles and icons; tests queue answers and
// read back what would have been shown.

#include "ui/recorder.h"

#include <QList>
#include <QString>

class QWidget;

namespace ui {

enum class Icon { Information, Question, Stop };
enum class Buttons { Ok, OkCancel };
enum class Answer { Ok, Cancel };

inline const QString kTitle = QStringLiteral("Tolvane Information Manager");

Answer message(QWidget* parent, const QString& text, Icon icon = Icon::Information, Buttons buttons = Buttons::Ok,
               const QString& title = kTitle);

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
    bool operator==(const ShownMessage&) const = default;
};

// For tests: while recording, no box is shown. A notice (OK only) is answered
// OK; a question takes the next queued answer, and one that comes with
// nothing queued is answered OK and counted as unexpected.
using MessageRecorder = Recorder<ShownMessage, Answer>;

} // namespace ui
