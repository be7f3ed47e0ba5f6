#include "mainwindow/splashwindow.h"

#include "ui/dialogform.h"
#include "ui/pictures.h"
#include "ui/timings.h"
#include "ui/twips.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace mainwindow {

namespace {

QPixmap splashPicture(QSize size)
{
    QPixmap p(size);
    p.fill(ui::kGrey);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0, 0, 120));
    sky.setColorAt(1, QColor(0, 0, 40));
    g.fillRect(p.rect(), sky);
    const int c = size.height() * 55 / 100;
    g.drawPixmap(size.width() / 2 - c / 2, size.height() / 10, ui::pictures::coin(c));
    QFont f = g.font();
    f.setPixelSize(size.height() / 9);
    f.setBold(true);
    g.setFont(f);
    g.setPen(QColor(255, 220, 100));
    g.drawText(QRect(0, size.height() * 68 / 100, size.width(), size.height() / 7), Qt::AlignCenter,
               QStringLiteral("Coin Tolvane"));
    f.setPixelSize(size.height() / 22);
    f.setBold(false);
    g.setFont(f);
    g.setPen(Qt::white);
    g.drawText(QRect(0, size.height() * 83 / 100, size.width(), size.height() / 10), Qt::AlignCenter,
               QStringLiteral("A catalogue for your coin collection"));
    return p;
}

} // namespace

SplashWindow::SplashWindow(QWidget* parent) : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("intro"));
    setModal(true);
    setFixedSize(ui::twipsSize(7140, 5340));
    ui::setBackground(this, ui::kGrey);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel3D1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(3);
    panel->setGeometry(rect());
    auto* picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setGeometry(ui::twipsRect(240, 240, 6585, 4785));
    picture->setPixmap(splashPicture(picture->size()));

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(ui::timings().splashMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_done = true;
        accept();
    });
}

void SplashWindow::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    repaint();
    m_timer->start();
}

void SplashWindow::keyPressEvent(QKeyEvent* e)
{
    // Nothing closes the splash before its time, Escape included.
    e->accept();
}

void SplashWindow::closeEvent(QCloseEvent* e)
{
    if (m_done)
        e->accept();
    else
        e->ignore();
}

} // namespace mainwindow
