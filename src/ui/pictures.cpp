#include "ui/pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace ui::pictures {

namespace {

QPixmap canvas(int w, int h)
{
    QPixmap p(w, h);
    p.fill(Qt::transparent);
    return p;
}

QPixmap arrow(bool left)
{
    QPixmap p = canvas(24, 22);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(0, 0, 160), 1));
    g.setBrush(QColor(0, 0, 255));
    QPolygonF shape;
    // An arrow pointing up and to the left; mirrored for the right.
    shape << QPointF(2, 2) << QPointF(13, 2) << QPointF(9.5, 6) << QPointF(21, 17) << QPointF(17, 20) << QPointF(6, 9)
          << QPointF(2, 13);
    if (!left)
        for (QPointF& pt : shape)
            pt.setX(24 - pt.x());
    g.drawPolygon(shape);
    return p;
}

QPixmap navigation(int kind)
{
    // kind: 0 first, 1 previous, 2 next, 3 last
    QPixmap p = canvas(20, 20);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(0, 0, 128));
    const bool back = kind < 2;
    QPolygonF tri;
    if (back)
        tri << QPointF(14, 4) << QPointF(14, 16) << QPointF(5, 10);
    else
        tri << QPointF(6, 4) << QPointF(6, 16) << QPointF(15, 10);
    g.drawPolygon(tri);
    if (kind == 0)
        g.drawRect(3, 4, 2, 12);
    if (kind == 3)
        g.drawRect(15, 4, 2, 12);
    return p;
}

} // namespace

QPixmap tick()
{
    QPixmap p = canvas(24, 22);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(0, 160, 0), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.drawPolyline(QPolygonF({QPointF(4, 11), QPointF(9, 17), QPointF(20, 4)}));
    return p;
}

QPixmap cross()
{
    QPixmap p = canvas(24, 22);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(220, 0, 0), 4, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(5, 4, 19, 18);
    g.drawLine(19, 4, 5, 18);
    return p;
}

QPixmap folder()
{
    QPixmap p = canvas(16, 14);
    QPainter g(&p);
    g.setPen(QColor(128, 96, 0));
    g.setBrush(QColor(255, 220, 100));
    g.drawRect(1, 3, 12, 9);
    g.drawRect(1, 1, 5, 2);
    g.setBrush(QColor(255, 240, 160));
    g.drawPolygon(QPolygon({QPoint(3, 6), QPoint(15, 6), QPoint(13, 12), QPoint(1, 12)}));
    return p;
}

QPixmap calendarPage()
{
    QPixmap p = canvas(16, 16);
    QPainter g(&p);
    g.setPen(Qt::black);
    g.setBrush(Qt::white);
    g.drawRect(1, 2, 13, 12);
    g.fillRect(2, 3, 12, 3, QColor(200, 0, 0));
    g.setPen(QColor(60, 60, 60));
    for (int y = 8; y < 14; y += 2)
        for (int x = 3; x < 14; x += 3)
            g.drawPoint(x, y);
    return p;
}

QPixmap arrowUpLeft() { return arrow(true); }
QPixmap arrowUpRight() { return arrow(false); }

QPixmap coin(int size)
{
    QPixmap p = canvas(size, size);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QRadialGradient grad(size * 0.35, size * 0.35, size * 0.7);
    grad.setColorAt(0, QColor(255, 236, 150));
    grad.setColorAt(1, QColor(176, 130, 30));
    g.setBrush(grad);
    g.setPen(QPen(QColor(120, 85, 10), size / 40.0 + 1));
    g.drawEllipse(QRectF(size * 0.04, size * 0.04, size * 0.92, size * 0.92));
    g.setBrush(Qt::NoBrush);
    g.setPen(QPen(QColor(140, 100, 20), size / 80.0 + 1, Qt::DotLine));
    g.drawEllipse(QRectF(size * 0.12, size * 0.12, size * 0.76, size * 0.76));
    QFont f = g.font();
    f.setPixelSize(size / 4);
    f.setBold(true);
    g.setFont(f);
    g.setPen(QColor(110, 75, 5));
    g.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("CT"));
    return p;
}

QPixmap disc(int size, int frame)
{
    QPixmap p = canvas(size, size);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::black, 1));
    g.setBrush(QColor(192, 192, 192));
    const QRectF r(1, 1, size - 2, size - 2);
    if (frame == 0) {
        g.drawEllipse(r);
        g.setBrush(QColor(0, 0, 160));
        g.drawPie(r, 0, 90 * 16);
        g.drawPie(r, 180 * 16, 90 * 16);
    } else {
        g.drawEllipse(r);
        g.setBrush(QColor(0, 0, 160));
        g.drawPie(r, 90 * 16, 90 * 16);
        g.drawPie(r, 270 * 16, 90 * 16);
    }
    g.setBrush(Qt::white);
    g.drawEllipse(QRectF(size / 2.0 - 3, size / 2.0 - 3, 6, 6));
    return p;
}

QPixmap exitSave()
{
    QPixmap p = canvas(20, 20);
    QPainter g(&p);
    g.setPen(Qt::black);
    g.setBrush(QColor(0, 0, 160));
    g.drawRect(3, 3, 14, 14);
    g.fillRect(6, 4, 8, 5, Qt::white);
    g.fillRect(6, 12, 8, 5, QColor(192, 192, 192));
    return p;
}

QPixmap addEntry()
{
    QPixmap p = canvas(20, 20);
    QPainter g(&p);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(0, 140, 0));
    g.drawRect(8, 3, 4, 14);
    g.drawRect(3, 8, 14, 4);
    return p;
}

QPixmap first() { return navigation(0); }
QPixmap previous() { return navigation(1); }
QPixmap next() { return navigation(2); }
QPixmap last() { return navigation(3); }

QPixmap deleteEntry()
{
    QPixmap p = canvas(20, 20);
    QPainter g(&p);
    g.setPen(Qt::black);
    g.setBrush(QColor(200, 200, 200));
    g.drawRect(5, 6, 10, 12);
    g.drawRect(3, 3, 14, 3);
    g.setPen(QColor(200, 0, 0));
    g.drawLine(8, 9, 8, 15);
    g.drawLine(12, 9, 12, 15);
    return p;
}

} // namespace ui::pictures
