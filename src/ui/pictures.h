#pragma once
// The small pictures of the program's buttons and flags, drawn rather than
// shipped so that they scale and need no files.

#include <QPixmap>

namespace ui::pictures {

QPixmap tick();                    // Copy flag "Yes"
QPixmap cross();                   // Copy flag "No"
QPixmap folder();                  // pick-list buttons
QPixmap calendarPage();            // date buttons
QPixmap arrowUpLeft();             // previous entry
QPixmap arrowUpRight();            // next entry
QPixmap coin(int size);            // splash and about pictures
QPixmap disc(int size, int frame); // the about window's two animation frames

// List editor toolbar
QPixmap exitSave();
QPixmap addEntry();
QPixmap first();
QPixmap previous();
QPixmap next();
QPixmap last();
QPixmap deleteEntry();

} // namespace ui::pictures
