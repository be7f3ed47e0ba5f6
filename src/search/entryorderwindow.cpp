#include "search/entryorderwindow.h"

#include "search/entryorder.h"
#include "search/escapekey.h"
#include "store/collectionfolder.h"
#include "store/fields.h"
#include "store/recordset.h"
#include "store/storeerror.h"
#include "store/texts.h"
#include "ui/dialogform.h"
#include "ui/dropdown.h"
#include "ui/entryhost.h"
#include "ui/hourglass.h"
#include "ui/messagebox.h"
#include "ui/twips.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace search {

QString orderQuery(const QString& field) { return u"select * from ferlo order by " + field; }

EntryOrderWindow::EntryOrderWindow(ui::EntryHost& host, const QString& orderField, QWidget* parent)
    : QDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("changeor"));
    setWindowTitle(QStringLiteral("Change Database Order"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(ui::twipsSize(3720, 1710));

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("SSPanel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    panel->setGeometry(rect());
    ui::setBackground(panel, ui::kGrey);

    auto* label = new QLabel(QStringLiteral("Order Database Using Field"), panel);
    label->setObjectName(QStringLiteral("Label1"));
    label->setGeometry(ui::twipsRect(240, 180, 3240, 255));
    ui::setTextColour(label, QColor(0x00, 0x00, 0xFF));

    m_field = new QComboBox(panel);
    m_field->setObjectName(QStringLiteral("mh3dcombo1"));
    m_field->setGeometry(ui::twipsRect(240, 480, 3240, 315));
    m_field->setMaxVisibleItems(17);
    for (std::string_view f : store::kOrderFields)
        m_field->addItem(store::latin1(f));
    int current = m_field->findText(orderField);
    if (current < 0 && !orderField.isEmpty()) {
        // Whatever order is in force, the box shows it, so that Reorder without
        // a new choice keeps it.
        m_field->insertItem(0, orderField);
        current = 0;
    }
    m_field->setCurrentIndex(current);
    ui::makeDropDownOnly(m_field);
    cancelOnEscape(this, m_field);

    auto* command1 = new QPushButton(QStringLiteral("&Reorder"), panel);
    command1->setObjectName(QStringLiteral("Command1"));
    command1->setGeometry(ui::twipsRect(240, 1080, 1455, 375));
    command1->setDefault(true);
    auto* command2 = new QPushButton(QStringLiteral("&Cancel"), panel);
    command2->setObjectName(QStringLiteral("Command2"));
    command2->setGeometry(ui::twipsRect(2025, 1080, 1455, 375));

    connect(command1, &QPushButton::clicked, this, &EntryOrderWindow::reorder);
    connect(command2, &QPushButton::clicked, this, &QDialog::reject);
}

void EntryOrderWindow::reorder()
{
    const QString field = m_field->currentText();
    if (field.isEmpty())
        return;
    ui::Hourglass busy;
    if (!m_host.commitEntry())
        return;
    store::RecordSet& rs = m_host.mainRecordSet();
    const QString before = rs.recordSource();
    try {
        rs.moveFirst();
        rs.setRecordSource(orderQuery(field));
        rs.refresh();
        rs.moveFirst();
    } catch (const store::StoreError& e) {
        // Back to the order in force, so that the main window keeps working.
        try {
            rs.setRecordSource(before);
            rs.refresh();
            rs.moveFirst();
        } catch (const store::StoreError&) {
        }
        ui::message(this, e.message(), ui::Icon::Stop);
        return;
    }
    search::setEntryOrderField(field);
    busy.done();
    accept();
}

} // namespace search
