#pragma once
// The object window: the object of one entry, shown in its container, which
// the user can replace, remove and open.

#include "objects/objectcontainer.h"
#include "store/recordset.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QMenuBar;

namespace objects {

class ObjectWindow : public QDialog {
    Q_OBJECT
public:
    explicit ObjectWindow(QWidget* parent = nullptr);
    ~ObjectWindow() override;

    // The Load steps: the banner and the window's own record set over the
    // entry file. Throws store::StoreError when either is missing or broken.
    void load();

    store::RecordSet& entries() { return m_entries; }
    ObjectContainer* container() const { return m_container; }

    // The buttons' commands.
    void addObject();
    void deleteObject();
    void closeWindow();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;

private:
    bool saveAndMoveFirst();

    store::RecordSet m_entries;
    QLabel* m_banner;
    ObjectContainer* m_container;
    QPushButton* m_add;
    QPushButton* m_delete;
    QPushButton* m_update;
    QPushButton* m_close;
    std::unique_ptr<ObjectBinding> m_binding;
    bool m_saved = false;
    bool m_damageTold = false;
};

} // namespace objects
