#include "ui/textboxes.h"

#include "store/valuetext.h"

#include "ui/fonts.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpressionValidator>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace ui {

LimitedTextEdit::LimitedTextEdit(int maxLength, QWidget* parent)
    : QPlainTextEdit(parent), m_maxLength(maxLength), m_cap(maxLength)
{
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QPlainTextEdit::textChanged, this, &LimitedTextEdit::enforce);
}

void LimitedTextEdit::setMaxLength(int n)
{
    m_maxLength = n;
    m_cap = std::max(n, int(toPlainText().size()));
}

qsizetype longestUnbrokenRun(const QString& text)
{
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype longest = 0;
    qsizetype from = 0;
    for (qsizetype at = breaks.toNextBoundary(); at != -1; at = breaks.toNextBoundary()) {
        longest = std::max(longest, at - from);
        from = at;
    }
    return std::max(longest, text.size() - from);
}

void LimitedTextEdit::setText(const QString& text)
{
    m_cap = std::max(m_maxLength, int(text.size()));
    // Wrapping at word boundaries looks ahead, for each line, to the next
    // place a line may break; a run with none is measured again for every
    // line it fills, which grows with the square of its length. Such a run
    // breaks anywhere whatever the mode, so a text holding one wraps
    // anywhere and is laid out in one pass.
    // The text shown so far goes first: laid out again in the other mode, a
    // long one would cost what this avoids.
    const QTextOption::WrapMode mode = longestUnbrokenRun(text) > kLongestWordWrapped
                                           ? QTextOption::WrapAnywhere
                                           : QTextOption::WrapAtWordBoundaryOrAnywhere;
    m_enforcing = true; // what the program puts in is never cut
    if (mode != wordWrapMode()) {
        clear();
        setWordWrapMode(mode);
    }
    setPlainText(text);
    m_enforcing = false;
}

void LimitedTextEdit::keyPressEvent(QKeyEvent* e)
{
    const QString t = e->text();
    const bool inserts = !t.isEmpty() && (t[0].isPrint() || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter);
    if (inserts && !(e->modifiers() & Qt::ControlModifier)) {
        const int selected = int(textCursor().selectedText().size());
        if (toPlainText().size() - selected >= m_cap)
            return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void LimitedTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText())
        return;
    const int selected = int(textCursor().selectedText().size());
    const int room = m_cap - int(toPlainText().size()) + selected;
    if (room <= 0)
        return;
    textCursor().insertText(source->text().left(room));
}

void LimitedTextEdit::enforce()
{
    if (m_enforcing)
        return;
    const int size = int(toPlainText().size());
    if (size <= m_cap) {
        // An edit that shortened a long text lowers what it may grow back to.
        m_cap = std::max(m_maxLength, size);
        return;
    }
    // Only an input that went around the key and paste checks gets here.
    m_enforcing = true;
    setPlainText(toPlainText().left(m_cap));
    moveCursor(QTextCursor::End);
    m_enforcing = false;
}

DisplayBox::DisplayBox(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    // Read-only would grey it on some styles; it should look like its neighbours.
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    setPalette(p);
}

void DisplayBox::keyPressEvent(QKeyEvent* e)
{
    // Tab moves on; every other key is discarded.
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    e->accept();
}

namespace {
const char kTypingLimit[] = "typingLimit";
}

void setTypingLimit(QLineEdit* box, int limit)
{
    const bool first = !box->property(kTypingLimit).isValid();
    box->setProperty(kTypingLimit, limit);
    box->setMaxLength(std::max(limit, int(box->text().size())));
    if (!first)
        return;
    // An edit that shortened a long text lowers what it may grow back to.
    QObject::connect(box, &QLineEdit::textChanged, box, [box](const QString& t) {
        const int cap = std::max(box->property(kTypingLimit).toInt(), int(t.size()));
        if (box->maxLength() != cap)
            box->setMaxLength(cap);
    });
}

void showWhole(QLineEdit* box, const QString& text)
{
    const QVariant limit = box->property(kTypingLimit);
    if (limit.isValid())
        box->setMaxLength(std::max(limit.toInt(), int(text.size())));
    else if (text.size() > box->maxLength())
        box->setMaxLength(int(text.size()));
    box->setText(text);
}

QLineEdit* makeWholeNumberBox(QLineEdit* box, qint64 min, qint64 max)
{
    const QString sign = min < 0 ? QStringLiteral("-?") : QString();
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(sign + QStringLiteral("[0-9]{0,10}")), box));
    setTypingLimit(box, int(std::max(QString::number(min).size(), QString::number(max).size())));
    QObject::connect(box, &QLineEdit::textEdited, box, [box, min, max](const QString& t) {
        bool ok = false;
        const qint64 v = t.toLongLong(&ok);
        if (ok && (v < min || v > max))
            box->undo();
    });
    return box;
}

QLineEdit* makeDecimalBox(QLineEdit* box, double min, double max)
{
    box->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}(\\.[0-9]{0,2})?")), box));
    setTypingLimit(box, 10);
    QObject::connect(box, &QLineEdit::textEdited, box, [box, min, max](const QString& t) {
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (ok && (v < min || v > max))
            box->undo();
    });
    QObject::connect(box, &QLineEdit::editingFinished, box, [box] {
        bool ok = false;
        const double v = box->text().toDouble(&ok);
        if (ok && box->text() != store::decimalText(v))
            box->setText(store::decimalText(v));
    });
    return box;
}

QWidget* makeFieldBox(BoxKind kind, int width, QWidget* parent)
{
    switch (kind) {
    case BoxKind::MultiLine:
        return new LimitedTextEdit(width, parent);
    case BoxKind::Hidden:
    case BoxKind::Flag: {
        auto* box = new QLineEdit(parent);
        setTypingLimit(box, width);
        box->hide();
        return box;
    }
    default:
        break;
    }
    QLineEdit* box = kind == BoxKind::DateDisplay ? new DisplayBox(parent) : new QLineEdit(parent);
    if (kind == BoxKind::WholeNumber)
        makeWholeNumberBox(box, -2147483648LL, 2147483647LL);
    else if (kind == BoxKind::Money)
        makeDecimalBox(box, 0.0, 9999999.99);
    else if (kind == BoxKind::ReadOnly)
        box->setEnabled(false);
    else if (kind == BoxKind::SingleLine && width > 0)
        setTypingLimit(box, width);
    trimInnerMargins(box);
    return box;
}

} // namespace ui
