/*
 * Builds a fixed-size dialog around a QCalendarWidget, placed by fixed geometry rather than a
 * layout. Around the calendar sit the Today, Ok, Remove and Cancel buttons, a row of month
 * initials and two year labels. Clicks on the labels, and keys aimed at the calendar's own title
 * bar and day grid, come through eventFilter. eventFilter moves the selected date through
 * setCalendarDate, so a day past a month's end is clamped. Ok, or a click on a day, writes the
 * selected date's two texts into the host's fields and accepts the dialog. Remove writes two empty
 * texts.
 */
#include "dates/calendarwindow.h"

#include "dates/datetexts.h"
#include "store/fields.h"
#include "store/texts.h"
#include "ui/clock.h"
#include "ui/dialogform.h"
#include "ui/entryhost.h"
#include "ui/twips.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>

namespace dates {

namespace {

QLabel* borderedLabel(const QString& text, const QRect& geometry, QWidget* parent)
{
    // The month and year labels share this look. The hand cursor marks them as clickable, and
    // their clicks arrive through eventFilter.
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
    m_calendar->setDateRange(QDate(kFirstCalendarYear, 1, 1), QDate(kLastCalendarYear, 12, 31));
    m_calendar->setAutoFillBackground(true);
    auto* hint = new QLabel(QStringLiteral("Select by clicking on date"), m_calendar);
    hint->setObjectName(QStringLiteral("CalendarText"));
    hint->setAlignment(Qt::AlignCenter);
    // The hint joins the calendar only when the calendar has a layout; the tooltip carries the
    // same text either way.
    if (m_calendar->layout())
        m_calendar->layout()->addWidget(hint);
    m_calendar->setToolTip(hint->text());

    // Every button sits in the same column at the right; only its vertical offset differs.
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
        // There are twelve labels, one per month, set 240 apart in a row under the calendar, with
        // Label1 for January.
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

    // Tab runs Cancel, Ok, Remove, the calendar, its month and year parts, then Today.
    setTabOrder(cancel, ok);
    setTabOrder(ok, remove);
    setTabOrder(remove, m_calendar);
    setUpKeyboard();
    // After the calendar's month and year, Tab goes on to "Today".
    QWidget* lastOfCalendar = m_calendar;
    // Parts the calendar may lack are skipped, so the tab chain stays unbroken.
    for (QWidget* w : std::initializer_list<QWidget*>{m_monthButton, m_yearButton, m_yearBox}) {
        if (w) {
            setTabOrder(lastOfCalendar, w);
            lastOfCalendar = w;
        }
    }
    setTabOrder(lastOfCalendar, today);
    cancel->setFocus();

    connect(today, &QPushButton::clicked, this, &CalendarWindow::showToday);
    connect(ok, &QPushButton::clicked, this, &CalendarWindow::setDateFromCalendar);
    connect(remove, &QPushButton::clicked, this, &CalendarWindow::removeDate);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A click on a day writes the date and closes at once, the same as Ok.
    connect(m_calendar, &QCalendarWidget::clicked, this, &CalendarWindow::setDateFromCalendar);
    // The arrows and menus of the calendar's own title move its date with the
    // page, so what Ok writes is always the month on show.
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, [this](int year, int month) {
        // Example: with 31 Jan selected, paging to February selects 28 or 29 Feb, so the selected
        // date and the page agree.
        const QDate d = m_calendar->selectedDate();
        if (d.year() != year || d.month() != month)
            setCalendarDate(year, month, d.day());
    });

