// Makes the files that stand beside the program: the sample collection, the
// standard pick-list values and the banner picture. An existing collection
// file is never overwritten, so a rebuild keeps the user's data.

#include "store/schema.h"
#include "store/storeerror.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cstdio>

namespace {

QImage banner()
{
    // 8655 x 975 twips at 15 twips a pixel.
    QImage img(577, 65, QImage::Format_RGB32);
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing);
    QLinearGradient grad(0, 0, img.width(), 0);
    grad.setColorAt(0, QColor(60, 40, 10));
    grad.setColorAt(0.5, QColor(140, 100, 30));
    grad.setColorAt(1, QColor(60, 40, 10));
    g.fillRect(img.rect(), grad);
    for (int i = 0; i < 9; ++i) {
        const int x = 12 + i * 64;
        QRadialGradient coin(x + 18, 24, 26);
        coin.setColorAt(0, QColor(255, 236, 150));
        coin.setColorAt(1, QColor(170, 120, 30));
        g.setBrush(coin);
        g.setPen(QPen(QColor(100, 70, 10), 1));
        g.drawEllipse(QRect(x, 12, 40, 40));
    }
    return img;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkdata OUTPUT_DIR SOURCE_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString src = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    try {
        if (store::makeEntriesFile(out + u"/Entries.MDB", store::readTsv(src + u"/entries.tsv")))
            std::printf("made %s/Entries.MDB\n", qPrintable(out));
        if (store::makeDataFile(out + u"/Data.mdb", store::readTsv(src + u"/picklists.tsv")))
            std::printf("made %s/Data.mdb\n", qPrintable(out));
    } catch (const store::StoreError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    if (!banner().save(out + u"/Binder32.bmp", "BMP")) {
        std::fprintf(stderr, "cannot write the banner\n");
        return 1;
    }
    return 0;
}
