#include "ui/textboxes.h"

#include "store/valuetext.h"

#include "ui/fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <optional>

namespace ui {

LimitedTextEdit::LimitedTextEdit(int maxLength, QWidget* parent)
    : TakesInHeldText(parent), m_maxLength(maxLength), m_cap(maxLength)
{
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QPlainTextEdit::textChanged, this, &LimitedTextEdit::enforce);
}

void LimitedTextEdit::setMaxLength(int n)
{
    m_maxLength = n;
    m_cap = std::max(n, int(text().size()));
}

bool keyTakesInHeldText(const QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    default:
        return true;
    }
}

namespace {

bool endsLine(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

} // namespace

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

namespace {

// How the editor wraps a text: anywhere when it holds a run longer than
// kLongestWordWrapped with no place to break a line. A run of ASCII letters
// and digits has none; finding one spares a long text the search for them.
QTextOption::WrapMode wrapModeFor(const QString& text, bool quick)
{
    if (quick) {
        qsizetype run = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            const bool alnum = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
            run = alnum ? run + 1 : 0;
            if (run > LimitedTextEdit::kLongestWordWrapped)
                return QTextOption::WrapAnywhere;
        }
    }
    return longestUnbrokenRun(text) > LimitedTextEdit::kLongestWordWrapped ? QTextOption::WrapAnywhere
                                                                           : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

} // namespace

QString LimitedTextEdit::text() const
{
    if (m_holding)
        return m_held;
    QString shown = toPlainText();
    if (!m_takenIn.isNull() && shown == m_takenInShown)
        return m_takenIn;
    return shown;
}

void LimitedTextEdit::setText(const QString& text)
{
    m_takenIn = m_takenInShown = QString();
    m_cap = std::max(m_maxLength, int(text.size()));
    if (text.size() > kHeldTextLength) {
        m_enforcing = true;
        m_holding = false;
        if (!document()->isEmpty())
            setPlainText(QString());
        const QTextOption::WrapMode mode = wrapModeFor(text, true);
        if (mode != wordWrapMode())
            setWordWrapMode(mode);
        m_held = text;
        m_holding = true;
        m_enforcing = false;
        m_brokenAt = -1;
        breakHeldText();
        rangeHeldText();
        verticalScrollBar()->setValue(0);
        viewport()->update();
        return;
    }
    m_holding = false;
    m_held = QString();
    m_lines = {};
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

void LimitedTextEdit::takeInHeldText()
{
    if (!m_holding)
        return;
    const int top = verticalScrollBar()->value();
    QString text = std::move(m_held);
    m_held = QString();
    m_lines = {};
    m_holding = false;
    m_enforcing = true; // wrapped as it was held
    setPlainText(text);
    m_enforcing = false;
    // The editor gives back its own line ends and spaces ("\r\n" as "\n", a
    // no-break space as a space): until the user edits, the text is still
    // exactly the one held.
    m_takenInShown = toPlainText();
    m_takenIn = text;
    verticalScrollBar()->setValue(top);
}

// Breaks the held text into lines as the editor would at the viewport's
// width and in its wrap mode, measuring letter by letter: no line is shaped
// until it is drawn. Spaces hang past the end of a line, as in the editor.
void LimitedTextEdit::breakHeldText()
{
    m_lines.clear();
    m_brokenAt = viewport()->width();
    const qreal margin = document()->documentMargin();
    const qreal width = m_brokenAt > 2 * margin ? m_brokenAt - 2 * margin : qreal(1e9);
    const QFontMetricsF metrics(font());
    const qreal tab = document()->defaultTextOption().tabStopDistance();
    std::vector<float> advances(0x10000, -1.0f);
    const auto advanceOf = [&](char16_t c) {
        float& a = advances[c];
        if (a < 0)
            a = float(metrics.horizontalAdvance(QChar(c)));
        return qreal(a);
    };
    const QString& t = m_held;
    const qsizetype n = t.size();
    // Where a line may break: anywhere, or at the places the editor finds.
    const bool anywhere = wordWrapMode() == QTextOption::WrapAnywhere;
    std::optional<QTextBoundaryFinder> breaks;
    qsizetype nextBreak = -1;
    if (!anywhere) {
        breaks.emplace(QTextBoundaryFinder::Line, t);
        nextBreak = breaks->toNextBoundary();
    }
    qsizetype from = 0;
    qreal x = 0;
    qsizetype lastBreak = -1; // the last place in this line it may break
    qreal xAtBreak = 0;
    for (qsizetype i = 0; i < n;) {
        const QChar c = t.at(i);
        if (endsLine(c)) {
            m_lines.push_back({from, i - from});
            i += c == u'\r' && i + 1 < n && t.at(i + 1) == u'\n' ? 2 : 1;
            from = i;
            x = 0;
            lastBreak = -1;
            continue;
        }
        while (nextBreak != -1 && nextBreak < i)
            nextBreak = breaks->toNextBoundary();
        if (nextBreak == i && i > from) {
            lastBreak = i;
            xAtBreak = x;
        }
        qsizetype units = 1;
        qreal advance = 0;
        if (c.isHighSurrogate() && i + 1 < n && t.at(i + 1).isLowSurrogate()) {
            units = 2;
            advance = metrics.horizontalAdvance(t.mid(i, 2));
        } else if (c == u'\t') {
            advance = tab > 0 ? (std::floor(x / tab) + 1) * tab - x : advanceOf(u' ');
        } else if (!c.isMark()) {
            advance = advanceOf(c.unicode());
        }
        if (c != u' ' && !c.isMark() && x + advance > width && i > from) {
            if (lastBreak > from) {
                m_lines.push_back({from, lastBreak - from});
                from = lastBreak;
                x -= xAtBreak;
            } else {
                m_lines.push_back({from, i - from});
                from = i;
                x = 0;
            }
            lastBreak = -1;
        }
        x += advance;
        i += units;
    }
    m_lines.push_back({from, n - from});
}

// The scroll bar counts the held text's lines, as the editor's counts its
// own: it stops where the last line shows, a line's height above the bottom
// margin.
void LimitedTextEdit::rangeHeldText()
{
    QTextLayout probe(QStringLiteral(" "), font(), viewport());
    probe.beginLayout();
    QTextLine line = probe.createLine();
    line.setLeadingIncluded(true);
    probe.endLayout();
    const qreal margin = document()->documentMargin();
    const int inSight = std::max(1, int((viewport()->height() - 2 * margin - 1) / line.height()));
    const int last = std::max(0, int(m_lines.size()) - inSight);
    QScrollBar* bar = verticalScrollBar();
    if (bar->minimum() != 0 || bar->maximum() != last)
        bar->setRange(0, last);
    bar->setPageStep(inSight);
    bar->setSingleStep(1);
}

void LimitedTextEdit::paintEvent(QPaintEvent* e)
{
    if (!m_holding) {
        QPlainTextEdit::paintEvent(e);
        return;
    }
    // The editor sets its scroll bar for its own, empty, text at times.
    if (m_brokenAt != viewport()->width())
        breakHeldText();
    rangeHeldText();
    QPainter painter(viewport());
    painter.setPen(palette().text().color());
    const qreal margin = document()->documentMargin();
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    const auto layOut = [&](QTextLayout& layout, size_t i, qreal y) {
        layout.setText(m_held.mid(m_lines[i].from, m_lines[i].length));
        layout.setFont(font());
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) {
            line.setLeadingIncluded(true);
            line.setPosition(QPointF(margin, y));
        }
        layout.endLayout();
        return line;
    };
    // Drawn as the editor draws: each line where it lies in its paragraph,
    // the paragraph moved up by where the box's top falls in it. That is the
    // margin above the first line, the top of a paragraph, or inside one
    // where the line above ends without its leading.
    const auto startsBlock = [this](size_t i) {
        const qsizetype from = m_lines[i].from;
        return from == 0 || (endsLine(m_held.at(from - 1)) && m_held.at(from - 1) != QChar::LineSeparator);
    };
    const size_t top = std::min(size_t(std::max(0, verticalScrollBar()->value())), m_lines.size() - 1);
    size_t blockStart = top;
    while (!startsBlock(blockStart))
        --blockStart;
    qreal inBlock = 0; // where the top line lies in its paragraph
    qreal origin = top == 0 ? margin : 0;
    if (top > blockStart) {
        QTextLayout above(QString(), font(), viewport());
        const QTextLine line = layOut(above, top - 1, 0);
        const qreal height = line.isValid() ? line.height() : QFontMetricsF(font()).lineSpacing();
        inBlock = qreal(top - blockStart) * height;
        origin = -(inBlock - height + (line.isValid() ? line.naturalTextRect().height() : height));
    }
    const qreal bottom = e->rect().bottom() + 1;
    for (size_t i = top; i < m_lines.size() && origin + inBlock < bottom; ++i) {
        if (i > top && startsBlock(i)) {
            origin += inBlock;
            inBlock = 0;
        }
        QTextLayout layout(QString(), font(), viewport());
        const QTextLine line = layOut(layout, i, inBlock);
        const qreal height = line.isValid() ? line.height() : QFontMetricsF(font()).lineSpacing();
        if (origin + inBlock + height >= e->rect().top())
            layout.draw(&painter, QPointF(0, origin));
        inBlock += height;
    }
}

void LimitedTextEdit::resizeEvent(QResizeEvent* e)
{
    QPlainTextEdit::resizeEvent(e);
    if (m_holding) {
        breakHeldText();
        rangeHeldText();
    }
}

void LimitedTextEdit::showEvent(QShowEvent* e)
{
    QPlainTextEdit::showEvent(e);
    if (m_holding)
        rangeHeldText();
}

void LimitedTextEdit::changeEvent(QEvent* e)
{
    QPlainTextEdit::changeEvent(e);
    if (m_holding && e->type() == QEvent::FontChange) {
        breakHeldText();
        rangeHeldText();
    }
}

void LimitedTextEdit::scrollContentsBy(int dx, int dy)
{
    if (m_holding) {
        viewport()->update();
        return;
    }
    QPlainTextEdit::scrollContentsBy(dx, dy);
}

// A key that would put a letter in past the maximum goes no further.
bool LimitedTextEdit::admitsKey(const QKeyEvent* e)
{
    const QString t = e->text();
    const bool inserts = !t.isEmpty() && (t[0].isPrint() || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter);
    if (inserts && !(e->modifiers() & Qt::ControlModifier)) {
        const int selected = int(textCursor().selectedText().size());
        if (toPlainText().size() - selected >= m_cap)
            return false;
    }
    return true;
}

void LimitedTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText())
        return;
    takeInHeldText();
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
    // The editor's text was set past setText(): a held text is gone.
    m_holding = false;
    m_held = QString();
    m_lines = {};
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

