#include "mainwindow/helpviewer.h"

#include "store/collectionfolder.h"
#include "ui/messagebox.h"
#include "ui/modal.h"

#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace mainwindow {

HelpViewer::HelpViewer(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("Coin Tolvane Help"));
    resize(640, 520);
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    auto* contents = new QPushButton(QStringLiteral("&Contents"), this);
    auto* back = new QPushButton(QStringLiteral("&Back"), this);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpText"));
    m_browser->setOpenExternalLinks(false);
    layout->addWidget(m_browser);
    connect(contents, &QPushButton::clicked, m_browser, &QTextBrowser::home);
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void HelpViewer::showContents(QWidget* parent)
{
    const QString path = store::appFile(QStringLiteral("collect.hlp"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ui::message(parent, QStringLiteral("The help file \"%1\" cannot be opened.").arg(path), ui::Icon::Stop);
        return;
    }
    HelpViewer v(parent);
    // The file is HTML whatever its name says.
    v.m_browser->setSearchPaths({store::appDir()});
    v.m_browser->setHtml(QString::fromUtf8(f.readAll()));
    ui::runModal(v);
}

QString HelpViewer::howToUseText()
{
    return QStringLiteral("<h2>How to use Help</h2>"
                          "<p>The help window shows the pages of the program's help file.</p>"
                          "<ul><li>Click an underlined link to go to that topic.</li>"
                          "<li><b>Contents</b> goes back to the list of topics.</li>"
                          "<li><b>Back</b> returns to the page you saw before.</li>"
                          "<li>Scroll with the mouse wheel, the scroll bar or the Page Up and Page Down keys.</li>"
                          "<li><b>Close</b> or Escape closes the help window.</li></ul>"
                          "<p>Help > Contents (F1) opens the help at its list of topics.</p>");
}

void HelpViewer::showHowToUse(QWidget* parent)
{
    HelpViewer v(parent);
    v.setWindowTitle(QStringLiteral("How to Use Help"));
    v.m_browser->setHtml(howToUseText());
    ui::runModal(v);
}

} // namespace mainwindow
