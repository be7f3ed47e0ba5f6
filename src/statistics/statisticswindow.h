#pragma once
// The window "Statistics": the collection in figures by group (a table that
// sorts by any column, the whole collection's totals on a line below it) and
// in a chart beside it. Not modal; it follows every save, add and delete at
// once, and keeps its size, place and choices for the next time.

#include "statistics/chart.h"
#include "statistics/tally.h"

#include <QWidget>
#include <functional>
#include <memory>

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QSplitter;
class QTableView;

namespace browser {
struct FieldCondition;
}
namespace store {
class Database;
}
namespace ui {
class EntryHost;
}

namespace statistics {

class StatisticsModel;
class StatisticsSorter;

class StatisticsWindow : public QWidget {
    Q_OBJECT
public:
    // Shows the entries of one group in the collection browser.
    using BrowseGroup = std::function<void(const browser::FieldCondition&)>;

    // Counts the collection of the host's record set. Throws StoreError when
    // the file cannot be read.
    StatisticsWindow(ui::EntryHost& host, BrowseGroup browse, QWidget* parent = nullptr);
    ~StatisticsWindow() override;

    QComboBox* groupBox() const { return m_group; }
    QComboBox* measureBox() const { return m_measure; }
    QComboBox* chartBox() const { return m_chartKind; }
    QTableView* table() const { return m_table; }
    QChartView* chartView() const { return m_chart; }
    QLabel* totalsLine() const { return m_totals; }
    const StatisticsModel& model() const { return *m_model; }
    const Tally& tally() const { return *m_tally; }

    void setGrouping(Grouping g);
    void setMeasure(Measure m);
    void setChartKind(ChartKind k);

    // Counts the whole file again.
    void recount();
    // Opens the browser on the group of a row of the table (as sorted).
    void browseRow(int row);

    // Ask for a file, then write; the ...To forms write without asking.
    // False when nothing was written (the user was told why).
    bool saveChart();
    bool saveChartTo(const QString& path);
    bool exportTable();
    bool exportTableTo(const QString& path);
    bool print();
    // Draws the table and the chart on one page of the printer.
    bool printTo(QPrinter& printer);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    std::shared_ptr<store::Database> database() const;
    // Where the collection counted lies: nothing is saved into it.
    QString collectionFolder() const;
    void countAll();
    void followWrite(qint64 key, int what);
    void showFigures();
    void drawChart();
    // A new chart of the choices made; the caller owns it.
    QChart* newChart();
    void checkOutsideWrites();
    void saveSettings() const;
    // False when no place of the window was remembered.
    bool restoreSettings();
    QString title() const;

    ui::EntryHost& m_host;
    BrowseGroup m_browse;
    std::unique_ptr<Tally> m_tally;
    std::unique_ptr<Tally> m_timeTally; // by year or decade, for a chart over time
    std::unique_ptr<StatisticsModel> m_model;
    StatisticsSorter* m_sorter = nullptr;
    QComboBox* m_group = nullptr;
    QComboBox* m_measure = nullptr;
    QComboBox* m_chartKind = nullptr;
    QPushButton* m_saveChart = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_print = nullptr;
    QSplitter* m_splitter = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_totals = nullptr;
    QChartView* m_chart = nullptr;
    qint64 m_dataVersion = -1; // of the file as last counted, to notice writes of other programs
    bool m_restoring = false;
};

// Opens the statistics window over the host's window, or brings it forward.
// Throws StoreError when the collection cannot be counted.
StatisticsWindow* openStatistics(ui::EntryHost& host, StatisticsWindow::BrowseGroup browse);

} // namespace statistics
