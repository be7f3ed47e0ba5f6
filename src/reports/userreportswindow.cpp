#include "reports/userreportswindow.h"

#include "store/collectionfolder.h"
#include "ui/dialogform.h"
#include "ui/menukeys.h"
#include "ui/twips.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace reports {

namespace {

QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& place)
{
    QLabel* l = ui::placedLabel(parent, name, text, place);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// A list gives itself a current row, unselected, when it takes the focus; an
// arrow key would then step past the first file. With nothing selected an
// arrow key selects the current file instead.
class FirstKeySelects : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* list = qobject_cast<QListWidget*>(watched);
        if (!list || event->type() != QEvent::KeyPress || !list->selectedItems().isEmpty() || list->count() == 0)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Up && key != Qt::Key_Down)
            return false;
        const int row = list->currentRow() >= 0 ? list->currentRow() : 0;
        list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        return true;
    }
};

} // namespace

QStringList userReportFiles()
{
    // The user's own templates beside the collection, and those the program
    // ships; a name in both is the user's copy (store::appFile opens it).
    QStringList names;
    for (const QString& folder : store::appFolders())
        names << QDir(folder).entryList({QStringLiteral("User*.rpt")}, QDir::Files | QDir::Readable);
    names.sort();
    names.removeDuplicates();
    return names;
}

UserReportsWindow::UserReportsWindow(QComboBox* reportBox, QWidget* parent) : QDialog(parent), m_reportBox(reportBox)
{
    setObjectName(QStringLiteral("PrintUser"));
    setWindowTitle(QStringLiteral("User Defined Reports"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menubar"));
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnufile"));
    QAction* ok = file->addAction(QStringLiteral("&Ok"));
    ok->setObjectName(QStringLiteral("mnuok"));
    QAction* cancel = file->addAction(QStringLiteral("&Cancel"));
    cancel->setObjectName(QStringLiteral("mnucancel"));

    QWidget* form = ui::formBelowMenuBar(this, bar, ui::twipsSize(6600, 3300));
    ui::menuKeysFirst(this);

    label(form, "Label1", QStringLiteral("Click on the Report To Select"), ui::twipsRect(120, 120, 2900, 240));
    m_reportList = new QListWidget(form);
    m_reportList->setObjectName(QStringLiteral("File1"));
    m_reportList->setGeometry(ui::twipsRect(120, 390, 2900, 2760));
    m_reportList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_reportList->installEventFilter(new FirstKeySelects(m_reportList));
    m_reportList->addItems(userReportFiles());

    label(form, "Label5", QStringLiteral("Additional Reports can be added by :-"), ui::twipsRect(3240, 120, 3240, 240));
    label(form, "Label6", QStringLiteral("1"), ui::twipsRect(3240, 480, 240, 240));
    label(form, "Label2", QStringLiteral("Create your own Reports (see Help, Report Templates)"),
          ui::twipsRect(3540, 480, 2940, 480));
    label(form, "Label7", QStringLiteral("2"), ui::twipsRect(3240, 1080, 240, 240));
    label(form, "Label3",
          QStringLiteral("Copying UserExample.rpt to a new name beginning with User and changing it in a text editor"),
          ui::twipsRect(3540, 1080, 2940, 720));
    label(form, "Label8", QStringLiteral("3"), ui::twipsRect(3240, 1920, 240, 240));
    label(form, "Label4", QStringLiteral("Putting a template you were given into the program's folder"),
          ui::twipsRect(3540, 1920, 2940, 480));

    QPushButton* command1 =
        ui::placedButton(form, "Command1", QStringLiteral("&Ok"), ui::twipsRect(3540, 2775, 1290, 375));
    QPushButton* command2 =
        ui::placedButton(form, "Command2", QStringLiteral("&Cancel"), ui::twipsRect(5190, 2775, 1290, 375));

    // Selecting a file, by a click or an arrow key, is the choice.
    connect(m_reportList, &QListWidget::itemSelectionChanged, this, &UserReportsWindow::choose);
    connect(command1, &QPushButton::clicked, this, &UserReportsWindow::choose);
    connect(ok, &QAction::triggered, this, &UserReportsWindow::choose);
    connect(command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(cancel, &QAction::triggered, this, &QDialog::reject);
}

void UserReportsWindow::choose()
{
    const QList<QListWidgetItem*> selected = m_reportList->selectedItems();
    if (selected.isEmpty())
        return;
    if (m_reportBox)
        m_reportBox->setEditText(selected.first()->text());
    accept();
}

} // namespace reports
