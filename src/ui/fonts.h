#pragma once
// The program's fonts. The forms were laid out in twips for an 8.25-point
// sans-serif face whose figures are narrow; the faces chosen here keep the
// widest value of every field whole in its box.

#include <QFont>

class QLineEdit;

namespace ui {

// The face of menus, buttons and messages: Liberation Sans (which has the
// metrics the layouts were made for) if it is installed, else the system's
// sans-serif; 8.25 points.
QFont programFont();

// The face of the forms' boxes and their captions: Liberation Sans Narrow
// if it is installed, else the system's sans-serif condensed until its
// figures are as narrow; 8.25 points.
QFont boxFont();

// Gives a single-line box one pixel more at each side for its text: the text
// then keeps one pixel from the frame instead of three.
void trimInnerMargins(QLineEdit* box);

} // namespace ui
