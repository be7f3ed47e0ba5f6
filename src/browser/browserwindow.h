#pragma once
// The window "Collection": every entry of the collection in a table that can
// be sorted by any column, filtered by words and exported, beside the main
// window. The work is done by BrowserModel and Listing; this only shows it.

#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QTableView;
class QTimer;
class QPushButton;
class QToolButton;

namespace ui {
class EntryHost;
}

namespace browser {

class BrowserModel;
struct FieldCondition;

class BrowserWindow : public QWidget {
    Q_OBJECT
public:
    // Opens over the file of the host's record set. Throws StoreError when
    // the file cannot be listed.
    explicit BrowserWindow(ui::EntryHost& host, QWidget* parent = nullptr);
    ~BrowserWindow() override;

    BrowserModel& model() { return *m_model; }
    QTableView* table() const { return m_table; }
    QLineEdit* filterBox() const { return m_filter; }
    QLabel* countLine() const { return m_count; }

    // The filter typed so far, applied now rather than after the pause
    // that lets the user go on typing.
    void applyFilter();
    // Shows the entry of a row in the main window, its pending edit saved
    // first. False when it could not be shown (the user was told why).
    bool showInMainWindow(int row);
    // Asks for a file and writes the entries shown to it; exportTo does it
    // without asking. False when nothing was written.
    bool exportShown();
    bool exportTo(const QString& path);
    // Shows only the entries meeting the condition (one group of the
    // statistics window), beside the words of the filter; showAll shows
    // every entry again.
    void showOnly(const FieldCondition& condition);
    void showAll();
    // The fields shown as columns, in order.
    QStringList shownFields() const;
    void setShownFields(const QStringList& fields);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool event(QEvent* e) override;

private:
    void updateCountLine();
    void saveSettings() const;
    // False when no place of the window was remembered.
    bool restoreSettings();
    void restoreWidths();
    void chooseColumns(const QPoint& at);
    void showSortIndicator();

    ui::EntryHost& m_host;
    std::unique_ptr<BrowserModel> m_model;
    QLineEdit* m_filter = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_export = nullptr;
    QLabel* m_condition = nullptr;
    QToolButton* m_showAll = nullptr;
    QTimer* m_filterPause = nullptr;
};

} // namespace browser