    // The window opens on today, not on the date already in the fields.
    showToday();
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void CalendarWindow::setUpKeyboard()
{
    // The calendar's own typing reads a date in the locale's short form, whose
    // two-digit year turns 1958 into 2058; a typed number goes to the year box
    // of the title bar instead.
    m_calendar->setDateEditEnabled(false);
    // These children are looked up by the object names the widget gives them internally. Any of
    // them may be absent, so each is checked before use.
    m_monthButton = m_calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    m_yearButton = m_calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
    m_yearBox = m_calendar->findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit"));
    m_days = m_calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (!m_yearButton || !m_yearBox) {
        // Without both the year is only reached by the arrows.
        m_yearButton = nullptr;
        m_yearBox = nullptr;
    }
    // Tab reaches the month (Space opens its list) and the year (Space or a
    // digit opens its box); a click still only works them as before.
    for (QToolButton* b : {m_monthButton, m_yearButton}) {
        if (b)
            b->setFocusPolicy(Qt::TabFocus);
    }
    // The year button and the day grid receive digits; the year box receives Return, Enter and
    // Escape.
    for (QWidget* w : std::initializer_list<QWidget*>{m_yearButton, m_yearBox, m_days}) {
        if (w)
            w->installEventFilter(this);
    }
    if (m_yearBox) {
        // The spin box's line edit gets the keys first, so it is watched too; eventFilter
        // recognises it by its parent.
        if (auto* text = m_yearBox->findChild<QLineEdit*>())
            text->installEventFilter(this);
    }
}

// Expects m_yearBox and m_yearButton to be set; eventFilter calls this only when m_yearBox is set,
// and setUpKeyboard clears both together.
void CalendarWindow::startYearTyping(QKeyEvent* firstKey)
{
    // The button opens the box with its year selected, so the first digit
    // replaces it.
    if (!m_yearBox->isVisible())
        m_yearButton->click();
    // If the box still did not open, the digit is dropped, because eventFilter has already
    // consumed it.
    if (m_yearBox->isVisible())
        QCoreApplication::sendEvent(m_yearBox, firstKey);
}

void CalendarWindow::finishYearTyping()
{
    // The calendar takes the box's year when the box reports it finished.
    if (!m_yearBox || !m_yearBox->isVisible())
        return;
    // interpretText commits digits still being typed, so the signal carries the year the user
    // sees.
    m_yearBox->interpretText();
    emit m_yearBox->editingFinished();
}

void CalendarWindow::showToday() { m_calendar->setSelectedDate(ui::today()); }

// Example: (2023, 2, 31) gives 28 Feb 2023. A month outside 1..12 makes first invalid, and nothing
// changes.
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
    // Keeps the year and the day; a day past the new month's end is clamped by setCalendarDate.
    if (month >= 1 && month <= 12)
        setCalendarDate(d.year(), month, d.day());
}

void CalendarWindow::addYears(int years)
{
    const QDate d = m_calendar->selectedDate();
    const int year = d.year() + years;
    // A step past the bounds is ignored, for example +1 from 3000. 29 Feb 2024 plus one year gives
    // 28 Feb 2025.
    if (year < kFirstYear || year > kLastYear)
        return;
    setCalendarDate(year, d.month(), d.day());
}

void CalendarWindow::setDateFromCalendar()
{
    // A year still open in the box is applied first, so the date written is the one the calendar
    // shows.
    finishYearTyping();
    const QDate d = m_calendar->selectedDate();
    // For example, 5 Mar 1997 writes 05,Mar,1997 and 1997,03,05.
    const DateTexts texts = dateTexts(d.day(), d.month(), d.year());
    writeDate(texts.display, texts.sortable);
    accept();
}

void CalendarWindow::removeDate()
{
    // Both texts are cleared together, so the pair never disagrees.
    writeDate(QString(), QString());
    accept();
}

void CalendarWindow::writeDate(const QString& display, const QString& sortable)
{
    const auto qs = [](std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); };
    // The display text is written before the sortable one, each into the host field the pair
    // names.
    m_host.setFieldText(store::latin1(m_target.display), display);
    m_host.setFieldText(store::latin1(m_target.sortable), sortable);
}

bool CalendarWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && m_yearBox && (watched == m_days || watched == m_yearButton)) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Plain means no modifier besides Shift or keypad, so shortcuts using Ctrl or Alt pass on.
        const bool plain = !(key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
        // A single digit on the day grid or the year button opens the year box and starts it with
        // that digit.
        if (plain && key->text().size() == 1 && key->text().at(0).isDigit()) {
            startYearTyping(key);
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress && m_yearBox && (watched == m_yearBox || watched->parent() == m_yearBox)) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Escape first restores the year on show, so leaving the box keeps the year unchanged.
        if (key->key() == Qt::Key_Escape)
            m_yearBox->setValue(m_calendar->yearShown());
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape) {
            // Back to the days of the year chosen (or kept), without closing
            // the window.
            finishYearTyping();
            m_calendar->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    // The labels act on release of the left button; other buttons and events go on to the base
    // filter.
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        if (watched == m_plusYear) {
            addYears(1);
            return true;
        }
        if (watched == m_minusYear) {
            addYears(-1);
            return true;
        }
        // The label's index gives the month, the first label being January.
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
