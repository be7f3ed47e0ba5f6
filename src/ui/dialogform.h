#pragma once
// The pieces the option windows are built from: a fixed form below a menu
// bar, named boxes at places given in twips, and the three boxes of one
// search condition, which the search and print windows share.

#include <QColor>
#include <QStringList>
#include <span>
#include <string_view>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QRect;
class QSize;
class QWidget;

namespace ui {

// A form of a fixed size under the dialog's menu bar; the dialog takes the
// size of the two.
QWidget* formBelowMenuBar(QDialog* dialog, QMenuBar* bar, const QSize& size);

// The grey of the option windows and their panels.
inline const QColor kGrey{0xC0, 0xC0, 0xC0};

void setTextColour(QWidget* widget, const QColor& colour);
// The widget fills its background with the colour.
void setBackground(QWidget* widget, const QColor& colour);
QLabel* placedLabel(QWidget* parent, const char* name, const QString& text, const QRect& place,
                    const QColor& colour = QColor());
QComboBox* placedComboBox(QWidget* parent, const char* name, const QRect& place, int visibleItems);
QPushButton* placedButton(QWidget* parent, const char* name, const QString& caption, const QRect& place);

// One condition: field box, operator box and the text to look for, side by
// side at the given top (in twips), named as both condition windows name them.
// The field box lists the condition fields in alphabetical order, the
// operator box "Like" and "=".
struct ConditionRow {
    QComboBox* field;
    QComboBox* op;
    QLineEdit* text;
};
ConditionRow conditionRow(QWidget* form, const char* fieldBox, const char* opBox, const char* textBox, int top,
                          int visibleItems);

// Field names of one of the field tables, in alphabetical order as the
// boxes keep them.
QStringList sortedNames(std::span<const std::string_view> names);

} // namespace ui
