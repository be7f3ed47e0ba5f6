#include "search/gotowindow.h"

#include "store/recordset.h"
#include "store/storeerror.h"
#include "ui/dialogform.h"
#include "ui/entryhost.h"
#include "ui/hourglass.h"
#include "ui/messagebox.h"
#include "ui/reported.h"
#include "ui/textboxes.h"
#include "ui/twips.h"

#include <QLineEdit>
#include <QPushButton>

namespace search {

GotoWindow::GotoWindow(ui::EntryHost& host, QWidget* parent) : QDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("gotorec"));
    setWindowTitle(QStringLiteral("Goto ID Number"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(ui::twipsSize(3720, 1110));
    ui::setBackground(this, ui::kGrey);

    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("MhRealInput1"));
    m_number->setGeometry(ui::twipsRect(240, 360, 1800, 315));
    m_number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui::makeWholeNumberBox(m_number, 1, 99999999);

    auto* command1 = new QPushButton(QStringLiteral("&Goto"), this);
    command1->setObjectName(QStringLiteral("Command1"));
    command1->setGeometry(ui::twipsRect(2280, 120, 1215, 375));
    command1->setDefault(true);
    auto* command2 = new QPushButton(QStringLiteral("&Cancel"), this);
    command2->setObjectName(QStringLiteral("Command2"));
    command2->setGeometry(ui::twipsRect(2280, 600, 1215, 375));

    connect(command1, &QPushButton::clicked, this, &GotoWindow::gotoEntry);
    connect(command2, &QPushButton::clicked, this, &QDialog::reject);
}

void GotoWindow::gotoEntry()
{
    const QString typed = m_number->text();
    const QString number = typed.trimmed();
    // "ID = " with nothing after it is no criteria at all: ask for the number.
    if (number.isEmpty()) {
        ui::notice(this, QStringLiteral("Enter an Entry ID Number First"));
        m_number->setFocus();
        return;
    }
    ui::Hourglass busy;
    store::RecordSet& rs = m_host.mainRecordSet();
    // The number goes in unquoted: ID is compared as a number.
    if (!ui::runReported(this, [&] { rs.findFirst(u"ID = " + number); }))
        return;
    busy.done();
    if (rs.noMatch()) {
        ui::message(this, u"Entry Number " + typed + u" not found", ui::Icon::Question);
        return;
    }
    accept();
}

} // namespace search
