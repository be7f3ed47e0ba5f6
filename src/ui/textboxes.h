#pragma once
// The text boxes of the program's forms.

#include "ui/boxkind.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <vector>

class QKeyEvent;

namespace ui {

// The length of the longest run of a text with no place to break a line
// (a space, a hyphen, between two ideographs ...).
qsizetype longestUnbrokenRun(const QString& text);

// A text longer than this that the program puts in a box is held beside it
// and drawn a screenful at a time: laying out and drawing all of it would
// take the box a second or more. The box takes the text in, and works on it
// as on any other, when the user first types, clicks or drops into it.
constexpr qsizetype kHeldTextLength = 100000;

// Whether a key makes a box take in a held text: a key that only changes
// what the next key means does not, nor Tab, which moves on.
bool keyTakesInHeldText(const QKeyEvent* e);

// A box that may hold a long text beside it (Box: the editor it is made
// from). The first key, click, context menu, drop or input-method text takes
// the held text in; then the event goes on to the editor.
template <class Box> class TakesInHeldText : public Box {
public:
    using Box::Box;
    // Puts a held text into the editor; nothing when none is held.
    virtual void takeInHeldText() = 0;

protected:
    // Whether a key, once the text is in, goes on to the editor.
    virtual bool admitsKey(const QKeyEvent*) { return true; }

    void keyPressEvent(QKeyEvent* e) override
    {
        if (keyTakesInHeldText(e))
            takeInHeldText();
        if (admitsKey(e))
            Box::keyPressEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        takeInHeldText();
        Box::mousePressEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        takeInHeldText();
        Box::mouseDoubleClickEvent(e);
    }
    void contextMenuEvent(QContextMenuEvent* e) override
    {
        takeInHeldText();
        Box::contextMenuEvent(e);
    }
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        takeInHeldText();
        Box::dragEnterEvent(e);
    }
    void inputMethodEvent(QInputMethodEvent* e) override
    {
        takeInHeldText();
        Box::inputMethodEvent(e);
    }
};

// A multi-line box whose maximum length, like a single-line one's, holds for
// what the user types or pastes. A text the program puts in is shown whole,
// however long; the box then takes no letter more than it has until the user
// shortens it below its maximum.
class LimitedTextEdit : public TakesInHeldText<QPlainTextEdit> {
    Q_OBJECT
public:
    explicit LimitedTextEdit(int maxLength, QWidget* parent = nullptr);
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int n);
    // The text as it stands: the one held or put in, exactly, until the
    // user edits it.
    QString text() const;
    // Shows the text whole. One holding a run longer than
    // kLongestWordWrapped with no place to break a line wraps anywhere,
    // any other at word boundaries. One longer than kHeldTextLength is held
    // and drawn line by line, only the lines in sight, until the user works
    // in the box.
    void setText(const QString& text);
    static constexpr qsizetype kLongestWordWrapped = 256;
    // True while the box holds a long text beside its editor.
    bool holdsText() const { return m_holding; }
    // Puts a held text into the editor, keeping the lines in sight.
    void takeInHeldText() override;

protected:
    bool admitsKey(const QKeyEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void enforce();
    void breakHeldText();
    void rangeHeldText();
    int m_maxLength;
    int m_cap; // the maximum, or the length of a longer text put in
    bool m_enforcing = false;
    // A long text held beside the editor, and where its lines start at the
    // viewport's present width.
    bool m_holding = false;
    QString m_held;
    // A held text taken into the editor, and the editor's form of it (its
    // line ends and spaces are the editor's own): while the editor still
    // shows that, the text is the one taken in.
    QString m_takenIn, m_takenInShown;
    struct Line {
        qsizetype from;
        qsizetype length;
    };
    std::vector<Line> m_lines;
    int m_brokenAt = -1; // the width the lines were broken for
};

// A single-line box of a field. A text longer than kHeldTextLength is held
// beside it: the box shows the text's first letters, with the cursor at the
// start, until the user works in it.
class FieldLineEdit : public TakesInHeldText<QLineEdit> {
    Q_OBJECT
public:
    explicit FieldLineEdit(QWidget* parent = nullptr);
    // The whole text, held or not.
    QString wholeText() const { return m_holding ? m_held : text(); }
    void showWhole(const QString& text);
    bool holdsText() const { return m_holding; }
    void takeInHeldText() override;

private:
    bool m_holding = false;
    bool m_showing = false; // while the first letters of a held text go in
    QString m_held;
};

// A box that shows a value the program writes but takes no key, paste, cut or
// drop from the user.
class DisplayBox : public FieldLineEdit {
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
// The whole text of a single-line box, a held one's too.
QString boxText(const QLineEdit* box);

// Whole-number box for a 32-bit value; empty stays empty.
QLineEdit* makeWholeNumberBox(QLineEdit* box, qint64 min, qint64 max);
// Decimal box with two decimals between min and max; shows "0.00" style text.
QLineEdit* makeDecimalBox(QLineEdit* box, double min, double max);

// The box of one field, made from its kind: a line, a multi-line box, a
// whole-number or money box, a date display, a box shown only, or a hidden
// box (a flag's too). width: the longest text the user may type (0: none).
QWidget* makeFieldBox(BoxKind kind, int width, QWidget* parent);

} // namespace ui
