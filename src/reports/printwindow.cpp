#include "reports/printwindow.h"

#include "reports/output.h"
#include "reports/printchoices.h"
#include "reports/reporterror.h"
#include "reports/userreportswindow.h"
#include "store/fields.h"
#include "store/storeerror.h"
#include "ui/clock.h"
#include "ui/dialogform.h"
#include "ui/dropdown.h"
#include "ui/entryhost.h"
#include "ui/hourglass.h"
#include "ui/menukeys.h"
#include "ui/messagebox.h"
#include "ui/modal.h"
#include "ui/pictures.h"
#include "ui/twips.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports {

namespace {

const QColor kBlue(0x00, 0x00, 0xFF);
constexpr int kVisibleItems = 15;

QComboBox* comboBox(QWidget* parent, const char* name, const QRect& place)
{
    return ui::placedComboBox(parent, name, place, kVisibleItems);
}

QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& place, const QColor& colour = kBlue)
{
    return ui::placedLabel(parent, name, text, place, colour);
}

} // namespace

PrintWindow::PrintWindow(ui::EntryHost& host, QWidget* parent) : QDialog(parent), m_host(host)
{
    ui::defaultPointer();
    setObjectName(QStringLiteral("prints"));
    setWindowTitle(QStringLiteral("Print Options"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    ui::setBackground(this, ui::kGrey);

    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menubar"));
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnufile"));
    QAction* exit = file->addAction(QStringLiteral("&Exit"));
    exit->setObjectName(QStringLiteral("mnuexit"));
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));

    QWidget* form = ui::formBelowMenuBar(this, bar, ui::twipsSize(6600, 3600));
    ui::menuKeysFirst(this);

    // Tab order is creation order: the conditions, the report, its order and
    // destination, the buttons.
    label(form, "Label1", QStringLiteral("Field"), ui::twipsRect(120, 120, 1000, 240));
    const ui::ConditionRow first = ui::conditionRow(form, "Combo2", "Combo1", "find1", 360, kVisibleItems);
    m_field1 = first.field;
    m_operator1 = first.op;
    m_text1 = first.text;
    m_joiner = comboBox(form, "Combo3", ui::twipsRect(120, 780, 900, 315));
    ui::setTextColour(m_joiner, QColor(0xFF, 0x00, 0x00));
    const ui::ConditionRow second = ui::conditionRow(form, "Combo5", "Combo4", "find2", 1200, kVisibleItems);
    m_field2 = second.field;
    m_operator2 = second.op;
    m_text2 = second.text;
    label(form, "Label5", QStringLiteral("Note:- Enter Dates yyyy,mm,dd"), ui::twipsRect(3360, 1560, 3120, 240),
          QColor(0x80, 0x80, 0x80));

    label(form, "Label2", QStringLiteral("Report"), ui::twipsRect(120, 1920, 1000, 240));
    // The Report box shows a user template's name too, which is not in its
    // list; it takes its text only from the list or the User Defined Reports
    // window, never from the keyboard.
    m_reportChoice = comboBox(form, "Combo6", ui::twipsRect(120, 2160, 5940, 315));
    m_reportChoice->setEditable(true);
    m_reportChoice->setInsertPolicy(QComboBox::NoInsert);
    m_reportChoice->lineEdit()->setReadOnly(true);
    auto* userReports = m_userReports = new QToolButton(form);
    userReports->setObjectName(QStringLiteral("SSCommand1"));
    userReports->setGeometry(ui::twipsRect(6120, 2160, 360, 315));
    userReports->setIcon(ui::pictures::folder());
    userReports->setToolTip(QStringLiteral("Choose one of your own reports"));

    label(form, "Label3", QStringLiteral("Order by"), ui::twipsRect(120, 2640, 2100, 240));
    m_sortField = comboBox(form, "Combo7", ui::twipsRect(120, 2880, 2100, 315));
    label(form, "Label4", QStringLiteral("Output to"), ui::twipsRect(2340, 2640, 1200, 240));
    m_destination = comboBox(form, "Combo8", ui::twipsRect(2340, 2880, 1200, 315));

    QPushButton* command1 =
        ui::placedButton(form, "Command1", QStringLiteral("&Print"), ui::twipsRect(3780, 2850, 1290, 375));
    command1->setDefault(true);
    QPushButton* command2 =
        ui::placedButton(form, "Command2", QStringLiteral("&Cancel"), ui::twipsRect(5190, 2850, 1290, 375));

    m_joiner->addItems({QStringLiteral("and"), QStringLiteral("or")});
    for (const StandardReport& r : kStandardReports)
        m_reportChoice->addItem(QLatin1String(r.title));
    m_reportChoice->setCurrentIndex(m_reportChoice->findText(QLatin1String(kDefaultReport)));
    m_sortField->addItems(ui::sortedNames(store::kSortFields));
    m_destination->addItems({QStringLiteral("Screen"), QStringLiteral("Printer")});
    m_field1->setCurrentText(QStringLiteral("Number"));
    m_field2->setCurrentText(QStringLiteral("Number"));
    m_sortField->setCurrentText(QStringLiteral("Number"));
    for (QComboBox* box :
         {m_operator1, m_field1, m_joiner, m_operator2, m_field2, m_reportChoice, m_sortField, m_destination})
        ui::makeDropDownOnly(box);

    if (engineHooks().output)
        m_report.output = engineHooks().output;
    else
        useWindows(m_report, this);

    connect(command1, &QPushButton::clicked, this, &PrintWindow::print);
    connect(command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(exit, &QAction::triggered, this, &QDialog::reject);
    connect(userReports, &QToolButton::clicked, this, &PrintWindow::chooseUserReport);
    // The drop-down boxes swallow every key but Up and Down, Escape included.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QDialog::reject);
}

void PrintWindow::print()
{
    ui::Hourglass busy;
    try {
        if (!m_host.commitEntry()) // the main window has said why
            return;
        const QString reportText = m_reportChoice->currentText();
        m_report.setReportFileName(reportFileFor(reportText));
        m_report.setReportTitle(reportText);
        if (m_text1->text().isEmpty() && !m_text2->text().isEmpty()) {
            ui::message(this, QStringLiteral("Enter Search String in Top Box First"), ui::Icon::Question,
                        ui::Buttons::Ok, QStringLiteral("Information"));
            return;
        }
        const PrintCondition first{m_field1->currentText(), m_operator1->currentText(), m_text1->text()};
        const PrintCondition second{m_field2->currentText(), m_operator2->currentText(), m_text2->text()};
        m_report.setSelectionFormula(selectionFormula(first, m_joiner->currentText(), second));
        m_report.setSortFields(0, sortFieldEntry(m_sortField->currentText()));
        m_report.setDestination(destinationFor(m_destination->currentText()));
        busy.done();
        m_report.printedOn = ui::today();
        m_report.setStart(1);
        m_report.setReportTitle(QString());
        m_report.setReportFileName(QString());
        m_report.setSelectionFormula(QString());
        m_report.setSortFields(0, QString());
    } catch (const store::UserError& e) {
        ui::message(this, QStringLiteral("The report could not be produced.\n%1").arg(e.message()));
    } catch (const std::exception& e) {
        ui::message(this,
                    QStringLiteral("The report could not be produced.\n%1").arg(QString::fromLocal8Bit(e.what())));
    }
}

void PrintWindow::chooseUserReport()
{
    UserReportsWindow window(m_reportChoice, this);
    ui::runModal(window);
}

} // namespace reports
