#pragma once
// Photographs of coins made with QPainter, for the photo tests and the
// snapshot tool: a metallic disc with a rim, a beaded border, a legend round
// the edge and a figure in relief, on a dark cloth. Header only.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QtMath>

namespace testsupport {

struct CoinLook {
    QString legend; // round the edge
    QString figure; // in the middle, large
    QString small;  // under the figure
    QColor metal{192, 192, 200};
    QColor cloth{38, 42, 54};
};

// A square photo of a coin, side pixels wide.
inline QImage coinPicture(const CoinLook& look, int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The cloth, lit from the top left.
    QRadialGradient cloth(QPointF(side * 0.3, side * 0.25), side * 1.1);
    cloth.setColorAt(0, look.cloth.lighter(160));
    cloth.setColorAt(1, look.cloth.darker(140));
    p.fillRect(image.rect(), cloth);

    const QPointF c(side / 2.0, side / 2.0);
    const double r = side * 0.42;
    // The shadow, then the disc: bright where the light falls.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawEllipse(c + QPointF(side * 0.015, side * 0.02), r * 1.01, r * 1.01);
    QRadialGradient disc(c - QPointF(r * 0.35, r * 0.4), r * 1.6);
    disc.setColorAt(0, look.metal.lighter(150));
    disc.setColorAt(0.45, look.metal);
    disc.setColorAt(1, look.metal.darker(190));
    p.setBrush(disc);
    p.drawEllipse(c, r, r);
    // The rim: a raised ring.
    QLinearGradient rim(c - QPointF(r, r), c + QPointF(r, r));
    rim.setColorAt(0, look.metal.lighter(170));
    rim.setColorAt(1, look.metal.darker(220));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(rim), r * 0.07));
    p.drawEllipse(c, r * 0.965, r * 0.965);
    // The beads inside the rim.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 72; ++i) {
        const double a = i * 2 * M_PI / 72;
        const QPointF at = c + QPointF(std::cos(a), std::sin(a)) * r * 0.87;
        p.setBrush(look.metal.darker(150));
        p.drawEllipse(at + QPointF(r * 0.004, r * 0.004), r * 0.018, r * 0.018);
        p.setBrush(look.metal.lighter(140));
        p.drawEllipse(at, r * 0.016, r * 0.016);
    }
    // Text in relief: a dark edge below right, a light one above left.
    const auto relief = [&](const QPainterPath& path) {
        p.setBrush(look.metal.darker(230));
        p.drawPath(path.translated(r * 0.012, r * 0.014));
        p.setBrush(look.metal.lighter(175));
        p.drawPath(path.translated(-r * 0.008, -r * 0.008));
        p.setBrush(look.metal.darker(115));
        p.drawPath(path);
    };
    QFont legendFont(QStringLiteral("DejaVu Serif"));
    legendFont.setPixelSize(qMax(4, int(r * 0.15)));
    legendFont.setBold(true);
    legendFont.setLetterSpacing(QFont::PercentageSpacing, 110);
    const QFontMetricsF lm(legendFont);
    const double legendR = r * 0.7;
    const double total = lm.horizontalAdvance(look.legend);
    double angle = -M_PI / 2 - total / legendR / 2; // centred on the top
    for (const QChar ch : look.legend) {
        const double w = lm.horizontalAdvance(ch);
        const double mid = angle + w / legendR / 2;
        QPainterPath glyph;
        glyph.addText(-w / 2, 0, legendFont, QString(ch));
        QTransform t;
        t.translate(c.x() + std::cos(mid) * legendR, c.y() + std::sin(mid) * legendR);
        t.rotateRadians(mid + M_PI / 2);
        relief(t.map(glyph));
        angle += w / legendR;
    }
    QFont figureFont(QStringLiteral("DejaVu Serif"));
    figureFont.setPixelSize(qMax(6, int(r * 0.55)));
    figureFont.setBold(true);
    QPainterPath figure;
    const QFontMetricsF fm(figureFont);
    figure.addText(c.x() - fm.horizontalAdvance(look.figure) / 2, c.y() + fm.ascent() * 0.35, figureFont, look.figure);
    relief(figure);
    if (!look.small.isEmpty()) {
        QFont smallFont(legendFont);
        smallFont.setPixelSize(qMax(4, int(r * 0.13)));
        const QFontMetricsF sm(smallFont);
        QPainterPath line;
        line.addText(c.x() - sm.horizontalAdvance(look.small) / 2, c.y() + r * 0.45, smallFont, look.small);
        relief(line);
    }
    return image;
}

// A picture as a file of the format holds it ("JPG", "PNG").
inline QByteArray encoded(const QImage& image, const char* format, int quality = 90)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return out;
}

} // namespace testsupport
