#pragma once
// The text boxes of the program's forms.

#include "ui/boxkind.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace ui {

// The length of the longest run of a text with no place to break a line
// (a space, a hyphen, between two ideographs ...).
qsizetype longestUnbrokenRun(const QString& text);

// A multi-line box whose maximum length, like a single-line one's, holds for
// what the user types or pastes. A text the program puts in is shown whole,
// however long; the box then takes no letter more than it has until the user
// shortens it below its maximum.
class LimitedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LimitedTextEdit(int maxLength, QWidget* parent = nullptr);
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int n);
    QString text() const { return toPlainText(); }
    // Shows the text whole. One holding a run longer than
    // kLongestWordWrapped with no place to break a line wraps anywhere,
    // any other at word boundaries.
    void setText(const QString& text);
    static constexpr qsizetype kLongestWordWrapped = 256;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void enforce();
    int m_maxLength;
    int m_cap; // the maximum, or the length of a longer text put in
    bool m_enforcing = false;
};

// A box that shows a value the program writes but takes no key, paste, cut or
// drop from the user.
class DisplayBox : public QLineEdit {
    Q_OBJECT
public:
    explicit DisplayBox(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// The maximum length of a single-line box holds for what the user types or
// pastes. showWhole() puts a text in whole, however long; the box then takes
// no letter more than it has until the user shortens it below the limit.
void setTypingLimit(QLineEdit* box, int limit);
void showWhole(QLineEdit* box, const QString& text);

// Whole-number box for a 32-bit value; empty stays empty.
QLineEdit* makeWholeNumberBox(QLineEdit* box, qint64 min, qint64 max);
// Decimal box with two decimals between min and max; shows "0.00" style text.
QLineEdit* makeDecimalBox(QLineEdit* box, double min, double max);

// The box of one field, made from its kind: a line, a multi-line box, a
// whole-number or money box, a date display, a box shown only, or a hidden
// box (a flag's too). width: the longest text the user may type (0: none).
QWidget* makeFieldBox(BoxKind kind, int width, QWidget* parent);

} // namespace ui
