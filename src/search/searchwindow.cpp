/*
 * Builds the Search Options dialog at fixed twip positions below a menu bar. It holds two
 * condition rows of field, operator and text, with a joiner box between them. Find First Entry and
 * Cancel appear both as buttons and as menu items. Find First Entry only emits findFirstRequested,
 * so closing after a find is up to whoever handles that signal, and Cancel rejects. The getters
 * read the widgets each time they are called, so they always reflect what is shown.
 */
#include "search/searchwindow.h"

#include "search/escapekey.h"
#include "store/fields.h"
#include "ui/dialogform.h"
#include "ui/dropdown.h"
#include "ui/menukeys.h"
#include "ui/twips.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace search {

namespace {

constexpr int kVisibleItems = 12;

} // namespace

SearchWindow::SearchWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("search"));
    setWindowTitle(QStringLiteral("Search Options"));
    // No close button: the window is left only by Find First Entry or Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ui::setBackground(this, ui::kGrey);

    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menubar"));
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnufile"));
    QAction* ok = file->addAction(QStringLiteral("&Find First Entry"));
    ok->setObjectName(QStringLiteral("Mnuok"));
    ok->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    file->addSeparator();
    QAction* cancel = file->addAction(QStringLiteral("&Cancel"));
    cancel->setObjectName(QStringLiteral("mnucancel"));

    // The form is 6600 by 3330 twips, and every rectangle placed below is in twips within it.
    QWidget* form = ui::formBelowMenuBar(this, bar, ui::twipsSize(6600, 3330));
    ui::menuKeysFirst(this);

    const QColor blue(0x00, 0x00, 0xFF);
    ui::placedLabel(form, "Label1", QStringLiteral("Field"), ui::twipsRect(120, 120, 1000, 240), blue);

    // Tab order is creation order: the first condition, the joiner, the second, the buttons.
    const ui::ConditionRow first = ui::conditionRow(form, "Combo2", "Combo1", "find1", 360, kVisibleItems);
    m_field1 = first.field;
    m_operator1 = first.op;
    m_text1 = first.text;
    m_joiner = ui::placedComboBox(form, "Combo3", ui::twipsRect(120, 840, 900, 315), kVisibleItems);
    ui::setTextColour(m_joiner, QColor(0xFF, 0x00, 0x00));

    ui::placedLabel(form, "Label2", QStringLiteral("Field"), ui::twipsRect(120, 1320, 1000, 240), blue);

    const ui::ConditionRow second = ui::conditionRow(form, "Combo5", "Combo4", "find2", 1560, kVisibleItems);
    m_field2 = second.field;
    m_operator2 = second.op;
    m_text2 = second.text;

    ui::placedLabel(form, "Label3", QStringLiteral("Note:- Enter Dates yyyy,mm,dd"),
                    ui::twipsRect(3360, 1935, 3120, 240), QColor(0x80, 0x80, 0x80));

    QPushButton* command1 =
        ui::placedButton(form, "Command1", QStringLiteral("&Find First Entry"), ui::twipsRect(4680, 2400, 1800, 375));
    // As the dialog's default button, it is pressed by Enter in a text box.
    command1->setDefault(true);
    QPushButton* command2 =
        ui::placedButton(form, "Command2", QStringLiteral("&Cancel"), ui::twipsRect(4680, 2835, 1800, 375));

    // addItems leaves the first item current, so the joiner starts as "and".
    m_joiner->addItems({QStringLiteral("and"), QStringLiteral("or")});
    // Both rows start on the Number field.
    m_field1->setCurrentText(QStringLiteral("Number"));
    m_field2->setCurrentText(QStringLiteral("Number"));
    // The text boxes are not in this loop: only the combo boxes are made drop-down only and cancel
    // on Escape.
    for (QComboBox* box : {m_operator1, m_field1, m_joiner, m_operator2, m_field2}) {
        ui::makeDropDownOnly(box);
        cancelOnEscape(this, box);
    }

    // The button and the menu item only emit the signal, and the window stays open until its
    // handler accepts it.
    connect(command1, &QPushButton::clicked, this, &SearchWindow::findFirstRequested);
    connect(ok, &QAction::triggered, this, &SearchWindow::findFirstRequested);
    // reject hides the dialog without destroying it, so the query stays in the boxes for later
    // Next and Previous finds.
    connect(command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(cancel, &QAction::triggered, this, &QDialog::reject);
}

// Each getter reads its widget at the time of the call; nothing is stored.
QString SearchWindow::field1() const { return m_field1->currentText(); }
QString SearchWindow::operator1() const { return m_operator1->currentText(); }
QString SearchWindow::text1() const { return m_text1->text(); }
QString SearchWindow::joiner() const { return m_joiner->currentText(); }
QString SearchWindow::field2() const { return m_field2->currentText(); }
QString SearchWindow::operator2() const { return m_operator2->currentText(); }
QString SearchWindow::text2() const { return m_text2->text(); }

} // namespace search
