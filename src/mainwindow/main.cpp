#include "collect.h"
#include "fonts.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Coin Tolvane"));
    QApplication::setFont(ui::programFont());

    mainwindow::Collect collect;
    if (!collect.load())
        return 1;
    collect.show();
    return app.exec();
}
