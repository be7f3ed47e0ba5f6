#include "dates/calendarwindow.h"

#include "dates/datetexts.h"
#include "store/fields.h"
#include "store/texts.h"
#include "ui/clock.h"
#include "ui/dialogform.h"
#include "ui/entryhost.h"
#include "ui/twips.h"

#include <QCalendarWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

namespace dates {

namespace {

QLabel* borderedLabel(const QString& text, const QRect& geometry, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    l->setFrameShape(QFrame::Box);
    l->setAlignment(Qt::AlignCenter);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

} // namespace

CalendarWindow::CalendarWindow(ui::EntryHost& host, const dates::DatePair& target, QWidget* parent)
    : QDialog(parent), m_host(host), m_target(target)
{
    setObjectName(QStringLiteral("frmcal"));
    setWindowTitle(QStringLiteral("Calendar"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(ui::twipsSize(4185, 3480));
    ui::setBackground(this, ui::kGrey);

    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("Calendar"));
    m_calendar->setGeometry(ui::twipsRect(120, 120, 2895, 2535));
    // Month and day names stay English whatever the system speaks, like the
    // month texts the window writes.
    m_calendar->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    m_calendar->setFirstDayOfWeek(Qt::Sunday);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setDateRange(QDate(kFirstYear, 1, 1), QDate(kLastYear, 12, 31));
    m_calendar->setAutoFillBackground(true);
    auto* hint = new QLabel(QStringLiteral("Select by clicking on date"), m_calendar);
    hint->setObjectName(QStringLiteral("CalendarText"));
    hint->setAlignment(Qt::AlignCenter);
    if (m_calendar->layout())
        m_calendar->layout()->addWidget(hint);
    m_calendar->setToolTip(hint->text());

    const auto button = [this](const char* name, const char* text, int y) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(ui::twipsRect(3120, y, 975, 375));
        return b;
    };
    QPushButton* today = button("Command4", "&Today", 120);
    QPushButton* ok = button("Command1", "&Ok", 2040);
    QPushButton* remove = button("Command2", "&Remove", 2520);
    QPushButton* cancel = button("Command3", "&Cancel", 3000);

    static const char* const kInitials[] = {"J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D"};
    for (int i = 0; i < 12; ++i) {
        QLabel* l =
            borderedLabel(QString::fromLatin1(kInitials[i]), ui::twipsRect(120 + 240 * i, 2760, 255, 255), this);
        l->setObjectName(u"Label" + QString::number(i + 1));
        l->installEventFilter(this);
        m_monthLabels[size_t(i)] = l;
    }
    m_minusYear = borderedLabel(QStringLiteral("- 1 Year"), ui::twipsRect(120, 3120, 1455, 255), this);
    m_minusYear->setObjectName(QStringLiteral("Label14"));
    ui::setTextColour(m_minusYear, QColor(0xFF, 0x00, 0x00));
    m_minusYear->installEventFilter(this);
    m_plusYear = borderedLabel(QStringLiteral("+ 1 Year"), ui::twipsRect(1560, 3120, 1455, 255), this);
    m_plusYear->setObjectName(QStringLiteral("Label13"));
    m_plusYear->installEventFilter(this);

    setTabOrder(cancel, ok);
    setTabOrder(ok, remove);
    setTabOrder(remove, m_calendar);
    setTabOrder(m_calendar, today);
    cancel->setFocus();

    connect(today, &QPushButton::clicked, this, &CalendarWindow::showToday);
    connect(ok, &QPushButton::clicked, this, &CalendarWindow::setDateFromCalendar);
    connect(remove, &QPushButton::clicked, this, &CalendarWindow::removeDate);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_calendar, &QCalendarWidget::clicked, this, &CalendarWindow::setDateFromCalendar);
    // The arrows and menus of the calendar's own title move its date with the
    // page, so what Ok writes is always the month on show.
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, [this](int year, int month) {
        const QDate d = m_calendar->selectedDate();
        if (d.year() != year || d.month() != month)
            setCalendarDate(year, month, d.day());
    });

    showToday();
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void CalendarWindow::showToday() { m_calendar->setSelectedDate(ui::today()); }

void CalendarWindow::setCalendarDate(int year, int month, int day)
{
    // A month shorter than the day ends on its last day.
    const QDate first(year, month, 1);
    if (!first.isValid())
        return;
    m_calendar->setSelectedDate(QDate(year, month, std::min(day, first.daysInMonth())));
}

void CalendarWindow::selectMonth(int month)
{
    const QDate d = m_calendar->selectedDate();
    if (month >= 1 && month <= 12)
        setCalendarDate(d.year(), month, d.day());
}

void CalendarWindow::addYears(int years)
{
    const QDate d = m_calendar->selectedDate();
    const int year = d.year() + years;
    if (year < kFirstYear || year > kLastYear)
        return;
    setCalendarDate(year, d.month(), d.day());
}

void CalendarWindow::setDateFromCalendar()
{
    const QDate d = m_calendar->selectedDate();
    const DateTexts texts = dateTexts(d.day(), d.month(), d.year());
    writeDate(texts.display, texts.sortable);
    accept();
}

void CalendarWindow::removeDate()
{
    writeDate(QString(), QString());
    accept();
}

void CalendarWindow::writeDate(const QString& display, const QString& sortable)
{
    const auto qs = [](std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); };
    m_host.setFieldText(store::latin1(m_target.display), display);
    m_host.setFieldText(store::latin1(m_target.sortable), sortable);
}

bool CalendarWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        if (watched == m_plusYear) {
            addYears(1);
            return true;
        }
        if (watched == m_minusYear) {
            addYears(-1);
            return true;
        }
        for (size_t i = 0; i < m_monthLabels.size(); ++i) {
            if (watched == m_monthLabels[i]) {
                selectMonth(int(i) + 1);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace dates