DisplayBox::DisplayBox(QWidget* parent) : FieldLineEdit(parent)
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
        FieldLineEdit::keyPressEvent(e);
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

namespace {

// Lets the box take the whole text and puts it in.
void setWhole(QLineEdit* box, const QString& text)
{
    const QVariant limit = box->property(kTypingLimit);
    if (limit.isValid())
        box->setMaxLength(std::max(limit.toInt(), int(text.size())));
    else if (text.size() > box->maxLength())
        box->setMaxLength(int(text.size()));
    box->setText(text);
}

// How much of a held text a single-line box shows: more than the widest box
// takes, never half a letter.
qsizetype shownPart(const QString& text)
{
    qsizetype n = 4096;
    if (text.at(n - 1).isHighSurrogate())
        --n;
    return n;
}

} // namespace

void showWhole(QLineEdit* box, const QString& text)
{
    if (auto* field = qobject_cast<FieldLineEdit*>(box))
        field->showWhole(text);
    else
        setWhole(box, text);
}

QString boxText(const QLineEdit* box)
{
    if (const auto* field = qobject_cast<const FieldLineEdit*>(box))
        return field->wholeText();
    return box->text();
}

FieldLineEdit::FieldLineEdit(QWidget* parent) : TakesInHeldText(parent)
{
    // A text set past showWhole() takes the place of a held one.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!m_showing) {
            m_holding = false;
            m_held = QString();
        }
    });
}

void FieldLineEdit::showWhole(const QString& text)
{
    m_holding = false;
    m_held = QString();
    if (text.size() <= kHeldTextLength) {
        setWhole(this, text);
        return;
    }
    m_showing = true;
    setWhole(this, text.left(shownPart(text)));
    m_showing = false;
    setCursorPosition(0);
    m_held = text;
    m_holding = true;
}

void FieldLineEdit::takeInHeldText()
{
    if (!m_holding)
        return;
    const int shown = int(text().size());
    const int start = selectionStart();
    const int selected = selectionLength();
    const int cursor = cursorPosition();
    const QString whole = std::move(m_held);
    m_held = QString();
    m_holding = false;
    setWhole(this, whole);
    if (selected > 0 && start == 0 && selected == shown)
        selectAll();
    else if (selected > 0)
        setSelection(start, selected);
    else
        setCursorPosition(cursor);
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
        auto* box = new FieldLineEdit(parent);
        setTypingLimit(box, width);
        box->hide();
        return box;
    }
    default:
        break;
    }
    QLineEdit* box = kind == BoxKind::DateDisplay ? new DisplayBox(parent) : new FieldLineEdit(parent);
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
