#pragma once
// "Recently Deleted" and "Restore from Backup": two windows beside the main
// window over the plain logic of store/deleted.h and store/restore.h.

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

namespace mainwindow {

class MainWindow;

// The entries deleted in the last days, to put back or to remove for good.
class DeletedWindow : public QWidget {
    Q_OBJECT
public:
    explicit DeletedWindow(MainWindow& main);
    // Reads the kept entries anew.
    void reload();
    QTableWidget* table() const { return m_table; }
    // The commands of the two buttons, on the rows chosen in the table.
    void restoreChosen();
    void purgeChosen();

private:
    QList<qint64> chosenKeys() const;
    MainWindow& m_main;
    QTableWidget* m_table = nullptr;
    QPushButton* m_restore = nullptr;
    QPushButton* m_purge = nullptr;
    bool m_writable = true;
};

// The backups of the collection: each with when it was written, its entries,
// its size and whether it checks whole; its entries to look at, and the
// whole collection or chosen entries put back from it.
class RestoreWindow : public QWidget {
    Q_OBJECT
public:
    explicit RestoreWindow(MainWindow& main);
    void reload();
    QTableWidget* backups() const { return m_backups; }
    QTableWidget* entries() const { return m_entries; }
    void lookAtEntries();
    void restoreWhole();
    void restoreChosen();

private:
    QString chosenBackup() const;
    MainWindow& m_main;
    QTableWidget* m_backups = nullptr;
    QTableWidget* m_entries = nullptr;
    QLabel* m_shown = nullptr;
    QString m_shownFolder;
    QPushButton* m_look = nullptr;
    QPushButton* m_whole = nullptr;
    QPushButton* m_chosen = nullptr;
    bool m_writable = true;
};

} // namespace mainwindow
