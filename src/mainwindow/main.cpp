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
    // "--browse": the collection browser opens beside the main window.
    if (QCoreApplication::arguments().contains(QStringLiteral("--browse")))
        collect.browseCollection();
    return app.exec();
}
