#include "mainwindow/aboutbox.h"

#include "store/collectionfolder.h"
#include "ui/dialogform.h"
#include "ui/pictures.h"
#include "ui/timings.h"
#include "ui/twips.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace mainwindow {

AboutBox::AboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutbox"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(ui::twipsSize(5880, 3120));
    ui::setBackground(this, ui::kGrey);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setGeometry(ui::twipsRect(240, 240, 1275, 1575));
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(ui::pictures::coin(ui::px(1200)));

    const auto label = [this](const QString& text, int x, int y, int w, int h, bool bold = false) {
        auto* l = new QLabel(text, this);
        l->setGeometry(ui::twipsRect(x, y, w, h));
        l->setWordWrap(true);
        if (bold) {
            QFont f = l->font();
            f.setBold(true);
            f.setPointSizeF(f.pointSizeF() * 1.3);
            l->setFont(f);
        }
        return l;
    };
    label(QStringLiteral("Coin Tolvane"), 1700, 240, 3900, 360, true);
    label(QStringLiteral("A catalogue for coin collections, version 1.0"), 1700, 660, 3900, 285);
    label(QStringLiteral("Made by the Tolvane team."), 1700, 1020, 3900, 285);
    label(QStringLiteral("Every window is explained in the help: Help menu, Contents (F1)."), 1700, 1380, 3900, 540);
    // The folder of the collection in use, so the user can find its files.
    QLabel* folder =
        label(QStringLiteral("Collection: ") + QDir::toNativeSeparators(store::appDir()), 1700, 1860, 3900, 480);
    folder->setObjectName(QStringLiteral("lblfolder"));
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folder->setToolTip(QDir::toNativeSeparators(store::appDir()));

    m_imagea = new QLabel(this);
    m_imagea->setObjectName(QStringLiteral("Imagea"));
    m_imagea->setGeometry(ui::twipsRect(5880 - 495 - 240, 3120 - 495 - 240, 495, 495));
    m_imageb = new QLabel(this);
    m_imageb->setObjectName(QStringLiteral("Imageb"));
    m_imageb->setPixmap(ui::pictures::disc(ui::px(495), 1));
    m_imageb->hide();
    m_imagec = new QLabel(this);
    m_imagec->setObjectName(QStringLiteral("Imagec"));
    m_imagec->setPixmap(ui::pictures::disc(ui::px(495), 0));
    m_imagec->hide();

    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("Command1"));
    close->setGeometry(ui::twipsRect(1700, 2400, 1215, 375));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(ui::timings().aboutFrameMs);
    connect(m_timer, &QTimer::timeout, this, &AboutBox::step);
    m_timer->start();
}

void AboutBox::step()
{
    if (m_frame == u"1") {
        m_imagea->setPixmap(m_imageb->pixmap());
        m_frame = QStringLiteral("2");
    } else {
        m_imagea->setPixmap(m_imagec->pixmap());
        m_frame = QStringLiteral("1");
    }
}

} // namespace mainwindow
