#pragma once
// The calendar window: the user picks a day and the window writes both texts
// of the date pair it was opened for into the main window's boxes.

#include "dates/datetexts.h"

#include <QDialog>
#include <array>

class QCalendarWidget;
class QKeyEvent;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace ui {
class EntryHost;
}

namespace dates {

class CalendarWindow : public QDialog {
    Q_OBJECT
public:
    CalendarWindow(ui::EntryHost& host, const dates::DatePair& target, QWidget* parent = nullptr);

    QCalendarWidget* calendar() const { return m_calendar; }

    // Writes the calendar's date into the date pair, then closes the window.
    void setDateFromCalendar();

    // What the month and year labels do, callable without a mouse.
    void selectMonth(int month);
    void addYears(int years);

    // The year labels stay within these years.
    static constexpr int kFirstYear = 1900;
    static constexpr int kLastYear = 3000;
    // The calendar's own navigation reaches any year a coin can have.
    static constexpr int kFirstCalendarYear = 1;
    static constexpr int kLastCalendarYear = 9999;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showToday();
    void setCalendarDate(int year, int month, int day);
    void removeDate();
    void setUpKeyboard();
    void startYearTyping(QKeyEvent* firstKey);
    void finishYearTyping();

    void writeDate(const QString& display, const QString& sortable);

    ui::EntryHost& m_host;
    const dates::DatePair m_target;
    QCalendarWidget* m_calendar;
    std::array<QLabel*, 12> m_monthLabels{};
    QLabel* m_plusYear;
    QLabel* m_minusYear;
    // Parts of the calendar's own title bar and its day grid.
    QToolButton* m_monthButton = nullptr;
    QToolButton* m_yearButton = nullptr;
    QSpinBox* m_yearBox = nullptr;
    QWidget* m_days = nullptr;
};

} // namespace dates
