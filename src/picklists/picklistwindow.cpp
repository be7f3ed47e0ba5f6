#include "picklists/picklistwindow.h"

#include "picklists/picklisteditor.h"
#include "store/collectionfolder.h"
#include "store/picklisttable.h"
#include "store/storeerror.h"
#include "store/texts.h"
#include "ui/dialogform.h"
#include "ui/entryhost.h"
#include "ui/messagebox.h"
#include "ui/modal.h"
#include "ui/reported.h"
#include "ui/twips.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

namespace picklists {

QString categorySource(const QString& category)
{
    QString literal = category;
    literal.replace(u'\'', QStringLiteral("''"));
    return u"select * from data_tbl WHERE list_update = '" + literal + u"' order by data";
}

PickListWindow::PickListWindow(ui::EntryHost& host, const store::PickList& target, QWidget* parent)
    : QDialog(parent), m_host(host), m_target(target)
{
    setObjectName(QStringLiteral("Datalist"));
    setWindowTitle(QStringLiteral("Data List"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(ui::twipsSize(5805, 3420));
    m_listValues.setObjectName(QStringLiteral("Data1"));

    m_heading = new QLabel(QStringLiteral("Data Type"), this);
    m_heading->setObjectName(QStringLiteral("Label1"));
    m_heading->setGeometry(ui::twipsRect(120, 120, 5415, 255));
    QFont headingFont = m_heading->font();
    headingFont.setPointSizeF(9.75);
    m_heading->setFont(headingFont);
    ui::setTextColour(m_heading, QColor(0x00, 0x00, 0xFF));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("CSVList1"));
    m_list->setGeometry(ui::twipsRect(120, 480, 4335, 2775));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);
    // Any click on the list is a choice, also one below the last row.
    m_list->viewport()->installEventFilter(this);

    const auto button = [this](const char* name, const char* text, int y) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(ui::twipsRect(4560, y, 1215, 375));
        // No button is the window's default: Return clicks none of them.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* edit = button("Command3", "&Edit List", 480);
    QPushButton* ok = button("Command1", "&OK", 2400);
    QPushButton* cancel = button("Command2", "&Cancel", 2880);
    setTabOrder(ok, cancel);
    setTabOrder(cancel, edit);
    setTabOrder(edit, m_list);
    ok->setFocus();

    connect(ok, &QPushButton::clicked, this, &PickListWindow::choose);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(edit, &QPushButton::clicked, this, &PickListWindow::editList);
    // The list refills whenever its record set is built anew.
    connect(&m_listValues, &store::RecordSet::currentChanged, this, &PickListWindow::fillList);

    // The list is read once its category is set (openPickList): reading the
    // whole table here as well cost ten times the list itself.
    m_listValues.setDatabaseName(store::appFile(QStringLiteral("Data.mdb")));
    m_listValues.setRecordSource(QStringLiteral("select * from data_tbl"));
}

void PickListWindow::fillList()
{
    m_list->clear();
    const QVariantList values = m_listValues.columnValues(QStringLiteral("Data"));
    QStringList texts;
    texts.reserve(values.size());
    for (const QVariant& v : values)
        texts << v.toString();
    m_list->addItems(texts);
}

QString PickListWindow::selectedText() const
{
    const QList<QListWidgetItem*> items = m_list->selectedItems();
    return items.isEmpty() ? QString() : items.first()->text();
}

void PickListWindow::fillTargetField() { m_host.setFieldText(store::latin1(m_target.field), selectedText()); }

void PickListWindow::choose()
{
    if (selectedText().isEmpty()) {
        ui::notice(this, QStringLiteral("Select item from the list first"));
        return;
    }
    fillTargetField();
    accept();
}

void PickListWindow::editList()
{
    ui::runReported(this, [this] {
        PickListEditor editor(this);
        editor.openCategory(m_heading->text(), m_target.maxLength, m_listValues.recordSource());
        ui::runModal(editor);
    });
    ui::runReported(this, [this] { m_listValues.refresh(); });
}

bool PickListWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_list->viewport() && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && isVisible()) {
        // The press has already selected the row under the mouse, if any.
        choose();
    }
    return QDialog::eventFilter(watched, e);
}

void PickListWindow::keyPressEvent(QKeyEvent* e)
{
    // The window has neither a default nor a cancel button: Return and Esc
    // do nothing; a choice is a click, and the buttons and the close box end it.
    switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        e->accept();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

} // namespace picklists
