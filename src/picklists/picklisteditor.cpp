#include "picklists/picklisteditor.h"

#include "store/collectionfolder.h"
#include "store/storeerror.h"
#include "ui/bindings.h"
#include "ui/dialogform.h"
#include "ui/menukeys.h"
#include "ui/messagebox.h"
#include "ui/pictures.h"
#include "ui/reported.h"
#include "ui/twips.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace picklists {

namespace {

constexpr int kMaxEntries = 600;

} // namespace

PickListEditor::PickListEditor(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EDITOR"));
    setWindowTitle(QStringLiteral("Database Editor"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont bold = font();
    bold.setPointSizeF(8.25);
    bold.setBold(true);
    setFont(bold);
    ui::setBackground(this, ui::kGrey);
    m_listValues.setObjectName(QStringLiteral("Data1"));

    auto* content = new QWidget(this);
    content->setFixedSize(ui::twipsSize(5415, 1455));

    const struct {
        const char* name;
        QPixmap (*picture)();
        const char* tip;
        int x;
    } kToolbar[] = {
        {"Command3D1", ui::pictures::exitSave, "Exit and save", 120},
        {"Command3D2", ui::pictures::addEntry, "Add an entry", 600},
        {"Command3D3", ui::pictures::first, "First entry", 1080},
        {"Command3D4", ui::pictures::previous, "Previous entry", 1440},
        {"Command3D5", ui::pictures::next, "Next entry", 1800},
        {"Command3D6", ui::pictures::last, "Last entry", 2160},
        {"Command3D7", ui::pictures::deleteEntry, "Delete entry", 2640},
    };
    std::vector<QToolButton*> buttons;
    for (const auto& t : kToolbar) {
        auto* b = new QToolButton(content);
        b->setObjectName(QString::fromLatin1(t.name));
        b->setGeometry(ui::twipsRect(t.x, 120, 375, 375));
        b->setIcon(t.picture());
        b->setIconSize(ui::twipsSize(375, 375) - QSize(6, 6));
        b->setToolTip(QString::fromLatin1(t.tip));
        buttons.push_back(b);
    }
    connect(buttons[0], &QToolButton::clicked, this, &PickListEditor::exitAndSave);
    connect(buttons[1], &QToolButton::clicked, this, [this] { addEntry(true); });
    connect(buttons[2], &QToolButton::clicked, this, [this] { firstEntry(true); });
    connect(buttons[3], &QToolButton::clicked, this, [this] { previousEntry(true); });
    connect(buttons[4], &QToolButton::clicked, this, [this] { nextEntry(true); });
    connect(buttons[5], &QToolButton::clicked, this, [this] { lastEntry(true); });
    connect(buttons[6], &QToolButton::clicked, this, [this] { deleteEntry(true); });

    auto* panel = new QFrame(content);
    panel->setObjectName(QStringLiteral("Panel3D2"));
    panel->setGeometry(ui::twipsRect(0, 600, 5415, 855));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);

    m_heading = new QLabel(panel);
    m_heading->setObjectName(QStringLiteral("Label1"));
    m_heading->setGeometry(ui::twipsRect(120, 120, 1260, 615));
    m_heading->setWordWrap(true);
    m_heading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont headingFont = bold;
    headingFont.setBold(false);
    headingFont.setPointSizeF(9.75);
    m_heading->setFont(headingFont);
    ui::setTextColour(m_heading, QColor(0x00, 0x00, 0xFF));

    m_value = new QLineEdit(panel);
    m_value->setObjectName(QStringLiteral("Text1"));
    m_value->setGeometry(ui::twipsRect(1440, 840 - 600, 3855, 375));
    m_value->setFont(headingFont);
    m_category = new QLineEdit(panel);
    m_category->setObjectName(QStringLiteral("Text2"));
    m_category->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildMenus();
    // The menu's Ctrl keys win over the value box's own (Ctrl+X cut, Ctrl+A
    // select all), so every command has its key wherever the focus is.
    ui::menuKeysFirst(this);
    layout->addWidget(content);
    setFixedSize(sizeHint());

    // A value stored longer than the box's limit is shown whole: the limit is
    // for typing, and cutting the text on show would change the value on the
    // next move without the user having touched it.
    QLineEdit* box = m_value;
    m_bindings.push_back(std::make_unique<ui::TextBinding>([box] { return box->text(); },
                                                           [this, box](const QString& t) {
                                                               box->setMaxLength(
                                                                   std::max<int>(m_maxLength, int(t.size())));
                                                               box->setText(t);
                                                           }));
    m_bindings.push_back(ui::TextBinding::forLineEdit(m_category));
    m_listValues.bind(QStringLiteral("Data"), m_bindings[0].get());
    m_listValues.bind(QStringLiteral("List_Update"), m_bindings[1].get());
    connect(&m_listValues, &store::RecordSet::currentChanged, this, &PickListEditor::updateState);

    m_listValues.setDatabaseName(store::appFile(QStringLiteral("Data.mdb")));
    m_listValues.setRecordSource(QStringLiteral("data_tbl"));
    m_listValues.refresh();
    m_listValues.moveFirst();
    m_value->setFocus();
}

PickListEditor::~PickListEditor() { m_listValues.unbindAll(); }

void PickListEditor::buildMenus()
{
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MenuBar"));
    bar->setNativeMenuBar(false);
    layout()->setMenuBar(bar);
    const auto item = [this](QMenu* menu, const char* name, const char* text, QKeyCombination key) {
        QAction* a = menu->addAction(QString::fromLatin1(text));
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(QKeySequence(key));
        addAction(a);
        return a;
    };
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    connect(item(file, "mnuExit", "E&xit and Save", Qt::CTRL | Qt::Key_X), &QAction::triggered, this,
            &PickListEditor::exitAndSave);
    QMenu* controls = bar->addMenu(QStringLiteral("&Controls"));
    controls->setObjectName(QStringLiteral("mnuControls"));
    connect(item(controls, "mnuAdd", "&Add a Entry", Qt::CTRL | Qt::Key_A), &QAction::triggered, this,
            [this] { addEntry(false); });
    controls->addSeparator();
    connect(item(controls, "mnuFirst", "&First Entry", Qt::CTRL | Qt::Key_F), &QAction::triggered, this,
            [this] { firstEntry(false); });
    connect(item(controls, "mnuPrevious", "&Previous Entry", Qt::CTRL | Qt::Key_P), &QAction::triggered, this,
            [this] { previousEntry(false); });
    connect(item(controls, "mnuNext", "&Next Entry", Qt::CTRL | Qt::Key_N), &QAction::triggered, this,
            [this] { nextEntry(false); });
    connect(item(controls, "mnuLast", "&Last Entry", Qt::CTRL | Qt::Key_L), &QAction::triggered, this,
            [this] { lastEntry(false); });
    controls->addSeparator();
    connect(item(controls, "mnuDelete", "&Delete Entry", Qt::CTRL | Qt::Key_D), &QAction::triggered, this,
            [this] { deleteEntry(false); });
}

void PickListEditor::openCategory(const QString& heading, int maxLength, const QString& recordSource)
{
    m_heading->setText(heading);
    m_maxLength = maxLength;
    m_value->setMaxLength(maxLength);
    m_listValues.setRecordSource(recordSource);
    m_listValues.refresh();
}

template <class F> void PickListEditor::run(F&& f)
{
    ui::runReported(this, f);
    updateState();
}

void PickListEditor::updateState()
{
    // An empty category has no entry to type into until one is added.
    m_value->setEnabled(m_listValues.hasCurrent());
}

void PickListEditor::emptyValueRule()
{
    // With no entry (an empty category) the box is disabled and holds nothing.
    if (m_value->text().isEmpty() && m_listValues.hasCurrent())
        m_value->setText(QStringLiteral("None"));
}

void PickListEditor::exitAndSave()
{
    run([this] {
        emptyValueRule();
        m_listValues.moveFirst();
    });
    reject();
}

void PickListEditor::reject()
{
    if (!m_unloaded) {
        m_unloaded = true;
        run([this] {
            emptyValueRule();
            m_listValues.commitBoundFields();
            m_listValues.moveFirst();
        });
    }
    QDialog::reject();
}

void PickListEditor::addEntry(bool fromButton)
{
    run([this, fromButton] {
        m_listValues.moveLast();
        if (fromButton)
            emptyValueRule();
        if (m_listValues.recordCount() >= kMaxEntries) {
            ui::notice(this, QStringLiteral("Maximum Number of Entries of 600 Reached"));
            return;
        }
        m_listValues.addNew();
        m_category->setText(m_heading->text());
        m_listValues.moveLast();
        updateState();
        m_value->setFocus();
    });
}

void PickListEditor::firstEntry(bool fromButton)
{
    run([this, fromButton] {
        if (fromButton)
            emptyValueRule();
        m_listValues.moveFirst();
    });
}

void PickListEditor::previousEntry(bool fromButton)
{
    run([this, fromButton] {
        if (fromButton)
            emptyValueRule();
        m_listValues.movePrevious();
        if (m_listValues.bof()) {
            m_listValues.moveNext();
            ui::notice(this, QStringLiteral("No Previous Entries"));
        }
    });
}

void PickListEditor::nextEntry(bool fromButton)
{
    run([this, fromButton] {
        if (fromButton)
            emptyValueRule();
        m_listValues.moveNext();
        if (m_listValues.eof()) {
            m_listValues.movePrevious();
            ui::notice(this, QStringLiteral("No Further Entries"));
        }
    });
}

void PickListEditor::lastEntry(bool fromButton)
{
    run([this, fromButton] {
        if (fromButton)
            emptyValueRule();
        m_listValues.moveLast();
    });
}

void PickListEditor::deleteEntry(bool fromButton)
{
    run([this, fromButton] {
        // An empty category has nothing to delete: nothing happens.
        if (!m_listValues.hasCurrent())
            return;
        if (fromButton)
            emptyValueRule();
        if (m_listValues.recordCount() <= 1) {
            ui::message(this, QStringLiteral("LAST RECORD CAN NOT BE DELETED"), ui::Icon::Question);
            return;
        }
        if (ui::message(this, QStringLiteral("Delete Current Record"), ui::Icon::Stop, ui::Buttons::OkCancel,
                        QStringLiteral("Warning")) != ui::Answer::Ok)
            return;
        m_listValues.commitBoundFields();
        m_listValues.deleteCurrent();
        m_listValues.moveFirst();
    });
}

} // namespace picklists
