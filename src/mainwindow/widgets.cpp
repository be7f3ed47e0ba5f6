#include "mainwindow/widgets.h"

#include "ui/pictures.h"
#include "ui/twips.h"

#include <QKeyEvent>
#include <QPainter>

namespace mainwindow {

void ClickLabel::mousePressEvent(QMouseEvent* e)
{
    QLabel::mousePressEvent(e);
    emit clicked();
}

CopyFlag::CopyFlag(QWidget* parent) : QLabel(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::Box); // bordered until its first visit ends
    setAutoFillBackground(true);
    showValue(QString());
}

void CopyFlag::showValue(const QString& text)
{
    setPixmap(text == u"Yes" ? ui::pictures::tick() : ui::pictures::cross());
}

void CopyFlag::mousePressEvent(QMouseEvent*)
{
    setFocus(Qt::MouseFocusReason);
    emit toggleRequested();
}

void CopyFlag::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
        QLabel::keyPressEvent(e);
        return;
    }
    // Every key that makes a character (Enter, Backspace and Escape too)
    // toggles; the character itself goes nowhere.
    const bool character = !e->text().isEmpty() || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter ||
                           e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Escape;
    if (character && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        emit toggleRequested();
    e->accept();
}

void CopyFlag::focusInEvent(QFocusEvent* e)
{
    QLabel::focusInEvent(e);
    setFrameShape(QFrame::Box);
}

void CopyFlag::focusOutEvent(QFocusEvent* e)
{
    QLabel::focusOutEvent(e);
    setFrameShape(QFrame::NoFrame);
}

void Backdrop::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xC0, 0xC0, 0xC0));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DotLine));
    p.setBrush(QColor(0x80, 0x80, 0x80));
    p.drawRoundedRect(QRectF(ui::px(120), ui::px(120), width() - 2 * ui::px(120), height() - ui::px(120) - 2), 12, 12);
    p.fillRect(QRect(0, 0, width(), ui::px(855)), QColor(0x80, 0x80, 0x80));
}

TabShape::TabShape(const QColor& colour, QWidget* parent) : QWidget(parent), m_colour(colour) {}

void TabShape::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_colour);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

} // namespace mainwindow
