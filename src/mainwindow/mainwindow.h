#pragma once
// The main window: one entry of the collection on two pages, and the menus
// from which every other window is reached.

#include "browser/browserwindow.h"
#include "store/recordset.h"
#include "ui/entryhost.h"

#include <QDateTime>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QMenu;
class QLockFile;

namespace search {
class SearchCommands;
}
namespace transfer {
class CopyPaste;
}
namespace ui {
class TextBinding;
}

namespace mainwindow {

class CopyFlag;
class DailyBackup;
class TabStrip;
struct Box;

class MainWindow : public QMainWindow, public ui::EntryHost {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up steps before the window is shown: the splash, the banner,
    // the collection opened on its first entry. False when the collection
    // cannot be opened; the user has been told why.
    bool load(bool showSplash = true);

    // EntryHost
    QWidget* hostWindow() override { return this; }
    store::RecordSet& mainRecordSet() override { return m_entries; }
    QString fieldText(const QString& field) const override;
    void setFieldText(const QString& field, const QString& text) override;
    bool commitEntry() override;

    // The box that shows a field of ferlo ("Metal"); null for the object.
    QWidget* fieldBox(const QString& field) const { return m_fieldBoxes.value(field); }
    bool detailsShown() const;

    // Commands of the window, as the menus call them.
    void showDetails();
    void showInfoNotes();
    void firstEntry();
    void lastEntry();
    void nextEntry();
    void previousEntry();
    void addEntry();
    void deleteEntry();
    void countEntries();
    void updateEntryOrder();
    // Opens the collection browser beside this window, or brings it forward.
    void browseCollection();
    browser::BrowserWindow* browserWindow() const { return m_browser; }
    // Opens the collection in figures beside this window, or brings it forward.
    void showStatistics();
    // "Recently Deleted..." and "Restore from Backup...": each opens its
    // window beside this one, or brings it forward.
    void showDeleted();
    void showRestore();
    // The record set read anew (as after an import), on the entry with this
    // ID when it is there.
    void showEntry(qint64 id);
    // Lets go of the collection's files (the windows that read them close),
    // runs change, then reads the collection anew. False when change threw
    // (the user has been told why).
    bool replaceCollection(const std::function<void()>& change);
    // Whether the collection's files and folder can be written.
    bool collectionWritable() const;
    // Opens the photos of the entry shown beside this window, or brings them
    // forward.
    void showPhotos();
    // The search, goto and entry-order commands, with what the last find was made of.
    search::SearchCommands& searchCommands() const { return *m_search; }
    void exitCollection();
    // Ends this collection as the exit command does (the entry saved, the
    // lock released) and starts the program again on folder; nothing when
    // folder is empty or the entry's save is refused.
    void switchCollection(const QString& folder);
    // The daily backup, on a worker thread once the window shows; the window
    // stops it and waits for it before the collection is let go. hook: see
    // DailyBackup.
    void startDailyBackup(const QDateTime& now, std::function<void(const std::atomic<bool>&)> hook = {});
    DailyBackup* dailyBackup() const { return m_backup.get(); }

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildForm();
    void buildMenus();
    // A pick-list or calendar button: the list or calendar for its field.
    void openChooser(const Box& b);
    void bindFields();
    void updatePageState();
    template <class F> bool run(F&& f);
    bool endSaving();
    bool takeLock();
    // The recent collections submenu, the one open now left out.
    void fillRecentCollections();

    store::RecordSet m_entries;
    QWidget* m_details = nullptr;
    QWidget* m_info = nullptr;
    QLabel* m_banner = nullptr;
    QLabel* m_detailsTab = nullptr;
    QLabel* m_infoTab = nullptr;
    CopyFlag* m_copyFlag = nullptr;
    QHash<QString, QWidget*> m_fieldBoxes; // by field
    QHash<QString, QWidget*> m_controls;   // the form's boxes and buttons by object name, for the tab order
    std::vector<std::unique_ptr<store::FieldBinding>> m_bindings;
    QHash<QString, ui::TextBinding*> m_boxBindings; // by field
    std::unique_ptr<search::SearchCommands> m_search;
    std::unique_ptr<transfer::CopyPaste> m_copyPaste;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<DailyBackup> m_backup;
    QPointer<browser::BrowserWindow> m_browser;
    QMenu* m_recent = nullptr;
    QString m_startOn; // the collection to start again on once this one has ended
    bool m_ending = false;
    bool m_committing = false;
};

} // namespace mainwindow
